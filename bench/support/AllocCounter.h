#pragma once
// Counts every heap allocation of the process (the benchmark binary replaces the global
// allocator with counting wrappers).
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
// While on, every allocation also writes its backtrace to stderr (to find where they come from).
void SetAllocationTrace(bool on);
}
