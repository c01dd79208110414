// The four one-operation interfaces through which the engines report what
// they find, item by item, before the engine call returns.
#pragma once

#include <string_view>

namespace core {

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
    // A label and its value ("Your name: Ann Lee"); slot is the setting's
    // kind, 1 to 6.
    virtual void OnSetting(std::string_view text, int slot) = 0;
};

}  // namespace core
