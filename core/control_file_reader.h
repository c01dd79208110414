// The unattended run's input: the keys of a "-c" command line and of the
// control file it names, parsed into ControlKeys.
//
// A key is a dash and four letters ("-eSrc", any case) followed by its value.
// On the command line each argument is one token: a key, or the value of the
// key before it (or the rest of the key's own argument: "-userjoe"); a list
// ("In,Out") is split at commas only. In the control file a line that starts
// with a dash holds keys, each followed by a word or a quoted word ('...' or
// "..."), and a list is split at commas and blanks ('In Out'); the lines
// right after an "incl" or "excl" line continue its list, and any other line
// is a comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/text_file_reader.h"

namespace core {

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

// True when the first argument is "-c" (the c in either case).
bool IsControlCommandLine(const std::vector<std::string>& arguments);

// The key a word names with its dash and first four letters; none for any
// other word.
ControlKey KeyOfWord(std::string_view word);

// What the keys of an unattended run ask for.
struct ControlKeys {
    std::string userName;                  // "user": the profile; empty for the current user
    std::string eudoraDir;                 // "eSrc"
    std::string folderName;                // "fldr": non-empty requests the mailbox step
    std::string attachmentDir;             // "aDst": with "fldr", requests the attachment step
    std::string addressBookDir;            // "bDst": requests the address-book step
    std::string controlFilePath;           // "file"
    std::vector<std::string> includeList;  // "incl" and its continuation lines
    std::vector<std::string> excludeList;  // "excl" and its continuation lines
    bool importSettings = false;           // "iset"
    CollisionAnswers answers;              // "mcol", "aCol", "bCol"; replace unless given
};

class ControlFileReader : public LineReader {
  public:
    // arguments: the program's after its options.
    explicit ControlFileReader(std::vector<std::string> arguments);

    // Parses the arguments after "-c". False, with usageError set, for a key
    // without its value (only -user may be empty), a flag key given a value,
    // a word beginning with a dash that is no key (an option put after "-c"
    // is named as such), a word that is neither a key nor a key's value, a
    // value that holds a line break, a collision word its key does not know,
    // or a folder name the file system cannot take.
    [[nodiscard]] bool ParseCommandLine();
    // Reads the control file named by "file", with a 1024-byte buffer; a
    // UTF-8 byte-order mark at its start is skipped. False, with usageError
    // naming the file and line, when it does not exist or cannot be read,
    // when a line is dropped for its length, for an option, a key without its
    // value, a refused collision word or folder name, and for a list line
    // without an item or with more than one word; false with usageError
    // empty when there is no memory for the buffer. A word
    // beginning with a dash that is neither a key nor an option adds a
    // warning and is skipped.
    [[nodiscard]] bool ReadControlFile();
    // After both: false, with usageError set, when the keys ask for nothing
    // to do (no -eSrc; none of -fldr, -bDst, -iset) or give -incl, -excl or
    // -aDst without -fldr.
    [[nodiscard]] bool CheckRequest();
    // One control-file line; false (which stops the reading) for a mistake.
    bool OnLine(const char* line, uint32_t length, bool& done) override;
    void OnDroppedLine(uint32_t lineNumber) override;

    // The first mistake that refuses the run, in one line; empty for none.
    const std::string& usageError() const { return usageError_; }
    // The control file's lines that were passed over, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }

    const std::vector<std::string>& arguments() const { return arguments_; }
    // What the keys read so far ask for.
    const ControlKeys& keys() const { return keys_; }

  private:
    enum class Source { commandLine, controlFile };

    // The argument at index and the value it takes; index moves past both.
    bool ParseArgument(size_t& index);
    // The value of key, from the rest of its argument or the next one.
    bool TakeArgumentValue(ControlKey key, std::string_view rest, size_t& index);
    // Applies the keys of a key line from pos on; false on a mistake.
    bool ParseKeys(std::string_view text, size_t pos);
    // Reads the key's value at pos (when it has one) and applies it; false
    // when the value is missing or refused. The unknown key (none) succeeds.
    bool ApplyKey(ControlKey key, std::string_view text, size_t& pos);
    // Sets the field of key from its value; false for a refused value.
    bool ApplyValue(ControlKey key, std::string word, Source source);
    // A folder name the file system can take, or a refusal.
    bool ApplyFolderName(std::string word, Source source);
    // A collision word; one the key does not know is refused.
    bool ApplyCollision(ControlKey key, std::string_view word, Source source,
                        CollisionAnswer& answer);
    // A continuation line: items for the list of the last key, if any.
    bool ReadContinuation(std::string_view line);
    // The dash word at pos (just after its dash) is no key: an option is
    // refused, anything else a warning.
    bool RejectUnknownKey(std::string_view text, size_t pos);
    // "C:\CTL.TXT line 3: " before a problem found in the control file.
    std::string WhereInControlFile();
    std::string Where(Source source);
    void Refuse(std::string problem);

    std::vector<std::string> arguments_;
    ControlKeys keys_;
    ControlKey lastKey_ = ControlKey::none;  // last key of the latest key line
    bool lineRejected_ = false;              // OnLine, not a read error, stopped the file
    std::string usageError_;
    std::vector<std::string> warnings_;
};

}  // namespace core
