/*
 * Both loaders share one path: look up the resource's bytes by type and id, then let Qt decode
 * them with the format named; without bytes, decoding is skipped and the default null image is
 * returned.
 */
#include "wizard/artwork.h"

#include <span>

#include "core/text_ids.h"
#include "platform/resource_store.h"

namespace wizard {
namespace {

QImage LoadImage(uint16_t type, uint16_t id, const char* format) {
    const std::span<const uint8_t> bytes = platform::FindCustomResource(type, id);
    QImage image;
    if (!bytes.empty()) {
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format);
    }
    return image;
}

}  // namespace

QImage LoadBitmapResource(uint16_t id) {
    return LoadImage(core::ResourceType::kBitmap, id, "BMP");
}

QImage LoadIconResource(uint16_t id) {
    return LoadImage(core::ResourceType::kIcon, id, "PNG");
}

}  // namespace wizard
