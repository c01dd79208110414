#include "addressbook/nickname_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "addressbook/entry_store.h"
#include "addressbook/group_collector.h"
#include "addressbook/ldif_writer.h"
#include "addressbook/modern_entries.h"
#include "addressbook/note_fields.h"
#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/text_file_writer.h"
#include "platform/code_page.h"

// Map of this file: the address and name helpers (ParseAddress, SplitName,
// IsTitle, WritePersonLines); the record splitter (ProcessBuffer and the
// handlers of alias and note lines); writing an alias and its note.

namespace addressbook {

namespace {

// Room for an alias line and its note line of the longest length, with
// their line breaks.
constexpr uint32_t kLargestBuffer = 2 * NicknameConverter::kLongestLine + 4;
// The shortest line that can be an alias line: "alias", a blank, one byte.
constexpr uint32_t kShortestAliasLine = 7;
// A note line needs "note", a blank, the nickname and a blank.
constexpr uint32_t kNoteOverhead = 6;
constexpr char kNoteLineBreak = 0x03;
// The row of "<name:" among the note tags, and of the nickname's attribute
// among the LDIF attributes.
constexpr int kNameTag = 0;

// Adds the line ends of bytes to count: CR LF, LF and CR each end one, as an
// editor counts them; afterCr carries a CR at the end over to the next bytes.
void CountLineEnds(std::string_view bytes, uint32_t& count, bool& afterCr) {
    for (const char c : bytes) {
        if (core::IsLineBreak(c) && !(c == '\n' && afterCr))
            ++count;
        afterCr = c == '\r';
    }
}

std::string_view Range(const char* from, const char* to) {
    return {from, static_cast<size_t>(to - from)};
}

// Hands note text to an LDIF sink in UTF-8, with every note line break
// written as a blank. The breaks, and the "<" and ">" the note was cut at,
// are never the second byte of a code page 932 character, so each piece
// converts on its own.
template <typename Sink>
bool PutNoteBytes(Sink& sink, std::string_view bytes, platform::CodePage codePage) {
    const auto put = [&](std::string_view piece) {
        return sink.Put(platform::TextAsUtf8(piece, codePage));
    };
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != kNoteLineBreak) {
            continue;
        }
        if (!put(bytes.substr(start, i - start)) || !sink.Put(" ")) {
            return false;
        }
        start = i + 1;
    }
    return put(bytes.substr(start));
}

// One step of the address walk: the next token and how it was delimited.
enum class TokenKind { plain, doubleQuoted, angle, parenthesised };

TokenKind KindOfOpening(char c) {
    switch (c) {
        case '"':
            return TokenKind::doubleQuoted;
        case '<':
            return TokenKind::angle;
        case '(':
            return TokenKind::parenthesised;
        default:
            return TokenKind::plain;
    }
}

char ClosingOf(TokenKind kind) {
    switch (kind) {
        case TokenKind::doubleQuoted:
            return '"';
        case TokenKind::angle:
            return '>';
        case TokenKind::parenthesised:
            return ')';
        case TokenKind::plain:
            return 0;
    }
    return 0;
}

struct AddressWalk {
    AddressParts parts;
    bool nameRunOpen = false;

    void Classify(std::string_view token, TokenKind kind);
};

void AddressWalk::Classify(std::string_view token, TokenKind kind) {
    const bool looksLikeMail = token.find('@') != std::string_view::npos &&
                               kind != TokenKind::doubleQuoted && parts.mail.empty();
    if (kind == TokenKind::angle || looksLikeMail) {
        parts.mail = token;
        nameRunOpen = false;
        return;
    }
    if (kind == TokenKind::doubleQuoted && parts.quoted.empty()) {
        parts.quoted = token;
        nameRunOpen = false;
        return;
    }
    if (kind == TokenKind::parenthesised && !parts.mail.empty()) {
        if (!parts.name.empty() && parts.quoted.empty()) {
            parts.quoted = parts.name;
        }
        parts.name = token;
        nameRunOpen = false;
        return;
    }
    if (!parts.name.empty() && nameRunOpen) {
        parts.name = Range(parts.name.data(), token.data() + token.size());
        return;
    }
    if (parts.name.empty() && parts.mail.empty()) {
        parts.name = token;
        nameRunOpen = true;
    }
}

