/*
 * Collects the nickname files below a catalogue's rootDir as pairs of display name and path, and
 * tells the sink each display name as it goes. ListNicknameFiles runs three steps over one root
 * that ends in a backslash: the main file, the localised files, then the nickname directories. The
 * localised names are rows of consecutive text ids, so a row's offset picks both its display name
 * and its file name. NicknameTextCodePage works on its own, from a path alone, and shares only the
 * Japanese rows with the search.
 */
#include "eudora/nickname_discovery.h"

#include <string>
#include <string_view>

#include "core/char_tables.h"
#include "core/directory_enumerator.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/sinks.h"
#include "core/string_pair_list.h"
#include "core/text_ids.h"
#include "eudora/eudora_catalogue.h"
#include "platform/code_page.h"

namespace eudora {

namespace {

// The nickname files and the nickname directories of the localised editions.
constexpr int kLocalisedFiles = 5;
// Counted apart from the files: these rows start at kFirstForeignNicknameSubdir, and row i here
// need not belong to file row i.
constexpr int kLocalisedDirectories = 5;
// The first two localised files are the Japanese editions': their names and
// their text are code page 932.
constexpr int kJapaneseFiles = 2;

// The file name of localised row offset, in UTF-8; empty for none.
std::string LocalisedFileName(int offset) {
    const std::string name =
        core::LoadText(core::TextId::kFirstForeignNicknameFile + static_cast<uint16_t>(offset));
    // Rows 0 and 1 are read as code page 932, rows 2 to 4 as 1252, so the Japanese rows must stay
    // first in the resources.
    const platform::CodePage codePage =
        offset < kJapaneseFiles ? platform::CodePage::shiftJis932 : platform::CodePage::windows1252;
    return platform::TextAsUtf8(name, codePage);
}

// Text of white space only comes back empty: start runs to the end and the second loop then has
// nothing left to cut. Callers rely on this to skip blank rows.
std::string Trimmed(std::string text) {
    size_t start = 0;
    while (start < text.size() && core::CharTables::IsWhiteSpace(text[start])) {
        ++start;
    }
    size_t end = text.size();
    while (end > start && core::CharTables::IsWhiteSpace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// A file's own name without an extension of exactly three characters.
std::string DisplayNameOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    // "friends.txt" has 11 characters with the dot at 7, and 11 - 7 - 1 = 3, so it becomes
    // "friends"; "work.nick" keeps its four-character extension.
    if (dot != std::string::npos && fileName.size() - dot - 1 == 3) {
        return fileName.substr(0, dot);
    }
    return fileName;
}

// Keeps list and sink in step: one entry, one report. The sink gets the name only, never the path.
void AddFile(core::NicknameFileSink& sink, core::StringPairList& list,
             const std::string& displayName, const std::string& path) {
    list.Add(displayName, path);
    sink.OnNicknameFile(displayName);
}

void AddMainFile(core::NicknameFileSink& sink, core::StringPairList& list,
                 const std::string& root) {
    const core::ProgramTexts& texts = core::Texts();
    const std::string path = root + texts.nicknameFileName;
    if (core::MayBePlainFile(path)) {
        AddFile(sink, list, texts.nicknameDisplayName, path);
    }
}

void AddLocalisedFiles(core::NicknameFileSink& sink, core::StringPairList& list,
                       const std::string& root) {
    for (int i = 0; i < kLocalisedFiles; ++i) {
        const auto offset = static_cast<uint16_t>(i);
        const std::string displayName =
            Trimmed(core::LoadText(core::TextId::kFirstForeignNicknameName + offset));
        // A row without a display name is unused, even if it has a file name.
        if (displayName.empty()) {
            continue;
        }
        const std::string fileName = LocalisedFileName(i);
        if (fileName.empty()) {
            continue;
        }
        const std::string path = root + fileName;
        if (core::MayBePlainFile(path)) {
            AddFile(sink, list, displayName, path);
        }
    }
}

// A directory whose status cannot be taken is listed all the same; one
// that cannot be listed is reported, unless it is not there.
void AddDirectoryFiles(core::NicknameFileSink& sink, EudoraCatalogue& catalogue,
                       const std::string& directory) {
    platform::EntryStatus status;
    const platform::FsResult found = core::FileStatus(directory, status);
    // The status is looked at only when it was taken; after any other result the listing below
    // decides.
    if (core::IsAbsent(found) || (found == platform::FsResult::ok && !status.isDirectory)) {
        return;
    }
    core::DirectoryEnumerator files(directory, core::Texts().nicknamePattern, false);
    std::string path;
    std::string name;
    while (files.Next(path, name)) {
        const std::string displayName = DisplayNameOf(name);
        sink.OnNicknameFile(displayName);
        catalogue.nicknameFileList.Add(displayName, path);
    }
    // The end of the loop does not tell a finished listing from a broken one, so the failure is
    // asked for afterwards. Files added before a failure stay in the list.
    if (files.failure() != platform::FsResult::ok && !core::IsAbsent(files.failure())) {
        catalogue.NoteSearchFailure(core::TextId::kUnableToOpenFile, directory, files.failure());
    }
}

// The "Nickname" directory, then the localised ones.
void AddNicknameDirectories(core::NicknameFileSink& sink, EudoraCatalogue& catalogue,
                            const std::string& root) {
    AddDirectoryFiles(sink, catalogue, root + core::Texts().nicknameDirectory + "\\");
    for (int i = 0; i < kLocalisedDirectories; ++i) {
        const auto offset = static_cast<uint16_t>(i);
        const std::string name =
            Trimmed(core::LoadText(core::TextId::kFirstForeignNicknameSubdir + offset));
        if (!name.empty()) {
            AddDirectoryFiles(sink, catalogue, root + name + "\\");
        }
    }
}

}  // namespace

void ListNicknameFiles(EudoraCatalogue& catalogue, core::NicknameFileSink& sink) {
    core::StringPairList& list = catalogue.nicknameFileList;
    // Cleared before the check of rootDir, so that an empty rootDir does not leave the entries of
    // an earlier search.
    list.Clear();
    if (catalogue.rootDir.empty()) {
        return;
    }
    // A copy, so that the added backslash does not change the catalogue's own rootDir.
    std::string root = catalogue.rootDir;
    core::AddTrailingBackslash(root);
    AddMainFile(sink, list, root);
    AddLocalisedFiles(sink, list, root);
    AddNicknameDirectories(sink, catalogue, root);
}

platform::CodePage NicknameTextCodePage(std::string_view path) {
    // Both names are compared as UTF-8, this one read as code page 932 just as LocalisedFileName
    // reads rows 0 and 1.
    const std::string fileName =
        platform::TextAsUtf8(core::FileNameOf(path, false), platform::CodePage::shiftJis932);
    for (int i = 0; i < kJapaneseFiles; ++i) {
        const std::string japanese = LocalisedFileName(i);
        // An empty row is passed over, or a path without a file name would match it.
        if (!japanese.empty() && core::CharTables::EqualsIgnoringCase(fileName, japanese)) {
            return platform::CodePage::shiftJis932;
        }
    }
    return platform::CodePage::windows1252;
}

}  // namespace eudora
