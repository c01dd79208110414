#include "wizard/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>
#include <QWindow>

namespace wizard {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = metrics.height();
}

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
    return {x * baseX_ / 4, y * baseY_ / 8, cx * baseX_ / 4, cy * baseY_ / 8};
}

QSize DialogUnits::Size(int cx, int cy) const {
    return {cx * baseX_ / 4, cy * baseY_ / 8};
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
