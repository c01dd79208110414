// Catches the messages the code under test shows, for the life of the object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace testing_support {

// Keeps every message text, in order.
class CapturingPresenter : public platform::MessagePresenter {
  public:
    void Present(std::string_view /*caption*/, std::string_view text) override {
        texts.emplace_back(text);
    }
    std::vector<std::string> texts;
};

class CapturedMessages {
  public:
    CapturedMessages() : previous_(platform::SetMessagePresenter(&presenter_)) {}
    ~CapturedMessages() { platform::SetMessagePresenter(previous_); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    const std::vector<std::string>& texts() const { return presenter_.texts; }
    void Clear() { presenter_.texts.clear(); }

  private:
    CapturingPresenter presenter_;
    platform::MessagePresenter* previous_;
};

}  // namespace testing_support
