// The address-book conversion run: turns the job's nickname files into LDIF
// address books (".ldi") in a directory, or into one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/collision.h"
#include "core/run_report.h"

namespace core {
struct ImportJob;
}

namespace addressbook {

// How one address-book conversion runs.
struct AddressBookOptions {
    core::RunMode mode = core::RunMode::interactive;
    // The standing answer when an output file exists (ask: the prompter's).
    core::CollisionAnswer collision = core::CollisionAnswer::ask;
    bool dryRun = false;  // read and convert everything, create nothing
    // Told each output file: written, replaced or skipped, and its records.
    std::vector<core::AddressBookReport>* report = nullptr;
    // Told each line of a nickname file that was too long to read and was
    // skipped: the file and the line's number.
    std::vector<std::pair<std::string, uint32_t>>* skippedLines = nullptr;
};

// Converts job.nicknameFiles into LDIF at destination: a directory when it
// ends with "\" or names an existing directory (created with its parents when
// missing), otherwise one file. Empties job.convertedAddressBooks first and
// adds the base name of every output file chosen in directory mode.
//
// True with finished set: the run is over (also when there was nothing to
// convert, all files were empty or missing, or the single output file was
// skipped). True with finished clear: the progress window has taken the task
// and reports its end itself. False: the run failed or was cancelled; any
// message has been shown. An empty destination fails without a message.
bool ConvertAddressBooks(std::string_view destination, const AddressBookOptions& options,
                         bool& finished, core::ImportJob& job);

}  // namespace addressbook
