// The unattended import: the keys of the control command line and control
// file drive up to four steps in a fixed order (mailboxes, attachment copies,
// address books, settings) into the profile the keys name. The first step
// that fails ends the run; the run then knows which step failed and why.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_file_reader.h"
#include "core/failure.h"
#include "core/progress_task.h"
#include "core/run_report.h"
#include "core/sinks.h"
#include "eudora/eudora_catalogue.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/modern_counts.h"
#include "settings/prefs_update.h"
#include "verify/proof.h"

namespace app {

class AttachmentCopy;

class UnattendedRun {
  public:
    // arguments: the program's after its options, from "-c" on.
    explicit UnattendedRun(std::vector<std::string> arguments);
    ~UnattendedRun();
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

    // Parses the keys, reads the control file and checks that they ask for
    // something to do; false for a usage error (usageError() says which) or
    // a control file that could not be read for want of memory.
    bool CheckKeys();
    // Runs the requested steps.
    bool RunSteps();
    // The mistake that refused the keys, in one line; empty for none.
    const std::string& usageError() const { return reader_.usageError(); }
    // The control file's lines that were passed over, one line each.
    const std::vector<std::string>& warnings() const { return reader_.warnings(); }
    // The mailboxes are written in the modern form, for today's mail readers.
    void UseModernForm() { modernCounts_.emplace(); }
    // What the modern form's rewrites touched; nothing without it.
    const std::optional<mailbox::ModernCounts>& modernCounts() const { return modernCounts_; }
    // Mailboxes converted at once (1: one after another, the default).
    void UseJobs(unsigned jobs) { jobs_ = jobs; }
    // Where large mailboxes are cut for the workers (see CutSizes).
    void UseCutSizes(const mailbox::CutSizes& sizes) { cutSizes_ = sizes; }
    // Everything is read as in a real run and nothing is written.
    void UseDryRun() { report_.dryRun = true; }
    // Where the steps show their percentage (nullptr: nowhere).
    void ShowProgressOn(core::ProgressMeter* meter) { meter_ = meter; }
    // What the run did (or would do), so far.
    const core::RunReport& report() const { return report_; }
    // The run will be proven: the previous prefs.js is taken in before the
    // settings step replaces it.
    void UseProof() { proving_ = true; }
    // What the proof reads back: every target of the report, and the
    // selected mailboxes the run never came to, as not imported.
    verify::ProofRequest ProofRequestOf(bool modernForm);
    // Proves what the run wrote (or, in a dry run, what an earlier run left),
    // showing its progress as the steps do; nothing when an interrupt ended
    // it between two items.
    std::optional<verify::ProofOutcome> Prove(bool modernForm);

    // After a failed run: the step that failed ("profile", "mailboxes", ...)
    // and why, in one line.
    const std::string& failedStep() const { return failedStep_; }
    const std::string& failureReason() const { return failureReason_; }
    // The failure of the engine that ended the run, when one did.
    const std::optional<core::Failure>& failure() const { return failure_; }

  private:
    // The profile the keys name, once located.
    struct Profile {
        std::string name;
        std::string directory;      // with a trailing backslash
        std::string mailDirectory;  // where the mail folder goes
    };
    // Finds the profile of -user (or the current user) in the catalogue.
    class ProfileFinder : public core::ProfileSink {
      public:
        explicit ProfileFinder(std::string wanted) : wanted_(std::move(wanted)) {}
        void OnProfile(std::string_view name, bool isCurrentUser) override;
        const std::string& found() const { return found_; }
        int listed() const { return listed_; }

      private:
        std::string wanted_;  // empty: the current user
        std::string found_;
        int listed_ = 0;  // profiles the catalogue reported, for the failure reason
    };
    // Keeps the imported settings: an empty value is not imported.
    class SettingsCollector : public core::SettingSink {
      public:
        void OnSetting(core::SettingKind kind, std::string_view value) override;
        settings::PrefsValues values;
    };
    // The catalogue's lists are taken by position once a scan is over.
    class PositionsOnly : public core::MailboxSink, public core::NicknameFileSink {
      public:
        void OnMailbox(std::string_view /*name*/) override {}
        void OnNicknameFile(std::string_view /*displayName*/) override {}
    };

    // The steps; each locates the profile first where it needs one.
    bool LocateProfile();
    bool ImportMailboxesStep();
    bool CopyAttachmentsStep();
    bool ConvertAddressBooksStep();
    bool ImportSettingsStep();

    bool Fail(std::string_view step, std::string reason);
    bool Fail(std::string_view step, const std::optional<core::Failure>& failure,
              std::string_view interrupted);
    bool FailProfile(std::string reason) { return Fail("profile", std::move(reason)); }
    bool LocateProfileOnce();
    bool DestinationsOutsideEudora();
    bool ProfilePlaceOutsideEudora(std::string_view step, std::string_view what,
                                   const std::string& path);
    // The wanted mailboxes of the catalogue, each with its file path; chosen
    // is how many the -incl list chose before -excl left some out.
    core::StringPairList SelectMailboxes(size_t& chosen);
    bool IsIncludedMailbox(std::string_view name) const;
    const core::ControlKeys& keys() const { return reader_.keys(); }

    core::ControlFileReader reader_;  // the control command line and file, parsed
    std::string eudoraDir_;           // -eSrc, with a trailing backslash
    std::optional<Profile> profile_;
    eudora::EudoraCatalogue catalogue_;  // of the Eudora directory
    core::StringPairList selected_;      // the mailboxes to import: name to file path
    std::string mailFolder_;             // the mail folder as written
    PositionsOnly positionsOnly_;
    std::unique_ptr<AttachmentCopy> attachmentCopy_;  // lists found attachments while importing
    std::optional<core::Failure> attachmentListFailure_;
    std::vector<core::Failure> unreadableMailboxes_;  // passed over by the mailbox step
    // Noted "NOT Found" or not copied, though they exist.
    std::vector<core::Failure> unreadableAttachments_;
    core::ProgressMeter* meter_ = nullptr;
    std::string failedStep_;
    std::string failureReason_;
    std::optional<core::Failure> failure_;
    std::optional<mailbox::ModernCounts> modernCounts_;
    unsigned jobs_ = 1;
    mailbox::CutSizes cutSizes_;
    core::RunReport report_;
    bool proving_ = false;
    std::optional<std::pair<uint64_t, uint64_t>> previousPrefs_;  // prefs.js before the update
};

}  // namespace app
