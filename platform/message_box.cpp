/*
 * Passes each message to the one presenter installed at the time, which is the standard-error one
 * until another is set.
 */
#include "platform/message_box.h"

#include "platform/code_page.h"
#include "platform/system.h"

namespace platform {
namespace {

StandardErrorPresenter standardError;
MessagePresenter* current = &standardError;

}  // namespace

void StandardErrorPresenter::Present(std::string_view /*caption*/, std::string_view text) {
    std::string line = "postrider-import: ";
    line += ForDisplay(text);
    line += '\n';
    WriteStandardError(line);
}

void PresentMessage(std::string_view caption, std::string_view text) {
    current->Present(caption, text);
}

void PresentWarning(std::string_view caption, std::string_view text) {
    current->PresentWarning(caption, text);
}

MessagePresenter* SetMessagePresenter(MessagePresenter* presenter) {
    MessagePresenter* previous = current;
    // Never left null, so the calls above need no check. The presenter is not owned and must
    // outlive its time here.
    current = presenter != nullptr ? presenter : &standardError;
    return previous;
}

}  // namespace platform
