// The unattended command line: the input is what follows "-c ", parsed into
// the reader's fields and the collision answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/control_file_reader.h"
#include "core/import_job.h"
#include "fuzz/fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::FuzzScope scope;
    const std::string keys(reinterpret_cast<const char*>(data), size);
    core::ImportJob job;
    core::ControlFileReader reader("-c " + keys, job);
    (void)reader.ParseCommandLine();
    scope.RequireAllClosed();
    return 0;
}
