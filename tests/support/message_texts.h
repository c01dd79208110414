// The texts of the program's messages as the code under test shows them.
#pragma once

#include <cstdint>
#include <string>

#include "core/resources.h"

namespace testing_support {

// Message id with its "%1" replaced by argument.
inline std::string MessageText(uint16_t id, const std::string& argument = {}) {
    std::string text = core::LoadText(id);
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

}  // namespace testing_support
