// The wizard's messages: a modal box with the program's name as caption, the
// text and an OK button, no icon; a warning with the exclamation icon.
#pragma once

#include <QMessageBox>
#include <QPointer>

#include "platform/message_box.h"

class QWidget;

namespace wizard {

class MessageBoxPresenter : public platform::MessagePresenter {
  public:
    // Boxes are centred over the window given, when there is one.
    explicit MessageBoxPresenter(QWidget* window = nullptr) : owner(window) {}
    void Present(std::string_view caption, std::string_view text) override;
    void PresentWarning(std::string_view caption, std::string_view text) override;

  private:
    void Show(QMessageBox::Icon icon, std::string_view caption, std::string_view text);

    QPointer<QWidget> owner;
};

}  // namespace wizard
