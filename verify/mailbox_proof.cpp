/*
 * Proves that a converted mailbox says what its source says, by reading both side by side and
 * stopping at the first difference. MailboxProof::Prove opens the files, finds where the target's
 * part begins and drives a Comparison with the source's lines, cut into messages by the table of
 * contents or, without one, by the "From " lines the target treats as separators. The Comparison
 * pulls target lines through a one-line look-ahead and works out what the converter must have
 * written for the source line. For a message it needs EndMessage, StartMessage, then TakeLine for
 * the remaining lines, and at the end of the source EndMessage and Finish. Its steps return false
 * once the shared result holds a difference or a read failure, and nothing more may be fed after
 * that.
 */
#include "verify/mailbox_proof.h"

#include <array>
#include <vector>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "verify/header_marks.h"
#include "verify/toc_table.h"

namespace verify {
namespace {

using core::CharTables;

// The source side accepts "From" in either case with a blank or a tab after it; a target separator
// must start with exactly kSeparatorStart.
constexpr std::string_view kFromWord = "From";
constexpr std::string_view kSeparatorStart = "From ";
constexpr std::string_view kNoticeLine = "This is a multi-part message in MIME format.";
constexpr std::string_view kFirstPartType = "Content-Type: text/plain; charset=\"us-ascii\"";
constexpr std::string_view kFirstPartEncoding = "Content-Transfer-Encoding: 7bit";
constexpr std::string_view kDashes = "--";
constexpr std::string_view kPartEncoding = "Content-transfer-encoding: base64";
constexpr std::string_view kUnknownSender = "???@???";
constexpr std::string_view kEmbeddedLine = "Embedded Content:";
constexpr size_t kExcerptLength = 200;
constexpr size_t kFieldLimit = 4096;
constexpr size_t kLongestType = 80;
constexpr size_t kLongestBoundary = 256;
constexpr size_t kShortestAnalysedLine = 16;
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
struct Tag {
    std::string_view open;
    std::string_view close;
};
// WithoutTags tries the pairs in this order and strips one kind only.
constexpr std::array<Tag, 3> kTags = {
    {{"<x-html>", "</x-html>"}, {"<x-rich>", "</x-rich>"}, {"<x-flowed>", "</x-flowed>"}}};
// Header fields the modern form drops, and those it may change or add.
constexpr std::array<std::string_view, 2> kDroppedFields = {"Content-Length:", "Lines:"};
constexpr std::array<std::string_view, 3> kChangedFields = {
    "Content-Type:", "Content-Transfer-Encoding:", "MIME-Version:"};
constexpr std::array<std::string_view, 4> kAddedFields = {
    "Date:", "Content-Type:", "Content-Transfer-Encoding:", "MIME-Version:"};

bool StartsWithIgnoringCase(std::string_view text, std::string_view word) {
    return CharTables::StartsWithIgnoringCase(text, word);
}

bool IsFromLine(std::string_view text) {
    return text.size() > kFromWord.size() && StartsWithIgnoringCase(text, kFromWord) &&
           core::IsBlankOrTab(text[kFromWord.size()]);
}

bool IsDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!CharTables::IsDigit(c))
            return false;
    }
    return true;
}

// Expects digits only, as IsDigits checks. Nine digits at most are used, so the value stays below
// 1,000,000,000 and cannot overflow an int.
int ValueOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits.substr(0, 9))
        value = value * 10 + (c - '0');
    return value;
}

// Exact comparison, case included: the month and weekday names of a normalised separator must be
// spelled as in the tables.
template <size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    for (const std::string_view candidate : words) {
        if (word == candidate)
            return true;
    }
    return false;
}

template <size_t N>
bool StartsWithOneOf(std::string_view text, const std::array<std::string_view, N>& words) {
    for (const std::string_view candidate : words) {
        if (StartsWithIgnoringCase(text, candidate))
            return true;
    }
    return false;
}

// A field the modern form may add to a header.
bool IsAddedField(std::string_view text) {
    return StartsWithOneOf(text, kAddedFields) || HeaderMarks::IsMarkField(text);
}

