// The product-version reader: the input (its last byte picks the read-chunk
// limit) is a program file, read once from memory and once as a file; both
// give the same version, and damaged input costs a bounded number of reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_environment.h"
#include "platform/version_info.h"
#include "tests/support/memory_byte_source.h"

namespace {

constexpr const char* kProgramFile = "C:\\QUILL\\LUMIVARD.EXE";
// Far more than any walk of the reader needs; only a runaway gets there.
constexpr uint64_t kMostReads = 1 << 20;
constexpr uint64_t kMostBytesRead = uint64_t{1} << 28;

class CountingSource : public platform::ByteSource {
  public:
    explicit CountingSource(platform::ByteSource& source) : inner(source) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        ++reads;
        bytesRead += count;
        testing_support::Require(reads <= kMostReads && bytesRead <= kMostBytesRead,
                                 "a damaged file costs a bounded number of reads");
        return inner.ReadAt(offset, buffer, count);
    }

  private:
    platform::ByteSource& inner;
    uint64_t reads = 0;
    uint64_t bytesRead = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    scope.files().SetReadChunkLimit(
        testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>()));
    const std::vector<uint8_t> image = input.ConsumeRemainingBytes<uint8_t>();
    scope.AddFile(kProgramFile,
                  std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));

    testing_support::MemoryByteSource memory{std::span<const uint8_t>(image)};
    CountingSource counted(memory);
    const uint32_t fromMemory = platform::ParseProductVersion(counted);
    const uint32_t fromFile = platform::ReadProductVersion(kProgramFile);
    scope.RequireAllClosed();
    testing_support::Require(fromMemory == fromFile, "a file gives what its bytes give");
    return 0;
}
