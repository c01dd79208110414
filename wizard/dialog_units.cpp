/*
 * Converts positions and sizes from dialog units to pixels, using base units measured once from
 * the font when the object is constructed.
 */
#include "wizard/dialog_units.h"

namespace wizard {

DialogUnits::DialogUnits(const QFont& font) : units_(BaseUnitsOf(font)) {}

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
    return ToPixels({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(cx),
                     static_cast<int16_t>(cy)},
                    units_);
}

QSize DialogUnits::Size(int cx, int cy) const {
    return Rect(0, 0, cx, cy).size();
}

}  // namespace wizard
