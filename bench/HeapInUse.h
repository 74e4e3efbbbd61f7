// The bytes the heap holds in use, for the benchmarks that report the memory
// a step takes as the difference before and after it.
#pragma once

#include <malloc.h>

#include <cstddef>

namespace qm::bench {

inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace qm::bench
