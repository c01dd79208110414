// The preferences scanner in update mode: the input gives which of the six
// settings are imported and their values, whether an older "prefs.old" and a
// stray "prefs.js0" lie beside the file (held locked by a run at work, or
// left by a dead one), the read-chunk limit, and then the profile's
// "prefs.js". Whatever happens, the profile keeps its preferences: replaced,
// the previous file is "prefs.old" and an older "prefs.old" is
// "prefs.old.1"; not replaced, "prefs.js" and "prefs.old" are as they were;
// a held stray is left alone; and no temporary copy is left, nor a stray
// that nobody held.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_environment.h"
#include "settings/prefs_update.h"

namespace {

constexpr const char* kPrefs = "C:\\PROFILE\\prefs.js";
constexpr const char* kOld = "C:\\PROFILE\\prefs.old";
constexpr const char* kOlder = "C:\\PROFILE\\prefs.old.1";
constexpr const char* kOldBytes = "older preferences";
constexpr const char* kStray = "C:\\PROFILE\\prefs.js0";
constexpr const char* kStrayBytes = "not ours";
constexpr size_t kLongestValue = 80;
// The one true/false setting.
constexpr size_t kLeaveMailOnServer = core::IndexOf(core::SettingKind::leaveOnServer);

settings::PrefsValues ValuesFrom(FuzzedDataProvider& input) {
    settings::PrefsValues values;
    const uint8_t imported = input.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < values.size(); ++i) {
        if ((imported & (1u << i)) == 0)
            continue;
        if (i == kLeaveMailOnServer)
            values[i] = input.ConsumeBool() ? "true" : "false";
        else
            values[i] = input.ConsumeRandomLengthString(kLongestValue);
    }
    return values;
}

bool IsOneOf(const std::string& name, bool strayHeld, bool olderKept) {
    return name == "prefs.js" || name == "prefs.old" || (strayHeld && name == "prefs.js0") ||
           (olderKept && name == "prefs.old.1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t layout = input.ConsumeIntegral<uint8_t>();
    const bool oldPresent = (layout & 1) != 0;
    const bool strayPresent = (layout & 2) != 0;
    const bool strayHeld = strayPresent && (layout & 4) != 0;
    const settings::PrefsValues values = ValuesFrom(input);
    const std::string prefsBytes = input.ConsumeRemainingBytesAsString();
    scope.AddFile(kPrefs, prefsBytes);
    if (oldPresent)
        scope.AddFile(kOld, kOldBytes);
    if (strayPresent)
        scope.AddFile(kStray, kStrayBytes);
    scope.files().SetReadChunkLimit(chunkLimit);
    platform::FileHandle holder = platform::kNoFile;
    if (strayHeld && (scope.files().OpenUpdate(kStray, false, holder) != platform::FsResult::ok ||
                      scope.files().Lock(holder) != platform::FsResult::ok))
        testing_support::Require(false, "the stray can be held");

    settings::PrefsUpdateRequest request;
    request.profileDirectory = "C:\\PROFILE\\";
    request.values = values;
    const settings::PrefsUpdateOutcome outcome = settings::UpdatePrefs(request);
    const bool replaced = outcome.report.written;
    testing_support::Require(replaced != outcome.failure.has_value(),
                             "an update that did not fail replaced prefs.js");
    if (strayHeld)
        (void)scope.files().Close(holder);
    scope.RequireAllClosed();

    testing_support::Require(scope.files().Exists(kPrefs), "the profile keeps a prefs.js");
    if (replaced)
        testing_support::Require(scope.files().Contents(kOld) == prefsBytes,
                                 "the replaced file is kept as prefs.old");
    else
        testing_support::Require(scope.files().Contents(kPrefs) == prefsBytes,
                                 "a prefs.js not replaced is as it was");
    if (strayHeld)
        testing_support::Require(scope.files().Contents(kStray) == kStrayBytes,
                                 "a stray that a run at work holds is left alone");
    if (oldPresent)
        testing_support::Require(scope.files().Contents(replaced ? kOlder : kOld) == kOldBytes,
                                 "an earlier prefs.old is kept");
    for (const std::string& name : scope.files().List("C:\\PROFILE"))
        testing_support::Require(IsOneOf(name, strayHeld, oldPresent && replaced),
                                 "no temporary copy is left, nor a stray nobody held");
    return 0;
}
