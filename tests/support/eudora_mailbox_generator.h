// Generated Eudora mailboxes for property tests. A seeded generator chooses
// the structure of a mailbox (separators of many valid shapes, plain, folded
// and multipart headers, escaped "From " lines, binary and long lines,
// attachment lines, every kind of line end) and writes its bytes, an optional
// table of contents, and the attachment files it names. Because it knows the
// structure, it also knows, byte for byte, the Postrider mailbox the import
// must write for it, and what a mail reader must find in that mailbox.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class TempDrive;

// A small portable pseudo-random source (SplitMix64): one seed gives the same
// sequence with every compiler and standard library.
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // 0 to bound - 1; 0 for a bound of 0.
    size_t Below(size_t bound);
    // low to high, both included.
    int Between(int low, int high);
    // True in percent cases of a hundred.
    bool Chance(int percent);
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

  private:
    uint64_t state_;
};

// A file the generated data needs beside the mailboxes, below the drive root.
struct GeneratedFile {
    std::string relative;  // with "/" ("EUDORA/attach/report.txt")
    std::string bytes;
};

// An attachment part the import must write: the part's file name and the
// file whose bytes it must carry.
struct ExpectedPart {
    std::string fileName;
    std::string relative;
};

// What a mail reader must find in one converted message.
struct ExpectedMessage {
    std::string fromLine;             // the separator line after "From "
    std::string from;                 // the "From:" header value
    std::string subject;              // the "Subject:" value with its line breaks removed
    std::vector<ExpectedPart> parts;  // in order; only a rebuilt message has any
};

enum class TocShape {
    none,      // no table of contents
    complete,  // every message, in order
    partial,   // some messages left out, the rest maybe reordered
    unusable,  // a table that does not fit the mailbox: the whole file is converted
};

struct GeneratedMailbox {
    std::string mbx;
    std::string toc;  // empty when tocShape is none
    TocShape tocShape = TocShape::none;
    std::string converted;                  // exactly what the import writes
    std::vector<ExpectedMessage> messages;  // in the order of converted
};

struct MailboxShape {
    int messages = 8;         // on average
    bool binaryBytes = true;  // NUL and high bytes in bodies, high bytes in a header
    bool longLines = true;    // now and then a body line of several 16 KiB buffers
    bool tables = true;       // may write a table of contents
};

// The texts of the source files that the program takes from its resources.
struct SourceTexts {
    std::vector<std::string> markers;  // the attachment-line markers
    std::string attachmentKey;         // the line a table's attachment flag adds
};

class MailboxGenerator {
  public:
    // Files go below the drive root of drive C: in eudoraRelative (the Eudora
    // directory, with its attachment folder "attach" and, with
    // extensionMappings, an "eudora.ini" that maps some extensions to types),
    // and in DOCS.
    MailboxGenerator(uint64_t seed, SourceTexts texts, std::string eudoraRelative = "EUDORA",
                     bool extensionMappings = true);

    // The attachment files and "eudora.ini".
    const std::vector<GeneratedFile>& files() const { return files_; }
    // A new mailbox; each call gives another.
    GeneratedMailbox Generate(const MailboxShape& shape);
    // The next new mailbox that is read through its table (one listing
    // every message or only some).
    GeneratedMailbox GenerateWithTable(const MailboxShape& shape);

  private:
    // A file an attachment line can name: at its own path, or (by its name)
    // in the attachment folder; missing when relative is empty.
    struct Attachable {
        std::string name;
        std::string relative;
        bool inAttachFolder = false;
    };
    struct Line;
    struct Message;

    void MakeFiles();
    Message MakeMessage(const MailboxShape& shape, bool last, bool& longLineLeft);
    void AddHeader(Message& message, const MailboxShape& shape);
    void AddBody(Message& message, const MailboxShape& shape, bool last, bool& longLineLeft);
    Line BodyLine(const MailboxShape& shape, bool& longLineLeft, bool mayBeMarker);
    Line AttachmentLine();
    Line FromBodyLine(bool& needsEmptyLine);
    std::string SeparatorText(std::string& normalised);
    std::string Words(int low, int high);
    std::string Run(int count);
    std::string OneBreak();
    std::string Boundary(bool quoted);
    std::string CaseVariant(const std::string& text);
    std::string MakeToc(const std::vector<size_t>& offsets, const std::vector<size_t>& lengths,
                        const std::vector<size_t>& order, bool unusable);

    SeededRandom random_;
    SourceTexts texts_;
    std::string eudoraRelative_;
    std::vector<GeneratedFile> files_;
    std::vector<Attachable> attachables_;
    bool mappings_;
    int lineEndStyle_ = 0;  // the line ends this mailbox mostly uses
};

// The base64 text the import writes for a file's bytes: lines of 72
// characters, each with CR LF, and a CR LF after the last bytes (an empty
// line when the length is a multiple of 54).
std::string Base64Lines(const std::string& bytes);

// Writes on drive the files of the generator of seed, made with the
// program's texts (which must be loaded), and the mailbox EUDORA/name.MBX
// with its EUDORA/name.TOC, read through that table.
void WriteTableMailbox(const TempDrive& drive, uint64_t seed, const std::string& name);

}  // namespace testing_support
