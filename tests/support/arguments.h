// A command line written as one string in a test, cut at its blanks into the
// arguments a shell would pass (the tests' lines hold no quotes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline std::vector<std::string> Arguments(std::string_view commandLine) {
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < commandLine.size()) {
        const size_t end = std::min(commandLine.find(' ', start), commandLine.size());
        if (end > start)
            arguments.emplace_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace testing_support
