#pragma once
// Counts every heap allocation of the process: the benchmark binary defines malloc, calloc,
// realloc and the aligned allocations as counting wrappers around the C library's own, so
// operator new and the physics library's allocations count alike. (In a sanitizer build the
// runtime owns malloc, and only operator new is counted.)
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
// While on, every allocation also writes its backtrace to stderr (to find where they come from).
void SetAllocationTrace(bool on);
}  // namespace bench
