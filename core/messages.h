// Showing the program's messages: a string-table text, its "%1" replaced by
// one argument, shown by the platform's presenter with the program's name as
// caption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace core {

// The caption of every message box.
inline constexpr std::string_view kApplicationName = "Postrider Import Utility";

// A text with every "%1" replaced by argument.
std::string Substitute(std::string_view text, std::string_view argument);
// Text id with every "%1" replaced by argument.
std::string FormatText(uint16_t id, std::string_view argument);
// Text id with every "%1" replaced by first and every "%2" by second.
std::string FormatText(uint16_t id, std::string_view first, std::string_view second);

// The text of a failure, as the wizard shows it.
std::string MessageOf(const Failure& failure);

// Shows text id with every "%1" replaced by argument.
void ShowMessage(uint16_t id, std::string_view argument);
// Shows text id as it stands.
void ShowMessageId(uint16_t id);
// Shows the text of a failure.
void ShowFailure(const Failure& failure);

}  // namespace core
