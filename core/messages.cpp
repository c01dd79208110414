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
    result.append(text, start);
    return result;
}

std::string FormatText(uint16_t id, std::string_view argument) {
    return Substitute(LoadText(id), argument);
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
