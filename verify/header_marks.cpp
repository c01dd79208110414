/*
 * Checks that a converted message's header carries the marks its table entry asks for. Start turns
 * the entry into expected values; then the header lines of both sides are fed in one at a time,
 * and Note keeps for each kind of field its count, its first value and the keyword's hits. Holds
 * compares these tallies once both headers are through. Start must come first for a message, since
 * it also clears the tallies of the one before.
 */
#include "verify/header_marks.h"

#include <algorithm>

#include "core/char_tables.h"

namespace verify {
namespace {

using core::CharTables;

// The order is that of Kind from status on: KindOf returns index + 1 and FieldsHold names a kind
// by kind - 1, so the two lists must change together.
constexpr std::array<std::string_view, 5> kFieldNames = {
    "Status:", "X-Status:", "X-Priority:", "Keywords:", "X-Keywords:"};

// Eudora's states 0 to 12 as mail readers' flags: "O" unread, else read
// ("RO") with the X-Status: letters that follow the "R".
constexpr std::array<std::string_view, 13> kStateFlags = {"O",  "R", "RA", "R",  "R", "RT", "RT",
                                                          "RT", "R", "RT", "RT", "R", "R"};
constexpr std::array<std::string_view, 5> kPriorityWords = {"Highest", "High", "", "Low", "Lowest"};

std::string_view Trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

bool KeywordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '.';
}

// Compares whole words between commas, blanks and tabs, so "Work" counts once in "Work, Workshop".
uint32_t Hits(std::string_view text, std::string_view keyword) {
    uint32_t hits = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find_first_of(", \t", pos), text.size());
        if (end > pos && CharTables::EqualsIgnoringCase(text.substr(pos, end - pos), keyword))
            ++hits;
        pos = end + 1;
    }
    return hits;
}

}  // namespace

void HeaderMarks::Start(const TocEntry* entry) {
    status_.clear();
    xStatus_.clear();
    priority_.clear();
    keyword_.clear();
    source_ = {};
    target_ = {};
    if (entry == nullptr)
        return;
    // A state past the table leaves status_ empty, and Holds then expects as many status fields as
    // the message itself had.
    if (entry->state < kStateFlags.size()) {
        const std::string_view flags = kStateFlags[entry->state];
        // State 2, "RA", gives the status "RO" and the X-Status: letter "A"; state 0 gives "O" and
        // no letters.
        status_ = flags == "O" ? "O" : "RO";
        if (flags.size() > 1)
            xStatus_ = flags.substr(1);
    }
    // Priority 1 becomes "1 (Highest)"; 3 and values outside 1 to 5 ask for no field.
    if (entry->priority >= 1 && entry->priority <= 5 && entry->priority != 3)
        priority_ = std::to_string(entry->priority) + " (" +
                    std::string(kPriorityWords[entry->priority - 1]) + ")";
    if (entry->label > labelNames_.size()) {
        keyword_ = "Label_" + std::to_string(entry->label);
    } else if (entry->label > 0) {
        // Labels count from 1. "To Do" becomes "To_Do": a blank or comma left in the keyword would
        // split it in Hits, and it would not be found.
        for (const char c : labelNames_[entry->label - 1])
            keyword_ += KeywordByte(static_cast<unsigned char>(c)) ? c : '_';
    }
}

HeaderMarks::Kind HeaderMarks::KindOf(std::string_view line) {
    for (size_t i = 0; i < kFieldNames.size(); ++i) {
        if (CharTables::StartsWithIgnoringCase(line, kFieldNames[i]))
            return static_cast<Kind>(i + 1);
    }
    return other;
}

// A folded line counts as no new field, but its keyword hits go to the field it continues, which
// side.current remembers. The lines must therefore come in header order.
void HeaderMarks::Note(Side& side, std::string_view line) const {
    const bool folded = !line.empty() && core::IsBlankOrTab(line.front());
    if (!folded) {
        side.current = KindOf(line);
        ++side.fields[side.current];
        if (side.fields[side.current] == 1)
            side.first[side.current] = Trimmed(line.substr(line.find(':') + 1));
    }
    if ((side.current == keywords || side.current == xKeywords) && !keyword_.empty()) {
        const std::string_view value = folded ? line : line.substr(line.find(':') + 1);
        side.hits[side.current] += Hits(value, keyword_);
    }
}

