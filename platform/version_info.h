// The product version of a Windows program file, read from its version
// resource without any help from Windows. The parser works on any random-access
// byte source, so tests (and fuzzers) can feed it bytes from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Bytes that can be read at any offset.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Copies count bytes from offset into buffer; false when fewer than count
    // bytes are there or the read fails (buffer is then undefined).
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

// dwProductVersionMS of the VS_FIXEDFILEINFO in the version resource of a
// 16-bit (NE) or 32/64-bit (PE) program image, walking MZ header, resource
// table and version block; the first version resource (first name, first
// language) counts. 0 for anything else: no MZ header, another format, no
// version resource, a wrong signature, or any offset or length that leads
// outside the bytes. Reads a bounded number of bytes whatever the input.
uint32_t ParseProductVersion(ByteSource& source);

// dwProductVersionMS of the VS_FIXEDFILEINFO in the version resource of a
// 16-bit (NE) or 32/64-bit (PE) program file: major version in the high
// 16 bits, minor in the low 16. 0 for any other file, a file without a
// version resource, or one that is truncated or damaged anywhere on the way;
// also 0 when the file cannot be opened.
uint32_t ReadProductVersion(std::string_view dosPath);

}  // namespace platform
