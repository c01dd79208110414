/*
 * Shows a text in a modal Qt box; both public calls end in Show, which returns once the box is
 * closed.
 */
#include "wizard/message_box_presenter.h"

#include <QMessageBox>

#include "wizard/ansi_text.h"

namespace wizard {

void MessageBoxPresenter::Present(std::string_view caption, std::string_view text) {
    Show(QMessageBox::NoIcon, caption, text);
}

void MessageBoxPresenter::PresentWarning(std::string_view caption, std::string_view text) {
    Show(QMessageBox::Warning, caption, text);
}

void MessageBoxPresenter::Show(QMessageBox::Icon icon, std::string_view caption,
                               std::string_view text) {
    // A window destroyed meanwhile reads as null here, which leaves the box without a parent.
    QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok, owner.data());
    box.exec();
}

}  // namespace wizard
