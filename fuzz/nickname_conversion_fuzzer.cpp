// The nickname converter through the address-book run: the input is a
// nickname file, converted together with a second one whose name the input
// gives (found twice, in two folders, so that output names must be made
// unique), into a directory or into one file. The input also picks the
// read-chunk limit, the size of the work buffers and the form (the default
// one or the modern one).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "addressbook/address_book_run.h"
#include "addressbook/address_book_task.h"
#include "core/progress_task.h"
#include "core/text_ids.h"
#include "fuzz/fuzz_environment.h"
#include "tests/support/allocation_budget.h"

namespace {

constexpr const char* kNicknameFile = "C:\\EUDORA\\nndbase.txt";
constexpr const char* kOtherFile =
    "alias bob Bob Sender <bob@example.org>\r\nnote bob <name:Robert>\r\n"
    "alias team bob, carol, \"Dave\" <dave@example.org>\r\n";
constexpr size_t kLongestName = 40;
// Work buffer pairs of 16384 (none), 8192, 4096, 2048, 1024 and 512 bytes.
const std::optional<size_t> kBudgets[] = {std::nullopt, 2 * 8192, 2 * 4096,
                                          2 * 2048,     2 * 1024, 2 * 512};

// A name the input offers for the second file, if it can stand in a folder.
std::string FileNameFrom(std::string name) {
    const bool usable = !name.empty() && name != "." && name != ".." &&
                        name.find_first_of(std::string_view("\\/:\0", 4)) == std::string::npos;
    return usable ? name : "Family.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t options = input.ConsumeIntegral<uint8_t>();
    const bool singleFile = (options & 0x80) != 0;
    const bool modern = (options & 0x40) != 0;
    const std::optional<size_t> budget = kBudgets[(options & 0x3F) % std::size(kBudgets)];
    const std::string otherName = FileNameFrom(input.ConsumeRandomLengthString(kLongestName));
    const std::string nicknames = input.ConsumeRemainingBytesAsString();

    const std::string otherFile = "C:\\EUDORA\\Nickname\\" + otherName;
    const std::string otherCopy = "C:\\EUDORA\\OLD\\" + otherName;
    scope.AddFile(kNicknameFile, nicknames);
    scope.AddFile(otherFile, kOtherFile);
    scope.AddFile(otherCopy, kOtherFile);
    scope.files().SetReadChunkLimit(chunkLimit);

    addressbook::AddressBookRequest request;
    request.nicknameFiles = {kNicknameFile, otherFile, otherCopy};
    request.destination = singleFile ? "C:\\BOOKS\\all.ldi" : "C:\\BOOKS\\";
    request.collision = core::CollisionAnswer::replace;
    request.modern = modern;
    testing_support::SetAllocationBudget(budget);
    {
        const std::unique_ptr<addressbook::AddressBookTask> task =
            addressbook::StartAddressBookConversion(std::move(request));
        (void)core::RunToEnd(*task, core::TextId::kConvertingAddressBooks, nullptr);
    }
    testing_support::SetAllocationBudget(std::nullopt);

    scope.RequireAllClosed();
    testing_support::Require(scope.files().Contents(kNicknameFile) == nicknames &&
                                 scope.files().Contents(otherFile) == kOtherFile &&
                                 scope.files().Contents(otherCopy) == kOtherFile,
                             "the nickname files are only read");
    return 0;
}
