#include "platform/dos_wildcard.h"

namespace platform {
namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the character that starts at name[i] ends.
size_t NextCharacter(std::string_view name, size_t i) {
    ++i;
    while (i < name.size() && IsUtf8Continuation(name[i]))
        ++i;
    return i;
}

}  // namespace

// Greedy matching that remembers the last star: on a mismatch the star takes
// one more character and matching resumes after it. Time grows with the
// product of the lengths at worst, never exponentially.
bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || pattern == "*.*")
        return true;
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::string_view::npos;  // pattern position after the last star
    size_t starName = 0;                          // where that star's match ends now
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern;
            starName = NextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace platform
