/*
 * Turns a profile name into paths, each derived from the one before: catalogue directory,
 * preferences file, mail directory; the first failed check ends the search.
 */
#include "quillpost/profile_location.h"

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "quillpost/prefs_file.h"
#include "quillpost/profile_catalogue.h"

namespace quillpost {

ProfileProblem LocateProfile(std::string_view name, ProfileLocation& location) {
    location = ProfileLocation{};
    // Aliases the result, so after noPrefsFile the path that was tried is still in location, while
    // profileDirectory is empty.
    std::string& prefsPath = location.prefsPath;
    if (!GetProfileDirectory(name, prefsPath))
        return ProfileProblem::noDirectory;
    core::AppendPathComponent(prefsPath, core::Texts().prefsFileName);
    bool exists = false;
    if (core::FileExistence(prefsPath, exists) != platform::FsResult::ok)
        return ProfileProblem::prefsFileUnexamined;
    if (!exists)
        return ProfileProblem::noPrefsFile;
    location.profileDirectory = prefsPath;
    core::DirectoryOf(location.profileDirectory);
    PrefsFile prefs;
    prefs.SetProfileDirectory(location.profileDirectory);
    // Returns no status: without a matching preference it falls back to a default directory, so
    // existence must be checked afterwards.
    prefs.FindMailDirectory();
    prefs.GetMailDirectory(location.mailDirectory);
    if (core::FileExistence(location.mailDirectory, exists) != platform::FsResult::ok)
        return ProfileProblem::mailDirectoryUnexamined;
    if (!exists)
        return ProfileProblem::noMailDirectory;
    return ProfileProblem::none;
}

}  // namespace quillpost
