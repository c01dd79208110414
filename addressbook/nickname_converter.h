// Reading one Eudora nickname file and writing its entries as LDIF: a person
// record for every alias with one address, enriched from its note line, and
// a group (written later by WriteGroups) for every alias with several.
//
// Input lines (bytes in the file's code page; the records are UTF-8):
//
//   alias NICK address text         NICK may be "quoted" or 'quoted'
//   note NICK note text             anywhere in the file
//
// Every other line is ignored. The notes are collected in a first pass over
// the file, so that an alias finds its note wherever it stands. Within note text the byte 0x03 is a
// line break and note tags ("<name:...>", "<phone:...>", ...) carry extra attributes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/note_index.h"
#include "core/resources.h"
#include "core/text_file_reader.h"
#include "platform/code_page.h"
#include "platform/memory.h"

namespace core {
class TextFileWriter;
}

namespace addressbook {

class GroupCollector;
struct NoteFields;

// The result of ParseAddress: three ranges of bytes, each empty when absent.
// They point into the texts they came from and live no longer than those.
struct AddressParts {
    std::string_view quoted;  // a quoted name or the alias's nickname
    std::string_view name;
    std::string_view mail;
};

// Splits an address text into quoted, name and mail, starting from parts
// (for an alias: quoted = its nickname; for a group member: all empty). A
// text in angle brackets, or a word with "@", is the mail; "..." a quoted
// name; "(...)" after the mail a comment that becomes the name; other words
// form the name. An unclosed bracket or quote is passed over. At the end a
// quoted text stands in for a missing name, and blanks and commas are cut
// from the end of the mail.
AddressParts ParseAddress(std::string_view text, AddressParts parts);

// A name's given name and surname as SplitName writes them; the surname is
// empty when it writes none.
struct NameWords {
    std::string_view given;
    std::string_view surname;
};
NameWords SplitNameWords(std::string_view name);

// Writes "givenName: " and, when there is more than one word after a leading
// title, "sn: " lines for a name ("Dr. Ann Lee": Ann, Lee; "Mr. Lee": the
// single line "givenName: Mr. Lee"). False when a write failed.
bool SplitName(std::string_view name, core::TextFileWriter& writer);

// True for "mr", "dr", "ms" and "mrs" in any case, with or without a final ".".
bool IsTitle(std::string_view word);

// Writes the person lines of a record (dn, cn, name lines, object classes,
// mail, and the nickname when quoted is not empty); inside the dn
// name and mail are escaped (EscapeDnValue). Name and mail must not be
// empty. False when a write failed.
bool WritePersonLines(core::TextFileWriter& writer, const AddressParts& parts);

class NicknameConverter : public core::TextFileReader {
  public:
    // Takes the note tags from the loaded program texts.
    NicknameConverter();

    // Starts one input file, which the converter now holds, with the
    // caller's buffer and the writer
    // that receives the records. Clears everything of the previous file but
    // the bytes done.
    void Attach(core::OwnedFile input, char* inputBuffer, uint32_t bufferSize,
                core::TextFileWriter& writer);
    // The run's collector; set for every input file.
    void SetCollector(GroupCollector& runCollector) { collector = &runCollector; }
    // The code page of the input's text (Windows-1252 unless set after
    // Attach); text that is not UTF-8 is converted from it.
    void SetCodePage(platform::CodePage inputCodePage) { codePage = inputCodePage; }

    // Lines are read whole up to this length, an alias line together with
    // its note line; a longer one is skipped, and nothing is taken from it.
    static constexpr uint32_t kLongestLine = 1 << 20;

    // Converts the complete lines in the buffer. An alias whose note may
    // still follow is left in the buffer for the next refill; a line longer
    // than the buffer makes the buffer grow, up to room for an alias line and
    // its note line of kLongestLine bytes each. False when a write failed or
    // there was no memory to grow.
    bool ProcessBuffer(bool& done) override;
    // The first step reads the file's notes first; a file that cannot be
    // read then fails the step.
    bool ReadStep(bool& done) override;

