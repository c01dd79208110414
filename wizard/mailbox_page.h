// Page "3. Mailboxes": the Eudora directory's mailboxes and folders as an
// indented check list (folders grey and unchecked, mailboxes checked) and
// the name of the mail folder that receives them, and below it the choice of
// the form for today's mail readers. Next imports the checked mailboxes
// under the progress window; a run that succeeds moves on.
#pragma once

#include <memory>
#include <string>

#include "core/sinks.h"
#include "core/string_pair_list.h"
#include "eudora/eudora_catalogue.h"
#include "mailbox/mailbox_import_task.h"
#include "wizard/base_page.h"

class QCheckBox;
class QLineEdit;

namespace wizard {

class CCheckListBox;

class CMailboxPage : public CBasePage, public core::MailboxSink {
  public:
    static constexpr size_t kMaxFolderNameLength = 8;

    explicit CMailboxPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    QWidget* FirstFocus() const override;
    PageAnswer OnNext() override;
    void OnJobFinished(bool success) override;
    void LetGoOfJob() override;
    void OnMailbox(std::string_view name) override;

    CCheckListBox* mailboxList() const { return list; }
    // Ticked: the mailboxes are written for today's mail readers (--modern,
    // the frame's form, which it follows).
    QCheckBox* modernFormBox() const { return modernBox; }
    QLineEdit* folderEdit() const;

  protected:
    void LoadControls() override;

  private:
    // The folder name as typed, in the program's bytes.
    std::string TypedFolderName() const;
    void WarnAboutFolderName(std::string_view warning);
    // Imports the checked mailboxes (name to file path).
    void StartImport(core::StringPairList mailboxes);
    mailbox::MailboxImportOutcome RecordImport(bool success);
    void EndImport(bool success);
    void CreateModernFormBox();

    eudora::EudoraCatalogue catalogue;
    std::string folderName;
    size_t reported = 0;  // names the catalogue has reported in this scan
    CCheckListBox* list = nullptr;
    std::unique_ptr<mailbox::MailboxImportTask> importTask;  // while an import runs
    QCheckBox* modernBox = nullptr;
};

}  // namespace wizard