std::string_view TrimMailEnd(std::string_view mail) {
    while (!mail.empty() && (core::CharTables::IsWhiteSpace(mail.back()) || mail.back() == ',')) {
        mail.remove_suffix(1);
    }
    return mail;
}

// The first word of text that a blank or tab follows, or an empty view.
std::string_view NextCountingWord(std::string_view text, size_t& pos) {
    while (pos < text.size() && core::IsBlankOrTab(text[pos])) {
        ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && !core::IsBlankOrTab(text[pos])) {
        ++pos;
    }
    if (pos == text.size()) {
        return {};
    }
    return text.substr(start, pos - start);
}

// 1, plus 1 for every comma outside double quotes that more than white
// space follows.
uint32_t CountEntries(std::string_view addressText) {
    const size_t lastNonWhite = addressText.find_last_not_of(" \t\r\n");
    uint32_t entries = 1;
    bool inQuotes = false;
    for (size_t i = 0; i < addressText.size() && i < lastNonWhite; ++i) {
        if (addressText[i] == '"') {
            inQuotes = !inQuotes;
        } else if (addressText[i] == ',' && !inQuotes) {
            ++entries;
        }
    }
    return entries;
}

}  // namespace

AddressParts ParseAddress(std::string_view text, AddressParts parts) {
    AddressWalk walk{parts};
    size_t pos = 0;
    while (pos < text.size()) {
        if (core::CharTables::IsWhiteSpace(text[pos])) {
            ++pos;
            continue;
        }
        const TokenKind kind = KindOfOpening(text[pos]);
        if (kind == TokenKind::plain) {
            const size_t start = pos;
            while (pos < text.size() && !core::CharTables::IsWhiteSpace(text[pos])) {
                ++pos;
            }
            walk.Classify(text.substr(start, pos - start), kind);
            continue;
        }
        const size_t close = text.find(ClosingOf(kind), pos + 1);
        if (close == std::string_view::npos) {
            ++pos;  // an unclosed opening byte is passed over
            continue;
        }
        walk.nameRunOpen = false;
        walk.Classify(text.substr(pos + 1, close - pos - 1), kind);
        pos = close + 1;
    }
    AddressParts result = walk.parts;
    if (!result.quoted.empty() && result.name.empty()) {
        result.name = result.quoted;
        result.quoted = {};
    }
    result.mail = TrimMailEnd(result.mail);
    return result;
}

bool IsTitle(std::string_view word) {
    if (!word.empty() && word.back() == '.') {
        word.remove_suffix(1);
    }
    using core::CharTables;
    return CharTables::EqualsIgnoringCase(word, "mr") ||
           CharTables::EqualsIgnoringCase(word, "dr") ||
           CharTables::EqualsIgnoringCase(word, "ms") ||
           CharTables::EqualsIgnoringCase(word, "mrs");
}

NameWords SplitNameWords(std::string_view name) {
    size_t pos = 0;
    std::string_view given = NextCountingWord(name, pos);
    if (!given.empty() && IsTitle(given)) {
        given = NextCountingWord(name, pos);
    }
    if (given.empty()) {
        return {name, {}};
    }
    while (pos < name.size() && core::IsBlankOrTab(name[pos])) {
        ++pos;
    }
    return {given, name.substr(pos)};
}

bool SplitName(std::string_view name, core::TextFileWriter& writer) {
    const NameWords words = SplitNameWords(name);
    return WriteLdifAttribute(writer, core::Texts().givenName, {words.given}) &&
           (words.surname.empty() ||
            WriteLdifAttribute(writer, core::Texts().surname, {words.surname}));
}

