// Positions of the dialogs in dialog units of their font, and placing a
// dialog over the main window.
#pragma once

#include <QFont>
#include <QRect>

#include "wizard/dialog_builder.h"

class QWidget;

namespace wizard {

class DialogUnits {
  public:
    // The base units of a font (BaseUnitsOf).
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int cx, int cy) const;
    QSize Size(int cx, int cy) const;

  private:
    BaseUnits units_;
};

// Moves a top-level window so that its centre lies on the main window's.
void CenterWindowOver(QWidget& window, const QWidget* mainWindow);
// CenterWindowOver, show, then disable the main window; the window enables
// it again when it ends.
void ShowModelessOverMain(QWidget& window, QWidget* mainWindow);

}  // namespace wizard
