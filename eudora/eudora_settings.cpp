#include "eudora/eudora_settings.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/buffers.h"
#include "core/directory_enumerator.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"
#include "platform/ini_file.h"

namespace eudora {
namespace {

constexpr uint32_t kWorkBufferSize = 1024;
// A result of kWorkBufferSize - 1 may be a cut value, which is never imported.
constexpr uint32_t kCutResult = kWorkBufferSize - 1;
constexpr std::string_view kIniPattern = "*.ini";
constexpr const char* kLabelsSection = "Labels";
constexpr std::string_view kLabelTextKey = "LabelText";
constexpr std::string_view kLabelKey = "Label";
constexpr std::string_view kDefaultLabel = "Label ";
// "r,g,b,": the colour before a name in [Labels].
constexpr int kColourCommas = 3;

// Reads one key of the [Settings] section into the work buffer; the value,
// or nothing for a missing, empty or possibly cut one.
class SettingsReader {
  public:
    SettingsReader(std::string path, char* workBuffer)
        : iniPath(std::move(path)),
          section(core::LoadText(core::TextId::kSettingsSection)),
          buffer(workBuffer) {}

    // False for a file that cannot be read, as far as this key needed, too
    // (failure then tells why); once it could not, nothing more is read.
    bool Read(uint16_t keyId, std::string_view& value) {
        if (failure)
            return false;
        std::memset(buffer, 0, kWorkBufferSize);
        const std::string key = core::LoadText(keyId);
        platform::FsResult read = platform::FsResult::ok;
        const uint32_t count = platform::GetPrivateProfileString(
            section.c_str(), key.c_str(), "", buffer, kWorkBufferSize, iniPath, read);
        if (read != platform::FsResult::ok)
            failure = core::Failure{core::TextId::kSettingsReadError, iniPath, read};
        if (failure || count == kCutResult || count == 0)
            return false;
        value = std::string_view(buffer, count);
        return true;
    }

    std::optional<core::Failure> failure;

