/*
 * Gates allocations by a byte budget, which is stored before the gate is installed.
 */
#include "tests/support/allocation_budget.h"

#include "platform/memory.h"

namespace testing_support {
namespace {

size_t budget = 0;

bool WithinBudget(size_t held, size_t size) {
    // The first test keeps the subtraction from wrapping below zero.
    return held <= budget && size <= budget - held;
}

}  // namespace

void SetAllocationBudget(std::optional<size_t> bytes) {
    budget = bytes.value_or(0);
    platform::SetAllocationGate(bytes ? WithinBudget : nullptr);
}

}  // namespace testing_support
