// The program's pictures from its resources: bitmaps (BMP files) and icons
// (PNG files) as Qt images.
#pragma once

#include <QImage>

#include <cstdint>

namespace wizard {

// A null image when the resource is missing or cannot be read.
QImage LoadBitmapResource(uint16_t id);
QImage LoadIconResource(uint16_t id);

}  // namespace wizard
