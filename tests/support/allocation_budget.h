// Running out of memory at a chosen size: a budget for the bytes that work
// buffers may hold at one time.
#pragma once

#include <cstddef>
#include <optional>

namespace testing_support {

// Limits the bytes that blocks may hold at one time (nothing: no limit).
// Blocks already allocated count against the budget.
void SetAllocationBudget(std::optional<size_t> bytes);

}  // namespace testing_support
