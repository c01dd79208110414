// Conversions between the Windows code pages the program's texts come in
// (1252 for most, 932 for the Japanese names) and UTF-8, for matching file
// names and for showing texts on a terminal. File contents are never converted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { windows1252, shiftJis932 };

// The UTF-8 form of text in a code page; nothing when the bytes are not valid
// in that code page.
std::optional<std::string> ToUtf8(std::string_view text, CodePage codePage);
// The code-page form of UTF-8 text; nothing when it is not valid UTF-8 or has
// a character the code page lacks.
std::optional<std::string> FromUtf8(std::string_view text, CodePage codePage);

// Text read from a file of the code page, as UTF-8: text that is already
// well-formed UTF-8 (ASCII included) stays as it is; other text is converted
// from the code page, and what is not valid there from Windows-1252, whose
// five undefined bytes become the control characters of the same number, as
// Windows reads them. Never fails, and keeps different texts different.
std::string TextAsUtf8(std::string_view text, CodePage codePage);

// True for well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Text fit for a UTF-8 terminal: valid UTF-8 as it is, anything else read as
// Windows-1252 (its five undefined bytes become U+FFFD). Control characters
// other than tab, line feed and carriage return also become U+FFFD, so that a
// name taken from a mail cannot send escape sequences to the terminal.
std::string ForDisplay(std::string_view text);
// The same for a name or a path that must stay on one line: every C0
// control and DEL, tab and line breaks included, is shown in caret notation
// (a line feed as ^J).
std::string ForDisplayOnOneLine(std::string_view text);

}  // namespace platform
