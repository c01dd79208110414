#include "wizard/ui_helpers.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "wizard/dialog_builder.h"
#include "wizard/ui_palette.h"

namespace wizard {

void SetNormalFont(const UiPalette& palette, QWidget& window, std::initializer_list<uint16_t> ids) {
    for (uint16_t id : ids) {
        if (QWidget* control = FindControl(window, id)) {
            control->setFont(palette.NormalFont());
            control->update();
        }
    }
}

// Filled one-pixel rows rather than pen strokes, so that the pixels are the
// same whatever the painter's pen caps and scaling.
void DrawEtchedLine(QPainter& painter, const UiPalette& palette, int x, int y, int length) {
    painter.fillRect(QRect(x, y, length + 1, 1), palette.WhitePen().color());
    painter.fillRect(QRect(x + 1, y - 1, length, 1), palette.DarkGreyPen().color());
}

void CenterWindowOver(QWidget& window, const QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return;
    }
    // Qt's right and bottom are the last pixel, Windows' the one after it.
    const QRect main = mainWindow->frameGeometry();
    const QRect own = window.frameGeometry();
    const QPoint mainCentre((main.left() + main.right() + 1) / 2,
                            (main.top() + main.bottom() + 1) / 2);
    const QPoint ownCentre((own.left() + own.right() + 1) / 2, (own.top() + own.bottom() + 1) / 2);
    window.move(window.pos() + (mainCentre - ownCentre));
}

// The window stays on top of the main window as a transient window rather
// than as its child, which the disabled main window would disable too.
void ShowModelessOverMain(QWidget& window, QWidget* mainWindow) {
    if (mainWindow != nullptr && mainWindow->window()->windowHandle() != nullptr) {
        window.winId();
        window.windowHandle()->setTransientParent(mainWindow->window()->windowHandle());
    }
    CenterWindowOver(window, mainWindow);
    window.show();
    if (mainWindow != nullptr) {
        mainWindow->setEnabled(false);
    }
}

void TransparentBlit(QPainter& target, QPoint position, const QImage& source, int sourceX, QRgb key,
                     int width, int height) {
    QImage piece = source.copy(sourceX, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    const QRgb opaqueKey = key | 0xFF000000u;
    for (int y = 0; y < piece.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < piece.width(); ++x) {
            row[x] = (row[x] | 0xFF000000u) == opaqueKey ? 0u : (row[x] | 0xFF000000u);
        }
    }
    target.save();
    target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    target.drawImage(position, piece);
    target.restore();
}

void DrawStripImage(QPainter& target, const QImage& strip, QPoint position, int index,
                    int imageWidth) {
    TransparentBlit(target, position, strip, index * imageWidth, kTransparentKey, imageWidth,
                    kStripImageHeight);
}

void RemoveTrailingBackslash(std::string& path) {
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
}

}  // namespace wizard
