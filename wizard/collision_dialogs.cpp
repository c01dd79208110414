#include "wizard/collision_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "core/messages.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "wizard/dialog_units.h"
#include "wizard/ui_helpers.h"

namespace wizard {
namespace {

constexpr const char* kSameAnswer = "Use the same answer if this happens again";

QString Shown(std::string_view text) {
    return QString::fromStdString(platform::ForDisplay(text));
}

QLabel* AddText(QWidget* dialog, const DialogUnits& units, const QString& text, QRect at) {
    auto* label = new QLabel(text, dialog);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(units.Rect(at.x(), at.y(), at.width(), at.height()));
    return label;
}

}  // namespace

CollisionDialog::CollisionDialog()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(true);
}

void CollisionDialog::AddButtons(
    std::initializer_list<std::pair<core::CollisionAnswer, const char*>> buttons,
    std::initializer_list<int> xs, int y, QRect checkBox) {
    const DialogUnits units(font());
    auto x = xs.begin();
    for (const auto& [answer, caption] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setGeometry(units.Rect(*x++, y, 50, 14));
        button->setAutoDefault(false);
        if (buttons_.empty())
            button->setDefault(true);
        const core::CollisionAnswer given = answer;
        connect(button, &QPushButton::clicked, this, [this, given] { Answer(given); });
        buttons_.emplace_back(answer, button);
    }
    sameAnswerBox_ = new QCheckBox(QString::fromLatin1(kSameAnswer), this);
    sameAnswerBox_->setGeometry(
        units.Rect(checkBox.x(), checkBox.y(), checkBox.width(), checkBox.height() + 2));
}

QPushButton* CollisionDialog::ButtonFor(core::CollisionAnswer answer) const {
    for (const auto& [given, button] : buttons_) {
        if (given == answer)
            return button;
    }
    return nullptr;
}

void CollisionDialog::Answer(core::CollisionAnswer answer) {
    answer_ = answer;
    sameAnswer_ = sameAnswerBox_->isChecked();
    done(answer == core::CollisionAnswer::cancel ? QDialog::Rejected : QDialog::Accepted);
}

void CollisionDialog::reject() {
    answer_ = core::CollisionAnswer::cancel;
    sameAnswer_ = sameAnswerBox_->isChecked();
    QDialog::reject();
}

MailboxExistsDialog::MailboxExistsDialog(std::string_view mailboxName) {
    setWindowTitle(QStringLiteral("Mailbox already exists"));
    const DialogUnits units(font());
    setFixedSize(units.Size(255, 76));
    AddText(this, units, Shown(core::FormatText(core::TextId::kMailboxExists, mailboxName)),
            {10, 6, 238, 36});
    using core::CollisionAnswer;
    AddButtons({{CollisionAnswer::replace, "Replace"},
                {CollisionAnswer::append, "Append"},
                {CollisionAnswer::skip, "Skip"},
                {CollisionAnswer::cancel, "Cancel"}},
               {13, 72, 131, 190}, 47, {58, 65, 137, 8});
}

AddressBookExistsDialog::AddressBookExistsDialog(std::string_view fileName) {
    setWindowTitle(QStringLiteral("Address book file already exists"));
    const DialogUnits units(font());
    setFixedSize(units.Size(243, 94));
    AddText(this, units, QStringLiteral("The address book file:"), {9, 5, 83, 9});
    AddText(this, units, Shown(fileName), {25, 15, 207, 8});
    AddText(this, units,
            QStringLiteral("already exists.  Would you like to replace the existing file, skip "
                           "this address book, or cancel the address book conversion process."),
            {9, 25, 225, 15});
    AddText(this, units,
            QStringLiteral("If you cancel, you can select a different destination directory for "
                           "the comversion to avoid this problem."),
            {9, 43, 225, 19});
    using core::CollisionAnswer;
    AddButtons({{CollisionAnswer::replace, "Replace"},
                {CollisionAnswer::skip, "Skip"},
                {CollisionAnswer::cancel, "Cancel"}},
               {30, 96, 162}, 66, {50, 83, 141, 8});
}

core::CollisionAnswer WizardCollisionPrompter::Ask(CollisionDialog& dialog, bool& sameAnswer) {
    if (mainWindow_ != nullptr && mainWindow_->window()->windowHandle() != nullptr) {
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
