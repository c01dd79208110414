/*
 * Settles the cases that need no task, sums the input sizes for the progress percentage and
 * chooses between directory and single-file mode, then hands ownership of the task to
 * AddressBookTask::Run, which sets finished from there on.
 */
#include "addressbook/address_book_run.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/address_book_task.h"
#include "core/file_utils.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/text_ids.h"

namespace addressbook {

namespace {

bool EndsWithBackslash(std::string_view path) {
    return !path.empty() && path.back() == '\\';
}

uint64_t SumOfSizes(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const std::string& path : paths) {
        total += core::FileSizeOrZero(path);
    }
    return total;
}

}  // namespace

bool ConvertAddressBooks(std::string_view destination, const AddressBookOptions& options,
                         bool& finished, core::ImportJob& job) {
    job.convertedAddressBooks.clear();
    // Set ahead of the early returns, so a run with nothing to convert counts as over; Run clears
    // it again before it prepares the output.
    finished = true;
    if (job.nicknameFiles.empty()) {
        return true;
    }
    const uint64_t totalBytes = SumOfSizes(job.nicknameFiles);
    // Tested before the destination, so inputs without any bytes succeed even when the destination
    // is empty.
    if (totalBytes == 0) {
        return true;
    }
    if (destination.empty()) {
        return false;
    }
    // A directory that cannot be examined fails as a single file would.
    const bool singleFile =
        !EndsWithBackslash(destination) && !core::KnownToBeDirectory(destination);
    job.addressBooksDone = true;
    core::TaskPtr<AddressBookTask> task =
        AddressBookTask::Create(job, destination, totalBytes, singleFile, options);
    if (task == nullptr) {
        core::ShowMessageId(core::TextId::kNoMemoryForAddressBooks);
        return false;
    }
    return AddressBookTask::Run(std::move(task), finished);
}

}  // namespace addressbook
