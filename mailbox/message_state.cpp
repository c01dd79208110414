#include "mailbox/message_state.h"

#include <array>

#include "core/char_tables.h"

namespace mailbox {
namespace {

struct StateStatus {
    std::string_view status;
    std::string_view xStatus;
};

// Indexed by Eudora's state. Never "D": Eudora keeps no deleted message in a
// mailbox. Forwarded and redirected messages were read; outgoing ones not
// yet sent are drafts (the user wrote them: seen); sent, spooled and
// recovered ones (from a rebuilt table) are seen.
constexpr std::array<StateStatus, 13> kStates = {{
    {"O", ""},    // unread
    {"RO", ""},   // read
    {"RO", "A"},  // replied
    {"RO", ""},   // forwarded
    {"RO", ""},   // redirected
    {"RO", "T"},  // outgoing, cannot be sent yet
    {"RO", "T"},  // outgoing, ready to send
    {"RO", "T"},  // queued
    {"RO", ""},   // sent
    {"RO", "T"},  // unsent
    {"RO", "T"},  // queued for a time
    {"RO", ""},   // spooled
    {"RO", ""},   // recovered
}};

// Indexed by Eudora's priority; 0 is not set, 3 normal.
constexpr std::array<std::string_view, 6> kPriorities = {"", "1 (Highest)", "2 (High)",
                                                         "", "4 (Low)",     "5 (Lowest)"};

constexpr std::string_view kDefaultLabelStem = "Label_";

bool IsKeywordByte(char c) {
    return core::CharTables::IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '_' || c == '.';
}

}  // namespace

std::string_view StatusValueOf(uint16_t state) {
    return state < kStates.size() ? kStates[state].status : std::string_view();
}

std::string_view XStatusValueOf(uint16_t state) {
    return state < kStates.size() ? kStates[state].xStatus : std::string_view();
}

std::string_view PriorityValueOf(uint8_t priority) {
    return priority < kPriorities.size() ? kPriorities[priority] : std::string_view();
}

// Windows-1252 has one byte per character: each byte that is no keyword
// character stands for one "_".
std::string LabelKeywordOf(uint16_t label, const eudora::LabelNames& names) {
    if (label == 0)
        return {};
    if (label > names.size())
        return std::string(kDefaultLabelStem) + std::to_string(label);
    std::string keyword = names[label - 1];
    for (char& c : keyword) {
        if (!IsKeywordByte(c))
            c = '_';
    }
    return keyword;
}

}  // namespace mailbox
