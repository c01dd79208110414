// The suite's profile catalogue: the input is "lmvd.ini" in the Windows
// directory; every profile it lists is looked up again by its name. Reads
// are whole, as the host's are: each lookup reads the file many times as its
// buffer grows, and byte-sized reads of long lines would only make the run
// slow (the INI reader's refills are fuzzed on their own).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sinks.h"
#include "fuzz/fuzz_environment.h"
#include "quillpost/profile_catalogue.h"

namespace {

class RecordingSink : public core::ProfileSink {
  public:
    void OnProfile(std::string_view name, bool isCurrentUser) override {
        testing_support::Require(!currentReported, "the current profile is reported last");
        currentReported = isCurrentUser;
        names.emplace_back(name);
    }
    std::vector<std::string> names;
    bool currentReported = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::FuzzScope scope;
    scope.AddFile("C:\\WINDOWS\\lmvd.ini",
                  std::string_view(reinterpret_cast<const char*>(data), size));

    RecordingSink sink;
    quillpost::EnumerateProfiles(sink);
    std::string directory;
    for (const std::string& name : sink.names) {
        if (quillpost::GetProfileDirectory(name, directory))
            testing_support::Require(!directory.empty() && directory.back() == '\\',
                                     "a profile directory ends with a backslash");
    }
    scope.RequireAllClosed();
    return 0;
}
