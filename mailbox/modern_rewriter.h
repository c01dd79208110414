// The modern form of a converted mailbox, for the mail readers of today: a
// stage between the message converter's writer and the target file that
// rewrites what only Eudora understood. Per message: <x-html>, <x-rich> and
// <x-flowed> bodies get their own MIME types without the tags, 8-bit text
// without a charset is labelled utf-8 when the window saw all of it and it
// is well-formed UTF-8 there, windows-1252 otherwise, a rebuilt multipart/signed
// becomes multipart/mixed, stale Content-Length: and Lines: go, the images
// of "Embedded Content:" lines become inline parts of a multipart/related,
// a "???@???" separator gets the From: address and a missing Date: the
// separator's date; a message of a table of contents gets the status,
// priority and label keyword that Eudora's table gave it (see
// message_state.h); every message is followed by an empty line and every
// line ends in LF.
//
// Those choices are made when a message's header is written but depend on
// what follows, so each message is looked at through a window of its first
// kModernLookAhead bytes; where the window does not reach far enough the
// safe choice is made (Content-Length: and Lines: dropped, windows-1252
// declared, no images attached). The rest of a longer message streams
// through the same window, a line at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_sink.h"
#include "core/text_file_writer.h"
#include "mailbox/attachment_converter.h"
#include "mailbox/embedded_content.h"
#include "mailbox/message_state.h"
#include "mailbox/modern_counts.h"
#include "mailbox/separator.h"
#include "platform/memory.h"

namespace mailbox {

inline constexpr uint32_t kModernLookAhead = 64 * 1024;

class ModernRewriter : public core::ByteSink {
  public:
    // The buffers Allocate takes: the window, the output and the image reads.
    static constexpr uint32_t kOutputSize = 16384;
    static constexpr uint32_t kImageBufferSize = 57 * 256;
    static constexpr size_t kBufferBytes = kModernLookAhead + kOutputSize + kImageBufferSize;

    // Labels are named as labelNames says.
    ModernRewriter(ModernCounts& counts, const eudora::LabelNames& labelNames);

    // The window and the output buffers; false when memory is short.
    [[nodiscard]] bool Allocate();
    // A new mailbox written to target (the caller's handle), or to sink
    // when one is given. Images are looked for in embeddedFolder, never at
    // outputPath.
    void Start(platform::FileHandle target, std::string_view embeddedFolder,
               std::string_view outputPath, core::ByteSink* sink = nullptr);
    // What the converter knows of the separator line whose bytes come next:
    // the date it parsed, the table's marks of its message; all bytes before
    // that line have been taken. A separator line announced without a date
    // gets no Date: field, one without marks (a mailbox read whole) no
    // status, priority or keyword.
    void NextSeparator(const SeparatorDate* date, const MessageMarks* marks);
    // Takes the converted text; false when a write or an image read fails.
    [[nodiscard]] bool Take(const char* bytes, uint32_t count) override;
    // The end of the mailbox: the last message and the pending output go out.
    [[nodiscard]] bool Finish();
    // The end of a part of a cut mailbox, once the next part's first
    // separator line is taken: what is decided goes out, and nothing of the
    // message that line begins (the next part writes it).
    [[nodiscard]] bool FlushOutput() { return out_.Flush(); }

    // What Eudora's tag on a body's first line made of it.
    enum class BodyKind { plain, html, enriched, flowed };

