// The table-of-contents copy: the input is split into a mailbox and its
// ".toc" (a leading length, from the end of the input, says where), run
// through every step with one of the work-buffer sizes of the import. An
// existing ".mbz" beside the mailbox, chosen by the input, must survive.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_environment.h"
#include "mailbox/toc_extraction.h"

namespace {

constexpr const char* kMailbox = "C:\\EUDORA\\IN.MBX";
constexpr const char* kTable = "C:\\EUDORA\\IN.TOC";
constexpr const char* kOldCopy = "C:\\EUDORA\\IN.mbz";
constexpr const char* kOldCopyBytes = "someone else's file";
constexpr uint32_t kBufferSizes[] = {512, 1024, 2048, 4096, 8192, 16384};
// Each step copies one entry, and a table of the largest input holds far
// fewer; the bound only turns a runaway into a report.
constexpr size_t kMostSteps = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t options = input.ConsumeIntegral<uint8_t>();
    const uint32_t bufferSize = kBufferSizes[(options & 0x7F) % std::size(kBufferSizes)];
    const bool oldCopyPresent = (options & 0x80) != 0;
    const std::string mailbox = input.ConsumeBytesAsString(input.ConsumeIntegral<uint16_t>());
    const std::string table = input.ConsumeRemainingBytesAsString();
    scope.AddFile(kMailbox, mailbox);
    scope.AddFile(kTable, table);
    if (oldCopyPresent)
        scope.AddFile(kOldCopy, kOldCopyBytes);
    scope.files().SetReadChunkLimit(chunkLimit);

    std::vector<char> buffer(bufferSize);
    mailbox::TocExtraction extraction;
    extraction.StartTocExtraction(kMailbox, buffer.data(), bufferSize);
    bool done = false;
    bool failed = false;
    for (size_t steps = 0; !done && !failed; ++steps) {
        testing_support::Require(steps < kMostSteps, "the copy ends");
        failed = !extraction.TocExtractionStep(done);
    }
    testing_support::Require(done == extraction.completed(), "done means completed");
    const std::string copy = extraction.copyPath();
    extraction.CloseTocExtraction();
    scope.RequireAllClosed();

    testing_support::Require(
        scope.files().Contents(kMailbox) == mailbox && scope.files().Contents(kTable) == table,
        "the mailbox and its table are only read");
    if (oldCopyPresent)
        testing_support::Require(scope.files().Contents(kOldCopy) == kOldCopyBytes,
                                 "an existing file is never taken for the copy");
    if (done) {
        testing_support::Require(scope.files().Exists(copy), "a finished copy exists");
        testing_support::Require(copy != kOldCopy || !oldCopyPresent, "the copy is a new file");
    } else {
        const size_t ownFiles = 2 + (oldCopyPresent ? 1 : 0);
        testing_support::Require(scope.files().List("C:\\EUDORA").size() == ownFiles,
                                 "a failed copy is deleted");
    }
    return 0;
}
