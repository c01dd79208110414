#include "wizard/finish_page.h"

#include <QLabel>

#include "core/import_job.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/run_report.h"
#include "core/text_ids.h"
#include "platform/message_box.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kProfileLine = 1025;
constexpr uint16_t kMailboxLine = 1026;
constexpr uint16_t kFinalLine = 1027;
constexpr uint16_t kAddressBookLine = 1028;
constexpr char kSkippedHeading[] =
    "These items were not imported because their target already existed and was skipped:";

}  // namespace

FinishLines FinishLinesOf(const core::ImportJob& job) {
    FinishLines lines;
    lines.profile = core::FormatText(core::TextId::kImportedIntoProfile, job.profileName);
    lines.mailboxes = job.folderName.empty()
                          ? core::LoadText(core::TextId::kNoMailboxesImported)
                          : core::FormatText(core::TextId::kMailboxesImportedInto, job.folderName);
    lines.addressBooks = job.addressBooksDone
                             ? '"' + job.addressBookDir + '"'
                             : core::LoadText(core::TextId::kNoAddressBooksConverted);
    return lines;
}

std::string SkippedItemsText(const core::RunReport& report) {
    std::string lines;
    for (const core::MailboxReport& box : report.mailboxes) {
        if (box.action == core::TargetAction::skipped)
            lines += "  Mailbox " + box.name + " (" + box.target + ")\r\n";
    }
    for (const core::AddressBookReport& book : report.addressBooks) {
        if (book.action == core::TargetAction::skipped)
            lines += "  Address book " + book.target + "\r\n";
    }
    if (lines.empty())
        return lines;
    return std::string(kSkippedHeading) + "\r\n" + lines;
}

CFinishPage::CFinishPage(WizardFrame& owner)
    : CBasePage(owner, PageId::done, core::DialogId::kFinishPage),
      finalLine(core::LoadText(core::TextId::kOriginalsUnchanged)) {
    fontControlIds = {kProfileLine, kMailboxLine, 1006, kAddressBookLine, 1007, kFinalLine};
    visible = enabled = Button::kBack | Button::kFinished;
}

void CFinishPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    lines = FinishLinesOf(frame.job());
    LoadControls();
    const std::string skipped = SkippedItemsText(frame.report());
    if (!skipped.empty())
        platform::PresentMessage(core::kApplicationName, skipped);
}

void CFinishPage::LoadControls() {
    const std::pair<uint16_t, const std::string*> shown[] = {
        {kProfileLine, &lines.profile},
        {kMailboxLine, &lines.mailboxes},
        {kFinalLine, &finalLine},
        {kAddressBookLine, &lines.addressBooks},
    };
    for (const auto& [controlId, text] : shown) {
        if (auto* label = FindControl<QLabel>(*this, controlId)) {
            label->setText(ToQString(*text));
            FitWrappedText(*label);
        }
    }
}

std::string CFinishPage::shownText(uint16_t controlId) const {
    const auto* label = FindControl<QLabel>(*this, controlId);
    if (label == nullptr)
        return {};
    const std::optional<std::string> ansi = ToAnsi(label->text());
    return ansi ? *ansi : label->text().toStdString();
}

}  // namespace wizard
