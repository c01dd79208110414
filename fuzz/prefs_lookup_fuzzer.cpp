// The preferences scanner in lookup mode: the input (its last byte picks the
// read-chunk limit) is a profile's "prefs.js", searched for the mail
// directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_environment.h"
#include "quillpost/prefs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    scope.files().SetReadChunkLimit(
        testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>()));
    scope.AddFile("C:\\PROFILE\\prefs.js", input.ConsumeRemainingBytesAsString());

    quillpost::PrefsFile prefs;
    prefs.SetProfileDirectory("C:\\PROFILE\\");
    prefs.FindMailDirectory();
    scope.RequireAllClosed();
    std::string mailDirectory;
    prefs.GetMailDirectory(mailDirectory);
    // An empty value gives an empty directory, which no profile check accepts.
    testing_support::Require(mailDirectory.empty() || mailDirectory.back() == '\\',
                             "the mail directory ends with a backslash");
    return 0;
}
