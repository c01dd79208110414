// Eudora's settings file as the import reads it: the input (its last byte
// picks the read-chunk limit) is "eudora.ini", read for the six account
// settings and for the [Mappings] of attachment types.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/sinks.h"
#include "eudora/eudora_settings.h"
#include "fuzz/fuzz_environment.h"
#include "mailbox/mime_type_map.h"

namespace {

constexpr const char* kEudoraDirectory = "C:\\EUDORA\\";
// Lies directly in kEudoraDirectory, so the settings reader and the type map get the same bytes.
constexpr const char* kSettingsFile = "C:\\EUDORA\\eudora.ini";
constexpr size_t kLongestType = 255;
// Repeats the constant of the same name in eudora_settings.cpp, which is local to that file;
// change both together.
constexpr size_t kWorkBufferSize = 1024;

// Checks each setting as it is reported. The reader drops a result of 1023 as possibly cut, so the
// longest value it passes on has 1022 bytes.
class CheckingSink : public core::SettingSink {
  public:
    void OnSetting(core::SettingKind kind, std::string_view value) override {
        testing_support::Require(core::IndexOf(kind) < core::kSettingKinds,
                                 "a setting has one of the six kinds");
        testing_support::Require(value.size() < kWorkBufferSize,
                                 "a value fits the reader's buffer");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    scope.files().SetReadChunkLimit(
        testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>()));
    scope.AddFile(kSettingsFile, input.ConsumeRemainingBytesAsString());

    CheckingSink sink;
    // The result is ignored: an input that cannot be read as settings breaks no property here.
    eudora::ReadEudoraSettings(kEudoraDirectory, sink);
    mailbox::MimeTypeMap types;
    types.LoadMimeMappings(kSettingsFile);
    scope.RequireAllClosed();
    std::string type;
    // The empty extension is looked up too. Finding no type is fine for any of the four; only a
    // type that is found has to keep to the limits.
    for (const char* extension : {"txt", "gif", "doc", ""}) {
        if (types.LookupMimeType(extension, type))
            testing_support::Require(!type.empty() && type.size() <= kLongestType,
                                     "a mapped type is a short, non-empty text");
    }
    return 0;
}
