// What the Eudora directory holds: its mailboxes and mailbox folders, found
// through each directory's "descmap.pce" or, without one, by the file
// patterns "*.mbx" and "*.fol"; and the nickname files that discovery adds.
//
// A mailbox name is the mailbox's path in Eudora's folder tree, folder names
// each followed by a backslash (WORK\PROJECTS\BUDGET); a name ending in a
// backslash is a folder node, listed before its first mailbox, parents
// before children, once. Two entries of one directory never share a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/sinks.h"
#include "core/string_pair_list.h"
#include "core/text_file_reader.h"
#include "platform/file_system.h"

namespace eudora {

struct ListedEntry;

class EudoraCatalogue : public core::LineReader {
  public:
    static constexpr size_t kMaxFolderDepth = 64;

    // Empties mailboxList, nicknameFileList and searchFailures.
    void ClearCatalogue();
    // Scans rootDir and its folders, reporting every mailbox and folder node
    // to the sink and appending it to mailboxList, in the order found. A
    // "descmap.pce" or folder that cannot be read is noted in searchFailures
    // (kCatalogueReadError), and the scan goes on.
    // An entry whose status cannot be taken is listed as the kind expected
    // there, so that the import tries it and says what fails. A directory
    // already scanned (a folder listed twice, as "." or through a link, a
    // link loop) is not scanned again but named in repeatedFolders, and the
    // walk goes at most kMaxFolderDepth folders deep. An interrupt (Ctrl+C,
    // SIGTERM) ends the scan at the next folder or "descmap.pce" line.
    void ScanMailboxes(core::MailboxSink& sink);
    // Scans one directory with the name prefix of its folder ("" at the
    // root); an empty directory scans nothing.
    void ScanMailboxes(core::MailboxSink& sink, std::string_view directory,
                       std::string_view prefix);

    // Notes in searchFailures that path is there but could not be searched.
    void NoteSearchFailure(uint16_t message, std::string_view path, platform::FsResult cause);

    // One line of the "descmap.pce" being read.
    bool OnLine(const char* line, uint32_t length, bool& done) override;

    std::string rootDir;                    // the Eudora directory to scan
    core::StringPairList mailboxList;       // mailbox name to path
    core::StringPairList nicknameFileList;  // display name to path
    // What is there but could not be searched (a folder that cannot be
    // examined or listed, a "descmap.pce" or nickname directory that cannot
    // be read), and why: what it holds is not listed.
    std::vector<core::Failure> searchFailures;
    // Each folder of the last scan that was a directory scanned before: its
    // path and the path it was scanned under.
    std::vector<std::pair<std::string, std::string>> repeatedFolders;

  private:
    // State of the scan of one directory, carried into OnLine, and the
    // helpers of the scan; see the source file.
    struct ScanState;
    ScanState* scan = nullptr;
    struct IdentityHash {
        size_t operator()(const platform::EntryIdentity& identity) const {
            return std::hash<uint64_t>()(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
        }
    };
    // The directories scanned in this scan, each with the path it was first
    // scanned under: none is scanned twice.
    std::unordered_map<platform::EntryIdentity, std::string, IdentityHash> scanned;
    size_t depth = 0;  // folders entered on the current path of the walk

    bool EnterDirectory(std::string_view directory);
    void ReportFolderFailure(std::string_view directory, platform::FsResult cause);
    void ReportListingFailure(std::string_view directory, platform::FsResult failure);
    bool IsInsideRoot(std::string_view path) const;
    void ScanDirectory(core::MailboxSink& sink, const std::string& directory,
                       const std::string& prefix);
    bool ReadDescmap(ScanState& state, const std::string& descmapPath);
    void AddEntry(ScanState& state, std::string_view file, char typeLetter);
    void ScanByPatterns(core::MailboxSink& sink, const std::string& directory,
                        const std::string& prefix);
    bool IsListedMailbox(std::string_view ownName, const std::string& path) const;
    void AddMailboxes(core::MailboxSink& sink, const std::string& prefix,
                      const std::vector<ListedEntry>& mailboxes);
    void ScanFolders(core::MailboxSink& sink, const std::string& prefix,
                     const std::vector<ListedEntry>& folders);
    void AddMailbox(core::MailboxSink& sink, const std::string& name, const std::string& path);
    void EnsureFolderNode(core::MailboxSink& sink, const std::string& name,
                          const std::string& path);
};

}  // namespace eudora
