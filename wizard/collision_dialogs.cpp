/*
 * Builds a modal question from a dialog template, turns the pressed button into a
 * core::CollisionAnswer and hands it back with the state of the same-answer box. The base
 * constructor creates the controls first, so the derived ones can then look up their label and put
 * the name in. WizardCollisionPrompter makes a dialog on the stack for one question, runs it in
 * Ask and reads the result once exec returns. Leaving without a button goes through reject and
 * counts as cancel.
 */
#include "wizard/collision_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "core/messages.h"
#include "core/text_ids.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/ui_helpers.h"

namespace wizard {
namespace {

constexpr uint16_t kSameAnswerBox = 1002;
constexpr uint16_t kQuestionText = 1003;
constexpr uint16_t kFileNameText = 1005;

// The buttons of both questions by their template ids.
constexpr std::pair<uint16_t, core::CollisionAnswer> kButtons[] = {
    {1004, core::CollisionAnswer::replace},
    {3, core::CollisionAnswer::append},
    {4, core::CollisionAnswer::skip},
    {2, core::CollisionAnswer::cancel},
};

}  // namespace

// A template that cannot be built leaves no button connected, and answer_ keeps its initial
// cancel. An id the template lacks is skipped below, so one button table serves both questions.
CollisionDialog::CollisionDialog(uint16_t templateId)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(true);
    if (!BuildFromTemplate(templateId, *this))
        return;
    for (const auto& [id, given] : kButtons) {
        auto* button = FindControl<QPushButton>(*this, id);
        if (button == nullptr)
            continue;
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const core::CollisionAnswer answer = given;
        connect(button, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
    }
}

QPushButton* CollisionDialog::ButtonFor(core::CollisionAnswer answer) const {
    for (const auto& [id, given] : kButtons) {
        if (given == answer)
            return FindControl<QPushButton>(*this, id);
    }
    return nullptr;
}

QCheckBox* CollisionDialog::sameAnswerBox() const {
    return FindControl<QCheckBox>(*this, kSameAnswerBox);
}

// Both results are stored before done, which ends the exec in Ask. done does not call reject, so
// the cancel button has to store its values here too.
void CollisionDialog::Answer(core::CollisionAnswer answer) {
    answer_ = answer;
    sameAnswer_ = sameAnswerBox() != nullptr && sameAnswerBox()->isChecked();
    done(answer == core::CollisionAnswer::cancel ? QDialog::Rejected : QDialog::Accepted);
}

void CollisionDialog::reject() {
    answer_ = core::CollisionAnswer::cancel;
    sameAnswer_ = sameAnswerBox() != nullptr && sameAnswerBox()->isChecked();
    QDialog::reject();
}

MailboxExistsDialog::MailboxExistsDialog(std::string_view mailboxName)
    : CollisionDialog(core::DialogId::kMailboxExists) {
    if (auto* question = FindControl<QLabel>(*this, kQuestionText)) {
        question->setText(ToQString(core::FormatText(core::TextId::kMailboxExists, mailboxName)));
        FitWrappedText(*question);
    }
}

AddressBookExistsDialog::AddressBookExistsDialog(std::string_view fileName)
    : CollisionDialog(core::DialogId::kAddressBookExists) {
    if (auto* name = FindControl<QLabel>(*this, kFileNameText)) {
        name->setText(ToQString(fileName));
        FitWrappedText(*name);
    }
}

core::CollisionAnswer WizardCollisionPrompter::Ask(CollisionDialog& dialog, bool& sameAnswer) {
    if (mainWindow_ != nullptr && mainWindow_->window()->windowHandle() != nullptr) {
        // A widget has no QWindow until its native window exists; winId creates it, so
        // windowHandle is not null in the next line.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(mainWindow_->window()->windowHandle());
    }
    CenterWindowOver(dialog, mainWindow_);
    dialog.exec();
    sameAnswer = dialog.sameAnswer();
    return dialog.answer();
}

core::CollisionAnswer WizardCollisionPrompter::AskMailbox(std::string_view mailboxName,
                                                          bool& sameAnswer) {
    MailboxExistsDialog dialog(mailboxName);
    return Ask(dialog, sameAnswer);
}

core::CollisionAnswer WizardCollisionPrompter::AskAddressBook(std::string_view fileName,
                                                              bool& sameAnswer) {
    AddressBookExistsDialog dialog(fileName);
    return Ask(dialog, sameAnswer);
}

}  // namespace wizard
