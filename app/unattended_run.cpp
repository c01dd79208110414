/*
 * Carries out an unattended import as a chain of steps that return true, or record the failing
 * step and its reason through Fail and return false, which ends the chain. The steps share the
 * members: locating the profile also gives the catalogue its root directory, so it must come
 * before a scan or the reading of settings, and the mailbox step leaves the attachment list that
 * the copying step uses up. CheckKeys has to succeed before RunSteps, since the steps work from
 * the parsed keys and eudoraDir_. A proof draws on the report, the selection and the digest the
 * steps left behind.
 */
#include "app/unattended_run.h"

#include <utility>

#include "addressbook/address_book_run.h"
#include "addressbook/address_book_task.h"
#include "app/attachment_copy.h"
#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/eudora_catalogue.h"
#include "eudora/eudora_directory.h"
#include "eudora/eudora_settings.h"
#include "eudora/nickname_discovery.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_import_task.h"
#include "mailbox/target_names.h"
#include "platform/code_page.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/system.h"
#include "quillpost/prefs_file.h"
#include "quillpost/profile_catalogue.h"
#include "quillpost/profile_location.h"
#include "settings/prefs_update.h"
#include "verify/settings_proof.h"

namespace app {
namespace {

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// A stored control file may spell an item in the raw bytes of Windows-1252,
// the name of a mailbox comes in UTF-8 (or, from a listing, as the host
// spells it): both sides are compared as UTF-8.
bool Contains(std::string_view name, const std::vector<std::string>& items) {
    const std::string utf8Name = platform::TextAsUtf8(name, platform::CodePage::windows1252);
    for (const std::string& item : items) {
        const std::string utf8Item = platform::TextAsUtf8(item, platform::CodePage::windows1252);
        // An item matches as a part of the name, in the same case: "Work" picks "Old Work" and
        // "Workshop", but not "Homework". One matching item is enough.
        if (utf8Name.find(utf8Item) != std::string::npos)
            return true;
    }
    return false;
}

// "In,Work": the items as a list key takes them.
std::string Listed(const std::vector<std::string>& items) {
    std::string listed;
    for (const std::string& item : items)
        listed += (listed.empty() ? "" : ",") + item;
    return listed;
}

// "C:\EUDORA (/srv/oldpc/c/EUDORA)": the DOS path, and the host path when
// the drive map resolves it.
std::string WithHostPath(const std::string& dosPath) {
    return platform::WithHostPath(platform::CurrentDriveMap(), dosPath);
}

// One line on standard error, at once; the run goes on.
void Warn(std::string_view text) {
    platform::WriteStandardError("postrider-import: warning: " + platform::ForDisplay(text) + "\n");
}

// Each folder that was a directory scanned before, named once.
void WarnOfRepeatedFolders(const eudora::EudoraCatalogue& catalogue) {
    // folder is the path met again, first the directory scanned before. Equal texts mean one
    // folder listed twice; different texts are two paths that led to the same directory, so the
    // first is named as well.
    for (const auto& [folder, first] : catalogue.repeatedFolders) {
        const std::string again =
            folder == first ? " is listed again" : " is the directory " + WithHostPath(first);
        Warn("the folder " + WithHostPath(folder) + again + "; it was scanned once");
    }
}

std::string ProfileCatalogueFile() {
    return platform::CurrentDriveMap().windowsDirectory() +
           core::LoadText(core::TextId::kProfileCatalogueFile);
}

// Why the catalogue gave no profile: no drives, no file, a file that cannot
// be read, or one that lists none.
std::string NoProfileListedReason() {
    const quillpost::CatalogueCheck check = quillpost::CheckCatalogue();
    // The problems found return from inside the switch. With none, the file could be read and
    // simply held no profile, which the last return says.
    switch (check.problem) {
        case quillpost::CatalogueProblem::noMappedDrive:
            return "no drive is mapped (PRIMPORT_DRIVES is not set and there is no Wine prefix), "
                   "so the profile catalogue " +
                   check.file + " cannot be found";
        case quillpost::CatalogueProblem::noFile:
            return "the profile catalogue " + check.file +
                   " does not exist (PRIMPORT_WINDIR names the Windows directory that holds it)";
        case quillpost::CatalogueProblem::unreadable:
            return "the profile catalogue " + check.file + " cannot be read";
        case quillpost::CatalogueProblem::none:
            break;
    }
    return check.file + " lists no profile";
}

// What the file system said, or that it did not say.
std::string CauseOf(const core::Failure& failure) {
    // ok means here that no file system error came with the failure, not that the read worked.
    return failure.cause == platform::FsResult::ok ? "cannot be read"
                                                   : platform::Describe(failure.cause);
}

// "C:\EUDORA\WORK.FOL\ (/srv/c/EUDORA/WORK.FOL/): access denied, ...": each
// path with its cause.
std::string PathsWithCauses(const std::vector<core::Failure>& failures) {
    std::string listed;
    for (const core::Failure& failure : failures)
        listed +=
            (listed.empty() ? "" : ", ") + WithHostPath(failure.argument) + ": " + CauseOf(failure);
    return listed;
}

std::string UnsearchedReason(const std::vector<core::Failure>& failures) {
    return "could not search " + PathsWithCauses(failures) +
           "; the mailboxes and address books in " + (failures.size() == 1 ? "it" : "them") +
           " were passed over";
}

// The engine's text with the host path beside its DOS path, then the file
// system's cause when there is one: "Unable to create directory:
// C:\Q\Blocked.sbd\ (/srv/c/Q/Blocked.sbd/); a file holds the folder's name".
std::string Described(const core::Failure& failure) {
    const std::string text = core::LoadText(failure.text);
    // A colon in second place or a leading slash marks a path: "C:\X.MBX" gets its host path
    // beside it, "In" stays as it is. The length is tested first so that there is a second
    // character to look at.
    const std::string& argument = failure.argument;
    // A mailbox's name is no path.
    const bool isPath = (argument.size() > 2 && argument[1] == ':') || argument.starts_with('/');
    const std::string where = isPath ? WithHostPath(argument) : argument;
    std::string described = core::Substitute(text, where);
    // A text without the mark %1 has no place for the argument. It is added in parentheses, or the
    // message would not say which file or mailbox it is about.
    if (text.find("%1") == std::string::npos && !where.empty())
        described += " (" + where + ")";
    if (failure.cause != platform::FsResult::ok)
        described += std::string("; ") + platform::Describe(failure.cause);
    return described;
}

// "2 mailbox(es) could not be read or written and were passed over: Unable to open
// file: C:\EUDORA\X.MBX (/srv/c/EUDORA/X.MBX); access denied, ...": each
// with what was said of it.
std::string PassedOverReason(const std::vector<core::Failure>& failures, std::string_view what) {
    std::string listed;
    for (const core::Failure& failure : failures)
        listed += (listed.empty() ? "" : ", ") + Described(failure);
    return std::to_string(failures.size()) + " " + std::string(what) +
           " and were passed over: " + listed;
}

// What was passed over is named on standard error.
void PresentPassedOver(const std::vector<core::Failure>& failures) {
    // Showing a failure does not end the run. The callers keep the same failures, and RunSteps
    // names them again in its closing reason.
    for (const core::Failure& failure : failures)
        core::ShowFailure(failure);
}

}  // namespace

UnattendedRun::UnattendedRun(std::vector<std::string> arguments) : reader_(std::move(arguments)) {}

UnattendedRun::~UnattendedRun() = default;

bool UnattendedRun::CheckKeys() {
    // The order is fixed: the form of the command line, its keys, the control file, and last the
    // request as a whole, when both sources have been read. The first mistake ends the check.
    if (!core::IsControlCommandLine(reader_.arguments())) {
        return Fail("command line", "it does not begin with \"-c\"");
    }
    if (!reader_.ParseCommandLine())
        return Fail("command line", usageError());
    if (!reader_.ReadControlFile()) {
        // A failed read that left no usage error stands for want of memory, so the cause is put
        // into words here.
        return Fail("control file",
                    usageError().empty() ? "there is no memory to read it" : usageError());
    }
    if (!reader_.CheckRequest())
        return Fail("command line", usageError());
    // The engines are given this copy with its backslash. The check of the destinations and the
    // messages go on using the directory as the keys hold it.
    eudoraDir_ = keys().eudoraDir;
    core::AddTrailingBackslash(eudoraDir_);
    return true;
}

// Eudora's files are only read: a destination inside its directory is
// refused before anything is written. The engines check their own targets.
bool UnattendedRun::DestinationsOutsideEudora() {
    struct Destination {
        const char* step;
        const std::string& path;
        const char* key;
    };
    // Attachments are copied only along with mailboxes. Without a folder name, the first entry
    // therefore takes that empty name as its path and the loop passes over it, so an unused -aDst
    // does not refuse the run.
    const Destination destinations[] = {
        {"attachments", keys().folderName.empty() ? keys().folderName : keys().attachmentDir,
         "-aDst"},
        {"address books", keys().addressBookDir, "-bDst"},
    };
    for (const Destination& destination : destinations) {
        if (!destination.path.empty() && core::IsWithin(keys().eudoraDir, destination.path)) {
            return Fail(destination.step, "the destination " + WithHostPath(destination.path) +
                                              " (" + destination.key +
                                              ") lies in the Eudora directory, whose files are "
                                              "only read; nothing was imported");
        }
    }
    return true;
}

// The profile's own places are only known once it is located; the engines
// refuse them too, this names why.
bool UnattendedRun::ProfilePlaceOutsideEudora(std::string_view step, std::string_view what,
                                              const std::string& path) {
    if (!core::IsWithin(keys().eudoraDir, path))
        return true;
    // This path comes from the profile and not from a key, so the reason says what it is, such as
    // "the mail directory", where the check of the destinations names the key.
    return Fail(step, std::string(what) + " " + WithHostPath(path) +
                          " lies in the Eudora directory, whose files are only read; nothing "
                          "was written there");
}

bool UnattendedRun::RunSteps() {
    const std::string& folderName = keys().folderName;
    // An attachment destination alone does not count, because copying also needs a folder name.
    // The check stands before the steps so that a wrong source directory is refused while nothing
    // has been written.
    const bool needsEudoraDirectory =
        !folderName.empty() || !keys().addressBookDir.empty() || keys().importSettings;
    if (needsEudoraDirectory &&
        !eudora::IsEudoraDirectory(keys().eudoraDir, eudora::MailboxCheck::withEudoraFiles)) {
        return Fail("Eudora directory", "no Eudora directory at " + WithHostPath(keys().eudoraDir) +
                                            " (no mailbox, descmap.pce, eudora.ini or nickname "
                                            "file there); nothing was imported");
    }
    if (!DestinationsOutsideEudora())
        return false;
    // Mailboxes go before attachments because their import gathers the list of files to copy. In
    // these conditions the keys are tested first, so a step that was not asked for is not run and
    // cannot fail.
    if (!folderName.empty() && !ImportMailboxesStep())
        return false;
    if (!folderName.empty() && !keys().attachmentDir.empty() && !CopyAttachmentsStep())
        return false;
    if (!keys().addressBookDir.empty() && !ConvertAddressBooksStep())
        return false;
    if (keys().importSettings && !ImportSettingsStep())
        return false;
    // Everything else was done; the run still says that something was not.
    if (!catalogue_.searchFailures.empty())
        return Fail("Eudora directory", UnsearchedReason(catalogue_.searchFailures));
    // One reason is recorded, in the order folders not searched, mailboxes, attachments. With two
    // mailboxes and one attachment passed over, the reason names the two mailboxes; the attachment
    // was named when its step ended.
    if (!unreadableMailboxes_.empty()) {
        return Fail("mailboxes", PassedOverReason(unreadableMailboxes_,
                                                  "mailbox(es) could not be read or written"));
    }
    if (!unreadableAttachments_.empty()) {
        return Fail("attachments", PassedOverReason(unreadableAttachments_,
                                                    "attachment file(s) could not be read"));
    }
    return true;
}

bool UnattendedRun::Fail(std::string_view step, std::string reason) {
    failedStep_ = step;
    failureReason_ = std::move(reason);
    // The constant false lets a caller record the cause and leave in one statement.
    return false;
}

// An engine stops with a failure of its own, or without one when the run
// was interrupted between two slices.
bool UnattendedRun::Fail(std::string_view step, const std::optional<core::Failure>& failure,
                         std::string_view interrupted) {
    // An empty failure is stored too: after an interrupt failure() holds nothing, and the words
    // given for the interrupt become the reason.
    failure_ = failure;
    return Fail(step, failure ? Described(*failure) : std::string(interrupted));
}

bool UnattendedRun::LocateProfile() {
    // A located profile is kept, so a run with several steps searches the catalogue once. A failed
    // search is not remembered, but it ends the run.
    return profile_.has_value() || LocateProfileOnce();
}

bool UnattendedRun::LocateProfileOnce() {
    ProfileFinder finder(keys().userName);
    quillpost::EnumerateProfiles(finder);
    const std::string& name = finder.found();
    if (name.empty()) {
        // An empty result has three causes, tested from the broadest on: nothing was listed, the
        // wanted name is not among the entries, or no name was wanted and no current user was
        // reported. Testing for the name first would blame -user for a catalogue that could not be
        // read.
        if (finder.listed() == 0)
            return FailProfile(NoProfileListedReason());
        if (!keys().userName.empty()) {
            return FailProfile("no profile named " + Quoted(keys().userName) + " is listed in " +
                               ProfileCatalogueFile());
        }
        return FailProfile(ProfileCatalogueFile() + " names no current user");
    }
    // The scans and the reading of the settings start from this root. That is why the address book
    // step locates the profile as well, although its destination comes from a key.
    catalogue_.rootDir = eudoraDir_;

    quillpost::ProfileLocation location;
    const quillpost::ProfileProblem problem = quillpost::LocateProfile(name, location);
    // The location is read even after a problem: the reasons below take the path of the
    // preferences file or the mail directory from it to say what was looked for.
    switch (problem) {
        case quillpost::ProfileProblem::none:
            break;
        case quillpost::ProfileProblem::noDirectory:
            return FailProfile("the profile " + Quoted(name) + " has no directory in " +
                               ProfileCatalogueFile());
        case quillpost::ProfileProblem::noPrefsFile:
            return FailProfile("the preferences file " + location.prefsPath + " does not exist");
        case quillpost::ProfileProblem::prefsFileUnexamined:
            return FailProfile("the preferences file " + location.prefsPath +
                               " cannot be examined");
        case quillpost::ProfileProblem::noMailDirectory:
        case quillpost::ProfileProblem::mailDirectoryUnexamined:
            return FailProfile(
                "the mail directory " + location.mailDirectory + " of the profile " + Quoted(name) +
                (problem == quillpost::ProfileProblem::noMailDirectory ? " does not exist"
                                                                       : " cannot be examined"));
    }
    // Set after the checks have passed, so a profile_ with a value is one whose mail directory was
    // found. Later steps rely on this and do not look again.
    profile_ = Profile{name, location.profileDirectory, location.mailDirectory};
    report_.profileName = name;
    return true;
}

// The current user is reported last; a named profile is matched ignoring
// case, the last match winning.
void UnattendedRun::ProfileFinder::OnProfile(std::string_view name, bool isCurrentUser) {
    // The report of the current user is a separate call and is left out, so that the count stays
    // that of the listed profiles.
    if (!isCurrentUser)
        ++listed_;
    // With "anna" wanted, the entries "Anna" and then "ANNA" leave "ANNA", in the catalogue's
    // spelling, and the current user is ignored. With no name wanted, the entries are ignored and
    // the current user is taken.
    if (isCurrentUser ? wanted_.empty()
                      : !wanted_.empty() && core::CharTables::EqualsIgnoringCase(wanted_, name))
        found_ = name;
}

bool UnattendedRun::ImportMailboxesStep() {
    // LocateProfile must come first: the second operand reads profile_, which holds nothing until
    // it succeeds.
    if (!LocateProfile() ||
        !ProfilePlaceOutsideEudora("mailboxes", "the mail directory", profile_->mailDirectory))
        return false;
    const std::vector<std::string>& includeList = keys().includeList;
    catalogue_.ClearCatalogue();
    catalogue_.ScanMailboxes(positionsOnly_);
    PresentPassedOver(catalogue_.searchFailures);
    WarnOfRepeatedFolders(catalogue_);
    // Tested before the selection is judged. Otherwise a search that was broken off could be
    // reported as an -incl list that matches nothing.
    if (platform::InterruptRequested())
        return Fail("mailboxes",
                    "the search for Eudora mailboxes was cancelled; nothing was imported");
    size_t included = 0;
    selected_ = SelectMailboxes(included);
    // The two counts tell the lists apart. If -incl chooses 5 mailboxes and -excl drops the same
    // 5, included is 5 and the selection is empty, so -excl is blamed. If nothing was found and
    // there is no -incl list, included is 0, neither test applies and the import goes on with an
    // empty selection.
    if (!includeList.empty() && included == 0) {
        return Fail("mailboxes", "no mailbox matches the -incl list " + Listed(includeList) +
                                     "; nothing was imported");
    }
    if (included > 0 && selected_.Count() == 0) {
        return Fail(
            "mailboxes",
            "the -excl list " + Listed(keys().excludeList) + " leaves out all " +
                std::to_string(included) + " mailbox(es) " +
                (includeList.empty() ? "found"
                                     : "that the -incl list " + Listed(includeList) + " chose") +
                "; nothing was imported");
    }

    // The list must be started before the import, which adds the attachments it meets. If it
    // cannot be started, the mailboxes are still imported without it, and the copying step reports
    // the failure later.
    if (!keys().attachmentDir.empty()) {
        attachmentCopy_ = std::make_unique<AttachmentCopy>(report_.dryRun);
        attachmentListFailure_ = attachmentCopy_->StartList();
    }
    mailbox::MailboxImportRequest request;
    request.eudoraDir = eudoraDir_;
    request.mailDirectory = profile_->mailDirectory;
    request.folderName = keys().folderName;
    // A copy goes into the request, because ProofRequestOf still needs selected_ after the import.
    request.mailboxes = selected_;
    request.collision = keys().answers.mailbox;
    request.attachments = attachmentListFailure_ ? nullptr : attachmentCopy_.get();
    // The optional serves as the switch for the modern form as well as the place for its counts,
    // so it must hold a value before the import starts.
    request.modern = modernCounts_.has_value();
    // Labels that cannot be named from the settings file keep Eudora's
    // default names; the run says why.
    if (request.modern) {
        if (const std::optional<core::Failure> failure =
                eudora::ReadLabelNames(eudoraDir_, request.labelNames))
            core::ShowFailure(*failure);
    }
    request.dryRun = report_.dryRun;
    request.passOverUnreadable = true;
    request.jobs = jobs_;
    request.cut = cutSizes_;
    const std::unique_ptr<mailbox::MailboxImportTask> task =
        mailbox::StartMailboxImport(std::move(request));
    const bool finished = core::RunToEnd(*task, core::TextId::kImportingMailboxes, meter_);
    // The outcome is taken even when the task did not finish. Mailboxes done before the stop
    // belong in the report and the proof, so everything is stored before the failure is returned.
    mailbox::MailboxImportOutcome outcome = task->TakeOutcome();
    mailFolder_ = outcome.folderName;
    for (const std::string& undone : outcome.appendsUndone)
        core::ShowMessage(core::TextId::kInterruptedAppendUndone, undone);
    PresentPassedOver(outcome.unreadableMailboxes);
    PresentPassedOver(outcome.unreadableAttachments);
    unreadableMailboxes_ = std::move(outcome.unreadableMailboxes);
    unreadableAttachments_ = std::move(outcome.unreadableAttachments);
    report_.mailboxes = std::move(outcome.mailboxes);
    if (modernCounts_)
        *modernCounts_ = outcome.modern;
    if (!finished)
        return Fail("mailboxes", outcome.failure, "the import was interrupted");
    return true;
}

bool UnattendedRun::IsIncludedMailbox(std::string_view name) const {
    return keys().includeList.empty() || Contains(name, keys().includeList);
}

// Folder nodes (names ending with a backslash) are not imported themselves.
core::StringPairList UnattendedRun::SelectMailboxes(size_t& chosen) {
    // This refers to the catalogue's own list, which is emptied after the loop, so found must not
    // be read for entries beyond that point.
    const core::StringPairList& found = catalogue_.mailboxList;
    const std::vector<std::string>& excludeList = keys().excludeList;
    core::StringPairList selected;
    chosen = 0;
    for (size_t i = 0; i < found.Count(); ++i) {
        const std::string& name = found.NameAt(i);
        if (name.empty() || name.ends_with('\\') || !IsIncludedMailbox(name))
            continue;
        // Counted before -excl is applied, so the caller can tell an -incl list without a match
        // from an -excl list that took everything.
        ++chosen;
        if (excludeList.empty() || !Contains(name, excludeList))
            selected.Add(name, found.ValueAt(i));
    }
    // The selection is all the run needs from here on; with thousands of
    // mailboxes the catalogue's own list would only add to the peak memory.
    catalogue_.mailboxList = core::StringPairList();
    return selected;
}

bool UnattendedRun::CopyAttachmentsStep() {
    // The list exists once the mailbox step has made it and is dropped after copying, so this step
    // needs that one before it and cannot be run twice on one list.
    if (!attachmentCopy_)
        return Fail("attachments", "the list of attachment files could not be made");
    if (attachmentListFailure_)
        return Fail("attachments", attachmentListFailure_, "");
    // CopyAll works through the attachments listed during the import, so no mailbox is read again
    // here. Its outcome is stored before a failure is returned, and copies made before a stop stay
    // in the report.
    AttachmentCopyOutcome outcome =
        attachmentCopy_->CopyAll(keys().attachmentDir, keys().answers.attachment, meter_);
    attachmentCopy_.reset();
    report_.attachmentCopies = std::move(outcome.copies);
    PresentPassedOver(outcome.passedOver);
    // Added to what the mailbox step noted, not put in its place, so the closing reason covers
    // attachments from both steps.
    unreadableAttachments_.insert(unreadableAttachments_.end(), outcome.passedOver.begin(),
                                  outcome.passedOver.end());
    if (!outcome.finished)
        return Fail("attachments", outcome.failure, "copying was interrupted");
    return true;
}

bool UnattendedRun::ConvertAddressBooksStep() {
    if (!LocateProfile())
        return false;
    if (keys().addressBookDir.empty())
        return Fail("address books", "no destination was given (key -bDst)");
    // The mailbox scan may have left failures here that were already shown. With 2 before and 3
    // after the listing, just the third is shown now, while all 3 stay for the closing reason.
    const size_t failuresBefore = catalogue_.searchFailures.size();
    eudora::ListNicknameFiles(catalogue_, positionsOnly_);
    PresentPassedOver(
        {catalogue_.searchFailures.begin() + failuresBefore, catalogue_.searchFailures.end()});
    addressbook::AddressBookRequest request;
    // By position: display names repeat ("Nickname" for nndbase.txt and
    // Nickname\Nickname.txt).
    const core::StringPairList& found = catalogue_.nicknameFileList;
    for (size_t i = 0; i < found.Count(); ++i)
        request.nicknameFiles.push_back(found.ValueAt(i));
    request.eudoraDir = eudoraDir_;
    request.destination = keys().addressBookDir;
    request.collision = keys().answers.addressBook;
    request.dryRun = report_.dryRun;
    request.modern = modernCounts_.has_value();
    const std::unique_ptr<addressbook::AddressBookTask> task =
        addressbook::StartAddressBookConversion(std::move(request));
    // As with the mailboxes, an unfinished conversion still hands over its outcome, so the address
    // books done so far and the skipped lines are reported before the step fails.
    const bool finished = core::RunToEnd(*task, core::TextId::kConvertingAddressBooks, meter_);
    addressbook::AddressBookOutcome outcome = task->TakeOutcome();
    report_.addressBooks = std::move(outcome.addressBooks);
    // A skipped line is a warning and does not fail the step, unlike an unreadable mailbox, which
    // makes the run end as failed.
    for (const auto& [file, line] : outcome.skippedLines) {
        Warn("the nickname file " + WithHostPath(file) + ", line " + std::to_string(line) +
             ", is too long to read whole and was skipped; nothing of it was converted");
    }
    if (!finished)
        return Fail("address books", outcome.failure, "the conversion was interrupted");
    return true;
}

bool UnattendedRun::ImportSettingsStep() {
    if (!LocateProfile() ||
        !ProfilePlaceOutsideEudora("settings", "the profile directory", profile_->directory))
        return false;
    // The last look for an interrupt before Eudora's settings are read; leaving here keeps
    // prefs.js untouched.
    if (platform::InterruptRequested())
        return Fail("settings", core::Texts().prefsFileName + " was not updated");
    SettingsCollector found;
    // Settings that cannot be read leave prefs.js as it is.
    const std::optional<core::Failure> unread =
        eudora::ReadEudoraSettings(catalogue_.rootDir, found);
    if (unread) {
        // The failure is stored by hand, because the reason puts the name of the preferences file
        // before the engine's text, which the overload taking a failure would not do.
        failure_ = unread;
        return Fail("settings",
                    core::Texts().prefsFileName + " was not updated: " + Described(*unread));
    }
    // The digest has to be taken before UpdatePrefs, which replaces the file it describes. A dry
    // run replaces nothing and needs none. If the file cannot be read, previousPrefs_ stays empty
    // and the step goes on.
    if (proving_ && !report_.dryRun) {
        std::string prefsPath = profile_->directory;
        core::AppendPathComponent(prefsPath, core::Texts().prefsFileName);
        std::pair<uint64_t, uint64_t> digest;
        if (verify::DigestOf(prefsPath, digest) == platform::FsResult::ok)
            previousPrefs_ = digest;
    }
    settings::PrefsUpdateRequest request;
    request.profileDirectory = profile_->directory;
    request.values = std::move(found.values);
    // The root directory was set when the profile was located, so the settings are read from, and
    // the update is told of, the same directory.
    request.eudoraDirectory = catalogue_.rootDir;
    request.dryRun = report_.dryRun;
    settings::PrefsUpdateOutcome outcome = settings::UpdatePrefs(request);
    report_.settings = std::move(outcome.report);
    // Without a failure, an interrupt stopped the update before prefs.js was replaced.
    if (!outcome.report.written) {
        // Stored even when empty, so that failure() does not name an engine's failure after a mere
        // interrupt.
        failure_ = outcome.failure;
        return Fail("settings", core::Texts().prefsFileName + " was not updated: " +
                                    (outcome.failure ? Described(*outcome.failure)
                                                     : std::string("the run was interrupted")));
    }
    return true;
}

verify::ProofRequest UnattendedRun::ProofRequestOf(bool modernForm) {
    verify::ProofRequest request = verify::RequestOfReport(report_, eudoraDir_, modernForm);
    // Mailboxes after the one the run stopped at were never written.
    const core::StringPairList& selected = selected_;
    // Without a profile nothing was selected, so the loop below adds nothing and the empty root
    // does no harm. With the mail directory C:\Q\Mail and the folder Old, the root becomes
    // C:\Q\Mail\Old.sbd\.
    std::string folderRoot = profile_ ? profile_->mailDirectory : std::string();
    core::AddTrailingBackslash(folderRoot);
    folderRoot += mailFolder_ + core::Texts().sbdExtension + "\\";
    // Paths are made for the whole selection, not just the rest, so that targets and selected
    // share their positions and targets[i] belongs to mailbox i.
    const std::vector<std::string> targets = mailbox::TargetPathsOf(folderRoot, selected);
    // The report is taken to hold the first mailboxes of the selection in its order. With 5
    // selected and 3 reported, the loop adds those at positions 3 and 4 as not written; when the
    // report covers the selection, it adds none.
    for (size_t i = request.mailboxes.size(); i < selected.Count(); ++i) {
        if (selected.ValueAt(i).empty())
            continue;
        request.mailboxes.push_back({selected.NameAt(i), selected.ValueAt(i), targets[i],
                                     core::TargetAction::notWritten, std::nullopt, false});
    }
    // A report without settings has nothing to compare. Otherwise the digest is passed on as it
    // is, empty when none was taken.
    if (request.settings)
        request.settings->previousDigest = previousPrefs_;
    return request;
}

std::optional<verify::ProofOutcome> UnattendedRun::Prove(bool modernForm) {
    const std::unique_ptr<verify::ProofTask> task = verify::StartProof(ProofRequestOf(modernForm));
    // A proof that was broken off gives no partial outcome, unlike the import steps. Fail is not
    // called either, so the failed step and the reason of the run stay as they were.
    if (!core::RunToEnd(*task, core::TextId::kProvingImport, meter_))
        return std::nullopt;
    return task->TakeOutcome();
}

void UnattendedRun::SettingsCollector::OnSetting(core::SettingKind kind, std::string_view value) {
    // An empty value leaves the entry as it was, so it does not erase an earlier one. When a kind
    // is reported twice with text, the later value stands.
    if (!value.empty())
        values[core::IndexOf(kind)] = std::string(value);
}

}  // namespace app
