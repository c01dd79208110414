/*
 * Present returns only after the box is closed; the QPointer turns null if the owner window is
 * destroyed, and the box then has no parent.
 */
#include "wizard/message_box_presenter.h"

#include <QMessageBox>

#include "wizard/ansi_text.h"

namespace wizard {

void MessageBoxPresenter::Present(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok,
                    owner.data());
    box.exec();
}

}  // namespace wizard
