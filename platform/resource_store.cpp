/*
 * Keeps one process-wide pointer to a resource bundle and answers lookups by scanning its tables
 * in order, so the first match wins. The pointer is borrowed: an installed bundle and its tables
 * must stay alive until another is installed.
 */
#include "platform/resource_store.h"

#include <cstring>

namespace platform {
namespace {

const ResourceBundle* installed = nullptr;

}  // namespace

const ResourceBundle* InstallResources(const ResourceBundle* bundle) {
    const ResourceBundle* previous = installed;
    installed = bundle;
    return previous;
}

std::span<const uint8_t> FindCustomResource(uint16_t type, uint16_t id) {
    if (installed == nullptr) {
        return {};
    }
    for (const CustomResource& resource : installed->customResources) {
        if (resource.type == type && resource.id == id) {
            return {resource.data, resource.size};
        }
    }
    return {};
}

int LoadStringResource(uint16_t id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (installed == nullptr) {
        return 0;
    }
    for (const StringResource& string : installed->strings) {
        if (string.id != id) {
            continue;
        }
        // One byte is kept for the NUL: with size 4, a 10-byte text is cut to 3 bytes and the
        // terminator goes into buffer[3].
        int copied = string.length < size - 1 ? string.length : size - 1;
        if (copied > 0) {
            std::memcpy(buffer, string.text, static_cast<size_t>(copied));
        }
        buffer[copied] = '\0';
        return copied;
    }
    return 0;
}

}  // namespace platform
