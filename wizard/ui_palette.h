// The fonts, brushes and pens every window of the wizard draws with. One
// instance lives as long as the wizard and is handed to whoever draws.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPen>

class QWidget;

namespace wizard {

class UiPalette {
  public:
    UiPalette();

    // normalFont and boldFont: the page's font at weights 400 and 700, every
    // other attribute kept. Called once the first page exists.
    void CreatePageFonts(const QWidget& page);
    bool HasPageFonts() const { return hasPageFonts_; }
    const QFont& NormalFont() const { return normalFont_; }
    const QFont& BoldFont() const { return boldFont_; }

    const QBrush& LightGreyBrush() const { return lightGrey_; }  // RGB(192, 192, 192)
    const QBrush& BlackBrush() const { return black_; }
    const QBrush& TealBrush() const { return teal_; }  // RGB(0, 128, 128)
    const QPen& WhitePen() const { return whitePen_; }
    const QPen& DarkGreyPen() const { return darkGreyPen_; }  // RGB(64, 64, 64), 1 pixel

  private:
    QFont normalFont_;
    QFont boldFont_;
    bool hasPageFonts_ = false;
    QBrush lightGrey_;
    QBrush black_;
    QBrush teal_;
    QPen whitePen_;
    QPen darkGreyPen_;
};

// The colours of every window whatever the desktop's scheme: light grey
// dialogs and buttons with black text, white fields, a navy selection, and
// grey text on disabled controls.
QPalette ClassicPalette();

}  // namespace wizard
