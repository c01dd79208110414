#include "quillpost/prefs_file.h"

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"

namespace quillpost {
namespace {

constexpr uint32_t kReaderBufferSize = 1024;
constexpr std::string_view kMailDirectoryKey = "mail.directory";

}  // namespace

std::string PrefsPathOf(std::string_view profileDirectory) {
    std::string path(profileDirectory);
    core::AppendPathComponent(path, core::Texts().prefsFileName);
    return path;
}

void PrefsFile::FindMailDirectory() {
    mailDirectory = profileDirectory;
    const std::string mailSubdirectory = core::LoadText(core::TextId::kMailSubdirectory);
    if (!mailSubdirectory.empty()) {
        core::AppendPathComponent(mailDirectory, mailSubdirectory);
        core::AddTrailingBackslash(mailDirectory);
    }
    const std::string path = PrefsPathOf(profileDirectory);
    if (!core::KnownToExist(path) || !Open(path, kReaderBufferSize))
        return;
    bool done = false;
    while (!done && ReadStep(done)) {
    }
    Close();
}

bool PrefsFile::OnPreference(uint32_t key, LineOutcome& outcome) {
    if (MatchMailDirectory(key))
        outcome = LineOutcome::finished;
    return true;
}

// After the key: its closing quote, a comma, then the value between a
// delimiter that is no letter or digit (normally a quote) and its next
// occurrence. A value without its closing delimiter runs to the end of its
// line, or of the file; one cut by the end of the buffer does not match.
bool PrefsFile::MatchMailDirectory(uint32_t cur) {
    if (!MatchesKey(cur, kMailDirectoryKey))
        return false;
    uint32_t pos = SkipWhiteSpace(cur + static_cast<uint32_t>(kMailDirectoryKey.size()));
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled() || buffer()[pos] != ',')
        return false;
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled() || core::CharTables::IsAlphanumeric(buffer()[pos]))
        return false;
    const char delimiter = buffer()[pos];
    const uint32_t valueStart = pos + 1;
    uint32_t valueEnd = valueStart;
    while (valueEnd < filled() && buffer()[valueEnd] != delimiter &&
           !core::IsLineBreak(buffer()[valueEnd])) {
        ++valueEnd;
    }
    if (valueEnd == filled() && !endOfFile())
        return false;
    // The file doubles the backslashes of a path.
    mailDirectory =
        platform::AcceptPath(std::string_view(buffer() + valueStart, valueEnd - valueStart));
    core::CollapseDoubleBackslashes(mailDirectory);
    core::AddTrailingBackslash(mailDirectory);
    return true;
}

}  // namespace quillpost
