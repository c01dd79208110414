// The two questions about an existing target: "Mailbox already exists"
// (replace, append, skip, cancel) and "Address book file already exists"
// (replace, skip, cancel), each with "Use the same answer if this happens
// again"; and the prompter that puts them for the engines.
#pragma once

#include <QDialog>
#include <string_view>

#include "core/collision.h"

class QCheckBox;
class QPushButton;

namespace wizard {

class CollisionDialog : public QDialog {
    Q_OBJECT

  public:
    core::CollisionAnswer answer() const { return answer_; }
    bool sameAnswer() const { return sameAnswer_; }
    // The button that gives an answer; nullptr when the dialog has none
    // (Append in the address-book question).
    QPushButton* ButtonFor(core::CollisionAnswer answer) const;
    QCheckBox* sameAnswerBox() const;
    // Escape and closing the window: cancel, after reading the check box.
    void reject() override;

  protected:
    // A window of its own: a question asked while the main window is
    // disabled (under the progress window) must not be disabled with it.
    explicit CollisionDialog(uint16_t templateId);

  private:
    void Answer(core::CollisionAnswer answer);

    core::CollisionAnswer answer_ = core::CollisionAnswer::cancel;
    bool sameAnswer_ = false;
};

class MailboxExistsDialog : public CollisionDialog {
    Q_OBJECT

  public:
    explicit MailboxExistsDialog(std::string_view mailboxName);
};

class AddressBookExistsDialog : public CollisionDialog {
    Q_OBJECT

  public:
    explicit AddressBookExistsDialog(std::string_view fileName);
};

// Puts the questions modally over the main window.
class WizardCollisionPrompter : public core::CollisionPrompter {
  public:
    explicit WizardCollisionPrompter(QWidget* mainWindow) : mainWindow_(mainWindow) {}
    core::CollisionAnswer AskMailbox(std::string_view mailboxName, bool& sameAnswer) override;
    core::CollisionAnswer AskAddressBook(std::string_view fileName, bool& sameAnswer) override;

  private:
    core::CollisionAnswer Ask(CollisionDialog& dialog, bool& sameAnswer);

    QWidget* mainWindow_;
};

}  // namespace wizard
