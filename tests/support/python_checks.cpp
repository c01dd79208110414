/*
 * Finds a usable Python by trying an import in each candidate, and writes bytes as JSON text for
 * it.
 */
#include "tests/support/python_checks.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

std::string PythonWith(const std::string& imports) {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe =
            std::string(python) + " -c 'import " + imports + "' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return {};
}

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        out += escaped;
    }
    return out + "\"";
}

}  // namespace testing_support
