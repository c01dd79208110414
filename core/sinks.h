// The four one-operation interfaces through which the engines report what
// they find, item by item, before the engine call returns.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

// The six account settings the import carries over from Eudora, in the order
// the preferences update takes their values.
enum class SettingKind {
    smtpServer,
    popServer,
    leaveOnServer,
    popUserName,
    returnAddress,
    realName
};
inline constexpr size_t kSettingKinds = 6;

// The place of a kind in a list of one entry per kind.
constexpr size_t IndexOf(SettingKind kind) {
    return static_cast<size_t>(kind);
}

class ProfileSink {
  public:
    virtual ~ProfileSink() = default;
    // Each profile of the catalogue with isCurrentUser false, then once the
    // suite's current user with true.
    virtual void OnProfile(std::string_view name, bool isCurrentUser) = 0;
};

class MailboxSink {
  public:
    virtual ~MailboxSink() = default;
    // A mailbox name; one ending in a backslash is a folder node.
    virtual void OnMailbox(std::string_view name) = 0;
};

class NicknameFileSink {
  public:
    virtual ~NicknameFileSink() = default;
    virtual void OnNicknameFile(std::string_view displayName) = 0;
};

class SettingSink {
  public:
    virtual ~SettingSink() = default;
    // One setting found: its kind and its value as the settings file gives it.
    virtual void OnSetting(SettingKind kind, std::string_view value) = 0;
};

}  // namespace core
