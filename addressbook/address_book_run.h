// The address-book conversion run: turns Eudora nickname files into LDIF
// address books (".ldi") in a directory, or into one file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/collision.h"
#include "core/failure.h"
#include "core/run_report.h"

namespace addressbook {

class AddressBookTask;

// What one conversion is asked to do.
struct AddressBookRequest {
    std::string eudoraDir;                   // never written into
    std::vector<std::string> nicknameFiles;  // full paths, converted in this order
    // A directory when it ends with "\" or names an existing directory
    // (created with its parents when missing), otherwise one file.
    std::string destination;
    // The standing answer when an output file exists; ask: the prompter's.
    core::CollisionAnswer collision = core::CollisionAnswer::ask;
    // Asks about existing outputs (nullptr: an undecided question is answered cancel).
    core::CollisionPrompter* prompter = nullptr;
    bool dryRun = false;  // read and convert everything, create nothing
    // The modern form for today's directories: the fields of a later
    // Eudora's notes as standard LDAP attributes, people as inetOrgPerson,
    // every entry loadable below one suffix (entries of one DN merged,
    // groups without a resolved member left out).
    bool modern = false;
};

// What the conversion did, as it goes and once the task has ended.
struct AddressBookOutcome {
    // Each output file: written, replaced or skipped, and its records.
    std::vector<core::AddressBookReport> addressBooks;
    // Each line of a nickname file that was too long to read and was
    // skipped: the file and the line's number.
    std::vector<std::pair<std::string, uint32_t>> skippedLines;
    std::optional<core::Failure> failure;  // why the conversion stopped
};

// The conversion of request.nicknameFiles into LDIF at request.destination.
// The buffers are allocated, the destination prepared and, for one existing
// output file, the question asked before the task is returned; a failure
// there is the task's, and its first step fails. The caller drives the task
// (kConvertingAddressBooks) and reads its outcome(). Nothing to convert (no
// file, all empty or missing, or the single output file skipped) gives a
// task whose first step is its last. An empty destination fails without a
// failure value, as does a cancelled question.
std::unique_ptr<AddressBookTask> StartAddressBookConversion(AddressBookRequest request);

}  // namespace addressbook