    // Person records written for this input file.
    uint32_t PersonsWritten() const { return personsWritten; }
    // Input bytes consumed over all files of the run.
    uint64_t BytesDone() const { return bytesDone; }
    // A write failed since the last Attach (also one whose result the reader
    // passed over at the end of the file).
    bool OutputFailed() const { return outputFailed; }
    // The buffer could not grow for a long line since the last Attach.
    bool OutOfMemory() const { return outOfMemory; }
    // The numbers (from 1) of the lines of this input file that were too
    // long to read and were skipped.
    const std::vector<uint32_t>& SkippedLines() const { return skippedLines; }
    // Notes of this input file whose nickname no alias line names.
    uint32_t NotesWithoutAlias() const { return notes.Unclaimed(); }

  private:
    enum class LineResult { handled, needMoreData, writeFailed };
    enum class AliasResult { writeFailed, person, notPerson };
    enum class NoteMatch { match, noMatch, needMoreData };

    LineResult HandleLine(uint32_t& cur);
    LineResult HandleAliasLine(uint32_t& cur);
    LineResult HandleNoteLine(uint32_t& cur);
    bool ParseNickname(uint32_t& cur, std::string_view& nick) const;
    NoteMatch MatchNoteNickname(uint32_t& pos) const;
    void SkipRestOfLine(uint32_t& cur);
    void SkipBlanks(uint32_t& pos) const;
    uint32_t FindLineEnd(uint32_t pos) const;
    bool FinishBuffer();
    bool LineOutgrowsBuffer() const;
    bool GrowBuffer(uint32_t notesHeld = 0);
    bool SkipLongLine();
    uint32_t LineNumberAt(uint32_t position) const;
    void CountLineBreaks(uint32_t from, uint32_t to);
    bool LineCanGrow() const;
    void DropPendingAlias();

    bool WriteAlias();
    // fields: the note's, in the modern form.
    AliasResult WriteAliasWith(AddressParts parts, const NoteFields* fields = nullptr);
    bool WriteAliasWithNote(std::string_view note);
    bool WriteDescription(std::string_view note);
    bool WriteTagLines(std::string_view note, bool nameFromNote);
    int MatchTag(std::string_view note, size_t pos) const;
    template <typename OnText, typename OnTag>
    bool WalkNote(std::string_view note, OnText&& onText, OnTag&& onTag) const;
    bool CollectNotes();
    bool MarkWriteFailed();  // records a failed write; false
    std::string AsUtf8(std::string_view text) const;

    core::TextFileWriter* output = nullptr;
    GroupCollector* collector = nullptr;
    platform::CodePage codePage = platform::CodePage::windows1252;
    uint64_t bytesDone = 0;
    uint32_t aliasLineStart = 0;   // buffer position of the pending alias line
    std::string_view nickname;     // of the pending alias, in the buffer
    std::string_view addressText;  // of the pending alias, in the buffer
    uint32_t entryCount = 0;       // 1: a person; more: a group
    uint32_t recordCount = 0;      // aliases handled in this input file
    uint32_t personsWritten = 0;   // person records of this input file
    bool aliasPending = false;     // read and not yet written
    bool aliasOpen = false;        // its note is still accepted
    bool skipLine = false;         // the rest of the current line is skipped
    bool outputFailed = false;
    bool outOfMemory = false;
    platform::ByteBlock grownBuffer;     // the buffer once a line outgrew the caller's
    uint32_t lineBreaks = 0;             // line ends consumed in this input file
    bool afterCr = false;                // the last byte consumed was a CR
    uint32_t callStart = 0;              // the consumed position when ProcessBuffer began
    std::vector<uint32_t> skippedLines;  // of this input file
    bool notesCollected = false;
    NoteIndex notes;  // of this input file
    uint32_t tagLengths[core::kNicknameTagRows] = {};
};

}  // namespace addressbook
