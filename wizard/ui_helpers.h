// Drawing and window helpers shared by every window of the wizard.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <cstdint>
#include <initializer_list>
#include <string>

class QPainter;
class QWidget;

namespace wizard {

class UiPalette;

// The colour of an image strip that lets the target show through.
inline constexpr QRgb kTransparentKey = qRgb(255, 0, 255);
// Every strip image is this high.
inline constexpr int kStripImageHeight = 15;

// Gives the window's controls with these ids the palette's normal font and
// repaints them; ids the window lacks are passed over.
void SetNormalFont(const UiPalette& palette, QWidget& window, std::initializer_list<uint16_t> ids);

// A sunken line on light grey: row y white from column x to x + length, and
// above it row y - 1 dark grey from x + 1 to x + length.
void DrawEtchedLine(QPainter& painter, const UiPalette& palette, int x, int y, int length);

// Moves a top-level window so that its centre lies on the main window's
// (each centre rounded toward zero, as Windows halves a rectangle).
void CenterWindowOver(QWidget& window, const QWidget* mainWindow);
// CenterWindowOver, show, then disable the main window; the window enables
// it again when it ends.
void ShowModelessOverMain(QWidget& window, QWidget* mainWindow);

// Copies the width x height rectangle at (sourceX, 0) of source to position,
// leaving the target as it was wherever the source has the key colour.
void TransparentBlit(QPainter& target, QPoint position, const QImage& source, int sourceX, QRgb key,
                     int width, int height);
// Image index of a strip of equal images, each imageWidth wide and 15 high,
// with kTransparentKey transparent.
void DrawStripImage(QPainter& target, const QImage& strip, QPoint position, int index,
                    int imageWidth);

// Drops one trailing backslash; a path without one, or an empty path, stays.
void RemoveTrailingBackslash(std::string& path);

}  // namespace wizard
