/*
 * Gathers the directories and profiles the user can choose from, keeps a selection for each list,
 * and checks the chosen three before they go into the import job. BuildFromCandidates filters the
 * candidate paths into the lists, while the AddChosen methods append a path picked by hand and
 * select it without a check. CheckInto therefore tests the selections again, shows a message for
 * the first one that fails and answers kStay, or completes the job and answers kGoOn.
 */
#include "wizard/directory_choices.h"

#include <cstdint>

#include "core/char_tables.h"
#include "core/directory_enumerator.h"
#include "core/file_utils.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/eudora_directory.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "quillpost/profile_catalogue.h"
#include "quillpost/profile_location.h"

namespace wizard {
namespace {

// The suite's first version with the profiles and preferences we write.
constexpr int kFirstSupportedMajorVersion = 4;

int CountFiles(std::string_view directory, std::string_view pattern) {
    core::DirectoryEnumerator files(directory, pattern, false);
    std::string path;
    std::string name;
    int count = 0;
    while (files.Next(path, name))
        ++count;
    return count;
}

std::string WithBackslash(std::string_view path) {
    std::string result(path);
    core::AddTrailingBackslash(result);
    return result;
}

// The profile has a directory with a "prefs.js" and an existing mail
// directory; the job then holds both directories.
bool IsUsableProfile(const std::string& name, core::ImportJob& job) {
    quillpost::ProfileLocation location;
    // The result goes into a local first, so a profile that fails leaves the job untouched.
    if (quillpost::LocateProfile(name, location) != quillpost::ProfileProblem::none)
        return false;
    job.profileDirectory = location.profileDirectory;
    job.mailDirectory = location.mailDirectory;
    return true;
}

// What the user can do about a catalogue that cannot list profiles.
std::string CatalogueAdvice(const quillpost::CatalogueCheck& check) {
    // The host path is added so that the user can find the file outside the DOS drive names.
    const std::string file = platform::WithHostPath(platform::CurrentDriveMap(), check.file);
    switch (check.problem) {
        case quillpost::CatalogueProblem::noMappedDrive:
            return core::FormatText(core::TextId::kNoDriveMapped, file) + "  " +
                   core::LoadText(core::TextId::kNameTheDrives);
        case quillpost::CatalogueProblem::noFile:
            return core::FormatText(core::TextId::kNoCatalogueFile, file) + "  " +
                   core::LoadText(core::TextId::kNameTheWindowsDirectory);
        case quillpost::CatalogueProblem::unreadable:
            return core::FormatText(core::TextId::kUnreadableCatalogue, file);
        case quillpost::CatalogueProblem::none:
            break;
    }
    return {};
}

}  // namespace

void ChoiceList::Clear() {
    entries.clear();
    selected = -1;
}

// Returns the new entry's index but does not select it; the AddChosen methods assign that index
// themselves.
int ChoiceList::Append(std::string entry) {
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size()) - 1;
}

std::string ChoiceList::Selected() const {
    // No selection, or an index past the end, gives an empty string.
    if (selected < 0 || selected >= static_cast<int>(entries.size()))
        return {};
    return entries[static_cast<size_t>(selected)];
}

void ChoiceList::SelectFirstIfNone() {
    if (selected < 0 && !entries.empty())
        selected = 0;
}

// Needs at least two files of the first pattern, at most one of the second, and one of the two
// named files. Counts of 5 and 1 pass this far; 5 and 2 do not.
bool IsSixteenBitInstall(std::string_view programDirectory) {
    const std::string d = WithBackslash(programDirectory);
    if (CountFiles(d, core::LoadText(core::TextId::kDll16Pattern)) <= 1)
        return false;
    if (CountFiles(d, core::LoadText(core::TextId::kDll32Pattern)) >= 2)
        return false;
    return core::KnownToExist(d + core::LoadText(core::TextId::kLdapDll)) ||
           core::KnownToExist(d + core::LoadText(core::TextId::kDefaultsMail));
}