  private:
    std::string iniPath;
    std::string section;
    // Borrowed: it must hold kWorkBufferSize bytes and outlive the reader.
    char* buffer;
};

// POPAccount user@host: the user name (even an empty one) and, when text
// follows the "@", the server. Without an "@" nothing.
void ReportPopAccount(SettingsReader& reader, core::SettingSink& sink) {
    std::string_view account;
    if (!reader.Read(core::TextId::kPopAccountKey, account))
        return;
    const size_t at = account.find('@');
    if (at == std::string_view::npos)
        return;
    sink.OnSetting(core::SettingKind::popUserName, account.substr(0, at));
    const std::string_view server = account.substr(at + 1);
    if (!server.empty())
        sink.OnSetting(core::SettingKind::popServer, server);
}

void ReportPlain(SettingsReader& reader, core::SettingSink& sink, uint16_t keyId,
                 core::SettingKind kind) {
    std::string_view value;
    if (reader.Read(keyId, value))
        sink.OnSetting(kind, value);
}

void ReportLeaveOnServer(SettingsReader& reader, core::SettingSink& sink) {
    std::string_view value;
    if (!reader.Read(core::TextId::kLeaveMailOnServerKey, value))
        return;
    const std::string word =
        core::LoadText(value.front() == '1' ? core::TextId::kTrue : core::TextId::kFalse);
    sink.OnSetting(core::SettingKind::leaveOnServer, word);
}

}  // namespace

bool FindEudoraIni(std::string_view eudoraDir, std::string& path) {
    std::string directory(eudoraDir);
    core::AddTrailingBackslash(directory);
    path = directory + core::Texts().eudoraIniName;
    // One that is there in any form is the settings file, read or not.
    if (core::MayExist(path))
        return true;
    core::DirectoryEnumerator listing(directory, kIniPattern, false);
    std::string name;
    if (!listing.Next(path, name))
        return false;
    return core::KnownToBeFile(path);
}

std::string AttachmentFolderOf(std::string_view eudoraDir, const std::string& iniPath) {
    constexpr const char* kAttachmentFolderKey = "AutoReceiveAttachmentsDirectory";
    constexpr uint32_t kFolderValueSize = 1024;
    if (!iniPath.empty()) {
        const std::string section = core::LoadText(core::TextId::kSettingsSection);
        char value[kFolderValueSize];
        const uint32_t length = platform::GetPrivateProfileString(
            section.c_str(), kAttachmentFolderKey, "", value, kFolderValueSize, iniPath);
        // A value that filled the buffer may have been cut: not trusted.
        if (length > 0 && length < kFolderValueSize - 1) {
            const std::string folder = platform::AcceptPath(std::string_view(value, length));
            if (core::KnownToBeDirectory(folder))
                return folder;
        }
    }
    std::string folder(eudoraDir);
    core::AppendPathComponent(folder, "attach");
    return folder;
}

namespace {

// The settings file of eudoraDir and the work buffer it is read through;
// false when there is no such file, or no memory (failure says so).
bool PrepareReading(std::string_view eudoraDir, std::string& iniPath, platform::ByteBlock& work,
                    std::optional<core::Failure>& failure) {
    if (!FindEudoraIni(eudoraDir, iniPath))
        return false;
    if (core::AllocateBuffer(work, kWorkBufferSize))
        return true;
    failure = core::Failure{core::TextId::kNoMemory, {}, platform::FsResult::ok};
    return false;
}

}  // namespace

// A failure ends the reading; what was reported before it is of no use to
// the caller.
std::optional<core::Failure> ReadEudoraSettings(std::string_view eudoraDir,
                                                core::SettingSink& sink) {
    std::string iniPath;
    platform::ByteBlock work;
    std::optional<core::Failure> failure;
    if (!PrepareReading(eudoraDir, iniPath, work, failure))
        return failure;
    SettingsReader reader(std::move(iniPath), work.data());
    ReportPopAccount(reader, sink);
    ReportPlain(reader, sink, core::TextId::kRealNameKey, core::SettingKind::realName);
    ReportPlain(reader, sink, core::TextId::kReturnAddressKey, core::SettingKind::returnAddress);
    ReportPlain(reader, sink, core::TextId::kSmtpServerKey, core::SettingKind::smtpServer);
    ReportLeaveOnServer(reader, sink);
    return reader.failure;
}

LabelNames DefaultLabelNames() {
    LabelNames names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::string(kDefaultLabel) + std::to_string(i + 1);
    return names;
}

namespace {

// The name of a [Labels] value: what follows the colour's third comma.
std::string_view NameAfterColour(std::string_view value) {
    for (int comma = 0; comma < kColourCommas; ++comma) {
        const size_t at = value.find(',');
        if (at == std::string_view::npos)
            return {};
        value.remove_prefix(at + 1);
    }
    return value;
}

// One key's value; empty when missing, empty or possibly cut.
std::string_view ReadValue(const char* section, const std::string& key, char* buffer,
                           const std::string& iniPath, platform::FsResult& read) {
    const uint32_t count = platform::GetPrivateProfileString(section, key.c_str(), "", buffer,
                                                             kWorkBufferSize, iniPath, read);
    if (read != platform::FsResult::ok || count == kCutResult)
        return {};
    return std::string_view(buffer, count);
}

}  // namespace

std::optional<core::Failure> ReadLabelNames(std::string_view eudoraDir, LabelNames& names) {
    names = DefaultLabelNames();
    std::string iniPath;
    platform::ByteBlock work;
    std::optional<core::Failure> failure;
    if (!PrepareReading(eudoraDir, iniPath, work, failure))
        return failure;
    const std::string settings = core::LoadText(core::TextId::kSettingsSection);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        platform::FsResult read = platform::FsResult::ok;
        std::string_view name = ReadValue(settings.c_str(), std::string(kLabelTextKey) + number,
                                          work.data(), iniPath, read);
        if (name.empty() && read == platform::FsResult::ok)
            name = NameAfterColour(ReadValue(kLabelsSection, std::string(kLabelKey) + number,
                                             work.data(), iniPath, read));
        if (read != platform::FsResult::ok)
            return core::Failure{core::TextId::kSettingsReadError, iniPath, read};
        if (!name.empty())
            names[i] = name;
    }
    return std::nullopt;
}

uint16_t SettingLabelOf(core::SettingKind kind) {
    switch (kind) {
        case core::SettingKind::smtpServer:
            return core::TextId::kSmtpServerLabel;
        case core::SettingKind::popServer:
            return core::TextId::kPopServerLabel;
        case core::SettingKind::leaveOnServer:
            return core::TextId::kLeaveMailOnServerLabel;
        case core::SettingKind::popUserName:
            return core::TextId::kPopUserNameLabel;
        case core::SettingKind::returnAddress:
            return core::TextId::kReturnAddressLabel;
        case core::SettingKind::realName:
            return core::TextId::kRealNameLabel;
    }
    return core::TextId::kRealNameLabel;
}

}  // namespace eudora
