// The program's texts are Windows-1252 bytes (the resources, the job's
// fields); Qt shows Unicode. These convert at the widgets' edge.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace wizard {

// A Windows-1252 text for a widget. Bytes that are no text in 1252 (a name
// taken from the disk may be UTF-8) are shown as the terminal shows them.
QString ToQString(std::string_view ansi);

// The Windows-1252 bytes of a text typed into a widget; nothing when it holds
// a character that 1252 lacks.
std::optional<std::string> ToAnsi(const QString& text);

}  // namespace wizard