bool WritePersonLines(core::TextFileWriter& writer, const AddressParts& parts) {
    const core::ProgramTexts& texts = core::Texts();
    const std::string dnName = EscapeDnValue(parts.name);
    const std::string dnMail = EscapeDnValue(parts.mail);
    return WriteLdifAttribute(writer, texts.dnPrefix, {dnName, texts.mailInDn, dnMail}) &&
           WriteLdifAttribute(writer, texts.commonName, {parts.name}) &&
           SplitName(parts.name, writer) && WriteLdifText(writer, texts.personClasses) &&
           WriteLdifAttribute(writer, texts.mail, {parts.mail}) &&
           (parts.quoted.empty() ||
            WriteLdifAttribute(writer, texts.ldifAttributes[kNameTag], {parts.quoted}));
}

NicknameConverter::NicknameConverter() {
    for (int i = 0; i < core::kNicknameTagRows; ++i) {
        tagLengths[i] = static_cast<uint32_t>(std::strlen(core::Texts().nicknameTags[i]));
    }
}

void NicknameConverter::Attach(core::OwnedFile input, char* inputBuffer, uint32_t bufferSize,
                               core::TextFileWriter& writer) {
    TextFileReader::Attach(std::move(input), inputBuffer, bufferSize);
    output = &writer;
    codePage = platform::CodePage::windows1252;
    aliasLineStart = 0;
    nickname = {};
    addressText = {};
    entryCount = 0;
    recordCount = 0;
    personsWritten = 0;
    aliasPending = false;
    aliasOpen = false;
    skipLine = false;
    outputFailed = false;
    outOfMemory = false;
    grownBuffer.Reset();
    lineBreaks = 0;
    afterCr = false;
    skippedLines.clear();
    notesCollected = false;
    notes.Clear();
}

bool NicknameConverter::ReadStep(bool& done) {
    if (!notesCollected) {
        notesCollected = true;
        if (!CollectNotes()) {
            return false;
        }
    }
    return TextFileReader::ReadStep(done);
}

// The notes of the whole file, line by line through the buffer before the
// conversion starts; the file is then read again from its start. A long
// line makes the buffer grow as in the conversion; one too long for the
// largest buffer is no note, as the conversion skips it.
bool NicknameConverter::CollectNotes() {
    const platform::FileHandle file = fileHandle();
    if (file == platform::kNoFile) {
        return true;
    }
    uint32_t held = 0;      // an unfinished line, moved to the buffer's start
    bool skipping = false;  // the rest of a line that filled the buffer
    for (;;) {
        uint32_t count = capacity() - held;
        const platform::FsResult read = core::FileReadBlock(file, buffer() + held, count);
        if (read != platform::FsResult::ok && read != platform::FsResult::endOfFile) {
            return false;
        }
        const uint32_t end = held + count;
        uint32_t start = 0;
        for (uint32_t pos = held; pos < end; ++pos) {
            if (!core::IsLineBreak(buffer()[pos])) {
                continue;
            }
            if (!skipping) {
                notes.TakeLine(Range(buffer() + start, buffer() + pos));
            }
            skipping = false;
            start = pos + 1;
        }
        if (count == 0) {
            if (!skipping) {
                notes.TakeLine(Range(buffer() + start, buffer() + end));
            }
            break;
        }
        if (start == 0 && end == capacity()) {
            if (capacity() < kLargestBuffer) {
                if (!GrowBuffer(end)) {
                    return false;
                }
                held = end;
                continue;
            }
            skipping = true;
            held = 0;
            continue;
        }
        std::memmove(buffer(), buffer() + start, end - start);
        held = end - start;
    }
    return core::FileSeek(file, 0) == platform::FsResult::ok;
}

// Line by line: the rest of a handled line is skipped, the next one handled
// from its start. A line that needs more bytes ends the loop; it is read
// again after the refill.
bool NicknameConverter::ProcessBuffer(bool& /*done*/) {
    const uint32_t start = consumed();
    callStart = start;
    uint32_t cur = consumed();
    while (cur < filled()) {
        if (skipLine) {
            SkipRestOfLine(cur);
            ConsumeTo(cur);
            if (cur == filled()) {
                break;
            }
        }
        const LineResult result = HandleLine(cur);
        if (result == LineResult::writeFailed) {
            return MarkWriteFailed();
        }
        if (result == LineResult::needMoreData) {
            break;
        }
        ConsumeTo(cur);
        skipLine = true;
    }
    const bool ok = FinishBuffer();
    CountLineBreaks(start, consumed());
    bytesDone += consumed() - start;
    return ok;
}

