// The INI reader: the input picks the section and key asked for (names of
// the program's own queries, or bytes of the input, or none for the name
// lists), the default, the buffer size, a read-chunk limit, and then the
// bytes of the file. The same query runs over the file read whole and read
// in chunks; both must give the same answer, within the contract of the
// result counts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_environment.h"
#include "platform/ini_file.h"

namespace {

constexpr uint32_t kLargestBuffer = 5000;  // beyond the reader's line limit
constexpr size_t kLongestName = 40;
constexpr char kFilling = '\x55';  // what the buffer holds before the call

std::optional<std::string> NameFrom(FuzzedDataProvider& input, const char* known) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return std::nullopt;
        case 1:
            return std::string(known);
        case 2:
            return std::string(" ") + known + " ";
        default:
            return input.ConsumeRandomLengthString(kLongestName);
    }
}

const char* PointerTo(const std::optional<std::string>& name) {
    return name ? name->c_str() : nullptr;
}

// The counts and terminators the reader promises (see platform/ini_file.h).
void RequireWithinContract(const char* buffer, uint32_t size, uint32_t result, bool isList) {
    if (size == 0) {
        testing_support::Require(result == 0, "a size of 0 returns 0");
        return;
    }
    testing_support::Require(result <= size - 1, "the result fits the buffer");
    testing_support::Require(buffer[result] == '\0', "the result is NUL-terminated");
    if (!isList || result == 0)
        return;
    const bool cutList = result == size - 2 && buffer[size - 1] == '\0';
    testing_support::Require(cutList || buffer[result - 1] == '\0',
                             "a name list ends with two NULs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const std::optional<std::string> section = NameFrom(input, "Settings");
    const std::optional<std::string> key = NameFrom(input, "RealName");
    const char* defaultValue = input.ConsumeBool() ? "" : "the default ";
    const uint32_t bufferSize = input.ConsumeIntegralInRange<uint32_t>(0, kLargestBuffer);
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    scope.AddFile("C:\\WINDOWS\\FUZZ.INI", input.ConsumeRemainingBytesAsString());

    // Exactly the size asked for, so that a write beyond it is caught.
    std::unique_ptr<char[]> fromWhole(new char[bufferSize]);
    std::unique_ptr<char[]> fromChunks(new char[bufferSize]);
    std::memset(fromWhole.get(), kFilling, bufferSize);
    std::memset(fromChunks.get(), kFilling, bufferSize);
    const uint32_t wholeResult = platform::GetPrivateProfileString(
        PointerTo(section), PointerTo(key), defaultValue, fromWhole.get(), bufferSize, "FUZZ.INI");
    scope.files().SetReadChunkLimit(chunkLimit);
    const uint32_t chunksResult = platform::GetPrivateProfileString(
        PointerTo(section), PointerTo(key), defaultValue, fromChunks.get(), bufferSize, "FUZZ.INI");
    scope.RequireAllClosed();

    const bool isList = !section || !key;
    RequireWithinContract(fromWhole.get(), bufferSize, wholeResult, isList);
    testing_support::Require(chunksResult == wholeResult &&
                                 std::memcmp(fromWhole.get(), fromChunks.get(), bufferSize) == 0,
                             "a file read in chunks gives what it gives read whole");
    return 0;
}
