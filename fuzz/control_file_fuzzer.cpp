// The control file: the input (its last byte picks the read-chunk limit) is
// the file a "-file" key names, read line by line after the command line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/control_file_reader.h"
#include "fuzz/fuzz_environment.h"

namespace {

constexpr const char* kControlFile = "C:\\IMPORT\\CTL.TXT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    scope.files().SetReadChunkLimit(
        testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>()));
    scope.AddFile(kControlFile, input.ConsumeRemainingBytesAsString());

    core::ControlFileReader reader({"-c", "-fldr", "Eudora", "-file", kControlFile});
    testing_support::Require(reader.ParseCommandLine(), "the fixed command line parses");
    (void)reader.ReadControlFile();
    scope.RequireAllClosed();
    return 0;
}
