// The proof of a mailbox: the input is split into a source mailbox, its
// ".toc" and a target (lengths from the end of the input say where); the
// proof reads them with and without the modern form, appended or not, and
// must come to a verdict with every file closed and nothing written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_environment.h"
#include "verify/mailbox_proof.h"

namespace {

constexpr const char* kEudora = "C:\\EUDORA";
constexpr const char* kMailbox = "C:\\EUDORA\\IN.MBX";
constexpr const char* kTable = "C:\\EUDORA\\IN.TOC";
constexpr const char* kTarget = "C:\\MAIL\\IN";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t options = input.ConsumeIntegral<uint8_t>();
    const uint16_t appendedFrom = input.ConsumeIntegral<uint16_t>();
    const std::string mailbox = input.ConsumeBytesAsString(input.ConsumeIntegral<uint16_t>());
    const std::string table = input.ConsumeBytesAsString(input.ConsumeIntegral<uint16_t>());
    const std::string target = input.ConsumeRemainingBytesAsString();
    scope.AddFile(kMailbox, mailbox);
    if (!table.empty())
        scope.AddFile(kTable, table);
    scope.AddFile(kTarget, target);
    scope.files().SetReadChunkLimit(chunkLimit);
    {
        verify::MailboxProof proof(kEudora, (options & 1) != 0);
        verify::MailboxItem item{
            "In", kMailbox, kTarget, core::TargetAction::created, std::nullopt, (options & 8) != 0};
        if ((options & 2) != 0)
            item.action = core::TargetAction::appended;
        if ((options & 4) != 0)
            item.appendedFrom = appendedFrom;
        const verify::ProofResult result = proof.Prove(item);
        testing_support::Require(result.verdict != verify::Verdict::skipped &&
                                     result.verdict != verify::Verdict::notImported,
                                 "a target that is there comes to a verdict");
        testing_support::Require(result.verdict != verify::Verdict::differs ||
                                     result.difference != verify::Difference::none,
                                 "a difference says what differs");
    }
    scope.RequireAllClosed();
    return 0;
}
