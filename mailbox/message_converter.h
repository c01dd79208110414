// The streaming line engine that turns the bytes of one Eudora mailbox into
// the text of one Postrider mailbox: separators rewritten in one fixed form,
// other "From " lines escaped with ">", every line break written as CR LF,
// the attachment-key lines of the table-of-contents copy dropped, and the
// header lines, attachment lines and message ends handed to the
// AttachmentConverter. Everything else is copied byte for byte.
//
// Read through its table of contents, a mailbox's messages are the table's
// entries: the first line of each is its separator (normalised when it
// passes the separator line's own rules, else written as it stands), and
// every other "From " line is escaped, whatever it looks like. The whole
// file is split by the separator test instead.
//
// The engine is a state machine over the reader's buffer (see ScanState). A
// line that is not yet whole waits in the buffer for the next read, so the
// output does not depend on where reads split the input, as long as each line
// (with what the rules look at after it) fits in the line limit; a line
// longer than that is copied whole, its first limit's worth classified. The
// limit, not the buffer's size, decides: the buffer may be far larger, for
// fewer reads, and the output stays the same.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text_file_reader.h"
#include "core/text_file_writer.h"
#include "mailbox/attachment_converter.h"
#include "mailbox/mailbox_source.h"
#include "mailbox/plain_line_scan.h"
#include "mailbox/separator.h"

namespace mailbox {

class ModernRewriter;

class MessageConverter : public core::TextFileReader {
  public:
    MessageConverter();

    // Starts one mailbox: reads source through the caller's read buffer and
    // writes to target through the caller's write buffer (source and buffers
    // stay the caller's). Lines are judged within lineLimit bytes (at most
    // readCapacity). Clears the conversion state and the MIME and attachment
    // state, so each mailbox converts as if it were the first.
    void StartConversion(MailboxSource& source, char* readBuffer, uint32_t readCapacity,
                         uint32_t lineLimit, platform::FileHandle target, char* writeBuffer,
                         uint32_t writeCapacity);
    // Forgets the source (the caller closes it).
    void StopConversion();

    // Reads the next chunk and converts it. After a handover the bytes still
    // buffered are converted first, without reading. Done once the whole
    // source is converted; false on a failed read or write.
    bool ReadStep(bool& done) override;
    // Converts the buffered bytes; false on a failed write.
    bool ProcessBuffer(bool& done) override;

    // The last ReadStep stopped before a separator, because the message that
    // ends there has attachments to encode first; the next ReadStep goes on
    // with that separator.
    bool HandoverPending() const { return handoverPending_; }
    // Ends the current message through the AttachmentConverter, first ending
    // with CR LF a last line that has no line break, so that parts and the
    // closing boundary start on a line of their own.
    bool FinishMessage(bool& handover);

    // The source's range ended before the first separator of the next one
    // (see MailboxSource::StreamEntries): the conversion is done.
    bool partEnded() const { return partEnded_; }

    // Messages begun (their separator lines written) over the whole run.
    uint32_t messagesBegun() const { return messagesBegun_; }
    core::TextFileWriter& writer() { return writer_; }
    // The rewriter the writer sends its bytes to, told each parsed
    // separator's date and each table message's marks; nullptr: none.
    void TellSeparatorsTo(ModernRewriter* rewriter) { rewriter_ = rewriter; }
    AttachmentConverter& attachments() { return attachments_; }

  private:
    // Where the engine stands in the source.
    enum class ScanState {
        lineStart,       // the next bytes begin a line
        continuingLine,  // the rest of a line longer than the limit, copied unchanged
        lineBreaks,      // a run of CR and LF after a line, counted across reads
        markerBreaks,    // the line breaks after an attachment-key line, dropped
    };
    // What one state step came to.
    enum class StepResult { progressed, needInput, handover, partEnd, writeFailed };
    // A logical line in the buffer: [start, end), folded header lines included.
    struct LineSpan {
        uint32_t start = 0;
        uint32_t end = 0;
        bool cut = false;  // it ran into the line limit and goes on
        // a header line whose line break ends at the line limit: whether it
        // folds on is decided past the limit
        bool foldUndecided = false;
    };

    bool RefillFromSource();
    bool AtMessageStart(uint32_t position) const;
    StepResult TakeLine();
    StepResult TakeTableSeparator();
    StepResult ContinueLine();
    StepResult ContinueFoldedHeader(uint32_t lineBreak);
    StepResult CountLineBreaks();
    StepResult SkipMarkerBreaks();

    uint32_t PlainLinesEnd(uint32_t from) const;
    uint32_t PlainLinesStop(uint32_t from) const;
    bool FindLine(uint32_t start, bool folds, LineSpan& line) const;
    uint32_t FindLineEnd(uint32_t from, uint32_t limit) const;
    uint32_t WindowEnd(uint32_t lineStart) const;
    bool CanReadMore(uint32_t lineStart) const;
    StepResult TakeFromLine(const LineSpan& line);
    StepResult TakeSeparator(const LineSpan& line, std::string_view separator,
                             const SeparatorDate* date);
    bool AnnounceSeparator(const SeparatorDate* date, const MessageMarks* marks);
    StepResult EndBeforeTail(std::string_view separator, const SeparatorDate* date,
                             const MessageMarks* marks);
    StepResult WriteLine(const LineSpan& line, bool escaped);
    StepResult EndLine(const LineSpan& line);
    bool Emit(std::string_view bytes);
    bool WritePendingBreaks();
    std::string_view TextOf(const LineSpan& line) const;

    // The stream offsets where the table's messages not yet taken begin,
    // oldest first; a refill stops reading once it is full.
    static constexpr uint32_t kPendingStarts = 64;
    std::array<uint64_t, kPendingStarts> messageStarts_ = {};
    std::array<MessageMarks, kPendingStarts> startMarks_ = {};  // of each start
    uint32_t firstStart_ = 0;  // index of the oldest in messageStarts_
    uint32_t pendingStarts_ = 0;
    uint64_t bufferOffset_ = 0;  // the stream offset of buffer()[0]
    // The stream offset of the next range's first separator; none: UINT64_MAX.
    uint64_t tailStart_ = UINT64_MAX;
    bool partEnded_ = false;

    MailboxSource* source_ = nullptr;
    uint32_t lineLimit_ = 0;
    core::TextFileWriter writer_;
    AttachmentConverter attachments_{writer_};
    ModernRewriter* rewriter_ = nullptr;

    ScanState scan_ = ScanState::lineStart;
    LineBreakRun breaks_;           // the run being counted in lineBreaks
    bool inHeader_ = false;         // between a separator and the first empty line after it
    bool lineOpen_ = false;         // the last text written has no line break after it yet
    bool handoverPending_ = false;  // stopped before a separator for attachment encoding
    uint32_t messagesBegun_ = 0;
    PlainLineScan plainLines_;
};

}  // namespace mailbox
