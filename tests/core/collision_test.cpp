#include "core/collision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::CollisionAnswer;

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
    std::vector<std::string> asked;
};

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = core::Answers();
        previous = core::SetCollisionPrompter(&prompter);
    }
    void TearDown() override {
        core::SetCollisionPrompter(previous);
        core::Answers() = saved;
    }

    ScriptedPrompter prompter;
    core::CollisionPrompter* previous = nullptr;
    core::ProgramAnswers saved;
};

TEST_F(CollisionTest, StandingAnswerIsGivenWithoutAsking) {
    for (CollisionAnswer standing :
         {CollisionAnswer::replace, CollisionAnswer::append, CollisionAnswer::skip}) {
        core::Answers().mailboxCollision = standing;
        EXPECT_EQ(core::AskMailboxCollision("IN"), standing);
    }
    core::Answers().addressBookCollision = CollisionAnswer::skip;
    EXPECT_EQ(core::AskAddressBookCollision("NNDBASE.ldi"), CollisionAnswer::skip);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(CollisionTest, UndecidedQuestionIsPutAndTheTickedAnswerKept) {
    struct Case {
        CollisionAnswer answer;
        bool ticked;
        CollisionAnswer standingAfter;
    };
    const Case cases[] = {
        {CollisionAnswer::replace, false, CollisionAnswer::ask},
        {CollisionAnswer::append, true, CollisionAnswer::append},
        {CollisionAnswer::skip, true, CollisionAnswer::skip},
        {CollisionAnswer::cancel, true, CollisionAnswer::ask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        core::Answers().mailboxCollision = CollisionAnswer::ask;
        prompter.answer = c.answer;
        prompter.tickSameAnswer = c.ticked;
        EXPECT_EQ(core::AskMailboxCollision("WORK\\BUDGET"), c.answer);
        EXPECT_EQ(core::Answers().mailboxCollision, c.standingAfter);
        EXPECT_EQ(prompter.asked.back(), "WORK\\BUDGET");
    }
}

TEST_F(CollisionTest, AddressBookQuestionKeepsItsOwnAnswer) {
    core::Answers().mailboxCollision = CollisionAnswer::ask;
    core::Answers().addressBookCollision = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::skip;
    prompter.tickSameAnswer = true;
    EXPECT_EQ(core::AskAddressBookCollision("FRIENDS.ldi"), CollisionAnswer::skip);
    EXPECT_EQ(core::Answers().addressBookCollision, CollisionAnswer::skip);
    EXPECT_EQ(core::Answers().mailboxCollision, CollisionAnswer::ask);
}

// Append is no answer for an address book, and ask is none at all: both
// count as cancel, and neither is kept.
TEST_F(CollisionTest, AnswerTheQuestionDoesNotOfferCountsAsCancel) {
    prompter.tickSameAnswer = true;
    core::Answers().addressBookCollision = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::append;
    EXPECT_EQ(core::AskAddressBookCollision("A.ldi"), CollisionAnswer::cancel);
    EXPECT_EQ(core::Answers().addressBookCollision, CollisionAnswer::ask);
    core::Answers().mailboxCollision = CollisionAnswer::ask;
    prompter.answer = CollisionAnswer::ask;
    EXPECT_EQ(core::AskMailboxCollision("IN"), CollisionAnswer::cancel);
    EXPECT_EQ(core::Answers().mailboxCollision, CollisionAnswer::ask);
}

TEST_F(CollisionTest, WithoutAPrompterAnUndecidedQuestionIsCancelled) {
    core::SetCollisionPrompter(nullptr);
    core::Answers().mailboxCollision = CollisionAnswer::ask;
    core::Answers().addressBookCollision = CollisionAnswer::ask;
    EXPECT_EQ(core::AskMailboxCollision("IN"), CollisionAnswer::cancel);
    EXPECT_EQ(core::AskAddressBookCollision("A.ldi"), CollisionAnswer::cancel);
    EXPECT_EQ(core::Answers().mailboxCollision, CollisionAnswer::ask);
}

}  // namespace
