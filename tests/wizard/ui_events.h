// Mouse and key input for the wizard's widget tests, delivered as the
// window system would, without a display.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace wizard_testing {

inline void Press(QWidget* widget, QPoint at, QEvent::Type type = QEvent::MouseButtonPress) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(type, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void Click(QWidget* widget, QPoint at) {
    Press(widget, at);
}

// A double click arrives as a press, then a double-click press.
inline void DoubleClick(QWidget* widget, QPoint at) {
    Press(widget, at);
    Press(widget, at, QEvent::MouseButtonDblClick);
}

inline void Key(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

}  // namespace wizard_testing
