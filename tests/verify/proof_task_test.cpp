#include <gtest/gtest.h>

#include "verify/proof.h"

namespace {

using verify::Verdict;

// One item a step, in the order mailboxes, copies, address books; an item
// the run left alone is not proven, and one it did not import breaks the
// proof while a skipped one does not.
TEST(ProofTaskTest, ProvesOneItemAStepInOrder) {
    verify::ProofRequest request;
    request.mailboxes.push_back(
        {"In", "C:\\IN.MBX", "C:\\IN", core::TargetAction::skipped, std::nullopt, false});
    request.copies.push_back({"C:\\A", "C:\\B", core::TargetAction::skipped});
    request.addressBooks.push_back({{"C:\\N.TXT"}, "C:\\N.LDI", core::TargetAction::notWritten});
    const std::unique_ptr<verify::ProofTask> task = verify::StartProof(request);
    EXPECT_EQ(task->GetPercent(), 0);
    int steps = 0;
    for (bool done = false; !done; ++steps)
        ASSERT_TRUE(task->Step(done));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(task->GetPercent(), 100);
    const verify::ProofOutcome outcome = task->TakeOutcome();
    ASSERT_EQ(outcome.results.size(), 3u);
    EXPECT_EQ(outcome.results[0].kind, verify::ItemKind::mailbox);
    EXPECT_EQ(outcome.results[0].verdict, Verdict::skipped);
    EXPECT_EQ(outcome.results[1].kind, verify::ItemKind::attachmentCopy);
    EXPECT_EQ(outcome.results[2].verdict, Verdict::notImported);
    EXPECT_FALSE(outcome.Holds());
    verify::ProofOutcome skippedOnly;
    skippedOnly.results = {outcome.results[0], outcome.results[1]};
    EXPECT_TRUE(skippedOnly.Holds());
}

}  // namespace
