// The button bar along the bottom of the main window: light grey with an
// etched line, and the five buttons (Next, Cancel, Skip, Back, Finished) at
// their fixed places, shown and enabled by the current page's masks. Tab
// goes through them from left to right.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "wizard/page_navigation.h"

class QPushButton;

namespace wizard {

class UiPalette;

class WizardView : public QWidget {
  public:
    // What the buttons ask of the frame.
    struct Commands {
        std::function<void()> next;
        std::function<void()> skip;
        std::function<void()> back;
        std::function<void()> close;  // Cancel and Finished
    };

    // Creates the five buttons, hidden, each a tab stop with the normal font.
    WizardView(QWidget* parent, const UiPalette& palette, Commands commands);

    // Each button shown (enabled) when its bit is in the mask, hidden
    // (disabled) otherwise.
    void ShowButtons(ButtonMask mask);
    void EnableButtons(ButtonMask mask);

    // The button of one mask bit.
    QPushButton* button(ButtonMask bit) const;
    // What Return presses (Next, else Finished) and what Escape presses
    // (Cancel, else Finished), when shown and enabled; else nullptr.
    QPushButton* defaultButton() const;
    QPushButton* closeButton() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPushButton* Usable(ButtonMask bit) const;
    void MarkDefault();

    const UiPalette& palette;
    std::array<QPushButton*, 5> buttons{};  // in mask-bit order
};

}  // namespace wizard
