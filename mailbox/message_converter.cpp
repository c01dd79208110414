#include "mailbox/message_converter.h"

#include <algorithm>
#include <cstring>

#include "core/char_tables.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "mailbox/modern_rewriter.h"
#include "mailbox/plain_line_scan.h"

namespace mailbox {
namespace {

constexpr std::string_view kEscape = ">";
constexpr std::string_view kFromWord = "From";
// Many line breaks are written from this block, a few dozen at a time.
constexpr std::string_view kCrLfBlock =
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

}  // namespace

MessageConverter::MessageConverter() = default;

void MessageConverter::StartConversion(MailboxSource& source, char* readBuffer,
                                       uint32_t readCapacity, uint32_t lineLimit,
                                       platform::FileHandle target, char* writeBuffer,
                                       uint32_t writeCapacity) {
    Attach(core::OwnedFile(), readBuffer, readCapacity);
    source_ = &source;
    lineLimit_ = std::min(lineLimit, readCapacity);
    writer_.Init(target, writeBuffer, writeCapacity);
    scan_ = ScanState::lineStart;
    breaks_ = {};
    inHeader_ = false;
    lineOpen_ = false;
    handoverPending_ = false;
    firstStart_ = 0;
    pendingStarts_ = 0;
    bufferOffset_ = 0;
    tailStart_ = UINT64_MAX;
    partEnded_ = false;
    attachments_.StartMailbox();
    plainLines_.NoteSpecialFirstBytes();
}

void MessageConverter::StopConversion() {
    Attach(core::OwnedFile(), nullptr, 0);
    source_ = nullptr;
    handoverPending_ = false;
}

// The reader's own step would take a second handover in the last buffer for
// the end of the file and drop what follows it, so the end is declared only
// once every buffered byte is converted.
bool MessageConverter::ReadStep(bool& done) {
    if (partEnded_) {
        done = true;
        return true;
    }
    if (handoverPending_) {
        handoverPending_ = false;
        return ProcessBuffer(done);
    }
    if (source_ == nullptr)
        return false;
    if (source_->AtEnd()) {
        MarkEndOfFile();
        if (consumed() < filled())
            return ProcessBuffer(done);
        if (!WritePendingBreaks())
            return false;
        done = true;
        return true;
    }
    if (!RefillFromSource())
        return false;
    return ProcessBuffer(done);
}

// A buffer without room (nothing consumed), or with as many of the table's
// message starts as can be kept, reads nothing and fails, so the engine
// stops instead of spinning. The table's messages come one start per read;
// the buffer is filled with as many as it has room for.
bool MessageConverter::RefillFromSource() {
    bufferOffset_ += consumed();
    Compact();
    if (filled() == capacity() || pendingStarts_ == kPendingStarts)
        return false;
    bool follows = false;
    do {
        uint32_t count = capacity() - filled();
        if (!source_->Read(buffer() + filled(), count, follows))
            return false;
        follows = true;
        if (source_->messageStart() != MailboxSource::kNoMessageStart) {
            const uint32_t slot = (firstStart_ + pendingStarts_) % kPendingStarts;
            messageStarts_[slot] = bufferOffset_ + filled() + source_->messageStart();
            startMarks_[slot] = source_->messageMarks();
            if (source_->messageStartIsTail())
                tailStart_ = messageStarts_[slot];
            ++pendingStarts_;
        }
        AddFilled(count, source_->AtEnd());
    } while (source_->usesTable() && !source_->AtEnd() && filled() < capacity() &&
             pendingStarts_ < kPendingStarts);
    return true;
}

bool MessageConverter::AtMessageStart(uint32_t position) const {
    return pendingStarts_ > 0 && messageStarts_[firstStart_] == bufferOffset_ + position;
}

bool MessageConverter::ProcessBuffer(bool& done) {
    StepResult result = StepResult::progressed;
    while (result == StepResult::progressed && consumed() < filled()) {
        switch (scan_) {
            case ScanState::lineStart:
                result = TakeLine();
                break;
            case ScanState::continuingLine:
                result = ContinueLine();
                break;
            case ScanState::lineBreaks:
                result = CountLineBreaks();
                break;
            case ScanState::markerBreaks:
                result = SkipMarkerBreaks();
                break;
        }
    }
    handoverPending_ = result == StepResult::handover;
    done = done || result == StepResult::partEnd;
    return result != StepResult::writeFailed;
}

bool MessageConverter::FinishMessage(bool& handover) {
    if (lineOpen_) {
        if (!writer_.WriteBytes(core::kCrLf))
            return false;
        lineOpen_ = false;
    }
    return attachments_.EndMessage(handover);
}

// A line: the preamble of a rebuilt message goes first, right after the
// empty line that ended its header; then the line is classified, first
// match wins.
MessageConverter::StepResult MessageConverter::TakeLine() {
    if (!inHeader_ && attachments_.mimeMode() == MimeMode::requested) {
        if (!attachments_.WriteMimePreamble())
            return StepResult::writeFailed;
        attachments_.SetMimeMode(MimeMode::preambleWritten);
    }
    if (AtMessageStart(consumed()))
        return TakeTableSeparator();
    const uint32_t plainEnd = PlainLinesEnd(consumed());
    if (plainEnd > consumed()) {
        if (!writer_.WriteBytes(buffer() + consumed(), plainEnd - consumed()))
            return StepResult::writeFailed;
        ConsumeTo(plainEnd);
        lineOpen_ = false;
        return StepResult::progressed;
    }
    LineSpan line;
    if (!FindLine(consumed(), inHeader_, line))
        return StepResult::needInput;
    const std::string_view text = TextOf(line);
    if (IsFromLine(text))
        return source_->usesTable() ? WriteLine(line, true) : TakeFromLine(line);
    // A line cut by the buffer is neither: its path or key would be cut too.
    if (!line.cut && attachments_.IsAttachmentLine(text)) {
        if (!attachments_.ReplaceAttachmentLine(text))
            return StepResult::writeFailed;
        lineOpen_ = true;
        return EndLine(line);
    }
    if (!line.cut && IsMarkerLine(text)) {
        ConsumeTo(line.end);
        scan_ = ScanState::markerBreaks;
        return StepResult::progressed;
    }
    if (inHeader_ && attachments_.AnalyseHeaderLine(text) == HeaderLine::multipartBoundary) {
        attachments_.SetMimeMode(MimeMode::requested);
    }
    return WriteLine(line, false);
}

MessageConverter::StepResult MessageConverter::ContinueLine() {
    const uint32_t end = FindLineEnd(consumed(), filled());
    if (!Emit(std::string_view(buffer() + consumed(), end - consumed())))
        return StepResult::writeFailed;
    ConsumeTo(end);
    if (end == filled())
        return StepResult::needInput;
    if (inHeader_)
        return ContinueFoldedHeader(end);
    scan_ = ScanState::lineBreaks;
    return StepResult::progressed;
}

// A header line longer than the limit goes on over its folded lines as it
// would within the limit: a line break followed by a blank or a tab is part
// of the line and is copied as it stands.
MessageConverter::StepResult MessageConverter::ContinueFoldedHeader(uint32_t lineBreak) {
    const bool crLf =
        buffer()[lineBreak] == '\r' && lineBreak + 1 < filled() && buffer()[lineBreak + 1] == '\n';
    const uint32_t next = lineBreak + (crLf ? 2 : 1);
    const bool crMayPair = buffer()[lineBreak] == '\r' && lineBreak + 1 == filled();
    if ((next >= filled() || crMayPair) && !endOfFile())
        return StepResult::needInput;
    if (next < filled() && core::IsBlankOrTab(buffer()[next])) {
        if (!Emit(std::string_view(buffer() + lineBreak, next - lineBreak)))
            return StepResult::writeFailed;
        ConsumeTo(next);
        return StepResult::progressed;
    }
    scan_ = ScanState::lineBreaks;
    return StepResult::progressed;
}

// The run is counted as it arrives, so a CR LF split between two reads
// still counts once.
MessageConverter::StepResult MessageConverter::CountLineBreaks() {
    for (; consumed() < filled() && core::IsLineBreak(buffer()[consumed()]);
         ConsumeTo(consumed() + 1))
        breaks_.Add(buffer()[consumed()]);
    if (consumed() == filled() && !endOfFile())
        return StepResult::needInput;
    if (!WritePendingBreaks())
        return StepResult::writeFailed;
    scan_ = ScanState::lineStart;
    return StepResult::progressed;
}

MessageConverter::StepResult MessageConverter::SkipMarkerBreaks() {
    while (consumed() < filled() && core::IsLineBreak(buffer()[consumed()]))
        ConsumeTo(consumed() + 1);
    if (consumed() == filled() && !endOfFile())
        return StepResult::needInput;
    scan_ = ScanState::lineStart;
    return StepResult::progressed;
}

// Most lines are copied as they stand: the run of plain lines from from,
// within the buffered bytes and before the next message of the table.
uint32_t MessageConverter::PlainLinesEnd(uint32_t from) const {
    const char* const end = plainLines_.PlainLinesEnd(
        buffer() + from, buffer() + PlainLinesStop(from), buffer() + filled(),
        inHeader_ ? LinePlace::header : LinePlace::body);
    return static_cast<uint32_t>(end - buffer());
}

// Where no line of a run of plain lines from from may begin: at the next
// message of the table, else at the end of the buffered bytes.
uint32_t MessageConverter::PlainLinesStop(uint32_t from) const {
    if (pendingStarts_ > 0) {
        const uint64_t start = messageStarts_[firstStart_];
        if (start > bufferOffset_ + from && start < bufferOffset_ + filled())
            return static_cast<uint32_t>(start - bufferOffset_);
    }
    return filled();
}

// Finds the logical line at start: up to its line break, and where it folds
// (in a header) on over the folded lines (a line break followed by a blank
// or a tab). False
// when the line, or what decides its end, lies beyond the buffered bytes and
// a read can still bring them.
bool MessageConverter::FindLine(uint32_t start, bool folds, LineSpan& line) const {
    const uint32_t window = WindowEnd(start);
    uint32_t end = FindLineEnd(start, window);
    while (folds && end < window) {
        const bool crLf = buffer()[end] == '\r' && end + 1 < window && buffer()[end + 1] == '\n';
        const uint32_t next = end + (crLf ? 2 : 1);
        if (next >= window) {
            if (CanReadMore(start))
                return false;
            line.foldUndecided = window < filled() || !endOfFile();
            break;
        }
        if (!core::IsBlankOrTab(buffer()[next]))
            break;
        end = FindLineEnd(next, window);
    }
    if (end == window && CanReadMore(start))
        return false;
    line.start = start;
    line.end = end;
    line.cut = end == window && (window < filled() || !endOfFile());
    return true;
}

// The position of the next CR or LF from from, else limit.
uint32_t MessageConverter::FindLineEnd(uint32_t from, uint32_t limit) const {
    return static_cast<uint32_t>(FindLineBreak(buffer() + from, buffer() + limit) - buffer());
}

// The bytes a line that starts at lineStart is judged by: the line limit's
// worth, or what is buffered of it.
uint32_t MessageConverter::WindowEnd(uint32_t lineStart) const {
    return lineStart + std::min(lineLimit_, filled() - lineStart);
}

// A read can bring more of the bytes a line that starts at lineStart is
// judged by: the source goes on and they do not fill the line limit yet.
bool MessageConverter::CanReadMore(uint32_t lineStart) const {
    return !endOfFile() && filled() - lineStart < lineLimit_;
}

MessageConverter::StepResult MessageConverter::TakeFromLine(const LineSpan& line) {
    SeparatorLine separator;
    if (ParseSeparatorLine(TextOf(line), separator)) {
        const LookAhead ahead =
            LookAheadAfter(std::string_view(buffer() + line.end, WindowEnd(line.start) - line.end));
        if (IsUndecided(ahead) && CanReadMore(line.start))
            return StepResult::needInput;
        if (FollowedByHeader(ahead))
            return TakeSeparator(line, NormalisedSeparator(separator), &separator.date);
    }
    return WriteLine(line, true);
}

// The first line of a table's message is its separator, one line whatever
// the header before it left open; that header ends only once the whole line
// is here, so that a separator split by a read ends it as any other does.
// One the separator rules fail is written as it stands, a tab after "From"
// made a blank so that every reader splits there.
MessageConverter::StepResult MessageConverter::TakeTableSeparator() {
    LineSpan line;
    if (!FindLine(consumed(), false, line))
        return StepResult::needInput;
    inHeader_ = false;
    const std::string_view text = TextOf(line);
    SeparatorLine separator;
    if (!line.cut && ParseSeparatorLine(text, separator))
        return TakeSeparator(line, NormalisedSeparator(separator), &separator.date);
    std::string asItStands(text);
    if (asItStands.size() > kFromWord.size())
        asItStands[kFromWord.size()] = ' ';
    return TakeSeparator(line, asItStands, nullptr);
}

// A message ends here. A rebuilt one may hand over to attachment encoding
// first; the separator then stays unconsumed and is taken again afterwards,
// when the message is no longer being rebuilt.
MessageConverter::StepResult MessageConverter::TakeSeparator(const LineSpan& line,
                                                             std::string_view separator,
                                                             const SeparatorDate* date) {
    if (attachments_.mimeMode() == MimeMode::preambleWritten) {
        bool handover = false;
        if (!FinishMessage(handover))
            return StepResult::writeFailed;
        if (handover)
            return StepResult::handover;
    } else {
        attachments_.EmptyQueue();
    }
    const bool tableStart = AtMessageStart(line.start);
    if (tableStart && messageStarts_[firstStart_] == tailStart_)
        return EndBeforeTail(separator, date, &startMarks_[firstStart_]);
    if (!AnnounceSeparator(date, tableStart ? &startMarks_[firstStart_] : nullptr) ||
        !Emit(separator))
        return StepResult::writeFailed;
    if (tableStart) {
        firstStart_ = (firstStart_ + 1) % kPendingStarts;
        --pendingStarts_;
    }
    ++messagesBegun_;
    inHeader_ = true;
    attachments_.StartMessage();
    return EndLine(line);
}

// The rewriter takes every byte before the separator line, then its date
// and marks, so it knows which line they belong to.
bool MessageConverter::AnnounceSeparator(const SeparatorDate* date, const MessageMarks* marks) {
    if (rewriter_ == nullptr || (date == nullptr && marks == nullptr))
        return true;
    if (!writer_.Flush())
        return false;
    rewriter_->NextSeparator(date, marks);
    return true;
}

// The range ends where the next one's first separator begins. The modern
// form's rewriter still takes that line, so that it ends the last message
// as it would with the next one following; it writes nothing of it.
MessageConverter::StepResult MessageConverter::EndBeforeTail(std::string_view separator,
                                                             const SeparatorDate* date,
                                                             const MessageMarks* marks) {
    if (!writer_.Flush())
        return StepResult::writeFailed;
    if (rewriter_ != nullptr) {
        rewriter_->NextSeparator(date, marks);
        if (!writer_.WriteBytes(separator) || !writer_.WriteBytes(core::kCrLf) || !writer_.Flush())
            return StepResult::writeFailed;
    }
    partEnded_ = true;
    return StepResult::partEnd;
}

MessageConverter::StepResult MessageConverter::WriteLine(const LineSpan& line, bool escaped) {
    if (escaped && !Emit(kEscape))
        return StepResult::writeFailed;
    if (!Emit(TextOf(line)))
        return StepResult::writeFailed;
    return EndLine(line);
}

MessageConverter::StepResult MessageConverter::EndLine(const LineSpan& line) {
    ConsumeTo(line.end);
    scan_ = line.cut || line.foldUndecided ? ScanState::continuingLine : ScanState::lineBreaks;
    return StepResult::progressed;
}

bool MessageConverter::Emit(std::string_view bytes) {
    if (bytes.empty())
        return true;
    if (!writer_.WriteBytes(bytes))
        return false;
    lineOpen_ = true;
    return true;
}

// Writes the line breaks of the run counted so far as CR LF pairs; more
// than one ends a header.
bool MessageConverter::WritePendingBreaks() {
    uint64_t count = breaks_.Count();
    breaks_ = {};
    if (count > 1)
        inHeader_ = false;
    if (count > 0)
        lineOpen_ = false;
    const uint64_t pairsPerBlock = kCrLfBlock.size() / core::kCrLf.size();
    while (count > 0) {
        const uint64_t pairs = std::min(count, pairsPerBlock);
        if (!writer_.WriteBytes(kCrLfBlock.substr(0, pairs * core::kCrLf.size())))
            return false;
        count -= pairs;
    }
    return true;
}

std::string_view MessageConverter::TextOf(const LineSpan& line) const {
    return std::string_view(buffer() + line.start, line.end - line.start);
}

}  // namespace mailbox
