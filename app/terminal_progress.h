// The percentage of an unattended run on one updating line of a terminal.
// While it is installed, messages first clear the line, so each
// message stands on a line of its own. The percentage of a job never goes
// back.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/progress_task.h"
#include "platform/message_box.h"

namespace app {

class TerminalProgress : public core::ProgressMeter, public platform::MessagePresenter {
  public:
    // Installs itself as the message presenter.
    TerminalProgress();
    // Clears the line and puts back what was installed before.
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(uint16_t titleId, int percent) override;
    void Finish() override;
    void Present(std::string_view caption, std::string_view text) override;

  private:
    platform::MessagePresenter* previousPresenter_;
    uint16_t shownTitle_ = 0;
    int shownPercent_ = -1;  // -1: no line shown
    // The highest percentage of the job in hand: shown again rather than a
    // lower one (an estimate may grow its total as it goes).
    uint16_t highestTitle_ = 0;
    int highestPercent_ = 0;
    size_t lineLength_ = 0;
};

}  // namespace app
