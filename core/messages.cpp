/*
 * Turns a text id and its arguments into finished text and hands it to the platform's presenter
 * with the program's name as caption. Both FormatText overloads fetch the text through LoadText at
 * each call; the one-argument form goes on to Substitute, the two-argument form scans for itself.
 * ShowFailure takes its text from MessageOf, while ShowMessageId skips substitution, so a "%1" in
 * its text appears literally.
 */
#include "core/messages.h"

#include <string>

#include "core/resources.h"
#include "platform/message_box.h"

namespace core {
namespace {

constexpr std::string_view kPlaceholder = "%1";

}  // namespace

// The argument itself is never searched, so a "%1" inside it stays as it is.
std::string Substitute(std::string_view text, std::string_view argument) {
    std::string result;
    result.reserve(text.size() + argument.size());
    size_t start = 0;
    for (size_t found = text.find(kPlaceholder); found != std::string_view::npos;
         found = text.find(kPlaceholder, start)) {
        result.append(text, start, found - start);
        result.append(argument);
        start = found + kPlaceholder.size();
    }
    // Copies the tail after the last mark: the whole text when there was none, nothing when the
    // text ends in a mark.
    result.append(text, start);
    return result;
}

std::string FormatText(uint16_t id, std::string_view argument) {
    return Substitute(LoadText(id), argument);
}

// One pass, so that neither argument is searched for the other's mark.
std::string FormatText(uint16_t id, std::string_view first, std::string_view second) {
    const std::string text = LoadText(id);
    std::string result;
    result.reserve(text.size() + first.size() + second.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The '\0' stands in for the byte past the end, so a lone "%" closing the text is copied
        // as it is.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && (next == '1' || next == '2')) {
            result.append(next == '1' ? first : second);
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string MessageOf(const Failure& failure) {
    return FormatText(failure.text, failure.argument);
}

void ShowMessage(uint16_t id, std::string_view argument) {
    platform::PresentMessage(kApplicationName, FormatText(id, argument));
}

void ShowMessageId(uint16_t id) {
    platform::PresentMessage(kApplicationName, LoadText(id));
}

void ShowFailure(const Failure& failure) {
    platform::PresentMessage(kApplicationName, MessageOf(failure));
}

}  // namespace core
