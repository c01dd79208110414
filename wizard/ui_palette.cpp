/*
 * Holds the wizard's shared drawing colours, ready from construction, and two fonts that stay Qt's
 * defaults until CreatePageFonts derives them from a page.
 */
#include "wizard/ui_palette.h"

#include <QWidget>

namespace wizard {

UiPalette::UiPalette()
    : lightGrey_(QColor(192, 192, 192)),
      black_(QColor(0, 0, 0)),
      teal_(QColor(0, 128, 128)),
      whitePen_(QColor(255, 255, 255), 1),
      darkGreyPen_(QColor(64, 64, 64), 1) {}

void UiPalette::CreatePageFonts(const QWidget& page) {
    normalFont_ = page.font();
    normalFont_.setWeight(QFont::Normal);
    boldFont_ = page.font();
    boldFont_.setWeight(QFont::Bold);
    hasPageFonts_ = true;
}

}  // namespace wizard
