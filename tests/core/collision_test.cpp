/*
 * Checks how a collision with an existing target is decided: a standing answer is returned at
 * once, and an undecided one is put to a prompter. ScriptedPrompter plays the user, giving a
 * preset answer and noting the name it was asked about. The ask functions change the standing
 * answer they are handed when the user ticks to use the same answer again, which is why the tests
 * look at both the return value and the standing answer afterwards.
 */
#include "core/collision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::CollisionAnswer;

// Both questions share the preset answer and the tick, and sameAnswer is set on every call,
// whatever it held before.
class ScriptedPrompter : public core::CollisionPrompter {
  public:
    CollisionAnswer AskMailbox(std::string_view mailboxName, bool& sameAnswer) override {
        asked.emplace_back(mailboxName);
        sameAnswer = tickSameAnswer;
        return answer;
    }
    CollisionAnswer AskAddressBook(std::string_view fileName, bool& sameAnswer) override {
        asked.emplace_back(fileName);
        sameAnswer = tickSameAnswer;
        return answer;
    }

    CollisionAnswer answer = CollisionAnswer::replace;
    bool tickSameAnswer = false;
    // Holds copies of the names in the order asked; an empty list proves that no question was put.
    std::vector<std::string> asked;
};

class CollisionTest : public ::testing::Test {
  protected:
    ScriptedPrompter prompter;
    // Tests that want a question to be put set the answer to ask themselves.
    core::CollisionAnswers answers;
};

TEST_F(CollisionTest, StandingAnswerIsGivenWithoutAsking) {
    for (CollisionAnswer standing :
         {CollisionAnswer::replace, CollisionAnswer::append, CollisionAnswer::skip}) {
        answers.mailbox = standing;
        EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "IN"), standing);
    }
    answers.addressBook = CollisionAnswer::skip;
    EXPECT_EQ(core::AskAddressBookCollision(answers.addressBook, &prompter, "NNDBASE.ldi"),
              CollisionAnswer::skip);
    // Covers all four calls above, for mailboxes and for the address book.
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(CollisionTest, UndecidedQuestionIsPutAndTheTickedAnswerKept) {
    struct Case {
        CollisionAnswer answer;
        bool ticked;
        // What later collisions would be answered with; ask means that the user is asked again.
        CollisionAnswer standingAfter;
    };
    // Without the tick the answer holds for one collision. Cancel is returned but not kept even
    // when ticked, so it never becomes a standing answer.
    const Case cases[] = {
        {CollisionAnswer::replace, false, CollisionAnswer::ask},
        {CollisionAnswer::append, true, CollisionAnswer::append},
        {CollisionAnswer::skip, true, CollisionAnswer::skip},
        {CollisionAnswer::cancel, true, CollisionAnswer::ask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // A ticked row leaves its answer standing, and the next row's question would then not be
        // put.
        answers.mailbox = CollisionAnswer::ask;
        prompter.answer = c.answer;
        prompter.tickSameAnswer = c.ticked;
        EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "WORK\\BUDGET"), c.answer);
        EXPECT_EQ(answers.mailbox, c.standingAfter);
        EXPECT_EQ(prompter.asked.back(), "WORK\\BUDGET");
    }
}

// Both answers start undecided and only the address book question is put, so a tick there must
// leave the mailbox answer at ask.
TEST_F(CollisionTest, AddressBookQuestionKeepsItsOwnAnswer) {
    answers.mailbox = CollisionAnswer::ask;
    answers.addressBook = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::skip;
    prompter.tickSameAnswer = true;
    EXPECT_EQ(core::AskAddressBookCollision(answers.addressBook, &prompter, "FRIENDS.ldi"),
              CollisionAnswer::skip);
    EXPECT_EQ(answers.addressBook, CollisionAnswer::skip);
    EXPECT_EQ(answers.mailbox, CollisionAnswer::ask);
}

// Append is no answer for an address book, and ask is none at all: both
// count as cancel, and neither is kept.
TEST_F(CollisionTest, AnswerTheQuestionDoesNotOfferCountsAsCancel) {
    // With the tick set, a refused answer would show up as the standing one if it were kept by
    // mistake.
    prompter.tickSameAnswer = true;
    answers.addressBook = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::append;
    EXPECT_EQ(core::AskAddressBookCollision(answers.addressBook, &prompter, "A.ldi"),
              CollisionAnswer::cancel);
    EXPECT_EQ(answers.addressBook, CollisionAnswer::ask);
    answers.mailbox = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::ask;
    EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "IN"), CollisionAnswer::cancel);
    EXPECT_EQ(answers.mailbox, CollisionAnswer::ask);
}

// Cancel is returned for this collision only; the standing answer stays at ask.
TEST_F(CollisionTest, WithoutAPrompterAnUndecidedQuestionIsCancelled) {
    answers.mailbox = CollisionAnswer::ask;
    answers.addressBook = CollisionAnswer::ask;
    EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, nullptr, "IN"), CollisionAnswer::cancel);
    EXPECT_EQ(core::AskAddressBookCollision(answers.addressBook, nullptr, "A.ldi"),
              CollisionAnswer::cancel);
    EXPECT_EQ(answers.mailbox, CollisionAnswer::ask);
}

}  // namespace