// Steps over the rest of a line and the line breaks after it.
void NicknameConverter::SkipRestOfLine(uint32_t& cur) {
    while (cur < filled() && !core::IsLineBreak(buffer()[cur])) {
        ++cur;
    }
    if (cur < filled()) {
        skipLine = false;
    }
    while (cur < filled() && core::IsLineBreak(buffer()[cur])) {
        ++cur;
    }
}

void NicknameConverter::SkipBlanks(uint32_t& pos) const {
    while (pos < filled() && core::IsBlankOrTab(buffer()[pos])) {
        ++pos;
    }
}

// The position of the next CR or LF, or filled.
uint32_t NicknameConverter::FindLineEnd(uint32_t pos) const {
    while (pos < filled() && !core::IsLineBreak(buffer()[pos])) {
        ++pos;
    }
    return pos;
}

// One line from its start: an alias line, a note line for the open alias,
// or a line to ignore. cur ends where the line's handling stopped.
NicknameConverter::LineResult NicknameConverter::HandleLine(uint32_t& cur) {
    const uint32_t remaining = filled() - cur;
    if (remaining < kShortestAliasLine && !endOfFile()) {
        return LineResult::needMoreData;
    }
    if (remaining >= kShortestAliasLine &&
        core::CharTables::StartsWithIgnoringCase(buffer() + cur, remaining,
                                                 core::Texts().aliasKeyword)) {
        return HandleAliasLine(cur);
    }
    if (aliasOpen) {
        return HandleNoteLine(cur);
    }
    return LineResult::handled;
}

// "alias", a blank, the nickname and the address text. A pending alias is
// written first: its note can no longer come. A line that only begins with
// the keyword ("aliases ...") leaves the pending alias its line start, where
// reading goes back to when the buffer ends before its note.
NicknameConverter::LineResult NicknameConverter::HandleAliasLine(uint32_t& cur) {
    const uint32_t lineStart = cur;
    cur += static_cast<uint32_t>(core::Texts().aliasKeyword.size());
    if (!core::IsBlankOrTab(buffer()[cur])) {
        return LineResult::handled;
    }
    aliasLineStart = lineStart;
    if (aliasPending && !WriteAlias()) {
        return LineResult::writeFailed;
    }
    SkipBlanks(cur);
    if (cur == filled() && !endOfFile()) {
        return LineResult::needMoreData;
    }
    std::string_view nick;
    if (cur < filled() && !ParseNickname(cur, nick)) {
        return LineResult::needMoreData;
    }
    SkipBlanks(cur);
    if (cur == filled() && !endOfFile()) {
        return LineResult::needMoreData;
    }
    const uint32_t textEnd = FindLineEnd(cur);
    if (textEnd == filled() && LineCanGrow()) {
        return LineResult::needMoreData;
    }
    nickname = nick;
    addressText = Range(buffer() + cur, buffer() + textEnd);
    cur = textEnd;
    entryCount = CountEntries(addressText);
    aliasPending = true;
    aliasOpen = true;
    return LineResult::handled;
}

// The nickname at cur: a quoted text up to its closing quote (or the end of
// the line when the quote is not closed), or a word. False when the buffer
// ends first and more input is to come.
bool NicknameConverter::ParseNickname(uint32_t& cur, std::string_view& nick) const {
    const char quote = buffer()[cur];
    if (core::IsQuote(quote)) {
        uint32_t end = cur + 1;
        while (end < filled() && buffer()[end] != quote && !core::IsLineBreak(buffer()[end])) {
            ++end;
        }
        if (end == filled() && !endOfFile()) {
            return false;
        }
        nick = Range(buffer() + cur + 1, buffer() + end);
        cur = (end < filled() && buffer()[end] == quote) ? end + 1 : end;
        return true;
    }
    uint32_t end = cur;
    while (end < filled() && !core::IsBlankOrTab(buffer()[end]) &&
           !core::IsLineBreak(buffer()[end])) {
        ++end;
    }
    if (end == filled() && !endOfFile()) {
        return false;
    }
    nick = Range(buffer() + cur, buffer() + end);
    cur = end;
    return true;
}

