/*
 * Keeps one percentage line on standard error up to date by rewriting it from its start, and wipes
 * that line before it passes a message on to the presenter that was installed before.
 */
#include "app/terminal_progress.h"

#include <string>

#include "core/resources.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace app {

TerminalProgress::TerminalProgress() : previousPresenter_(platform::SetMessagePresenter(this)) {}

TerminalProgress::~TerminalProgress() {
    Finish();
    platform::SetMessagePresenter(previousPresenter_);
}

void TerminalProgress::Show(uint16_t titleId, int percent) {
    // The title tells jobs apart: 35 after 40 under the same title is shown as 40, while a new
    // title may start lower.
    if (titleId == highestTitle_ && percent < highestPercent_)
        percent = highestPercent_;
    highestTitle_ = titleId;
    highestPercent_ = percent;
    if (titleId == shownTitle_ && percent == shownPercent_)
        return;
    std::string line = "\r";
    line += platform::ForDisplay(core::LoadText(titleId));
    line += ' ';
    line += std::to_string(percent);
    line += '%';
    // The carriage return takes up no column. Spaces then cover what a longer previous line would
    // leave standing.
    size_t length = line.size() - 1;
    if (length < lineLength_)
        line.append(lineLength_ - length, ' ');
    platform::WriteStandardError(line);
    shownTitle_ = titleId;
    shownPercent_ = percent;
    lineLength_ = length;
}

void TerminalProgress::Finish() {
    if (shownPercent_ < 0)
        return;
    std::string blank = "\r";
    blank.append(lineLength_, ' ');
    blank += '\r';
    platform::WriteStandardError(blank);
    // The highest percentage is kept, so the line does not go back after a message.
    shownTitle_ = 0;
    shownPercent_ = -1;
    lineLength_ = 0;
}

void TerminalProgress::Present(std::string_view caption, std::string_view text) {
    Finish();
    previousPresenter_->Present(caption, text);
}

}  // namespace app
