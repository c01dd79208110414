// Helpers for tests that hand the program's output to a Python reader that no
// one here wrote (the mailbox and email modules, python-ldap).
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The Python interpreter that can import the modules ("mailbox, email"),
// Debian's own first; empty when there is none.
std::string PythonWith(const std::string& imports);

// A JSON string holding one code point per byte, so that any bytes reach a
// Python check unchanged.
std::string JsonString(std::string_view bytes);

}  // namespace testing_support
