// The program's compiled-in resources, looked up as Windows looks up a
// module's resources: custom resources by type and id, string-table texts by id.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

struct CustomResource {
    uint16_t type;  // 12000, 13000, 14000
    uint16_t id;
    const uint8_t* data;  // the resource's bytes as the script gave them
    uint32_t size;
};

struct StringResource {
    uint16_t id;
    const char* text;  // bytes in the text's code page, not NUL-terminated
    uint16_t length;
};

struct ResourceBundle {
    std::span<const CustomResource> customResources;
    std::span<const StringResource> strings;
};

// Installs the bundle the lookups below read (the program's own, or a test's);
// returns the one before. nullptr leaves no resources at all.
const ResourceBundle* InstallResources(const ResourceBundle* bundle);

// FindResource and LockResource in one: the bytes of a custom resource, or
// an empty span when there is none (or no bundle is installed). The bytes
// live as long as the bundle.
std::span<const uint8_t> FindCustomResource(uint16_t type, uint16_t id);

// LoadString: copies the text of id into buffer, cut to size - 1 bytes, NUL-
// terminated; returns the bytes copied, 0 for a missing text (buffer then
// holds an empty string). Without a buffer, or with a size below 1, nothing
// is written and the result is 0.
int LoadStringResource(uint16_t id, char* buffer, int size);

}  // namespace platform