  private:
    // Where a line stands in its message.
    enum class Place { outside, separator, header, preamble, firstPart, rest };
    struct Line {
        uint32_t start = 0;
        uint32_t end = 0;   // of the text
        uint32_t next = 0;  // after the line break
        bool crBreak = false;
    };
    // A header field: [start, end) of its text, folded lines included.
    struct Field {
        uint32_t start = 0;
        uint32_t end = 0;
    };
    enum class FieldRole { other, contentType, encoding, length, status, keywords, xKeywords };
    // What the window showed of the message in hand.
    struct Facts {
        Line separator;
        std::optional<SeparatorDate> separatorDate;
        std::vector<Field> fields;
        std::vector<FieldRole> roles;
        bool headerComplete = false;
        uint32_t bodyStart = 0;
        uint32_t scanned = 0;  // the window's bytes examined
        bool messageComplete = false;
        bool rebuilt = false;  // the converter made the body the first part
        bool preambleOk = false;
        std::string boundary;
        int contentType = -1;  // index into fields
        int encoding = -1;
        bool mimeVersion = false;
        bool date = false;
        std::string fromAddress;
        std::vector<uint64_t> lengthValues;  // per length field
        std::vector<char> lengthIsLines;
        BodyKind kind = BodyKind::plain;
        bool eightBit = false;
        bool notUtf8 = false;  // some 8-bit line is no well-formed UTF-8
        bool firstPartComplete = false;
        uint32_t firstPartLines = 0;
        uint32_t preambleLines = 0;
        std::vector<std::string> embeddedNames;
        std::vector<std::string> contentIds;
        std::optional<MessageMarks> marks;  // the table's
        bool priority = false;              // an X-Priority: field
        int keywords = -1;                  // the first Keywords: field
        int xKeywords = -1;                 // the first X-Keywords: field
    };
    // What is done to the message in hand.
    struct Plan {
        std::string sender;  // replaces "???@???"; empty: kept
        std::string date;    // the Date: line to add; empty: none
        bool dropLengths = false;
        bool rewriteBody = false;
        BodyKind kind = BodyKind::plain;
        std::string charset;  // of the first part; empty: as declared
        bool labelCharset = false;
        bool utf8 = false;  // labelled utf-8, not windows-1252
        bool eightBitEncoding = false;
        bool signedToMixed = false;
        bool rewriteType = false;  // a message not rebuilt gets a new Content-Type
        std::vector<EmbeddedImage> images;
        std::vector<char> attachedLine;  // per Embedded Content line: dropped
        bool nested = false;             // the images need a multipart/related of their own
        std::string relatedBoundary;
        std::string_view status;    // of the Status: field that replaces the message's; empty: none
        std::string_view xStatus;   // likewise X-Status:
        std::string_view priority;  // of the X-Priority: field to add; empty: none
        std::string keyword;        // the label's, in both keyword fields; empty: none
        bool addKeywords = false;   // a Keywords: field of its own
        bool addXKeywords = false;  // an X-Keywords: field of its own
        bool marksWritten = false;
    };

    bool Process();
    bool ProcessCollecting();
    bool ProcessStreaming();
    bool NextLine(uint32_t pos, Line& line) const;
    bool IsSeparator(const Line& line) const;
    void Compact();
    bool EmitCutLine();

    void BeginMessage();
    void Examine(const Line& line);
    void CloseField();
    void ExamineFirstPart(const Line& line);
    bool Decide();
    void PlanBody();
    void PlanImages();
    void PlanLengths();
    void PlanMarks();
    bool CountsMatch();
    std::string FreeBoundary() const;

    bool EmitHead();
    bool EmitField(size_t index);
    std::string WithKeyword(std::string_view field, std::string_view separator) const;
    bool EmitMarks();
    void NoteRestField(std::string_view text);
    bool EmitBodyLine(const Line& line);
    bool EmitHeaderRest(const Line& line);
    bool EmitPreambleLine(const Line& line);
    bool EmitFirstPartLine(const Line& line);
    bool CloseFirstPart();
    bool EndMessage();
    bool SpaceBeforeSeparator();

    std::string TypeLine() const;
    std::string FirstPartHeader() const;
    std::string EncodingLine() const;
    std::string_view TextOf(uint32_t start, uint32_t end) const;
    std::string_view TextOf(const Line& line) const { return TextOf(line.start, line.end); }
    bool IsBoundaryLine(std::string_view text) const;
    bool EmitLine(const Line& line) { return EmitLine(line, TextOf(line)); }
    // The line with this text in place of its own.
    bool EmitLine(const Line& line, std::string_view text);
    bool EmitText(std::string_view text);
    bool Emit(std::string_view bytes);

    ModernCounts& counts_;
    const eudora::LabelNames& labelNames_;
    platform::ByteBlock window_;
    platform::ByteBlock outBlock_;
    platform::ByteBlock imageBlock_;
    core::TextFileWriter out_;
    core::TextFileWriter scratchWriter_;  // never written: the analysis needs one
    AttachmentConverter analysis_{scratchWriter_};
    std::string embeddedFolder_;
    std::string outputPath_;

    uint32_t used_ = 0;
    uint32_t scan_ = 0;
    uint64_t taken_ = 0;  // since Start; the window holds the last used_ of them
    // What the next separator was announced with, and where its line starts.
    std::optional<SeparatorDate> nextDate_;
    std::optional<MessageMarks> nextMarks_;
    std::optional<uint64_t> nextSeparatorAt_;
    bool atEnd_ = false;
    bool cutLine_ = false;  // the window ended inside a line, copied as it comes
    bool collecting_ = false;
    bool inMessage_ = false;
    bool anyOutput_ = false;
    uint32_t trailingBreaks_ = 0;  // LFs at the end of the output
    bool counting_ = false;        // a dry run of the body: bytes counted, not written
    uint64_t countedBytes_ = 0;
    uint64_t countedLines_ = 0;
    bool hadCr_ = false;

    Place place_ = Place::outside;
    uint32_t placeLine_ = 0;  // lines of the preamble or first part so far
    uint32_t embeddedLine_ = 0;
    bool droppingField_ = false;
    bool droppingStatus_ = false;  // a Status: or X-Status: beyond the window
    Facts facts_;
    Plan plan_;
};

}  // namespace mailbox