void DirectoryChoices::BuildFromCandidates() {
    eudoraDirectories.Clear();
    for (std::string directory : eudoraCandidates) {
        core::DirectoryOf(directory);
        if (eudora::IsEudoraDirectory(directory, eudora::MailboxCheck::withMailboxes))
            eudoraDirectories.Append(std::move(directory));
    }
    eudoraDirectories.SelectFirstIfNone();

    installDirectories.Clear();
    for (const std::string& program : installCandidates)
        AddInstallIfQualified(program);
    installDirectories.SelectFirstIfNone();

    profiles.Clear();
    // The profiles come back through OnProfile, which may also set the selection;
    // SelectFirstIfNone then acts only if that did not happen.
    quillpost::EnumerateProfiles(*this);
    profiles.SelectFirstIfNone();
}

void DirectoryChoices::AddInstallIfQualified(const std::string& programPath) {
    const uint32_t version = core::GetProductVersion(programPath);
    // The major version is the upper half: 0x0004000A gives 4 and passes. Read as signed, an upper
    // half from 0x8000 on is negative and is refused, as is a version of 0.
    if (static_cast<int16_t>(version >> 16) < kFirstSupportedMajorVersion)
        return;
    std::string programDirectory = programPath;
    core::DirectoryOf(programDirectory);
    if (!IsSixteenBitInstall(programDirectory))
        return;
    // The program's own directory was needed for the check; the list holds the result of a second
    // DirectoryOf on it. AddChosenProgram takes the same two steps, so both kinds of entry have
    // the same form.
    core::DirectoryOf(programDirectory);
    installDirectories.Append(std::move(programDirectory));
}

// The current user's name is not added but looked up among the entries so far, so it has to be
// reported after the profiles. Case is ignored and the first match wins; without a match the first
// profile is selected, or none in an empty list.
void DirectoryChoices::OnProfile(std::string_view name, bool isCurrentUser) {
    if (!isCurrentUser) {
        profiles.Append(std::string(name));
        return;
    }
    for (size_t i = 0; i < profiles.entries.size(); ++i) {
        if (core::CharTables::StartsWithIgnoringCase(profiles.entries[i], name)) {
            profiles.selected = static_cast<int>(i);
            return;
        }
    }
    profiles.selected = profiles.entries.empty() ? -1 : 0;
}

// Neither checked nor compared with the entries already there, so picking the same directory twice
// lists it twice.
void DirectoryChoices::AddChosenMailbox(std::string_view filePath) {
    std::string directory(filePath);
    core::DirectoryOf(directory);
    eudoraDirectories.selected = eudoraDirectories.Append(std::move(directory));
}

void DirectoryChoices::AddChosenProgram(std::string_view filePath) {
    std::string directory(filePath);
    core::DirectoryOf(directory);
    core::DirectoryOf(directory);
    installDirectories.selected = installDirectories.Append(std::move(directory));
}

// True means that a message was shown. With profiles listed the catalogue is not even checked, and
// an empty list with a sound catalogue returns false, leaving the complaint to the profile check
// in CheckInto.
bool DirectoryChoices::SayWhatIsMissing() const {
    if (!profiles.entries.empty())
        return false;
    const quillpost::CatalogueCheck check = quillpost::CheckCatalogue();
    if (check.problem == quillpost::CatalogueProblem::none)
        return false;
    platform::PresentMessage(core::kApplicationName, CatalogueAdvice(check));
    return true;
}

PageAnswer DirectoryChoices::CheckInto(core::ImportJob& job) const {
    if (SayWhatIsMissing())
        return kStay;
    const std::string installDir = WithBackslash(installDirectories.Selected());
    if (!core::KnownToExist(installDir)) {
        core::ShowMessageId(core::TextId::kInvalidInstallDirectory);
        return kStay;
    }
    const std::string profileName = profiles.Selected();
    // Fills in the job's profile and mail directories on success. The directory check below can
    // still answer kStay, so the job is complete only after kGoOn; a later call overwrites these
    // fields.
    if (!IsUsableProfile(profileName, job)) {
        core::ShowMessageId(core::TextId::kInvalidProfile);
        return kStay;
    }
    job.profileName = profileName;
    const std::string eudoraDir = eudoraDirectories.Selected();
    if (!eudora::IsEudoraDirectory(eudoraDir, eudora::MailboxCheck::directoryOnly)) {
        core::ShowMessageId(core::TextId::kNoEudoraMailboxes);
        return kStay;
    }
    job.eudoraDir = WithBackslash(eudoraDir);
    return kGoOn;
}

}  // namespace wizard
