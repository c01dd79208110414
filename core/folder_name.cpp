/*
 * Tests a proposed folder name against a fixed series of rules and turns the first one broken into
 * a text from the resources. The order of the tests decides which problem is reported when a name
 * has several: "a?b.sbd" is told about the question mark, not about its ending.
 */
#include "core/folder_name.h"

#include "core/char_tables.h"
#include "core/resources.h"
#include "core/text_ids.h"

namespace core {
namespace {

constexpr std::string_view kReservedCharacters = "/:*?\"<>|";
constexpr std::string_view kSuiteSuffixes[] = {".sbd", ".snm"};
constexpr unsigned char kDelete = 0x7f;

// Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
// letters would count as control characters.
bool IsControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == kDelete;
}

bool IsBlankOrDot(char c) {
    return IsBlankOrTab(c) || c == '.';
}

// The length test must come first, since the subtraction would wrap round for a name shorter than
// the suffix.
bool EndsInSuiteSuffix(std::string_view name) {
    for (std::string_view suffix : kSuiteSuffixes) {
        if (name.size() >= suffix.size() &&
            CharTables::EqualsIgnoringCase(name.substr(name.size() - suffix.size()), suffix))
            return true;
    }
    return false;
}

}  // namespace

FolderNameProblem CheckFolderName(std::string_view name) {
    if (name.find_first_of(kReservedCharacters) != std::string_view::npos)
        return FolderNameProblem::reservedCharacter;
    for (char c : name) {
        if (IsControlCharacter(c))
            return FolderNameProblem::controlCharacter;
    }
    // Tested before the edge rule, which would also catch these two names but with a less exact
    // message.
    if (name == "." || name == "..")
        return FolderNameProblem::dotName;
    // front and back need at least one character; an empty name passes all the tests and gives
    // none.
    if (!name.empty() && (IsBlankOrDot(name.front()) || IsBlankOrDot(name.back())))
        return FolderNameProblem::edgeBlankOrDot;
    if (EndsInSuiteSuffix(name))
        return FolderNameProblem::suiteSuffix;
    return FolderNameProblem::none;
}

std::string FolderNameProblemText(FolderNameProblem problem) {
    switch (problem) {
        case FolderNameProblem::none:
            break;
        case FolderNameProblem::reservedCharacter:
            return LoadText(TextId::kReservedCharacterProblem);
        case FolderNameProblem::controlCharacter:
            return LoadText(TextId::kControlCharacterProblem);
        case FolderNameProblem::dotName:
            return LoadText(TextId::kDotNameProblem);
        case FolderNameProblem::edgeBlankOrDot:
            return LoadText(TextId::kEdgeBlankOrDotProblem);
        case FolderNameProblem::suiteSuffix:
            return LoadText(TextId::kSuiteSuffixProblem);
    }
    // Reached for none, which has no text.
    return {};
}

}  // namespace core
