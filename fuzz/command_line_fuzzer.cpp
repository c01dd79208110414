// The unattended command line: the input, cut at its NUL bytes into the
// arguments that follow "-c", parsed into the reader's fields and the
// collision answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/control_file_reader.h"
#include "fuzz/fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::FuzzScope scope;
    const std::string keys(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments = {"-c"};
    size_t start = 0;
    for (size_t end = keys.find('\0'); start <= keys.size(); end = keys.find('\0', start)) {
        end = std::min(end, keys.size());
        arguments.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    core::ControlFileReader reader(std::move(arguments));
    (void)reader.ParseCommandLine();
    scope.RequireAllClosed();
    return 0;
}