// "note", a blank, the open alias's nickname and the note text; any other
// line is passed over.
NicknameConverter::LineResult NicknameConverter::HandleNoteLine(uint32_t& cur) {
    if (!endOfFile() && filled() - cur < nickname.size() + kNoteOverhead) {
        return LineResult::needMoreData;
    }
    const std::string_view keyword = core::Texts().noteKeyword;
    uint32_t pos = cur;
    if (!core::CharTables::StartsWithIgnoringCase(buffer() + pos, filled() - pos, keyword)) {
        return LineResult::handled;
    }
    pos += static_cast<uint32_t>(keyword.size());
    if (pos == filled() || !core::IsBlankOrTab(buffer()[pos])) {
        return LineResult::handled;
    }
    SkipBlanks(pos);
    const NoteMatch match = MatchNoteNickname(pos);
    if (match == NoteMatch::needMoreData) {
        return LineResult::needMoreData;
    }
    if (match == NoteMatch::noMatch) {
        return LineResult::handled;
    }
    const uint32_t noteEnd = FindLineEnd(pos);
    if (noteEnd == filled() && LineCanGrow()) {
        return LineResult::needMoreData;
    }
    cur = noteEnd;
    // The file's first note for the nickname is its note.
    const std::string* first = notes.Find(nickname);
    if (!WriteAliasWithNote(first != nullptr ? std::string_view(*first)
                                             : Range(buffer() + pos, buffer() + noteEnd))) {
        return LineResult::writeFailed;
    }
    return LineResult::handled;
}

// The pending alias's nickname at pos, byte for byte, optionally quoted,
// followed by a blank; pos ends at the note text.
NicknameConverter::NoteMatch NicknameConverter::MatchNoteNickname(uint32_t& pos) const {
    const NoteMatch shortInput = endOfFile() ? NoteMatch::noMatch : NoteMatch::needMoreData;
    char quote = 0;
    if (pos < filled() && core::IsQuote(buffer()[pos])) {
        quote = buffer()[pos++];
    }
    if (filled() - pos < nickname.size()) {
        return shortInput;
    }
    if (std::memcmp(buffer() + pos, nickname.data(), nickname.size()) != 0) {
        return NoteMatch::noMatch;
    }
    pos += static_cast<uint32_t>(nickname.size());
    if (quote != 0) {
        if (pos == filled()) {
            return shortInput;
        }
        if (buffer()[pos] != quote) {
            return NoteMatch::noMatch;
        }
        ++pos;
    }
    if (pos == filled()) {
        return shortInput;
    }
    if (!core::IsBlankOrTab(buffer()[pos])) {
        return NoteMatch::noMatch;
    }
    SkipBlanks(pos);
    return NoteMatch::match;
}

// The end of a buffer: a line that fills the whole buffer makes it grow and
// is read again, or, past the largest buffer, is skipped; an alias whose
// note may come with the next refill is read again then; any other pending
// alias (at the end of the file, or at the start of a full buffer) is
// written.
bool NicknameConverter::FinishBuffer() {
    if (LineOutgrowsBuffer()) {
        if (capacity() >= kLargestBuffer)
            return SkipLongLine();
        if (!GrowBuffer())
            return false;
        ConsumeTo(0);
        DropPendingAlias();
        skipLine = false;
        return true;
    }
    if (aliasPending && !endOfFile() && (aliasLineStart != 0 || filled() < capacity())) {
        ConsumeTo(aliasLineStart);
        DropPendingAlias();
        skipLine = false;
        return true;
    }
    if (aliasPending && !WriteAlias()) {
        return MarkWriteFailed();
    }
    return true;
}

