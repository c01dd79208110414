/*
 * Rewrites a stream of mbox text message by message, in two modes. While collecting, it keeps the
 * message from its separator line on in a fixed window and notes facts about it; Decide turns the
 * facts into a plan and writes the head, after which the streaming mode passes the other lines on
 * as the plan says. Allocate must succeed before Start; Take and Finish follow, with NextSeparator
 * called just before the bytes of the separator it describes. The facts are offsets into the
 * window, so its bytes must not move until the head is written.
 */
#include "mailbox/modern_rewriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "mailbox/plain_line_scan.h"
#include "mailbox/separator.h"
#include "platform/code_page.h"

namespace mailbox {
namespace {

using core::CharTables;
using BodyKind = ModernRewriter::BodyKind;

constexpr std::string_view kSeparatorStart = "From ";
constexpr std::string_view kUnknownSender = "???@???";
constexpr std::string_view kMimeNotice = "This is a multi-part message in MIME format.";
constexpr std::string_view kDashes = "--";
constexpr std::string_view kWindows1252 = "windows-1252";
constexpr std::string_view kUtf8 = "utf-8";
constexpr std::string_view kUsAscii = "us-ascii";
constexpr std::string_view kSigned = "multipart/signed";
constexpr std::string_view kMixed = "multipart/mixed";
constexpr std::string_view kRelated = "multipart/related";
constexpr std::string_view kRelatedBoundaryStem = "=_related_";
constexpr size_t kLongestAddress = 255;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

struct Tag {
    std::string_view open;
    std::string_view close;
};
// Indexed by BodyKind; plain has none.
constexpr Tag kTags[] = {
    {"", ""}, {"<x-html>", "</x-html>"}, {"<x-rich>", "</x-rich>"}, {"<x-flowed>", "</x-flowed>"}};
// Indexed by BodyKind as well; flowed shares text/plain and is told apart by the format=flowed
// parameter added where the type is written.
constexpr std::string_view kTypes[] = {"text/plain", "text/html", "text/enriched", "text/plain"};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && CharTables::IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && CharTables::IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The colon must follow the name at once, so "Status" does not match an X-Status: field, and
// "From" does not match a separator line. The size is tested first to keep the index in range.
bool FieldIs(std::string_view field, std::string_view name) {
    return field.size() > name.size() && field[name.size()] == ':' &&
           CharTables::StartsWithIgnoringCase(field, name);
}

// The blank after the colon stays in the value; the callers trim it or skip it.
std::string_view ValueOf(std::string_view field) {
    const size_t colon = field.find(':');
    return colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
}

// The type token of a Content-Type field: [start, end) within the field.
void FindType(std::string_view field, size_t& start, size_t& end) {
    // Without a colon, npos + 1 wraps to 0 and the search starts at the first byte. In
    // "Content-Type: text/html; charset=x" the colon is at 12 and the token is [14, 23).
    start = field.find(':') + 1;
    while (start < field.size() && CharTables::IsWhiteSpace(field[start]))
        ++start;
    end = start;
    while (end < field.size() && field[end] != ';' && !CharTables::IsWhiteSpace(field[end]))
        ++end;
}

std::string_view TypeOf(std::string_view field) {
    size_t start = 0;
    size_t end = 0;
    FindType(field, start, end);
    return field.substr(start, end - start);
}

// A parameter name right after a ";" (and white space), followed by "=".
bool HasParameter(std::string_view field, std::string_view name) {
    for (size_t semicolon = field.find(';'); semicolon != std::string_view::npos;
         semicolon = field.find(';', semicolon + 1)) {
        size_t pos = semicolon + 1;
        while (pos < field.size() && CharTables::IsWhiteSpace(field[pos]))
            ++pos;
        if (!CharTables::StartsWithIgnoringCase(field.substr(pos), name))
            continue;
        pos += name.size();
        while (pos < field.size() && CharTables::IsWhiteSpace(field[pos]))
            ++pos;
        // The "=" keeps a longer name from passing for a shorter one: when "format" is wanted,
        // "formatted=x" is passed over and the next semicolon tried.
        if (pos < field.size() && field[pos] == '=')
            return true;
    }
    return false;
}

// Bytes from 0x80 up pass, as the comparison with the blank is unsigned. Blanks and controls must
// not: the sender in a separator line ends at the first blank, so one inside the address would
// shift the date after it.
bool IsAddressByte(char c) {
    return static_cast<unsigned char>(c) > ' ' && c != '"' && c != '<' && c != '>' && c != '(' &&
           c != ')' && c != ',' && c != ';' && c != 0x7F;
}

// The address of a From: field: in angle brackets, else the first word
// with an "@"; empty when there is none fit for a separator.
std::string AddressOf(std::string_view field) {
    std::string_view value = ValueOf(field);
    std::string_view address;
    const size_t open = value.find('<');
    const size_t close = open == std::string_view::npos ? open : value.find('>', open);
    // Once both brackets are there, only the text between them counts: if it has no "@", the
    // result is empty even when another word of the field has one.
    if (close != std::string_view::npos) {
        address = Trim(value.substr(open + 1, close - open - 1));
    } else {
        size_t pos = 0;
        while (pos < value.size()) {
            // Skips to the start of a word, then to its end. Trailing bytes that belong to no word
            // leave an empty one, which has no "@" and ends the search.
            while (pos < value.size() && !IsAddressByte(value[pos]))
                ++pos;
            const size_t start = pos;
            while (pos < value.size() && IsAddressByte(value[pos]))
                ++pos;
            const std::string_view word = value.substr(start, pos - start);
            if (word.find('@') != std::string_view::npos) {
                address = word;
                break;
            }
        }
    }
    const bool fit = !address.empty() && address.size() <= kLongestAddress &&
                     address.find('@') != std::string_view::npos &&
                     std::all_of(address.begin(), address.end(), IsAddressByte);
    return fit ? std::string(address) : std::string();
}

bool ParseNumber(std::string_view text, uint64_t& value) {
    text = Trim(text);
    // With at most 18 digits the value stays below 10^18 and cannot overflow 64 bits. An empty
    // text, a sign or a blank between digits gives false, and value may by then hold the digits
    // read before the bad one.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (!CharTables::IsDigit(c))
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Sakamoto's rule: 0 Sunday to 6 Saturday.
int WeekdayOf(int year, int month, int day) {
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    // January and February count with the year before, so that a leap day comes at the year's end.
    // For 13 December 2010: 2010 + 502 - 20 + 5 + 4 + 13 = 2514, and 2514 % 7 = 1, a Monday.
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// "Date: Mon, 13 Dec 2010 18:45:29 -0000" from the separator's date, the
// weekday worked out again; the zone is unknown.
std::string DateLineOf(const SeparatorDate& date) {
    const int weekday = WeekdayOf(date.year, date.month, date.day);
    std::string line = "Date: ";
    line += kWeekdays[static_cast<size_t>(weekday)];
    // The month must be 1 to 12, since it indexes kMonthNames here and kOffsets in WeekdayOf. The
    // time is taken by the full size of its array, so it needs no terminating zero.
    line += ", " + std::to_string(date.day) + " " + std::string(kMonthNames[date.month - 1]) + " " +
            std::to_string(date.year) + " " + std::string(date.time, sizeof date.time) + " -0000";
    return line;
}

// Eudora for Windows gives a tag a line of its own; Eudora for the
// Macintosh writes it on the first and last lines of the text.
BodyKind KindOfTag(std::string_view line) {
    const std::string_view text = Trim(line);
    // Starts at 1 because the empty tag of plain would match every line. Only the beginning is
    // compared, so text may follow the tag on its line.
    for (size_t kind = 1; kind < std::size(kTags); ++kind) {
        if (CharTables::StartsWithIgnoringCase(text, kTags[kind].open))
            return static_cast<BodyKind>(kind);
    }
    return BodyKind::plain;
}

// On false the text is left as it was, which lets WithoutTags try one tag after the other on the
// same view.
bool CutPrefix(std::string_view& text, std::string_view word) {
    if (!CharTables::StartsWithIgnoringCase(text, word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

bool CutSuffix(std::string_view& text, std::string_view word) {
    if (text.size() < word.size() ||
        !CharTables::EqualsIgnoringCase(text.substr(text.size() - word.size()), word)) {
        return false;
    }
    text.remove_suffix(word.size());
    return true;
}

// The line without the tags at its start and end; cut tells whether there
// were any.
std::string_view WithoutTags(std::string_view line, const Tag& tag, bool& cut) {
    // The tag must not be the empty one of plain: an empty word is found again on each pass, and
    // the loops below would not end. "  <x-html>Hi</x-html> " comes out as "Hi".
    std::string_view text = line;
    while (!text.empty() && core::IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    cut = false;
    while (CutPrefix(text, tag.open) || CutPrefix(text, tag.close))
        cut = true;
    // The end is worked on in a copy, so that trailing blanks are lost only together with a tag
    // behind them. A flowed line "Hi " whose tag was at its start must keep its last blank, which
    // in format=flowed joins it to the next line.
    std::string_view end = text;
    while (!end.empty() && core::IsBlankOrTab(end.back()))
        end.remove_suffix(1);
    bool cutEnd = false;
    while (CutSuffix(end, tag.close) || CutSuffix(end, tag.open))
        cutEnd = true;
    if (cutEnd)
        text = end;
    cut = cut || cutEnd;
    // A line without tags is returned whole, with the leading blanks that were skipped in the
    // search.
    return cut ? text : line;
}

// A keyword among the words of a keyword field (commas or blanks between).
bool HasKeyword(std::string_view value, std::string_view keyword) {
    size_t pos = 0;
    while (pos < value.size()) {
        while (pos < value.size() && (value[pos] == ',' || CharTables::IsWhiteSpace(value[pos])))
            ++pos;
        const size_t start = pos;
        while (pos < value.size() && value[pos] != ',' && !CharTables::IsWhiteSpace(value[pos]))
            ++pos;
        // Whole words are compared, so Label_1 is not taken as present in a field that holds
        // Label_12.
        if (pos > start &&
            CharTables::EqualsIgnoringCase(value.substr(start, pos - start), keyword))
            return true;
    }
    return false;
}

// Eight bytes at a time: a word with a top bit set holds an 8-bit byte.
bool HasEightBit(std::string_view text) {
    constexpr uint64_t kTopBits = 0x8080808080808080;
    const char* at = text.data();
    const char* const end = at + text.size();
    for (; end - at >= 8; at += 8) {
        uint64_t word = 0;
        // Copied rather than read through a cast pointer, because the text may start at any
        // address. The byte order does not matter, as the mask is the same for each byte; the
        // fewer than 8 bytes left over are tested one by one.
        std::memcpy(&word, at, sizeof word);
        if ((word & kTopBits) != 0)
            return true;
    }
    return std::any_of(at, end, [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// An image that cannot be read is left to its line, rather than failing
// the run once its line is gone.
bool CanOpen(const std::string& path) {
    core::OwnedFile file;
    return core::FileOpenRead(path, file.Reset()) == platform::FsResult::ok;
}

}  // namespace

ModernRewriter::ModernRewriter(ModernCounts& counts, const eudora::LabelNames& labelNames)
    : counts_(counts), labelNames_(labelNames) {}

// Must return true before Start, which hands the output block to the writer. The blocks stay in
// place from one Start to the next, so one call serves many targets.
bool ModernRewriter::Allocate() {
    window_ = platform::AllocateBlock(kModernLookAhead);
    outBlock_ = platform::AllocateBlock(kOutputSize);
    imageBlock_ = platform::AllocateBlock(kImageBufferSize);
    return window_ && outBlock_ && imageBlock_;
}

void ModernRewriter::Start(platform::FileHandle target, std::string_view embeddedFolder,
                           std::string_view outputPath, core::ByteSink* sink) {
    out_.Init(target, outBlock_.data(), kOutputSize);
    out_.Redirect(sink);
    embeddedFolder_ = embeddedFolder;
    outputPath_ = outputPath;
    used_ = 0;
    scan_ = 0;
    taken_ = 0;
    // This alone makes a date and marks left from an earlier run ineffective: BeginMessage looks
    // at them only when a position is set and matches.
    nextSeparatorAt_.reset();
    atEnd_ = false;
    cutLine_ = false;
    collecting_ = false;
    inMessage_ = false;
    anyOutput_ = false;
    trailingBreaks_ = 0;
    counting_ = false;
    place_ = Place::outside;
    plan_ = {};
}

// Both arguments may be null, and what they point to is copied, so it need not outlive the call. A
// later call replaces what an earlier one left, used or not.
void ModernRewriter::NextSeparator(const SeparatorDate* date, const MessageMarks* marks) {
    nextDate_.reset();
    nextMarks_.reset();
    if (date != nullptr)
        nextDate_ = *date;
    if (marks != nullptr)
        nextMarks_ = *marks;
    // The position in the input at which the separator must begin. If 5000 bytes were taken before
    // this call, the date and the marks go to the message whose separator starts at 5000 and to no
    // other.
    nextSeparatorAt_ = taken_;
}

bool ModernRewriter::Take(const char* bytes, uint32_t count) {
    while (count > 0) {
        // Process leaves the window full only when a line does not fit in it: a collecting pass
        // with a full window decides, and a streaming pass moves its finished lines out. The start
        // of the line has to leave before there is room for more.
        if (used_ == kModernLookAhead && !EmitCutLine())
            return false;
        const uint32_t room = std::min(count, kModernLookAhead - used_);
        std::memcpy(window_.data() + used_, bytes, room);
        used_ += room;
        taken_ += room;
        bytes += room;
        count -= room;
        if (!Process())
            return false;
    }
    return true;
}

bool ModernRewriter::Finish() {
    // From here on NextLine accepts a last line without a break and a final CR without waiting for
    // an LF, so Process can use up the window.
    atEnd_ = true;
    if (!Process())
        return false;
    // EndMessage comes first because it may still write images or marks, which belong before the
    // closing empty line. Text outside a message gets neither.
    if (inMessage_ && (!EndMessage() || !SpaceBeforeSeparator()))
        return false;
    inMessage_ = false;
    return out_.Flush();
}

bool ModernRewriter::Process() {
    for (;;) {
        const Place before = place_;
        const bool wasCollecting = collecting_;
        const bool processed = collecting_ ? ProcessCollecting() : ProcessStreaming();
        if (!processed)
            return false;
        // A pass that changed the mode or the place may have left finished lines for the other
        // mode, so the loop runs again. When neither changed, the window has nothing more to give
        // until new bytes come.
        if (collecting_ == wasCollecting && place_ == before)
            break;
    }
    // While collecting, the fields and the separator are held as offsets into the window, and
    // moving its bytes would make them point elsewhere.
    if (!collecting_)
        Compact();
    return true;
}

// A line break is CR LF, CR or LF; a CR at the end of the bytes so far may
// still get its LF.
bool ModernRewriter::NextLine(uint32_t pos, Line& line) const {
    const char* data = window_.data();
    const auto end = static_cast<uint32_t>(FindLineBreak(data + pos, data + used_) - data);
    line.start = pos;
    line.end = end;
    line.crBreak = false;
    // No break was found. Before the end of the input the line is unfinished; at the end it counts
    // if it has any bytes, and next equal to end tells EmitLine to add no break.
    if (end == used_) {
        line.next = end;
        return atEnd_ && end > pos;
    }
    if (data[end] == '\n') {
        line.next = end + 1;
        return true;
    }
    // Taking this CR as a whole break now would make an LF that comes with the next bytes look
    // like an additional empty line.
    if (end + 1 == used_ && !atEnd_)
        return false;
    line.crBreak = true;
    line.next = end + 1 < used_ && data[end + 1] == '\n' ? end + 2 : end + 1;
    return true;
}

bool ModernRewriter::IsSeparator(const Line& line) const {
    // The fifth character must be a blank and the case must match: a "From:" header field is no
    // separator, but any line that begins with "From " is, wherever it stands.
    return TextOf(line).substr(0, kSeparatorStart.size()) == kSeparatorStart;
}

void ModernRewriter::Compact() {
    if (scan_ == 0)
        return;
    // The two ranges may overlap, hence memmove. Offsets taken before this call are no longer
    // valid, except that scan_ is set to match.
    std::memmove(window_.data(), window_.data() + scan_, used_ - scan_);
    used_ -= scan_;
    scan_ = 0;
}

// The window holds part of one line and nothing else: it goes out as it
// stands, and the rest of the line after it.
bool ModernRewriter::EmitCutLine() {
    // A CR at the very end is held back, since its LF may be the next byte; the pair must still be
    // seen as one break.
    uint32_t keep = window_.data()[used_ - 1] == '\r' ? 1 : 0;
    if (!Emit(TextOf(0, used_ - keep)))
        return false;
    std::memmove(window_.data(), window_.data() + used_ - keep, keep);
    used_ = keep;
    scan_ = 0;
    cutLine_ = true;
    return true;
}

bool ModernRewriter::ProcessStreaming() {
    Line line;
    while (NextLine(scan_, line)) {
        // This is the tail of a line whose start has been written. It must not be tested as a line
        // of its own: a tail that happens to begin with "From " would start a message.
        if (cutLine_) {
            cutLine_ = false;
            if (!EmitLine(line))
                return false;
        } else if (IsSeparator(line)) {
            // The old message is closed before the empty line goes out, so that its images and
            // counts come first. The first separator of the output gets no empty line before it,
            // because nothing has been written yet.
            if (inMessage_ && !EndMessage())
                return false;
            if (anyOutput_ && !SpaceBeforeSeparator())
                return false;
            // The separator moves to the start of the window, which gives the new message the most
            // room and lets BeginMessage work out its position in the input.
            Compact();
            BeginMessage();
            return true;
        } else if (!EmitBodyLine(line)) {
            return false;
        }
        scan_ = line.next;
    }
    return true;
}

bool ModernRewriter::ProcessCollecting() {
    Line line;
    while (NextLine(scan_, line)) {
        // At scan_ 0 stands the message's own separator, which must not end it. The next one stays
        // unread in the window, and the streaming pass finds it after the body of this message.
        if (scan_ > 0 && !cutLine_ && IsSeparator(line)) {
            facts_.messageComplete = true;
            return Decide();
        }
        Examine(line);
        scan_ = line.next;
        facts_.scanned = scan_;
    }
    if (atEnd_) {
        facts_.messageComplete = true;
        return Decide();
    }
    // With room left, the decision waits for more bytes, since a plan made later knows more. A
    // full window forces it on what has been seen so far.
    return used_ < kModernLookAhead || Decide();
}

// The separator line begins the window.
void ModernRewriter::BeginMessage() {
    facts_ = {};
    // taken_ - used_ is where the window's first byte stands in the input: 5300 bytes taken with
    // 300 still held gives 5000. A line in the text that only looks like a separator does not
    // match, and so gets no date or marks.
    if (nextSeparatorAt_ == taken_ - used_) {
        facts_.separatorDate = nextDate_;
        facts_.marks = nextMarks_;
    }
    plan_ = {};
    collecting_ = true;
    inMessage_ = true;
    hadCr_ = false;
    place_ = Place::separator;
    analysis_.StartMessage();
}

void ModernRewriter::Examine(const Line& line) {
    const std::string_view text = TextOf(line);
    switch (place_) {
        case Place::separator:
            facts_.separator = line;
            place_ = Place::header;
            return;
        case Place::header:
            if (text.empty()) {
                CloseField();
                facts_.headerComplete = true;
                facts_.bodyStart = line.next;
                place_ = facts_.rebuilt ? Place::preamble : Place::firstPart;
                return;
            }
            // A folded line extends the field before it, so the offsets cover all its lines and
            // the breaks between them. With no field yet, such a line becomes a field itself.
            if (core::IsBlankOrTab(text[0]) && !facts_.fields.empty()) {
                facts_.fields.back().end = line.end;
                return;
            }
            CloseField();
            // fields and roles grow together and share their index. The role stays other until
            // CloseField has the whole field with its folded lines.
            facts_.fields.push_back({line.start, line.end});
            facts_.roles.push_back(FieldRole::other);
            return;
        case Place::preamble: {
            const core::ProgramTexts& texts = core::Texts();
            const std::string_view expected[] = {
                kMimeNotice, {}, texts.textPlainType, texts.sevenBitEncoding, {}};
            const uint32_t index = facts_.preambleLines++;
            const bool fits =
                index == 1 ? text.substr(0, 2) == kDashes && text.substr(2) == facts_.boundary
                           : text == expected[index];
            if (!fits) {
                place_ = Place::rest;
            } else if (index == 4) {
                facts_.preambleOk = true;
                place_ = Place::firstPart;
            }
            return;
        }
        case Place::firstPart:
            ExamineFirstPart(line);
            return;
        case Place::outside:
        case Place::rest:
            return;
    }
}

// The field in hand is complete: what it says is noted.
void ModernRewriter::CloseField() {
    // A field that already has a role is not examined again, so a second call for the same field
    // does not record its length twice.
    if (facts_.fields.empty() || facts_.roles.back() != FieldRole::other)
        return;
    const int index = static_cast<int>(facts_.fields.size()) - 1;
    const Field& field = facts_.fields.back();
    const std::string_view text = TextOf(field.start, field.end);
    // A boundary found here marks the message as rebuilt, and from then on the body is expected to
    // start with the preamble lines.
    if (analysis_.AnalyseHeaderLine(text) == HeaderLine::multipartBoundary) {
        facts_.rebuilt = true;
        facts_.boundary = analysis_.boundary();
    }
    // The first From: field with a usable address wins; one without leaves the chance to a later
    // field.
    if (FieldIs(text, "From") && facts_.fromAddress.empty())
        facts_.fromAddress = AddressOf(text);
    facts_.date = facts_.date || FieldIs(text, "Date");
    facts_.mimeVersion = facts_.mimeVersion || FieldIs(text, "MIME-Version");
    facts_.priority = facts_.priority || FieldIs(text, "X-Priority");
    // Of these only the first of each name is rewritten.
    struct FirstField {
        std::string_view name;
        int Facts::*index;
        FieldRole role;
    };
    static constexpr FirstField kFirstFields[] = {
        {"Content-Type", &Facts::contentType, FieldRole::contentType},
        {"Content-Transfer-Encoding", &Facts::encoding, FieldRole::encoding},
        {"Keywords", &Facts::keywords, FieldRole::keywords},
        {"X-Keywords", &Facts::xKeywords, FieldRole::xKeywords},
    };
    for (const FirstField& first : kFirstFields) {
        // A negative index means that none was seen yet. A second Content-Type: keeps the role
        // other and is written out unchanged.
        if (FieldIs(text, first.name) && facts_.*first.index < 0) {
            facts_.*first.index = index;
            facts_.roles.back() = first.role;
        }
    }
    if (FieldIs(text, "Content-Length") || FieldIs(text, "Lines")) {
        uint64_t value = 0;
        facts_.roles.back() = FieldRole::length;
        // A value that is no number is stored as UINT64_MAX, which matches no real count, so
        // CountsMatch has the field dropped.
        facts_.lengthValues.push_back(ParseNumber(ValueOf(text), value) ? value : UINT64_MAX);
        facts_.lengthIsLines.push_back(FieldIs(text, "Lines") ? 1 : 0);
    } else if (FieldIs(text, "Status") || FieldIs(text, "X-Status")) {
        facts_.roles.back() = FieldRole::status;
    }
}

void ModernRewriter::ExamineFirstPart(const Line& line) {
    const std::string_view text = TextOf(line);
    if (IsBoundaryLine(text)) {
        facts_.firstPartComplete = true;
        place_ = Place::rest;
        return;
    }
    // Only the first line of the part decides the kind; a tag further down is ordinary text.
    if (facts_.firstPartLines++ == 0)
        facts_.kind = KindOfTag(text);
    if (HasEightBit(text)) {
        facts_.eightBit = true;
        // A line break never falls inside a UTF-8 sequence: lines can be
        // judged one by one.
        facts_.notUtf8 = facts_.notUtf8 || !platform::IsValidUtf8(text);
    }
    std::string_view name;
    // A line either names an embedded image or is searched for content ids, never both. Both lists
    // keep the order of the lines, on which PlanImages relies for pairing them.
    if (FindEmbeddedName(text, name))
        facts_.embeddedNames.emplace_back(name);
    else
        CollectContentIds(text, facts_.contentIds);
}

// The window has shown what it can: the plan is made, the head of the
// message written, and the rest streams.
bool ModernRewriter::Decide() {
    collecting_ = false;
    if (place_ == Place::separator) {
        place_ = Place::rest;
        return true;
    }
    // The message ended before any empty line: all of it is header, and the body is an empty range
    // that begins where the scan stopped.
    if (place_ == Place::header && facts_.messageComplete) {
        CloseField();
        facts_.headerComplete = true;
        facts_.bodyStart = facts_.scanned;
    }
    // The text of a message that is not rebuilt ends with the message. In a rebuilt one only a
    // boundary line ends it, so a missing boundary leaves the part incomplete.
    if (place_ == Place::firstPart && !facts_.rebuilt && facts_.messageComplete)
        facts_.firstPartComplete = true;
    // A header cut off by the full window still has its last field open; what the window holds of
    // it is noted before the plans are made.
    CloseField();
    std::string_view separator = TextOf(facts_.separator);
    std::string_view sender = separator.substr(kSeparatorStart.size());
    sender = sender.substr(0, sender.find(' '));
    if (sender == kUnknownSender && !facts_.fromAddress.empty())
        plan_.sender = facts_.fromAddress;
    if (facts_.headerComplete && !facts_.date && facts_.separatorDate)
        plan_.date = DateLineOf(*facts_.separatorDate);
    // The order matters: PlanImages needs rewriteBody, and PlanLengths counts the body as the
    // first two plans would write it.
    PlanBody();
    PlanImages();
    PlanLengths();
    PlanMarks();
    return EmitHead();
}

void ModernRewriter::PlanBody() {
    // Without a whole header, or with a preamble that did not fit, the plan keeps its defaults
    // here and the body lines are copied without looking for tags or images.
    plan_.rewriteBody = facts_.headerComplete && (!facts_.rebuilt || facts_.preambleOk);
    if (!plan_.rewriteBody)
        return;
    plan_.kind = facts_.kind;
    std::string_view type;
    bool declared = false;
    if (facts_.contentType >= 0) {
        const Field& field = facts_.fields[static_cast<size_t>(facts_.contentType)];
        const std::string_view text = TextOf(field.start, field.end);
        type = TypeOf(text);
        // In a rebuilt message this field describes the multipart, not its first part, so a
        // charset in it is not counted as declared for the text.
        declared = !facts_.rebuilt && HasParameter(text, "charset");
    }
    plan_.signedToMixed = facts_.rebuilt && CharTables::EqualsIgnoringCase(type, kSigned);
    const bool textual =
        facts_.rebuilt || type.empty() || CharTables::StartsWithIgnoringCase(type, "text/");
    // A body of another declared type keeps its tags with its type.
    if (!textual)
        plan_.kind = BodyKind::plain;
    // Text that the window did not show to its end is labelled even when it has been plain ASCII
    // so far, because 8-bit bytes may follow after the head is written.
    plan_.labelCharset = textual && !declared && (facts_.eightBit || !facts_.firstPartComplete);
    // An encoding other than 7bit already tells the truth about the bytes.
    bool sevenBit = true;
    if (!facts_.rebuilt && facts_.encoding >= 0) {
        const Field& field = facts_.fields[static_cast<size_t>(facts_.encoding)];
        sevenBit =
            CharTables::EqualsIgnoringCase(Trim(ValueOf(TextOf(field.start, field.end))), "7bit");
    }
    plan_.eightBitEncoding = plan_.labelCharset && sevenBit;
    // UTF-8 only where the window saw all of the 8-bit text: what it did
    // not see may be Windows-1252, which declared as UTF-8 would be lost.
    plan_.utf8 =
        plan_.labelCharset && facts_.eightBit && facts_.firstPartComplete && !facts_.notUtf8;
    // All seen and valid UTF-8 gives utf-8; an invalid sequence or an unseen rest gives
    // windows-1252; all seen and pure ASCII gives us-ascii. With a declared charset the plan's
    // stays empty.
    if (plan_.labelCharset)
        plan_.charset = plan_.utf8 ? kUtf8 : kWindows1252;
    else if (!declared)
        plan_.charset = kUsAscii;
    // A rebuilt message does not need this: its first part gets the new type from FirstPartHeader,
    // while the multipart's own type stays in the header.
    plan_.rewriteType =
        !facts_.rebuilt && textual && (plan_.kind != BodyKind::plain || plan_.labelCharset);
}

// The images are paired with the "cid:" references in order when there are
// as many of each; otherwise they are attached without a Content-ID. Only a
// file within the Embedded folder is attached, never one a link leads out to.
void ModernRewriter::PlanImages() {
    if (!plan_.rewriteBody || !facts_.firstPartComplete || facts_.embeddedNames.empty())
        return;
    // Two names and two ids give image i the id i. Two names and one id give no image an id, since
    // it could not be told which one is meant.
    const bool paired = facts_.embeddedNames.size() == facts_.contentIds.size();
    for (size_t i = 0; i < facts_.embeddedNames.size(); ++i) {
        const std::string& name = facts_.embeddedNames[i];
        std::string path = embeddedFolder_;
        core::AppendPathComponent(path, name);
        const bool found =
            !embeddedFolder_.empty() && IsBareFileName(name) &&
            core::IsWithin(embeddedFolder_, path) && core::KnownToBePlainFile(path) &&
            (outputPath_.empty() || !core::IsSameFile(path, outputPath_)) && CanOpen(path);
        // Each name gets an entry, found or not, because EmitFirstPartLine looks its lines up by
        // their number. A line whose file was not found stays in the text.
        plan_.attachedLine.push_back(found ? 1 : 0);
        if (found)
            plan_.images.push_back({path, name, paired ? facts_.contentIds[i] : std::string()});
    }
    if (plan_.images.empty())
        return;
    std::string_view type;
    if (facts_.contentType >= 0) {
        const Field& field = facts_.fields[static_cast<size_t>(facts_.contentType)];
        type = TypeOf(TextOf(field.start, field.end));
    }
    // A rebuilt multipart/related can take the images next to its first part. Otherwise the text
    // and its images need a multipart/related of their own.
    plan_.nested = !facts_.rebuilt || !CharTables::EqualsIgnoringCase(type, kRelated);
    plan_.relatedBoundary = FreeBoundary();
    plan_.rewriteType = plan_.rewriteType || !facts_.rebuilt;
}

// A Content-Length: or Lines: stays only when it still tells the truth
// about the body as written, which needs the whole message in the window.
void ModernRewriter::PlanLengths() {
    if (facts_.lengthValues.empty())
        return;
    // The fields stand or fall together: one wrong value drops them all. With images the count is
    // not tried, as a dry run does not add them up.
    plan_.dropLengths = !facts_.messageComplete || !plan_.images.empty() || !CountsMatch();
}

bool ModernRewriter::CountsMatch() {
    if (!facts_.headerComplete)
        return false;
    const Place place = place_;
    counting_ = true;
    countedBytes_ = 0;
    countedLines_ = 0;
    // The count has to start in the same place as the real pass that EmitHead sets up, or it would
    // describe another output.
    place_ = facts_.rebuilt && plan_.rewriteBody ? Place::preamble : Place::firstPart;
    if (!plan_.rewriteBody)
        place_ = Place::rest;
    placeLine_ = 0;
    embeddedLine_ = 0;
    Line line;
    // The lines go through the functions that will write them, while counting_ makes Emit add up
    // instead of writing. "Hi" with CR LF counts as 3 bytes and 1 line, so "Content-Length: 4"
    // fails and "Lines: 1" holds. The walk stops at scanned, because the next message may already
    // stand behind it.
    for (uint32_t pos = facts_.bodyStart; pos < facts_.scanned && NextLine(pos, line);
         pos = line.next) {
        if (!EmitBodyLine(line))
            break;
    }
    counting_ = false;
    // placeLine_ and embeddedLine_ need no such care, as EmitHead sets them to 0 before the real
    // pass.
    place_ = place;
    for (size_t i = 0; i < facts_.lengthValues.size(); ++i) {
        const uint64_t actual = facts_.lengthIsLines[i] ? countedLines_ : countedBytes_;
        if (facts_.lengthValues[i] != actual)
            return false;
    }
    return true;
}

// The message's own X-Priority: stays as it is.
void ModernRewriter::PlanMarks() {
    if (!facts_.marks)
        return;
    const MessageMarks& marks = *facts_.marks;
    plan_.status = StatusValueOf(marks.state);
    plan_.xStatus = XStatusValueOf(marks.state);
    if (!facts_.priority)
        plan_.priority = PriorityValueOf(marks.priority);
    plan_.keyword = LabelKeywordOf(marks.label, labelNames_);
    // A field is added only where the message has none; one it has gets the keyword from
    // WithKeyword instead, so the two never both apply.
    plan_.addKeywords = !plan_.keyword.empty() && facts_.keywords < 0;
    plan_.addXKeywords = !plan_.keyword.empty() && facts_.xKeywords < 0;
}

// A boundary that no line of the window holds.
std::string ModernRewriter::FreeBoundary() const {
    const std::string_view seen = TextOf(0, used_);
    for (unsigned number = 1;; ++number) {
        std::string boundary = std::string(kRelatedBoundaryStem) + std::to_string(number);
        // The whole text is searched, not just line starts: if "=_related_1" occurs anywhere, even
        // inside "=_related_12", number 2 is tried next. The window is finite, so a free number is
        // always reached.
        if (seen.find(boundary) == std::string_view::npos)
            return boundary;
    }
}

bool ModernRewriter::EmitHead() {
    std::string_view separator = TextOf(facts_.separator);
    if (!plan_.sender.empty()) {
        // The rest begins with the blank before the date. Decide sets a sender only when the old
        // one is exactly kUnknownSender, so its length is the right amount to skip.
        const std::string_view rest =
            separator.substr(kSeparatorStart.size() + kUnknownSender.size());
        if (!Emit(kSeparatorStart) || !Emit(plan_.sender) || !Emit(rest) || !Emit("\n"))
            return false;
    } else if (!EmitLine(facts_.separator)) {
        return false;
    }
    // The branch with a new sender writes its own LF and does not pass through EmitLine, so a CR
    // in the separator's break is noted here.
    hadCr_ = hadCr_ || facts_.separator.crBreak;
    for (size_t i = 0; i < facts_.fields.size(); ++i) {
        if (!EmitField(i))
            return false;
    }
    // A header longer than the window gets them at its end.
    if (facts_.headerComplete && !EmitMarks())
        return false;
    // The text was the whole body until now. The header becomes that of the multipart, and the
    // text's own type and encoding move behind the first boundary line, below the empty line.
    const bool imagesWrapped = !plan_.images.empty() && !facts_.rebuilt;
    if (!plan_.date.empty() && !EmitText(plan_.date))
        return false;
    if (plan_.rewriteType && !facts_.mimeVersion && !EmitText("MIME-Version: 1.0"))
        return false;
    if (imagesWrapped) {
        const std::string line = "Content-Type: " + std::string(kRelated) + "; boundary=\"" +
                                 plan_.relatedBoundary + "\"; type=\"" +
                                 std::string(kTypes[static_cast<size_t>(plan_.kind)]) + "\"";
        if (!EmitText(line))
            return false;
    } else if (plan_.rewriteType) {
        if (facts_.contentType < 0 && !EmitText(TypeLine()))
            return false;
        if (facts_.encoding < 0 && plan_.eightBitEncoding && !EmitText(EncodingLine()))
            return false;
    }
    // The rest of the header has yet to come, so no empty line is written, and the marks wait
    // until the remaining fields have shown what the message already has.
    if (!facts_.headerComplete) {
        scan_ = facts_.scanned;
        place_ = Place::header;
        // The last field may go on in folded lines beyond the window. If its start was left out,
        // these flags have EmitHeaderRest leave out the remainder too.
        droppingField_ =
            plan_.dropLengths && !facts_.roles.empty() && facts_.roles.back() == FieldRole::length;
        droppingStatus_ = !plan_.status.empty() && !facts_.roles.empty() &&
                          facts_.roles.back() == FieldRole::status;
        return true;
    }
    if (!Emit("\n"))
        return false;
    if (imagesWrapped && !Emit(std::string(kDashes) + plan_.relatedBoundary + "\n" + TypeLine() +
                               "\n" + EncodingLine() + "\n\n")) {
        return false;
    }
    // The body, or the part of it already in the window, is read a second time from here, now to
    // be written.
    scan_ = facts_.bodyStart;
    place_ = !plan_.rewriteBody ? Place::rest : facts_.rebuilt ? Place::preamble : Place::firstPart;
    placeLine_ = 0;
    embeddedLine_ = 0;
    return true;
}

bool ModernRewriter::EmitField(size_t index) {
    const Field& field = facts_.fields[index];
    const std::string_view text = TextOf(field.start, field.end);
    switch (facts_.roles[index]) {
        case FieldRole::length:
            if (plan_.dropLengths)
                return true;
            break;
        case FieldRole::contentType:
            if (plan_.signedToMixed) {
                size_t start = 0;
                size_t end = 0;
                FindType(text, start, end);
                return EmitText(std::string(text.substr(0, start)) + std::string(kMixed) +
                                std::string(text.substr(end)));
            }
            // With images around a message that is not rebuilt, the old field is left out here,
            // since EmitHead writes the multipart's type in the header and this one into the first
            // part.
            if (plan_.rewriteType)
                return !plan_.images.empty() && !facts_.rebuilt ? true : EmitText(TypeLine());
            break;
        case FieldRole::encoding:
            if (plan_.rewriteType) {
                if (!plan_.images.empty() && !facts_.rebuilt)
                    return true;
                if (plan_.eightBitEncoding)
                    return EmitText(EncodingLine());
            }
            break;
        case FieldRole::status:
            // The message's own Status: and X-Status: both go as soon as the table gives a status,
            // even when it has no X-Status value, so that an old mark does not survive beside the
            // new status.
            if (!plan_.status.empty())
                return true;
            break;
        case FieldRole::keywords:
            return EmitText(WithKeyword(text, ", "));
        case FieldRole::xKeywords:
            return EmitText(WithKeyword(text, " "));
        case FieldRole::other:
            break;
    }
    return EmitText(text);
}

// A keyword field with the label's keyword added after its last word (a
// keyword it has already is not repeated).
std::string ModernRewriter::WithKeyword(std::string_view field, std::string_view separator) const {
    const std::string_view value = ValueOf(field);
    if (plan_.keyword.empty() || HasKeyword(value, plan_.keyword))
        return std::string(field);
    std::string_view kept = field;
    while (!kept.empty() && CharTables::IsWhiteSpace(kept.back()))
        kept.remove_suffix(1);
    // With Label_9, "Keywords: work" becomes "Keywords: work, Label_9", and an empty "Keywords:"
    // becomes "Keywords: Label_9" without a stray comma.
    const bool noWords = Trim(value).empty();
    return std::string(kept) + std::string(noWords ? " " : separator) + plan_.keyword;
}

// The status that replaces the message's own, then the priority and the
// keyword fields it lacks.
bool ModernRewriter::EmitMarks() {
    // EndMessage calls this for every message. Without the flag, marks written with the header
    // would appear again at the end of the body.
    if (plan_.marksWritten)
        return true;
    plan_.marksWritten = true;
    const auto field = [this](std::string_view name, std::string_view value) {
        // An empty value counts as success and writes nothing, so the chain below goes on to the
        // next field and stops only when writing fails.
        return value.empty() || EmitText(std::string(name) + std::string(value));
    };
    return field("Status: ", plan_.status) && field("X-Status: ", plan_.xStatus) &&
           field("X-Priority: ", plan_.priority) &&
           field("X-Keywords: ", plan_.addXKeywords ? plan_.keyword : std::string()) &&
           field("Keywords: ", plan_.addKeywords ? plan_.keyword : std::string());
}

// A field of a header that went on beyond the window: its status goes, and
// a priority or the keyword it has is not added again.
void ModernRewriter::NoteRestField(std::string_view text) {
    droppingStatus_ =
        !plan_.status.empty() && (FieldIs(text, "Status") || FieldIs(text, "X-Status"));
    // Clearing the plan also keeps the message out of the priority count, which EndMessage takes
    // from the same value.
    if (FieldIs(text, "X-Priority"))
        plan_.priority = {};
    const bool holdsKeyword = !plan_.keyword.empty() && HasKeyword(ValueOf(text), plan_.keyword);
    if (holdsKeyword && FieldIs(text, "Keywords"))
        plan_.addKeywords = false;
    if (holdsKeyword && FieldIs(text, "X-Keywords"))
        plan_.addXKeywords = false;
}

// The Content-Type of the body of a message that is not rebuilt: the new
// type, the parameters it had, and the charset and format it lacked.
std::string ModernRewriter::TypeLine() const {
    std::string line = "Content-Type: ";
    std::string_view rest;
    std::string_view type = "text/plain";
    if (facts_.contentType >= 0) {
        const Field& field = facts_.fields[static_cast<size_t>(facts_.contentType)];
        const std::string_view text = TextOf(field.start, field.end);
        size_t start = 0;
        size_t end = 0;
        FindType(text, start, end);
        type = text.substr(start, end - start);
        rest = text.substr(end);
    }
    // A plain body keeps the type it declared, which may be another text type; a tagged one takes
    // the type of its tag. A UTF-8 body with x-html tags under "text/plain; name=x" gets the type
    // text/html, then "; name=x", then the charset utf-8.
    line += plan_.kind == BodyKind::plain ? type : kTypes[static_cast<size_t>(plan_.kind)];
    line += rest;
    // A field that is already there gets a charset only when labelCharset asks for one. A new
    // field always states it, even us-ascii.
    if (!plan_.charset.empty() && (plan_.labelCharset || facts_.contentType < 0))
        line += "; charset=\"" + plan_.charset + "\"";
    if (plan_.kind == BodyKind::flowed && !HasParameter(line, "format"))
        line += "; format=flowed";
    return line;
}

std::string ModernRewriter::EncodingLine() const {
    // An encoding the message declared, such as base64, is repeated as it stands unless 8bit has
    // to replace it. A rebuilt message does not take this way: its field belongs to the multipart,
    // not to the first part.
    if (!plan_.eightBitEncoding && facts_.encoding >= 0 && !facts_.rebuilt) {
        const Field& field = facts_.fields[static_cast<size_t>(facts_.encoding)];
        return std::string(TextOf(field.start, field.end));
    }
    return plan_.eightBitEncoding ? "Content-Transfer-Encoding: 8bit"
                                  : "Content-Transfer-Encoding: 7bit";
}

// The header of the first part of a rebuilt message, in place of the
// converter's text/plain and 7bit lines.
std::string ModernRewriter::FirstPartHeader() const {
    std::string header;
    const std::string_view type = kTypes[static_cast<size_t>(plan_.kind)];
    if (plan_.nested) {
        // The outer header ends with an empty line and the first inner boundary; the text's own
        // header follows and is closed by the empty line that ends the preamble.
        header += "Content-Type: " + std::string(kRelated) + "; boundary=\"" +
                  plan_.relatedBoundary + "\"; type=\"" + std::string(type) + "\"\n\n" +
                  std::string(kDashes) + plan_.relatedBoundary + "\n";
    }
    header += "Content-Type: " + std::string(type) + "; charset=\"" + plan_.charset + "\"";
    if (plan_.kind == BodyKind::flowed)
        header += "; format=flowed";
    header += "\n" + EncodingLine();
    return header;
}

bool ModernRewriter::EmitBodyLine(const Line& line) {
    switch (place_) {
        case Place::header:
            return EmitHeaderRest(line);
        case Place::preamble:
            return EmitPreambleLine(line);
        case Place::firstPart:
            return EmitFirstPartLine(line);
        case Place::outside:
        case Place::separator:
        case Place::rest:
            break;
    }
    return EmitLine(line);
}

// The header went on beyond the window: only the length fields are dropped.
bool ModernRewriter::EmitHeaderRest(const Line& line) {
    const std::string_view text = TextOf(line);
    if (text.empty()) {
        // The plan was made before the header was complete, so it has no changes for the body, and
        // the body is passed on as it stands.
        place_ = Place::rest;
        return EmitMarks() && EmitLine(line);
    }
    // The flags change only at a line that starts a field; folded lines after it therefore go or
    // stay with it.
    if (!core::IsBlankOrTab(text[0])) {
        droppingField_ = FieldIs(text, "Content-Length") || FieldIs(text, "Lines");
        NoteRestField(text);
    }
    if (droppingStatus_)
        return true;
    if (droppingField_) {
        // Set so that EndMessage counts the drop even when the window itself showed no length
        // field.
        plan_.dropLengths = true;
        return true;
    }
    return EmitLine(line);
}

bool ModernRewriter::EmitPreambleLine(const Line& line) {
    const uint32_t index = placeLine_++;
    if (index == 4) {
        place_ = Place::firstPart;
        placeLine_ = 0;
    }
    if (index == 2)
        return EmitText(FirstPartHeader());
    if (index == 3)
        return true;
    return EmitLine(line);
}

bool ModernRewriter::EmitFirstPartLine(const Line& line) {
    const std::string_view text = TextOf(line);
    if (IsBoundaryLine(text)) {
        // The images must be written before this boundary line, which ends the part or the whole
        // multipart.
        if (!CloseFirstPart())
            return false;
        place_ = Place::rest;
        return EmitLine(line);
    }
    if (plan_.kind != BodyKind::plain) {
        bool cut = false;
        const std::string_view kept =
            WithoutTags(text, kTags[static_cast<size_t>(plan_.kind)], cut);
        // A line that held nothing but tags goes with its line break; otherwise the text would
        // gain an empty line where the tag stood.
        if (cut && kept.empty())
            return true;
        if (cut)
            return EmitLine(line, kept);
    }
    std::string_view name;
    if (!plan_.images.empty() && FindEmbeddedName(text, name)) {
        // The number counts the image lines met so far and picks the entry of attachedLine. A line
        // goes only if its image was attached; the others stay so that the reader still sees the
        // name.
        const uint32_t embedded = embeddedLine_++;
        if (embedded < plan_.attachedLine.size() && plan_.attachedLine[embedded])
            return true;
    }
    return EmitLine(line);
}

// The images go at the end of the first part: into the message's own
// multipart/related, or into one of their own that they close.
bool ModernRewriter::CloseFirstPart() {
    if (counting_ || plan_.images.empty())
        return true;
    // A boundary line must start on a new line, and the text may have ended without a break.
    if (trailingBreaks_ == 0 && !Emit("\n"))
        return false;
    const std::string& boundary = plan_.nested ? plan_.relatedBoundary : facts_.boundary;
    for (const EmbeddedImage& image : plan_.images) {
        if (!WriteInlineImage(out_, boundary, image, imageBlock_.data(), kImageBufferSize))
            return false;
        // WriteInlineImage writes to out_ directly and not through Emit, so the count of trailing
        // breaks has to be set by hand for SpaceBeforeSeparator.
        trailingBreaks_ = 1;
    }
    // Only the inner multipart is closed here; for the message's own, its boundary line is still
    // to come from the input.
    return !plan_.nested || Emit(std::string(kDashes) + boundary + std::string(kDashes) + "\n");
}

bool ModernRewriter::EndMessage() {
    // A message that is not rebuilt has no boundary line to end its text, so its images are added
    // here. After a boundary line the place is rest, and they are not written twice.
    if (place_ == Place::firstPart && !CloseFirstPart())
        return false;
    // A header that never ended: they close it.
    if (!EmitMarks())
        return false;
    // The plan is counted at the end rather than when it was made, because the rest of a long
    // header may still have changed it. Each message adds at most 1 to each of these counts,
    // however many images or fields it had.
    counts_.html += plan_.kind == BodyKind::html ? 1 : 0;
    counts_.enriched += plan_.kind == BodyKind::enriched ? 1 : 0;
    counts_.flowed += plan_.kind == BodyKind::flowed ? 1 : 0;
    counts_.utf8 += plan_.utf8 ? 1 : 0;
    counts_.charset += plan_.labelCharset && !plan_.utf8 ? 1 : 0;
    counts_.signedToMixed += plan_.signedToMixed ? 1 : 0;
    counts_.lengthDropped += plan_.dropLengths ? 1 : 0;
    counts_.lineEnds += hadCr_ ? 1 : 0;
    counts_.embedded += plan_.images.empty() ? 0 : 1;
    counts_.senderFilled += plan_.sender.empty() ? 0 : 1;
    counts_.dateAdded += plan_.date.empty() ? 0 : 1;
    counts_.status += plan_.status.empty() ? 0 : 1;
    counts_.priority += plan_.priority.empty() ? 0 : 1;
    counts_.label += plan_.keyword.empty() ? 0 : 1;
    inMessage_ = false;
    place_ = Place::outside;
    return true;
}

// mbox(5): an empty line before every separator, and at the end.
bool ModernRewriter::SpaceBeforeSeparator() {
    // After "bye" without a break two LFs go out, one to end the line and one for the empty line;
    // after "bye" with a break, one. An empty line that the message already had is not taken into
    // account.
    if (trailingBreaks_ == 0 && !Emit("\n"))
        return false;
    ++counts_.spaced;
    return Emit("\n");
}

std::string_view ModernRewriter::TextOf(uint32_t start, uint32_t end) const {
    return std::string_view(window_.data() + start, end - start);
}

// A line of the message that ends the first part of a rebuilt one.
bool ModernRewriter::IsBoundaryLine(std::string_view text) const {
    if (!facts_.rebuilt || text.substr(0, 2) != kDashes)
        return false;
    std::string_view rest = text.substr(2);
    // The size is compared first, so the closing dashes are cut only where there are exactly two
    // bytes more than the boundary; a boundary that itself ends in dashes stays whole. For "abc",
    // both "--abc" and "--abc--" match.
    if (rest.size() == facts_.boundary.size() + kDashes.size() && rest.ends_with(kDashes))
        rest.remove_suffix(kDashes.size());
    return rest == facts_.boundary;
}

// The text may be shorter than the line, as when tags were cut from it; the break still comes from
// the line itself. An unfinished last line has none, and none is added.
bool ModernRewriter::EmitLine(const Line& line, std::string_view text) {
    if (!counting_)
        hadCr_ = hadCr_ || line.crBreak;
    if (!Emit(text))
        return false;
    return line.next == line.end || Emit("\n");
}

// A text of the header, folded lines and all: every line break becomes LF.
bool ModernRewriter::EmitText(std::string_view text) {
    size_t pos = 0;
    // The comparison includes the end, so an empty text still writes one LF. The text should come
    // without its final break: a folded field with CR LF inside gives two lines, each ended by one
    // LF.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (!Emit(text.substr(pos, end - pos)) || !Emit("\n"))
            return false;
        if (end == text.size())
            break;
        if (text[end] == '\r')
            hadCr_ = hadCr_ || !counting_;
        // CR LF is passed over as one break of two bytes; a lone CR or LF takes one.
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return true;
}

bool ModernRewriter::Emit(std::string_view bytes) {
    // Returns before any state changes, so an empty piece does not make the output count as begun
    // or reset the trailing breaks.
    if (bytes.empty())
        return true;
    if (counting_) {
        countedBytes_ += bytes.size();
        countedLines_ += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        return true;
    }
    anyOutput_ = true;
    const size_t last = bytes.find_last_not_of('\n');
    // A piece made only of LFs adds to the run from before: "a" with LF gives 1, and a further LF
    // gives 2. Any other byte starts the run anew, counted from the last such byte.
    trailingBreaks_ = last == std::string_view::npos
                          ? trailingBreaks_ + static_cast<uint32_t>(bytes.size())
                          : static_cast<uint32_t>(bytes.size() - last - 1);
    return out_.WriteBytes(bytes);
}

}  // namespace mailbox
