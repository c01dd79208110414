// The unattended run's input: the keys of a "-c " command line and of the
// control file it names, parsed into the reader's fields.
//
// A key is a dash and four letters ("-eSrc", any case) followed by its value:
// a word, a quoted word ('...' or "..."), or a list of items separated by
// commas or blanks ("In,Out", 'In Out'). In the control file a line that
// starts with a dash holds keys; any other line continues the list of the
// last "incl" or "excl" key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/text_file_reader.h"

namespace core {

struct ImportJob;

// The keys, each named after its letters ("auto" as autoImport); none for
// a word that is no key.
enum class ControlKey {
    none,
    user,
    eSrc,
    incl,
    excl,
    fldr,
    mcol,
    aDst,
    aCol,
    bDst,
    bCol,
    iset,
    file,
    autoImport,
    nSrc,
};

// True when the first three characters are "-c " (the c in either case).
bool IsControlCommandLine(std::string_view commandLine);

class ControlFileReader : public LineReader {
  public:
    // Stores both.
    ControlFileReader(std::string_view commandLine, ImportJob& job);

    // Parses the keys after "-c ". False, with usageError set, for a key
    // without its value, a word beginning with a dash that is no key (one
    // beginning with "--" is an option put after "-c"), or a collision word
    // its key does not know.
    [[nodiscard]] bool ParseCommandLine();
    // Reads the control file named by "file", with a 1024-byte buffer. False,
    // with usageError set, when it does not exist or cannot be read, when a
    // line is dropped for its length, or for a collision word its key does
    // not know; false with usageError empty when there is no memory for the
    // buffer (kNoMemory). A word beginning with a dash that is no key adds
    // a warning and is skipped; a key without its value or a list line
    // without an item stops the reading with a warning, keeping the keys read.
    [[nodiscard]] bool ReadControlFile();
    // One control-file line; false (which stops the reading) for a key
    // without its value, a list continuation without a word, or a refused
    // collision word.
    bool OnLine(const char* line, uint32_t length, bool& done) override;
    void OnDroppedLine(uint32_t lineNumber) override;

    // The first mistake that refuses the run, in one line; empty for none.
    const std::string& usageError() const { return usageError_; }
    // The control file's lines that were passed over, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }

    const std::string& commandLine() const { return commandLine_; }
    ImportJob& job() { return job_; }

    std::string userName;                   // "user": the profile; empty for the current user
    std::string eudoraDir;                  // "eSrc"
    std::string installDir;                 // "nSrc"
    std::string folderName;                 // "fldr": non-empty requests the mailbox step
    std::string attachmentDir;              // "aDst": with "fldr", requests the attachment step
    std::string addressBookDir;             // "bDst": requests the address-book step
    std::string controlFilePath;            // "file"
    std::vector<std::string> includeList;   // "incl" and its continuation lines
    std::vector<std::string> excludeList;   // "excl" and its continuation lines
    bool importSettings = false;            // "iset"
    bool autoImport = false;                // "auto": recorded only
    CollisionAnswers answers;               // "mcol", "aCol", "bCol"; replace unless given
    ControlKey lastKey = ControlKey::none;  // last key of the latest key line

  private:
    enum class Source { commandLine, controlFile };

    // Applies the keys of text from pos on; false on a failed key.
    bool ParseKeys(std::string_view text, size_t pos, Source source);
    // Reads the key's value at pos (when it has one) and applies it; false
    // when the value is missing or refused. The unknown key (none) succeeds.
    bool ApplyKey(ControlKey key, std::string_view text, size_t& pos, Source source);
    // A continuation line: items for the list of the last key, if any.
    bool ReadContinuation(std::string_view line);
    // A word value; a failed read leaves value unchanged.
    bool ReadValue(std::string_view text, size_t& pos, std::string& value);
    // A path value, host paths turned into DOS paths.
    bool ReadPath(std::string_view text, size_t& pos, std::string& value);
    // A collision word; one the key does not know is refused.
    bool ReadCollision(ControlKey key, std::string_view text, size_t& pos, Source source,
                       CollisionAnswer& answer);
    // The dash word at pos (just after its dash) is no key: refused on the
    // command line, a warning in the control file.
    bool RejectUnknownKey(std::string_view text, size_t pos, Source source);
    // "C:\CTL.TXT line 3: " before a problem found in the control file.
    std::string WhereInControlFile();
    void Refuse(std::string problem);

    std::string commandLine_;
    ImportJob& job_;
    bool lineRejected_ = false;  // OnLine, not a read error, stopped the file
    std::string usageError_;
    std::vector<std::string> warnings_;
};

}  // namespace core
