// SHA-256 of a byte string, as lowercase hex, for digests that are kept as
// test data and must match what sha256sum prints.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

std::string Sha256Hex(std::string_view bytes);

}  // namespace testing_support