void HeaderMarks::NoteSource(std::string_view line) {
    Note(source_, line);
}

bool HeaderMarks::Replaces(std::string_view line) const {
    const Kind kind = KindOf(line);
    return !status_.empty() && (kind == status || kind == xStatus);
}

void HeaderMarks::NoteTarget(std::string_view line) {
    Note(target_, line);
}

bool HeaderMarks::IsMarkField(std::string_view line) {
    return KindOf(line) != other;
}

// Relies on NoteSource having just taken the same source line, because source_.current supplies
// the kind, for a folded line too. With the keyword "Work", "Keywords: a" may become "Keywords: a
// Work" or "Keywords: a, Work"; X-Keywords: may take the blank only.
bool HeaderMarks::IsMerged(std::string_view source, std::string_view target) const {
    if (keyword_.empty() || !target.ends_with(keyword_))
        return false;
    const Kind kind = source_.current;
    if (kind != keywords && kind != xKeywords)
        return false;
    std::string_view head = target.substr(0, target.size() - keyword_.size());
    while (!source.empty() && CharTables::IsWhiteSpace(source.back()))
        source.remove_suffix(1);
    if (!head.starts_with(source))
        return false;
    head.remove_prefix(source.size());
    return head == " " || (kind == keywords && head == ", ");
}

// count fields of this kind, the first with value when one is asked for.
bool HeaderMarks::FieldsHold(Kind kind, uint32_t count, std::string_view value,
                             std::string& expected, std::string& found) const {
    const std::string name(kFieldNames[kind - 1]);
    if (target_.fields[kind] == count && (value.empty() || target_.first[kind] == value))
        return true;
    expected = std::to_string(count) + " " + name + " " + std::string(value);
    found = std::to_string(target_.fields[kind]) + " " + name + " " + target_.first[kind];
    return false;
}

bool HeaderMarks::Holds(std::string& expected, std::string& found) const {
    const bool statusAsked = !status_.empty();
    // A priority of the message's own wins over the entry's: its fields are then counted, but
    // their value is not compared.
    const bool ownPriority = source_.fields[priority] > 0;
    if (!FieldsHold(status, statusAsked ? 1 : source_.fields[status], status_, expected, found) ||
        !FieldsHold(xStatus, statusAsked ? (xStatus_.empty() ? 0 : 1) : source_.fields[xStatus],
                    xStatus_, expected, found) ||
        !FieldsHold(priority, ownPriority ? source_.fields[priority] : (priority_.empty() ? 0 : 1),
                    ownPriority ? std::string_view() : priority_, expected, found))
        return false;
    for (const Kind kind : {keywords, xKeywords}) {
        const uint32_t fields =
            source_.fields[kind] > 0 ? source_.fields[kind] : (keyword_.empty() ? 0 : 1);
        // Beyond the rewrite's look-ahead the keyword may come in a field
        // of its own after the message's.
        const bool ownField = !keyword_.empty() && source_.fields[kind] > 0 &&
                              source_.hits[kind] == 0 && target_.fields[kind] == fields + 1;
        if (!ownField && !FieldsHold(kind, fields, {}, expected, found))
            return false;
        // A keyword the message already had twice must still be there twice; one it lacked must be
        // there once.
        const uint32_t hits = std::max<uint32_t>(source_.hits[kind], 1);
        if (!keyword_.empty() && target_.hits[kind] != hits) {
            expected = std::string(kFieldNames[kind - 1]) + " with " + keyword_ + " once";
            found = std::string(kFieldNames[kind - 1]) + " " + target_.first[kind];
            return false;
        }
    }
    return true;
}

}  // namespace verify
