// Page "6. Done": what the imports did: the profile, the mail folder, where
// the address books went, saying so when an import was cut short.
// Recomputed on every entry; when an import skipped items, a message after
// the page names them, once. Below, Details lists each item written with its
// count and paths, Verify proves what the imports wrote and Open folder
// shows the mail folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "verify/proof.h"
#include "wizard/base_page.h"
#include "wizard/import_results.h"

class QPushButton;

namespace core {
struct ImportJob;
struct RunReport;
}  // namespace core

namespace wizard {

// The three lines of the done page, in the program's bytes: the Part's own
// texts, or where an import was cut short, what it did write.
struct FinishLines {
    std::string profile;
    std::string mailboxes;
    std::string addressBooks;
};
FinishLines FinishLinesOf(const core::ImportJob& job, const ImportResults& results);

// Details: each mailbox written with its messages, each address book with
// its entries, the settings and the previous prefs.js, of how many were
// chosen; host paths beside DOS paths. UTF-8.
std::string FinishDetailsText(const ImportResults& results);

// What the summary of an unattended run would point out: the mailboxes and
// address books skipped because their target existed. Empty when none was.
std::string SkippedItemsText(const core::RunReport& report);

class CFinishPage : public CBasePage {
  public:
    explicit CFinishPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    // The text shown in a control of the page.
    std::string shownText(uint16_t controlId) const;

    // Verify: the proof of what this wizard's imports wrote, run under the
    // progress window and shown in a window of its own.
    void Verify();
    void OnJobFinished(bool success) override;
    // Details: FinishDetailsText in a window of its own.
    void ShowDetails();
    // Open folder: the mail folder in the desktop's file manager (xdg-open,
    // started without a shell); false when it could not be started.
    bool OpenFolder();
    const std::optional<verify::ProofOutcome>& lastProof() const { return proof; }
    QPushButton* detailsButton() const { return detailsPush; }
    QPushButton* verifyButton() const { return verifyPush; }
    QPushButton* openFolderButton() const { return openFolderPush; }

  protected:
    void LoadControls() override;

  private:
    void CreateButtons();
    // Takes the outcome of the proof that ran and shows it.
    void EndProof();
    // The host path of the mail folder the mailboxes went into (the mail
    // directory when none did).
    std::string MailFolderHostPath() const;

    FinishLines lines;
    std::string finalLine;
    std::unique_ptr<verify::ProofTask> proofTask;  // while the proof runs
    std::string skippedSaid;                       // the skipped items the last message named
    std::optional<verify::ProofOutcome> proof;
    QPushButton* detailsPush = nullptr;
    QPushButton* verifyPush = nullptr;
    QPushButton* openFolderPush = nullptr;
};

}  // namespace wizard