// The buffer is full and the line in hand begins at its start, or the line
// after a pending alias that does: only a larger buffer can complete it.
bool NicknameConverter::LineOutgrowsBuffer() const {
    return !endOfFile() && filled() == capacity() &&
           (consumed() == 0 || (aliasPending && aliasLineStart == 0));
}

// Twice the size, up to the largest; the buffered bytes move along, and
// the first notesHeld bytes of the notes pass, which the reader does not
// count as buffered. False, noted as OutOfMemory, when the allocation fails.
bool NicknameConverter::GrowBuffer(uint32_t notesHeld) {
    const uint32_t larger = std::min<uint32_t>(capacity() * 2, kLargestBuffer);
    platform::ByteBlock block = platform::AllocateBlock(larger);
    if (!block) {
        outOfMemory = true;
        return false;
    }
    std::memcpy(block.data(), buffer(), notesHeld);
    MoveToBuffer(block.data(), larger);
    grownBuffer = std::move(block);
    return true;
}

// The line at the consumed position does not fit the largest buffer: it is
// noted and skipped to its end. A pending alias before it (its note line is
// the long one) is written without its note.
bool NicknameConverter::SkipLongLine() {
    skippedLines.push_back(LineNumberAt(consumed()));
    if (aliasPending && !WriteAlias())
        return MarkWriteFailed();
    DropPendingAlias();
    ConsumeTo(filled());
    skipLine = true;
    return true;
}

// The number of the line that position lies in.
uint32_t NicknameConverter::LineNumberAt(uint32_t position) const {
    uint32_t breaks = lineBreaks;
    bool crBefore = afterCr;
    CountLineEnds(std::string_view(buffer() + callStart, position - callStart), breaks, crBefore);
    return breaks + 1;
}

void NicknameConverter::CountLineBreaks(uint32_t from, uint32_t to) {
    CountLineEnds(std::string_view(buffer() + from, to - from), lineBreaks, afterCr);
}

// More input may still complete the line in hand (once the buffer has
// grown, when it is full).
bool NicknameConverter::LineCanGrow() const {
    return !endOfFile();
}

void NicknameConverter::DropPendingAlias() {
    aliasPending = false;
    aliasOpen = false;
    nickname = {};
    addressText = {};
}

bool NicknameConverter::MarkWriteFailed() {
    outputFailed = true;
    return false;
}

// The index of the tag that starts at note[pos], or -1. A tag counts only
// when more bytes than its own follow in the note.
int NicknameConverter::MatchTag(std::string_view note, size_t pos) const {
    const size_t available = note.size() - pos;
    for (int i = 0; i < core::kNicknameTagRows; ++i) {
        const uint32_t length = tagLengths[i];
        if (length == 0 || available <= length) {
            continue;
        }
        const std::string_view tag(core::Texts().nicknameTags[i], length);
        if (core::CharTables::StartsWithIgnoringCase(note.data() + pos, available, tag)) {
            return i;
        }
    }
    return -1;
}

// Cuts a note into text outside tags (onText) and tags (onTag: the tag's
// index, its value up to the next ">" or the end, and whether a ">" closed
// it). After a tag, blanks and tabs are passed over. Stops early, with
// false, when a callback returns false.
template <typename OnText, typename OnTag>
bool NicknameConverter::WalkNote(std::string_view note, OnText&& onText, OnTag&& onTag) const {
    size_t runStart = 0;
    size_t pos = 0;
    while (pos < note.size()) {
        const int tag = note[pos] == '<' ? MatchTag(note, pos) : -1;
        if (tag < 0) {
            ++pos;
            continue;
        }
        if (!onText(note.substr(runStart, pos - runStart))) {
            return false;
        }
        const size_t valueStart = pos + tagLengths[tag];
        const size_t close = note.find('>', valueStart);
        const bool closed = close != std::string_view::npos;
        const size_t valueEnd = closed ? close : note.size();
        if (!onTag(tag, note.substr(valueStart, valueEnd - valueStart), closed)) {
            return false;
        }
        pos = closed ? valueEnd + 1 : valueEnd;
        while (pos < note.size() && core::IsBlankOrTab(note[pos])) {
            ++pos;
        }
        runStart = pos;
    }
    return onText(note.substr(runStart));
}

