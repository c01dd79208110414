// The file-name parameters of the MIME part headers the program writes
// (Content-Type's name, Content-Disposition's filename): a bare name, never
// a path, as a quoted string, or for the readers of today, when the name
// has 8-bit bytes, in the encoded form of RFC 2231.
#pragma once

#include <string>
#include <string_view>

namespace mailbox {

// The last component of a path: what follows its last "\", "/" or ":".
std::string_view BareFileName(std::string_view path);

// The parameter for name after prefix, which ends with the parameter's
// '="' ("; name=\""): the name with '"' and '\' escaped and a closing '"';
// with encode8Bit, a name with 8-bit bytes becomes name*=utf-8''%XX... (read
// as UTF-8 when it is, else as Windows-1252).
std::string FileNameParameter(std::string_view prefix, std::string_view name, bool encode8Bit);

}  // namespace mailbox
