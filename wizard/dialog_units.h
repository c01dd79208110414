// Positions of the dialogs in dialog units of their font.
#pragma once

#include <QFont>
#include <QRect>

#include "wizard/dialog_builder.h"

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

}  // namespace wizard
