// Why an engine stopped, as a value the front ends present: which text,
// which path (or name) fills its "%1", and the file system's cause where one
// is known.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace core {

struct Failure {
    uint16_t text = 0;     // a TextId
    std::string argument;  // the path or name of the text's "%1"; empty for a text without one
    platform::FsResult cause = platform::FsResult::ok;  // ok: no file-system cause is known

    bool operator==(const Failure&) const = default;
};

}  // namespace core
