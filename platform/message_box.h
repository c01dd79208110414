// Where the program's messages go: a modal box in the wizard, one line on
// standard error in an unattended run.
#pragma once

#include <string_view>

namespace platform {

class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    // Shows one message and returns when it has been seen (the wizard waits
    // for OK; standard error never waits).
    virtual void Present(std::string_view caption, std::string_view text) = 0;
    // A warning about what the user typed: the wizard's box shows the
    // exclamation icon; any other presenter shows it as a message.
    virtual void PresentWarning(std::string_view caption, std::string_view text) {
        Present(caption, text);
    }
};

// Writes "postrider-import: <text>" and a line break to standard error,
// the text converted for display.
class StandardErrorPresenter : public MessagePresenter {
  public:
    void Present(std::string_view caption, std::string_view text) override;
};

// Sends a message, or a warning, to the current presenter.
void PresentMessage(std::string_view caption, std::string_view text);
void PresentWarning(std::string_view caption, std::string_view text);

// Installs a presenter (nullptr puts the standard-error one back); returns
// the one before.
MessagePresenter* SetMessagePresenter(MessagePresenter* presenter);

}  // namespace platform
