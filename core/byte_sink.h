// Where a writer can send its bytes instead of a file: a stage that rewrites
// the text on its way out.
#pragma once

#include <cstdint>

namespace core {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Takes count bytes; false when they could not be passed on.
    [[nodiscard]] virtual bool Take(const char* bytes, uint32_t count) = 0;
};

}  // namespace core