std::string NicknameConverter::AsUtf8(std::string_view text) const {
    return platform::TextAsUtf8(text, codePage);
}

// The alias's note, when no note line followed it, may stand elsewhere in
// the file.
bool NicknameConverter::WriteAlias() {
    if (const std::string* note = notes.Find(nickname)) {
        return WriteAliasWithNote(*note);
    }
    return WriteAliasWith(AddressParts{nickname, {}, {}}) != AliasResult::writeFailed;
}

NicknameConverter::AliasResult NicknameConverter::WriteAliasWith(AddressParts parts,
                                                                 const NoteFields* fields) {
    aliasPending = false;
    aliasOpen = false;
    notes.Claim(nickname);
    EntryStore* const store = collector->Store();
    if (recordCount > 0 && store == nullptr && !WriteLineEnd(*output)) {
        return AliasResult::writeFailed;
    }
    if (entryCount > 1) {
        collector->AddGroup(AsUtf8(nickname), AsUtf8(addressText));
        ++recordCount;
        return AliasResult::notPerson;
    }
    parts = ParseAddress(addressText, parts);
    if (parts.name.empty() || parts.mail.empty()) {
        return AliasResult::notPerson;
    }
    const std::string quoted = AsUtf8(parts.quoted);
    const std::string name = AsUtf8(parts.name);
    const std::string mail = AsUtf8(parts.mail);
    collector->RecordDn(name, mail);
    collector->RecordNickname(AsUtf8(nickname), mail);
    ++recordCount;
    if (store != nullptr) {
        // One that joined an earlier entry of its DN is no record of its own.
        if (store->Add(ModernPerson(AddressParts{quoted, name, mail}, fields)))
            ++personsWritten;
        return AliasResult::person;
    }
    if (!WritePersonLines(*output, AddressParts{quoted, name, mail})) {
        return AliasResult::writeFailed;
    }
    ++personsWritten;
    return AliasResult::person;
}

bool NicknameConverter::WriteAliasWithNote(std::string_view note) {
    AddressParts parts{nickname, {}, {}};
    if (collector->Store() != nullptr) {
        const NoteFields fields = ReadNoteFields(note, codePage);
        parts.name = fields.name;
        return WriteAliasWith(parts, &fields) != AliasResult::writeFailed;
    }
    bool nameFromNote = false;
    bool nameSeen = false;
    WalkNote(
        note, [](std::string_view) { return true; },
        [&](int tag, std::string_view value, bool closed) {
            if (tag != kNameTag || nameSeen) {
                return true;
            }
            nameSeen = true;
            const std::string_view name = core::TrimBlanks(value);
            if (closed && !name.empty()) {
                parts.name = name;
                nameFromNote = true;
            }
            return true;
        });
    const AliasResult result = WriteAliasWith(parts);
    if (result != AliasResult::person) {
        return result != AliasResult::writeFailed;
    }
    return WriteDescription(note) && WriteTagLines(note, nameFromNote);
}

// The note without its tags, note line breaks as blanks; written even when
// nothing is left.
bool NicknameConverter::WriteDescription(std::string_view note) {
    return WriteLdifAttribute(*output, core::Texts().description, [&](auto& sink) {
        return WalkNote(
            note, [&](std::string_view text) { return PutNoteBytes(sink, text, codePage); },
            [](int, std::string_view, bool) { return true; });
    });
}

// One line per tag, in the note's order; the name tag only when the name did
// not come from it.
bool NicknameConverter::WriteTagLines(std::string_view note, bool nameFromNote) {
    return WalkNote(
        note, [](std::string_view) { return true; },
        [&](int tag, std::string_view value, bool) {
            const std::string_view prefix = core::Texts().ldifAttributes[tag];
            if ((tag == kNameTag && nameFromNote) || prefix.empty()) {
                return true;
            }
            return WriteLdifAttribute(
                *output, prefix, [&](auto& sink) { return PutNoteBytes(sink, value, codePage); });
        });
}

}  // namespace addressbook
