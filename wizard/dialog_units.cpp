#include "wizard/dialog_units.h"

#include <QWidget>
#include <QWindow>

#include "wizard/dialog_builder.h"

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

void CenterWindowOver(QWidget& window, const QWidget* mainWindow) {
    if (mainWindow == nullptr)
        return;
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
    if (mainWindow != nullptr)
        mainWindow->setEnabled(false);
}

}  // namespace wizard