std::string Excerpt(std::string_view text) {
    return std::string(text.substr(0, kExcerptLength));
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && core::IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && core::IsBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// A separator in the normalised form: "From ", the sender, "Www " when the
// weekday is known, "Mmm dd hh:mm:ss yyyy" with the day padded by a blank as
// asctime writes it (runs of an older version wrote it unpadded).
struct NormalisedSeparator {
    // The views point into the line that was parsed, so they last no longer than its text.
    std::string_view sender;
    std::string_view weekday;
    std::string_view month;
    int day = 0;
    std::string_view time;
    std::string_view year;
};

// Checks the shape hh:mm:ss but not the ranges, so "99:99:99" passes here; the comparison with the
// source's token decides.
bool IsTime(std::string_view text) {
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && IsDigits(text.substr(0, 2)) &&
           IsDigits(text.substr(3, 2)) && IsDigits(text.substr(6, 2));
}

// Reads from the end backwards, because the sender may itself contain blanks while the date's
// parts have known widths. In "From a@b Mon Jan  5 10:20:30 2004" the last 14 bytes are the blank,
// the time, a blank and the year; then come the day, the month and the weekday, and "a@b" is left
// as the sender.
bool ParseNormalised(std::string_view line, NormalisedSeparator& parsed) {
    if (!line.starts_with(kSeparatorStart))
        return false;
    std::string_view rest = line.substr(kSeparatorStart.size());
    if (rest.size() < 20)
        return false;
    parsed.year = rest.substr(rest.size() - 4);
    parsed.time = rest.substr(rest.size() - 13, 8);
    if (!IsDigits(parsed.year) || rest[rest.size() - 5] != ' ' || !IsTime(parsed.time) ||
        rest[rest.size() - 14] != ' ')
        return false;
    rest.remove_suffix(14);
    size_t digits = 0;
    while (digits < 2 && digits < rest.size() &&
           CharTables::IsDigit(rest[rest.size() - 1 - digits]))
        ++digits;
    if (digits == 0)
        return false;
    parsed.day = ValueOf(rest.substr(rest.size() - digits));
    rest.remove_suffix(digits);
    // A one-digit day may have one blank before it or two. The padding blank is dropped here, so
    // that both spellings leave the same text for the month.
    if (digits == 1 && rest.ends_with("  "))
        rest.remove_suffix(1);
    if (!rest.ends_with(' ') || rest.size() < 5)
        return false;
    rest.remove_suffix(1);
    parsed.month = rest.substr(rest.size() - 3);
    if (!OneOf(parsed.month, kMonths) || rest[rest.size() - 4] != ' ')
        return false;
    rest.remove_suffix(4);
    parsed.weekday = {};
    // Without a weekday in this place the words stay part of the sender. The size test makes sure
    // that something is left in front of the weekday.
    if (rest.size() > 4 && rest[rest.size() - 4] == ' ' &&
        OneOf(rest.substr(rest.size() - 3), kWeekdays)) {
        parsed.weekday = rest.substr(rest.size() - 3);
        rest.remove_suffix(4);
    }
    // Quotes around the sender are taken off, as SourceAgrees does with the source's; a pair with
    // nothing inside leaves no sender and fails.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    parsed.sender = rest;
    return !rest.empty();
}

// A table entry's first line that fails the separator rules is written as
// it stands, a tab after "From" made a blank.
bool StandsAsItIs(std::string_view source, std::string_view target) {
    // The source's first five bytes are not compared with the target's, which must be "From "; the
    // rest must agree byte for byte, and so must the length.
    return target.size() == source.size() && target.starts_with(kSeparatorStart) &&
           target.substr(kSeparatorStart.size()) == source.substr(kSeparatorStart.size());
}

// The source's separator says what the normalised one says: its sender,
// and among its tokens the weekday (when written), month, day, time (hh:mm
// standing for hh:mm:00) and year (two digits: 1965 to 2064).
bool SourceAgrees(std::string_view line, const NormalisedSeparator& parsed, bool anySender) {
    size_t pos = kFromWord.size();
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    size_t senderEnd = pos;
    std::string_view sender;
    // A quoted sender may contain blanks and ends at the same quote character; without a closing
    // one the line does not agree.
    if (pos < line.size() && core::IsQuote(line[pos])) {
        senderEnd = line.find(line[pos], pos + 1);
        if (senderEnd == std::string_view::npos)
            return false;
        sender = line.substr(pos + 1, senderEnd - pos - 1);
        ++senderEnd;
    } else {
        while (senderEnd < line.size() && !core::IsBlankOrTab(line[senderEnd]))
            ++senderEnd;
        sender = line.substr(pos, senderEnd - pos);
    }
    if (!anySender && sender != parsed.sender)
        return false;
    // A weekday missing from the normalised form asks nothing of the source, so it counts as found
    // from the start.
    bool weekday = parsed.weekday.empty(), month = false, day = false, time = false, year = false;
    size_t start = senderEnd;
    // The tokens may come in a different order and unknown ones, such as a time zone, are ignored.
    // A part once found stays found, and one token may be tested as several parts: "04" can be the
    // day 4 and the year 2004.
    while (start < line.size()) {
        size_t end = start;
        while (end < line.size() && !core::IsBlankOrTab(line[end]) && line[end] != ',')
            ++end;
        const std::string_view token = line.substr(start, end - start);
        start = end + 1;
        if (token.empty())
            continue;
        weekday = weekday || CharTables::EqualsIgnoringCase(token, parsed.weekday);
        month = month || CharTables::EqualsIgnoringCase(token, parsed.month);
        day = day || (token.size() <= 2 && IsDigits(token) && ValueOf(token) == parsed.day);
        // "10:20" agrees with "10:20:00" but not with "10:20:30".
        time = time || token == parsed.time ||
               (token.size() == 5 && token == parsed.time.substr(0, 5) &&
                parsed.time.substr(5) == ":00");
        const int fullYear = ValueOf(parsed.year);
        year = year || token == parsed.year ||
               (token.size() == 2 && IsDigits(token) &&
                (ValueOf(token) < 65 ? 2000 : 1900) + ValueOf(token) == fullYear);
    }
    return weekday && month && day && time && year;
}

// The line without Eudora's tags at its start and end; cut tells whether it
// had any.
std::string_view WithoutTags(std::string_view line, bool& cut) {
    // Opening and closing tags are cut at both ends until none of that kind is left:
    // "<x-flowed>Hi</x-flowed>" gives "Hi", and a line of tags only gives an empty text. Blanks
    // outside the tags go with them, but a line without tags comes back untouched, blanks
    // included.
    cut = false;
    for (const Tag& tag : kTags) {
        std::string_view text = TrimBlanks(line);
        bool found = false;
        for (bool more = true; more;) {
            more = false;
            for (const std::string_view word : {tag.open, tag.close}) {
                if (StartsWithIgnoringCase(text, word)) {
                    text.remove_prefix(word.size());
                    more = found = true;
                }
                if (text.size() >= word.size() &&
                    CharTables::EqualsIgnoringCase(text.substr(text.size() - word.size()), word)) {
                    text.remove_suffix(word.size());
                    more = found = true;
                }
            }
        }
        if (found) {
            cut = true;
            return text;
        }
    }
    return line;
}

// The value of a boundary="..." parameter anywhere in a header line.
std::string BoundaryIn(std::string_view line) {
    // The word must be followed by "=", with blanks allowed around it, or the search goes on
    // behind it. A quoted value without its closing quote runs to the end of the line, an unquoted
    // one to white space or ";". Empty means that there is none.
    constexpr std::string_view kParameter = "boundary";
    for (size_t pos = 0; pos + kParameter.size() < line.size(); ++pos) {
        if (!StartsWithIgnoringCase(line.substr(pos), kParameter))
            continue;
        size_t at = pos + kParameter.size();
        while (at < line.size() && core::IsBlankOrTab(line[at]))
            ++at;
        if (at >= line.size() || line[at] != '=')
            continue;
        ++at;
        while (at < line.size() && core::IsBlankOrTab(line[at]))
            ++at;
        if (at < line.size() && core::IsQuote(line[at])) {
            const size_t close = line.find(line[at], at + 1);
            return std::string(line.substr(
                at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
        }
        size_t end = at;
        while (end < line.size() && !CharTables::IsWhiteSpace(line[end]) && line[end] != ';')
            ++end;
        return std::string(line.substr(at, end - at));
    }
    return {};
}

// The value of a name="..." or filename="..." parameter.
std::string NameIn(std::string_view line) {
    // The file name is looked for in the whole line before the plain name. A backslash makes the
    // next byte literal, which undoes the escaping of a quoted string: "a\"b.txt" in the line
    // names the file a"b.txt.
    for (const std::string_view key :
         {std::string_view("filename=\""), std::string_view("name=\"")}) {
        for (size_t pos = 0; pos + key.size() <= line.size(); ++pos) {
            if (!StartsWithIgnoringCase(line.substr(pos), key))
                continue;
            std::string name;
            for (size_t at = pos + key.size(); at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size())
                    ++at;
                name += line[at];
            }
            return name;
        }
    }
    return {};
}

// One mailbox's comparison, fed the source's lines by the driver.
class Comparison {
  public:
    // The reader, the files and the result are kept as references and must outlive the comparison;
    // the path is copied.
    Comparison(LineReader& target, const AttachmentFiles& files, bool modern,
               const eudora::LabelNames& labelNames, std::string_view targetPath,
               ProofResult& result)
        : target_(target),
          files_(files),
          modern_(modern),
          targetPath_(targetPath),
          result_(result),
          marks_(labelNames) {}

    // A table entry's first line may stand as it is; in a mailbox read whole
    // only a line that passed the separator test (one line break after it)
    // becomes a separator, always normalised. The modern form writes what
    // the table's entry (nullptr: none) says of the message.
    bool StartMessage(const Line& s, bool fromTable, const TocEntry* entry);
    bool TakeLine(const Line& s);
    // Before the next message's separator, or at the end of the source
    // (where a preamble not yet written never comes).
    bool EndMessage(bool atEnd);
    // The source is through: the target must be too.
    bool Finish();
    // Empty lines before the first message of an appended part.
    bool SkipLeadingBreaks();
    // A "From " line in a mailbox read whole: whether the target starts a
    // message there (after the closing parts of the one in hand).
    bool TargetStartsMessage(const Line& s, bool& starts);
    bool inMessage() const { return messages_ > 0; }
    uint64_t messages() const { return messages_; }

  private:
    const Line* Peek();
    bool Take(Line& t);
    bool TakeRequired(Line& t, Difference missing);
    bool Differs(Difference what, std::string_view expected, std::string_view found);
    bool Unreadable(std::string_view path, platform::FsResult cause);
    bool IsTargetSeparator(const Line& t) const;

    bool Matches(const Line& s, const Line& t);
    bool NoteMatches(const Line& s, const Line& t, bool& matched);
    bool BreaksMatch(const Line& s, const Line& t);
    void NoteSourceHeader(const Line& s);
    void AnalyseContentType();
    void EndHeader();

    bool DefaultLine(const Line& s);
    bool ExpectPreamble();
    bool ClosingParts();
    bool ProvePart(const std::string& file, bool headerRead);
    bool ProvePartHeader(std::string_view name);

    bool ModernHeaderLine(const Line& s);
    bool ModernEndHeader();
    bool ModernBodyLine(const Line& s);
    bool IsScaffolding(const Line& t) const;
    bool SkipScaffolding();
    bool TakeTargetField(Line& t);
    bool ModernEndMessage();

    LineReader& target_;
    const AttachmentFiles& files_;
    const bool modern_;
    const std::string targetPath_;
    ProofResult& result_;

    // The one target line of look-ahead, valid while havePeek_ is set.
    Line peeked_;
    bool havePeek_ = false;
    uint64_t lastTargetBreaks_ = 2;  // the start counts as after an empty line
    uint64_t messages_ = 0;

    // The message in hand.
    bool inHeader_ = false;
    std::string subject_;
    bool collecting_ = false;  // a source Content-Type field is being gathered
    std::string field_;
    // Set by the first Content-Type field with a usable type; later ones are then ignored.
    bool contentTypeSeen_ = false;
    bool rebuilt_ = false;  // its header declares a multipart type with a boundary
    std::string boundary_;
    // Set at the header's end and answered only when a body line or the next "From " line comes,
    // because a message without a body gets no preamble at the end of the source.
    bool expectPreamble_ = false;
    bool preambleWritten_ = false;
    std::vector<std::string> attachments_;  // files found by its notes, in order
    // Index of the attachment whose part is due next, since the parts follow the order of the
    // notes.
    size_t partsProven_ = 0;

    // The modern form.
    enum class Fate { kept, dropped, changed };
    // What became of the last source field, so that its folded lines share its fate.
    Fate fieldFate_ = Fate::kept;
    bool targetHeaderEnded_ = false;
    bool breaksPending_ = false;  // a break count differs, allowed before scaffolding only
    std::string pendingExpected_;
    std::string pendingFound_;
    // The boundaries seen so far in the target's header and part headers; IsScaffolding knows the
    // boundary lines by them.
    std::vector<std::string> boundaries_;
    std::string filledSender_;  // the separator's sender in place of "???@???", until seen
    std::string filledSeparator_;
    HeaderMarks marks_;
};

// Null means the end of the target or a failed read alike; a caller that must tell them apart asks
// target_.failure().
const Line* Comparison::Peek() {
    if (!havePeek_)
        havePeek_ = target_.Next(peeked_);
    return havePeek_ ? &peeked_ : nullptr;
}

bool Comparison::Take(Line& t) {
    if (Peek() == nullptr)
        return false;
    t = peeked_;
    // Its text stays valid until the next Peek reads on.
    havePeek_ = false;
    // Peeking leaves this count alone, so while a line is only peeked it still tells the breaks in
    // front of that line.
    lastTargetBreaks_ = t.breaks;
    return true;
}

bool Comparison::TakeRequired(Line& t, Difference missing) {
    if (Take(t))
        return true;
    // A failed read must not pass for a missing line, so it is reported as unreadable before the
    // difference is.
    if (target_.failure() != platform::FsResult::ok)
        return Unreadable(targetPath_, target_.failure());
    return Differs(missing, "", "");
}

// The false it returns is the caller's own result, so a check can report and stop in one
// statement. The message number is the count so far, which makes the first message 1 and text
// before it 0.
bool Comparison::Differs(Difference what, std::string_view expected, std::string_view found) {
    result_.Differs(what, messages_, Excerpt(expected), Excerpt(found));
    result_.subject = subject_;
    return false;
}

bool Comparison::Unreadable(std::string_view path, platform::FsResult cause) {
    result_.Unreadable(path, cause);
    return false;
}

// In the default form body lines that begin with "From " are escaped, so the word alone marks a
// separator; the modern form also needs an empty line in front of it. Ask this before the line is
// taken, because Take replaces lastTargetBreaks_ with the line's own count.
bool Comparison::IsTargetSeparator(const Line& t) const {
    return t.text.starts_with(kSeparatorStart) && (!modern_ || lastTargetBreaks_ >= 2);
}

bool Comparison::SkipLeadingBreaks() {
    // The reader gives an empty text only at the start of a range, so this steps over the breaks
    // left between the old part and the appended one.
    while (const Line* t = Peek()) {
        if (!t->text.empty())
            break;
        Line skipped;
        Take(skipped);
    }
    lastTargetBreaks_ = 2;
    return true;
}

bool Comparison::StartMessage(const Line& s, bool fromTable, const TocEntry* entry) {
    // The modern form closes the message before here, not in EndMessage, while the state below
    // still belongs to it.
    if (modern_ && !ModernEndMessage())
        return false;
    ++messages_;
    subject_.clear();
    // The separator test comes before the line is taken, since it depends on the breaks of the
    // line before.
    const Line* next = Peek();
    const bool separator = next != nullptr && IsTargetSeparator(*next);
    Line t;
    if (!TakeRequired(t, Difference::missingText))
        return false;
    if (!separator || (!fromTable && s.breaks != 1))
        return Differs(Difference::separator, s.text, t.text);
    NormalisedSeparator parsed;
    // Only the modern form may put a real address where the source's separator has the unknown
    // sender, so the sender is not compared in that case.
    const bool anySender = modern_ && s.text.find(kUnknownSender) != std::string_view::npos;
    if (!(fromTable && StandsAsItIs(s.text, t.text)) &&
        (!ParseNormalised(t.text, parsed) || !SourceAgrees(s.text, parsed, anySender)))
        return Differs(Difference::separator, s.text, t.text);
    if (!BreaksMatch(s, t))
        return false;
    // A filled-in sender must be the address of the message's From: line.
    filledSender_.clear();
    filledSeparator_.clear();
    // Kept as copies, because the parsed views end when the target reads on. A line that stands as
    // it is leaves the parsed sender empty, and nothing is then asked of the From: line.
    if (anySender && parsed.sender != kUnknownSender) {
        filledSender_ = parsed.sender;
        filledSeparator_ = t.text;
    }
    inHeader_ = true;
    collecting_ = false;
    contentTypeSeen_ = false;
    rebuilt_ = false;
    boundary_.clear();
    expectPreamble_ = false;
    preambleWritten_ = false;
    attachments_.clear();
    partsProven_ = 0;
    fieldFate_ = Fate::kept;
    // Two breaks after the target's separator mean that it has no header fields at all.
    targetHeaderEnded_ = t.breaks >= 2;
    // Also forgets a difference in the breaks after the separator itself: a source message without
    // a header has an empty line there, while the target may have added fields in its place.
    breaksPending_ = false;
    boundaries_.clear();
    marks_.Start(entry);
    if (s.breaks < 2)
        return true;
    if (modern_)
        return ModernEndHeader();
    EndHeader();
    return true;
}

bool Comparison::TakeLine(const Line& s) {
    // The attachment-key line is the import's own marker: dropped with the
    // line breaks after it.
    const std::string& key = core::Texts().attachmentKey;
    // An empty key is not compared, so that it cannot drop lines.
    if (!key.empty() && StartsWithIgnoringCase(s.text, key))
        return true;
    // Text before the first message has no header or MIME parts, so both forms compare it line by
    // line in the default way.
    if (!inMessage() || !modern_)
        return DefaultLine(s);
    return inHeader_ ? ModernHeaderLine(s) : ModernBodyLine(s);
}

bool Comparison::DefaultLine(const Line& s) {
    // The preamble stands between the header and the first body line, so it is taken from the
    // target before that line is compared.
    if (expectPreamble_ && !ExpectPreamble())
        return false;
    if (inHeader_)
        NoteSourceHeader(s);
    Line t;
    if (!TakeRequired(t, Difference::missingText))
        return false;
    if (!Matches(s, t)) {
        // Matches can fail because an attachment note is untrue and has then reported that itself;
        // a second report would replace the more exact one.
        if (result_.verdict != Verdict::proven)
            return false;
        std::string expected = IsFromLine(s.text) ? ">" : "";
        expected += s.text;
        return Differs(inHeader_ ? Difference::headerLine : Difference::bodyLine, expected, t.text);
    }
    if (!BreaksMatch(s, t))
        return false;
    // Two breaks are an empty line, which ends the header. This comes after the comparison, so
    // that a difference in the last field is still reported as one of the header.
    if (inHeader_ && s.breaks >= 2)
        EndHeader();
    return true;
}

// The line as the converter writes it: a "From " line escaped, an attachment
// line as its note, anything else as it stands.
bool Comparison::Matches(const Line& s, const Line& t) {
    // The escaped line is one byte longer. For a line longer than the reader's head the hash of
    // ">" joined with the source line's hash must equal the target's, so no more text is needed in
    // memory.
    if (IsFromLine(s.text)) {
        return t.length == s.length + 1 && t.text.starts_with('>') &&
               (t.whole() ? t.text.substr(1) == s.text
                          : LineHash::Of(">").Then(s.FullHash()) == t.FullHash());
    }
    if (t.length == s.length &&
        (t.whole() && s.whole() ? t.text == s.text : t.FullHash() == s.FullHash()))
        return true;
    bool matched = false;
    // A note can only be checked where both texts are complete. False comes back for a line that
    // is no note and for an untrue note; the verdict tells the two apart.
    return s.whole() && t.whole() && NoteMatches(s, t, matched) && matched;
}

// An attachment line becomes "Original Eudora Attachment File: " or "...
// NOT Found: " and the path it gives; the note must be true of the file.
// False after a difference in the note's truth; matched tells whether t is
// s's note at all.
bool Comparison::NoteMatches(const Line& s, const Line& t, bool& matched) {
    const core::ProgramTexts& texts = core::Texts();
    size_t markerLength = 0;
    // The first marker that fits decides where the source line's path begins.
    for (const std::string& marker : texts.attachmentMarkers) {
        if (!marker.empty() && StartsWithIgnoringCase(s.text, marker)) {
            markerLength = marker.size();
            break;
        }
    }
    // Returning true with matched still false means that this is no note, which leaves the caller
    // to report the difference.
    if (markerLength == 0)
        return true;
    const bool notFound = t.text.starts_with(texts.attachmentNotFound);
    const std::string& prefix = notFound ? texts.attachmentNotFound : texts.originalAttachment;
    if (!t.text.starts_with(prefix))
        return true;
    const std::string_view path = t.text.substr(prefix.size());
    // The path must be found in the source line behind the marker, so a note about another file
    // does not count as this line's.
    if (path.size() < 2 || s.text.substr(markerLength).find(path) == std::string_view::npos)
        return true;
    matched = true;
    const std::optional<std::string> file = files_.Locate(path, targetPath_);
    // The two are equal when the note says "not found" about a file that is there, or names one
    // that is not.
    if (notFound == file.has_value()) {
        std::string expected = notFound ? texts.originalAttachment : texts.attachmentNotFound;
        return Differs(Difference::attachmentNote, expected + std::string(path), t.text);
    }
    // The order of these entries is the order in which the base64 parts are expected later.
    if (file)
        attachments_.push_back(*file);
    return true;
}

bool Comparison::BreaksMatch(const Line& s, const Line& t) {
    if (modern_) {
        // A difference is first only remembered, because added MIME lines may account for it. If
        // the source has "Hi" with one break and the target two, a boundary line next clears it in
        // SkipScaffolding; another matching body line next comes here with it still pending, and
        // it is reported.
        if (breaksPending_)
            return Differs(Difference::lineBreaks, pendingExpected_, pendingFound_);
        if (t.breaks != s.breaks) {
            breaksPending_ = true;
            pendingExpected_ =
                std::string(s.text) + " (" + std::to_string(s.breaks) + " line breaks)";
            pendingFound_ = std::string(t.text) + " (" + std::to_string(t.breaks) + " line breaks)";
        }
        return true;
    }
    // The closing parts of a rebuilt message start on a line of their own.
    if (t.breaks == s.breaks || (s.breaks == 0 && t.breaks == 1 && preambleWritten_))
        return true;
    return Differs(Difference::lineBreaks,
                   std::string(s.text) + " (" + std::to_string(s.breaks) + " line breaks)",
                   std::string(t.text) + " (" + std::to_string(t.breaks) + " line breaks)");
}

// The subject, for the outcome, and the message's first Content-Type field
// with its folded lines.
void Comparison::NoteSourceHeader(const Line& s) {
    const bool continuation = !s.text.empty() && core::IsBlankOrTab(s.text.front());
    if (continuation && collecting_) {
        // Stops gathering once the field has reached the limit, so a header with endless folded
        // lines cannot fill the memory.
        if (field_.size() < kFieldLimit)
            field_.append("\r\n").append(s.text.substr(0, kFieldLimit));
        return;
    }
    // A field is complete only when a line comes that does not continue it, so the type is
    // analysed here or at the header's end.
    if (collecting_)
        AnalyseContentType();
    // The separator's filled-in sender is confirmed by a From: line that contains it; what is
    // still set at the header's end is reported there.
    if (!filledSender_.empty() && StartsWithIgnoringCase(s.text, "From:") &&
        s.text.find(filledSender_) != std::string_view::npos)
        filledSender_.clear();
    // The first subject with a value is kept; it goes into the result when a difference is found.
    if (StartsWithIgnoringCase(s.text, "Subject:") && subject_.empty())
        subject_ = Excerpt(TrimBlanks(s.text.substr(8)));
    if (!contentTypeSeen_ && StartsWithIgnoringCase(s.text, "Content-Type:")) {
        collecting_ = true;
        field_.assign(s.text.substr(0, kFieldLimit));
    }
}

// A multipart type with a boundary parameter: the message is rebuilt. A type
// without "/", or of 80 bytes or more, is no type, and a later field counts.
void Comparison::AnalyseContentType() {
    collecting_ = false;
    const std::string_view line = field_;
    if (line.size() < kShortestAnalysedLine)
        return;
    // 13 is the length of "Content-Type:". In "Content-Type: multipart/mixed; boundary="abc"" the
    // type runs from 14 up to the semicolon, and the loop below then finds abc.
    size_t pos = 13;
    while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
        ++pos;
    const size_t typeEnd = std::min(line.find(';', pos), line.size());
    const std::string_view type = line.substr(pos, typeEnd - pos);
    if (type.empty() || type.find('/') == std::string_view::npos || type.size() >= kLongestType)
        return;
    // From here on the type counts as the message's, even when it turns out not to be a multipart
    // or to lack a boundary.
    contentTypeSeen_ = true;
    if (!StartsWithIgnoringCase(type, "multipart"))
        return;
    pos = typeEnd;
    // pos stands on the ";" before a parameter, or at the end, whenever the loop comes round; the
    // step forward passes it.
    while (pos < line.size()) {
        ++pos;
        while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
            ++pos;
        if (line.size() - pos >= 8 && StartsWithIgnoringCase(line.substr(pos), "boundary")) {
            pos += 8;
            while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
                ++pos;
            if (pos >= line.size() || line[pos] != '=')
                return;
            ++pos;
            while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
                ++pos;
            if (pos >= line.size())
                return;
            size_t end = pos;
            if (core::IsQuote(line[pos])) {
                end = std::min(line.find(line[pos], pos + 1), line.size());
                ++pos;
            } else {
                while (end < line.size() && !CharTables::IsWhiteSpace(line[end]))
                    ++end;
            }
            const std::string_view value = line.substr(pos, end - pos);
            // A boundary that is empty or has 256 bytes or more leaves the message as an ordinary
            // one, with no preamble and no closing parts expected.
            if (value.empty() || value.size() >= kLongestBoundary)
                return;
            boundary_ = value;
            rebuilt_ = true;
            return;
        }
        while (pos < line.size() && line[pos] != ';' && line[pos] != '=')
            ++pos;
        if (pos < line.size() && line[pos] == '=') {
            ++pos;
            while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
                ++pos;
            // A quoted value is jumped over as a whole, so a ";" inside it does not start a new
            // parameter.
            if (pos < line.size() && line[pos] == '"')
                pos = std::min(line.find('"', pos + 1), line.size());
            while (pos < line.size() && line[pos] != ';')
                ++pos;
        }
    }
}

void Comparison::EndHeader() {
    // The type may be the header's last field, and then no further line has closed it.
    if (collecting_)
        AnalyseContentType();
    inHeader_ = false;
    expectPreamble_ = rebuilt_;
    if (rebuilt_)
        boundaries_.push_back(boundary_);
}

bool Comparison::ExpectPreamble() {
    // Cleared first, so the preamble is looked for once per message.
    expectPreamble_ = false;
    if (modern_)
        return true;
    const std::string boundaryLine = std::string(kDashes) + boundary_;
    const std::string_view lines[] = {kNoticeLine, boundaryLine, kFirstPartType,
                                      kFirstPartEncoding};
    for (size_t i = 0; i < std::size(lines); ++i) {
        Line t;
        if (!TakeRequired(t, Difference::mimeStructure))
            return false;
        // The last of the four lines ends the part's header, so an empty line must follow it; the
        // others have a single break.
        const uint64_t breaks = i + 1 == std::size(lines) ? 2 : 1;
        if (t.text != lines[i] || t.breaks != breaks)
            return Differs(Difference::mimeStructure, lines[i], t.text);
    }
    preambleWritten_ = true;
    return true;
}

bool Comparison::TargetStartsMessage(const Line& s, bool& starts) {
    // In a mailbox without a table a "From " line may start a message or be body text. The target
    // decides: an escaped line there means body text, and the caller then passes the source line
    // to TakeLine.
    starts = false;
    if (!IsFromLine(s.text))
        return true;
    if (expectPreamble_ && !ExpectPreamble())
        return false;
    const Line* t = Peek();
    // A boundary line of the message in hand means that its parts come before the separator. They
    // are proven here, and preambleWritten_ is cleared so that EndMessage does not ask for them
    // again.
    if (preambleWritten_ && !modern_ && t != nullptr &&
        t->text.starts_with(std::string(kDashes) + boundary_)) {
        if (!ClosingParts())
            return false;
        preambleWritten_ = false;
        t = Peek();
        if (t == nullptr || !IsTargetSeparator(*t))
            return Differs(Difference::separator, s.text, t == nullptr ? "" : t->text);
    }
    if (modern_) {
        // Scaffolding and empty lines may stand between the last text and
        // the separator.
        starts = t != nullptr && t->text != std::string_view(">") && !t->text.starts_with('>');
        return true;
    }
    starts = t != nullptr && IsTargetSeparator(*t);
    return true;
}

bool Comparison::EndMessage(bool atEnd) {
    // The modern form ends a message in StartMessage or Finish, by way of ModernEndMessage.
    if (modern_)
        return true;
    if (atEnd)
        expectPreamble_ = false;
    if (expectPreamble_ && !ExpectPreamble())
        return false;
    if (!preambleWritten_)
        return true;
    preambleWritten_ = false;
    return ClosingParts();
}

// After a rebuilt message's text: one part per attachment found, each
// "--boundary", a part header naming base64, the encoded file; then
// "--boundary--".
bool Comparison::ClosingParts() {
    const std::string part = std::string(kDashes) + boundary_;
    const std::string closing = part + std::string(kDashes);
    for (;;) {
        Line t;
        if (!TakeRequired(t, Difference::mimeStructure))
            return false;
        // The closing line is only right once the attachments found by the notes have had their
        // parts; the difference names the first one without.
        if (t.text == closing) {
            if (partsProven_ < attachments_.size())
                return Differs(Difference::mimeStructure,
                               part + " (a part for " + attachments_[partsProven_] + ")", t.text);
            return t.breaks == 1 || Differs(Difference::lineBreaks, closing, t.text);
        }
        if (t.text != part)
            return Differs(Difference::mimeStructure, closing, t.text);
        // A further part without an attachment for it means that the closing line was due.
        if (partsProven_ >= attachments_.size())
            return Differs(Difference::mimeStructure, closing, t.text);
        if (!ProvePart(attachments_[partsProven_++], false))
            return false;
    }
}

// The header of an attachment part in the default form: a type naming the
// file, base64, and the disposition naming it again, then an empty line (and
// for an empty file the one empty line of its base64).
// The name is a quoted string, its quotes and backslashes escaped.
bool Comparison::ProvePartHeader(std::string_view name) {
    // The file a"b.txt becomes "a\"b.txt" in quotes, and both header lines must name it in this
    // spelling.
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    const std::string disposition = "Content-Disposition: attachment; filename=" + quoted;
    Line t;
    if (!TakeRequired(t, Difference::mimeStructure))
        return false;
    // The type itself is not compared, only the start of the field and the name behind it.
    if (!t.text.starts_with("Content-Type: ") ||
        t.text.find("; name=" + quoted) == std::string_view::npos || t.breaks != 1)
        return Differs(Difference::mimeStructure, "Content-Type: ...; name=" + quoted, t.text);
    if (!TakeRequired(t, Difference::mimeStructure))
        return false;
    if (t.text != kPartEncoding || t.breaks != 1)
        return Differs(Difference::mimeStructure, kPartEncoding, t.text);
    if (!TakeRequired(t, Difference::mimeStructure))
        return false;
    // An empty file adds a further break here, so more than two are accepted.
    if (t.text != disposition || t.breaks < 2)
        return Differs(Difference::mimeStructure, disposition, t.text);
    return true;
}

// A part's header up to its empty line, then its base64 text up to the next
// boundary line, decoded against the file.
bool Comparison::ProvePart(const std::string& file, bool headerRead) {
    // headerRead is true when SkipScaffolding has already read the part's header; the target then
    // stands at the base64 text.
    if (!headerRead && !ProvePartHeader(core::FileNameOf(file, false)))
        return false;
    FileMatcher matcher;
    if (matcher.Open(file) != platform::FsResult::ok)
        return Unreadable(file, matcher.failure());
    Base64Decoder decoder;
    // Base64 text has no "-", so a line starting with "--" is certain to be past it. That line is
    // only peeked and stays for the caller.
    for (const Line* t = Peek(); t != nullptr && !t->text.starts_with(kDashes); t = Peek()) {
        Line line;
        Take(line);
        // The decoded bytes go straight to the matcher, so neither the part nor the file is held
        // whole. A false result is either a failed read of the file or a real difference, and the
        // matcher's failure tells which.
        if (!decoder.Add(line.text, matcher)) {
            if (matcher.failure() != platform::FsResult::ok)
                return Unreadable(file, matcher.failure());
            return Differs(Difference::attachmentPart, file,
                           "differs at byte " + std::to_string(matcher.matched() + 1));
        }
    }
    if (target_.failure() != platform::FsResult::ok)
        return Unreadable(targetPath_, target_.failure());
    // The text may agree as far as it goes and still stop early, so the file must be at its end
    // too.
    if (!matcher.AtFileEnd()) {
        if (matcher.failure() != platform::FsResult::ok)
            return Unreadable(file, matcher.failure());
        return Differs(Difference::attachmentPart, file,
                       "ends after " + std::to_string(matcher.matched()) + " bytes");
    }
    return true;
}

// The modern header: source fields in order, where Content-Length: and
// Lines: may be gone, Content-Type:, Content-Transfer-Encoding: and
// MIME-Version: may have other values, and those or Date: may be added.
bool Comparison::ModernHeaderLine(const Line& s) {
    NoteSourceHeader(s);
    // Must come before the loop below, because IsMerged takes the field's kind from the line noted
    // last.
    marks_.NoteSource(s.text);
    const bool continuation = !s.text.empty() && core::IsBlankOrTab(s.text.front());
    // The entry's status fields take the place of the message's own, so these are not looked for
    // in the target; Holds checks the new ones. The header can still end with such a line.
    if (!continuation && marks_.Replaces(s.text)) {
        fieldFate_ = Fate::dropped;
        return s.breaks < 2 || ModernEndHeader();
    }
    // Folded lines of a field that was dropped or changed have no counterpart to compare; those of
    // a changed field were taken from the target together with it.
    if (continuation && fieldFate_ != Fate::kept) {
        if (s.breaks >= 2)
            return ModernEndHeader();
        return true;
    }
    // Holds on to one source line while the target moves past fields the form has added. The tests
    // go from the strictest to the loosest, so that an unchanged field is recognised before it can
    // pass for an added one.
    for (;;) {
        const Line* peek = Peek();
        // With the target's header through, a source field may be missing only if the form is
        // allowed to drop or change it.
        if (peek == nullptr || targetHeaderEnded_) {
            if (StartsWithOneOf(s.text, kDroppedFields) ||
                StartsWithOneOf(s.text, kChangedFields)) {
                fieldFate_ = Fate::dropped;
                break;
            }
            return Differs(Difference::headerLine, s.text, peek == nullptr ? "" : peek->text);
        }
        const Line& t = *peek;
        if ((t.length == s.length && t.FullHash() == s.FullHash()) ||
            (t.whole() && s.whole() && marks_.IsMerged(s.text, t.text))) {
            Line taken;
            TakeTargetField(taken);
            fieldFate_ = Fate::kept;
            break;
        }
        // The target's line stays peeked. With "Lines: 12" in the source and "Subject: x" in the
        // target, the source moves on and its next line meets the same "Subject: x".
        if (StartsWithOneOf(s.text, kDroppedFields)) {
            fieldFate_ = Fate::dropped;
            break;
        }
        const size_t colon = s.text.find(':');
        // The same field with another value: the target's folded lines go with it, whatever the
        // source's own look like.
        if (!continuation && colon != std::string_view::npos &&
            StartsWithOneOf(s.text, kChangedFields) &&
            StartsWithIgnoringCase(t.text, s.text.substr(0, colon + 1))) {
            Line taken;
            TakeTargetField(taken);
            while (Peek() != nullptr && !targetHeaderEnded_ && !peeked_.text.empty() &&
                   core::IsBlankOrTab(peeked_.text.front()))
                TakeTargetField(taken);
            fieldFate_ = Fate::changed;
            break;
        }
        // An added field, or the folded rest of one, is taken from the target and the same source
        // line is tried again.
        if (IsAddedField(t.text) || (!t.text.empty() && core::IsBlankOrTab(t.text.front()))) {
            Line taken;
            TakeTargetField(taken);
            continue;
        }
        // Comes after the added fields have been passed, so the field is taken for dropped only
        // when the target's next line is some other field.
        if (StartsWithOneOf(s.text, kChangedFields)) {
            fieldFate_ = Fate::dropped;
            break;
        }
        return Differs(Difference::headerLine, s.text, t.text);
    }
    if (s.breaks >= 2)
        return ModernEndHeader();
    return true;
}

// Target header lines go through here, so that the marks are counted, boundaries are known before
// the body begins, and the end of the header is noticed. The caller has peeked the line, so there
// is one to take.
bool Comparison::TakeTargetField(Line& t) {
    Take(t);
    marks_.NoteTarget(t.text);
    const std::string boundary = BoundaryIn(t.text);
    if (!boundary.empty())
        boundaries_.push_back(boundary);
    targetHeaderEnded_ = t.breaks >= 2;
    return true;
}

// The rest of the target's header: only fields the form may add.
bool Comparison::ModernEndHeader() {
    if (collecting_)
        AnalyseContentType();
    inHeader_ = false;
    // Still set means that no From: line of the header contained the address the separator was
    // given.
    if (!filledSender_.empty())
        return Differs(Difference::separator, "the address of the From: line", filledSeparator_);
    while (!targetHeaderEnded_) {
        const Line* t = Peek();
        if (t == nullptr)
            return true;
        // Beyond the source's last field only fields the form may add, and their folded lines, are
        // allowed.
        if (!IsAddedField(t->text) && (t->text.empty() || !core::IsBlankOrTab(t->text.front())))
            return Differs(Difference::headerLine, "", t->text);
        Line taken;
        TakeTargetField(taken);
    }
    breaksPending_ = false;
    std::string expected;
    std::string found;
    return marks_.Holds(expected, found) || Differs(Difference::headerLine, expected, found);
}

bool Comparison::ModernBodyLine(const Line& s) {
    // Tries one source line against the target until it matches, may be missing, or differs.
    // Between tries one piece of MIME scaffolding is passed, so text that stands behind a boundary
    // and its part header is still found.
    for (;;) {
        const Line* peek = Peek();
        if (peek == nullptr) {
            if (target_.failure() != platform::FsResult::ok)
                return Unreadable(targetPath_, target_.failure());
            return Differs(Difference::missingText, s.text, "");
        }
        const Line& t = *peek;
        bool cut = false;
        const std::string_view untagged = WithoutTags(s.text, cut);
        Line taken;
        // The version without tags is tried first; if it does not fit, the line may still stand
        // with its tags, which Matches finds.
        if (cut && t.text == untagged) {
            Take(taken);
            return BreaksMatch(s, taken);
        }
        if (Matches(s, t)) {
            Take(taken);
            return BreaksMatch(s, taken);
        }
        if (result_.verdict != Verdict::proven)
            return false;
        // A line of nothing but tags, or one that announces embedded content, may be left out. The
        // target's line stays peeked for the next source line.
        if ((cut && untagged.empty()) || StartsWithIgnoringCase(s.text, kEmbeddedLine)) {
            breaksPending_ = false;
            return true;
        }
        if (!IsScaffolding(t)) {
            std::string expected = IsFromLine(s.text) ? ">" : "";
            expected += s.text;
            return Differs(Difference::bodyLine, expected, t.text);
        }
        if (!SkipScaffolding())
            return false;
    }
}

bool Comparison::IsScaffolding(const Line& t) const {
    if (t.text == kNoticeLine || t.text.empty())
        return true;
    if (!t.text.starts_with(kDashes))
        return false;
    std::string_view name = t.text.substr(kDashes.size());
    // Both readings are tried, as a boundary may itself end in "--": with the boundary "x--" the
    // line "--x--" is its opening line, with "x" the closing one.
    if (name.ends_with(kDashes))
        name.remove_suffix(kDashes.size());
    for (const std::string& boundary : boundaries_) {
        if (name == boundary || t.text.substr(kDashes.size()) == boundary)
            return true;
    }
    return false;
}

// One line of MIME scaffolding the modern form adds: the notice, a closing
// boundary, an empty line, or a boundary with its part header, and for a
// base64 part its text, decoded against the file it stands for (the next
// attachment found, else the embedded image it names).
bool Comparison::SkipScaffolding() {
    // A break count that differed just before added lines is accounted for by them.
    breaksPending_ = false;
    Line t;
    Take(t);
    // The notice, an empty line and a closing boundary are one line each; an opening boundary
    // brings a part header, which is read below.
    if (!t.text.starts_with(kDashes) || t.text.ends_with(kDashes))
        return true;
    bool base64 = false;
    std::string name;
    // Reads the part's header up to its empty line. The first name found is the part's, and a
    // boundary in it belongs to a multipart nested inside, whose lines then count as scaffolding
    // too.
    while (Peek() != nullptr) {
        Line line;
        Take(line);
        base64 = base64 || (StartsWithIgnoringCase(line.text, "Content-Transfer-Encoding:") &&
                            line.text.find("base64") != std::string_view::npos);
        if (name.empty())
            name = NameIn(line.text);
        const std::string boundary = BoundaryIn(line.text);
        if (!boundary.empty())
            boundaries_.push_back(boundary);
        if (line.breaks >= 2 || line.text.empty())
            break;
    }
    // A part that is not base64 holds the message's own text, which ModernBodyLine compares with
    // the source.
    if (!base64)
        return true;
    std::optional<std::string> file;
    // The next attachment is used only if its name fits; otherwise partsProven_ stays, and the
    // part must be an embedded file.
    if (partsProven_ < attachments_.size() &&
        core::FileNameOf(attachments_[partsProven_], false) == name)
        file = attachments_[partsProven_++];
    else
        file = files_.LocateEmbedded(name);
    if (!file)
        return Differs(Difference::mimeStructure, "", "a base64 part for " + name);
    return ProvePart(*file, true);
}

bool Comparison::ModernEndMessage() {
    if (!inMessage())
        return true;
    // A header that runs to the message's end ends there.
    if (inHeader_ && !ModernEndHeader())
        return false;
    // After the source's last line only scaffolding may come before the next separator or the end
    // of the target.
    while (const Line* t = Peek()) {
        if (IsTargetSeparator(*t))
            break;
        if (!IsScaffolding(*t))
            return Differs(Difference::extraText, "", t->text);
        if (!SkipScaffolding())
            return false;
        if (result_.verdict != Verdict::proven)
            return false;
    }
    // What differed in the breaks at the end of the message is allowed, and must not be charged to
    // the next one.
    breaksPending_ = false;
    // A source message that already was a multipart must have a part for each attachment found; in
    // others the missing part is not reported.
    if (rebuilt_ && partsProven_ < attachments_.size())
        return Differs(Difference::mimeStructure, "a part for " + attachments_[partsProven_], "");
    return true;
}

bool Comparison::Finish() {
    if (modern_ && !ModernEndMessage())
        return false;
    // Anything still to be read is text the source does not have. No line left may also mean a
    // failed read, which is asked for next.
    if (const Line* t = Peek())
        return Differs(Difference::extraText, "", t->text);
    if (target_.failure() != platform::FsResult::ok)
        return Unreadable(targetPath_, target_.failure());
    return true;
}

}  // namespace

// Labels the settings file does not name (or one that cannot be read) have
// the default names, as the import gave them.
MailboxProof::MailboxProof(std::string_view eudoraDir, bool modernForm)
    : files_(eudoraDir), modern_(modernForm) {
    if (modern_)
        (void)eudora::ReadLabelNames(eudoraDir, labelNames_);
}

namespace {

// The messages an appended target holds after its old part: from the
// separator of the count-th message from its end.
platform::FsResult LastMessagesStart(LineReader& reader, platform::FileHandle file, bool modern,
                                     uint64_t count, uint64_t& start) {
    // A ring of the last count offsets, so one pass is enough and the memory depends on count
    // alone. With a count of 3 and five separators the slots hold the 4th, 5th and 3rd, and 5 % 3
    // picks the 3rd, the third from the end. The size is at least 1, so that the remainder is
    // defined for a count of 0.
    std::vector<uint64_t> recent(std::max<uint64_t>(count, 1));
    uint64_t seen = 0;
    uint64_t lastBreaks = 2;
    reader.Attach(file, 0);
    for (Line line; reader.Next(line);) {
        if (line.text.starts_with(kSeparatorStart) && (!modern || lastBreaks >= 2))
            recent[seen++ % recent.size()] = line.offset;
        lastBreaks = line.breaks;
    }
    if (reader.failure() != platform::FsResult::ok)
        return reader.failure();
    // With no messages expected the start equals the reader's default end, an empty range. With
    // fewer separators than expected the whole target is compared, and the comparison finds the
    // difference.
    if (count == 0)
        start = UINT64_MAX;
    else
        start = seen < count ? 0 : recent[seen % recent.size()];
    return platform::FsResult::ok;
}

// The messages of a mailbox read whole, as an appended target needs them
// counted: "From " lines followed by one line break and a line.
uint64_t CountWholeFileMessages(LineReader& reader, platform::FileHandle file) {
    uint64_t count = 0;
    reader.Attach(file, 0);
    bool candidate = false;
    for (Line line; reader.Next(line);) {
        // A "From " line counts only when a line follows it, so one at the very end of the file is
        // no message.
        if (candidate && !line.text.empty())
            ++count;
        candidate = line.text.starts_with(kSeparatorStart) && line.breaks == 1;
    }
    return count;
}

}  // namespace

ProofResult MailboxProof::Prove(const MailboxItem& item) {
    // Both readers outlive the files of one item, and a new file may get an old handle; without
    // this, Attach could take the old block for the new file's.
    source_.Detach();
    target_.Detach();
    ProofResult result;
    result.kind = ItemKind::mailbox;
    result.item = item.name;
    result.target = item.target;
    if (result.LeftAlone(item.action))
        return result;
    core::OwnedFile source;
    core::OwnedFile target;
    platform::FsResult opened = core::FileOpenRead(item.source, source.Reset());
    if (opened != platform::FsResult::ok)
        return result.Unreadable(item.source, opened);
    opened = core::FileOpenRead(item.target, target.Reset());
    // A target that was to be created and is not there is an outcome of its own; for the other
    // actions a missing target counts as unreadable.
    if (opened == platform::FsResult::notFound && item.action == core::TargetAction::created) {
        result.verdict = Verdict::notImported;
        return result;
    }
    if (opened != platform::FsResult::ok)
        return result.Unreadable(item.target, opened);
    TocTable table;
    std::string failedPath;
    if (!item.tableUnusable) {
        const platform::FsResult tableRead = table.Read(item.source, source.get(), failedPath);
        if (tableRead != platform::FsResult::ok)
            return result.Unreadable(failedPath, tableRead);
    }

    uint64_t start = 0;
    const bool appended = item.action == core::TargetAction::appended;
    // The recorded offset is used when there is one. Without it the appended part is found by
    // counting the source's messages and going back as many separators from the target's end.
    if (appended && item.appendedFrom) {
        start = *item.appendedFrom;
    } else if (appended) {
        const uint64_t count =
            table.usable() ? table.count() : CountWholeFileMessages(source_, source.get());
        const platform::FsResult found =
            LastMessagesStart(target_, target.get(), modern_, count, start);
        if (found != platform::FsResult::ok)
            return result.Unreadable(item.target, found);
    }
    target_.Attach(target.get(), start);
    Comparison comparison(target_, files_, modern_, labelNames_, item.target, result);
    // Leading breaks belong to the joint with the old part; a target written from its start has
    // none to pass over.
    if (appended)
        comparison.SkipLeadingBreaks();
    bool going = true;
    if (table.usable()) {
        for (uint64_t i = 0; going && i < table.count(); ++i) {
            TocEntry entry;
            const platform::FsResult read = table.EntryAt(i, entry);
            if (read != platform::FsResult::ok)
                return result.Unreadable(failedPath, read);
            // The sum is formed in 64 bits, so an entry near the top of a 32-bit offset does not
            // wrap round.
            source_.Attach(source.get(), entry.offset, uint64_t{entry.offset} + entry.length);
            Line s;
            if (!source_.Next(s))
                break;
            // The message before is closed first, since its remaining parts stand in the target
            // ahead of this separator.
            going = comparison.EndMessage(false) && comparison.StartMessage(s, true, &entry);
            while (going && source_.Next(s)) {
                // The table's copy ends each message with a line break.
                if (s.breaks == 0 && source_.AtEnd())
                    s.breaks = 1;
                going = comparison.TakeLine(s);
            }
        }
    } else {
        source_.Attach(source.get(), 0);
        for (Line s; going && source_.Next(s);) {
            bool starts = false;
            // Asked for each line, as the target alone tells whether a "From " line is a
            // separator; other lines come back with starts false.
            going = comparison.TargetStartsMessage(s, starts);
            if (going && starts)
                going = comparison.EndMessage(false) && comparison.StartMessage(s, false, nullptr);
            else if (going)
                going = comparison.TakeLine(s);
        }
    }
    // A failed read looks like the end of the source, so it is checked before the end is proven. A
    // difference already found stays as it is.
    if (going && source_.failure() != platform::FsResult::ok)
        return result.Unreadable(item.source, source_.failure());
    if (going)
        going = comparison.EndMessage(true) && comparison.Finish();
    // When the comparison stopped, the result already holds the difference or the unreadable path,
    // and nothing is added to it.
    if (going) {
        result.verdict = Verdict::proven;
        result.proven = comparison.messages();
    }
    return result;
}

}  // namespace verify
