// The step list on the left of the main window: the six step names, the
// current one bold on a teal band, and a black separator at the right edge.
#pragma once

#include <QWidget>
#include <array>

namespace wizard {

class UiPalette;

class StepsView : public QWidget {
  public:
    // Loads the six step names; no step is highlighted beyond the first.
    StepsView(QWidget* parent, const UiPalette& palette);

    // Highlights step index (0 to 5); the list repaints only when it changes.
    void SetCurrentStep(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<QString, 6> stepNames;
    int current = 0;
    const UiPalette& palette;
};

}  // namespace wizard
