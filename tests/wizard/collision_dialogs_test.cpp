/*
 * Checks how collision questions are answered in real modal dialogs and which answers stand for
 * later ones. The core functions ask through the prompter, wait until its dialog closes and keep a
 * ticked answer in the variable passed to them. Because that call blocks, a test queues its reply
 * with AnswerNextQuestion before it asks.
 */
#include "wizard/collision_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/collision.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/message_texts.h"

namespace {

using core::CollisionAnswer;

// Answers the next modal question with a button, the box ticked or not.
void AnswerNextQuestion(CollisionAnswer answer, bool tick, std::vector<std::string>* seen) {
    // The zero timer fires in the event loop of the dialog, after this function has returned, so
    // the arguments are captured by value. The vector behind seen is not copied and must live
    // until the question is answered.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<wizard::CollisionDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (seen != nullptr) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                seen->push_back(label->text().toStdString());
        }
        // The box is set before the button is pressed, because the press ends the dialog.
        dialog->sameAnswerBox()->setChecked(tick);
        if (answer == CollisionAnswer::ask) {  // Escape
            dialog->reject();
            return;
        }
        ASSERT_NE(dialog->ButtonFor(answer), nullptr);
        dialog->ButtonFor(answer)->click();
    });
}

class CollisionDialogsTest : public ::testing::Test {
  protected:
    // Both answers start at ask, the value that lets a question be put at all.
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        answers.mailbox = CollisionAnswer::ask;
        answers.addressBook = CollisionAnswer::ask;
        mainWindow.show();
    }

    QWidget mainWindow;
    wizard::WizardCollisionPrompter prompter{&mainWindow};
    core::CollisionAnswers answers;
};

TEST_F(CollisionDialogsTest, TickedAppendIsKeptForLaterMailboxes) {
    std::vector<std::string> seen;
    mainWindow.setEnabled(false);  // as under the progress window
    AnswerNextQuestion(CollisionAnswer::append, true, &seen);
    EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "Work\\Plans"),
              CollisionAnswer::append);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], testing_support::MessageText(core::TextId::kMailboxExists, "Work\\Plans"));
    EXPECT_EQ(answers.mailbox, CollisionAnswer::append);
    // No reply is queued for this call, so a second dialog would leave the test waiting; it
    // returns because append is already standing.
    EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "Out"),
              CollisionAnswer::append);  // not asked
}

TEST_F(CollisionDialogsTest, AnswersAreRememberedOnlyWhenTickedAndNeverCancel) {
    const struct {
        CollisionAnswer pressed;  // ask: Escape
        bool tick;
        CollisionAnswer given;
        CollisionAnswer standing;
    } cases[] = {
        {CollisionAnswer::replace, false, CollisionAnswer::replace, CollisionAnswer::ask},
        {CollisionAnswer::skip, true, CollisionAnswer::skip, CollisionAnswer::skip},
        {CollisionAnswer::cancel, true, CollisionAnswer::cancel, CollisionAnswer::ask},
        {CollisionAnswer::ask, true, CollisionAnswer::cancel, CollisionAnswer::ask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pressed));
        // Without this reset the skip kept by the second case would answer the third one, and no
        // dialog would open for the queued reply.
        answers.mailbox = CollisionAnswer::ask;
        AnswerNextQuestion(c.pressed, c.tick, nullptr);
        EXPECT_EQ(core::AskMailboxCollision(answers.mailbox, &prompter, "In"), c.given);
        EXPECT_EQ(answers.mailbox, c.standing);
    }
}

TEST_F(CollisionDialogsTest, AddressBookQuestionNamesTheFileAndOffersNoAppend) {
    std::vector<std::string> seen;
    // Queued ahead of the reply, so that it looks at the buttons before the reply closes the
    // dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<wizard::CollisionDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ButtonFor(CollisionAnswer::append), nullptr);
    });
    AnswerNextQuestion(CollisionAnswer::replace, true, &seen);
    EXPECT_EQ(
        core::AskAddressBookCollision(answers.addressBook, &prompter, "C:\\AddrBks\\Nickname.ldi"),
        CollisionAnswer::replace);
    ASSERT_GE(seen.size(), 2u);
    // The path has a label of its own after the question, unlike the mailbox name, which is part
    // of the question's text.
    EXPECT_EQ(seen[1], "C:\\AddrBks\\Nickname.ldi");
    EXPECT_EQ(answers.addressBook, CollisionAnswer::replace);
    // The two answers stand apart: replace for address books leaves mailboxes to be asked about.
    EXPECT_EQ(answers.mailbox, CollisionAnswer::ask);
}

}  // namespace
