#pragma once
// Cases that time work against a bound: they run only in an optimised,
// uninstrumented build with enough processors, where the bound means what
// it says.
#include <sched.h>

namespace vntest {

/// Why a timed case cannot run here (null when it can): an unoptimised or
/// instrumented build, or fewer than `processors` processors to run on.
inline const char* whyNotTimed(int processors) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)processors;
    return "timed only in an optimised, uninstrumented build";
#else
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) != 0 || CPU_COUNT(&usable) < processors) {
        return "timed only with more processors to run on";
    }
    return nullptr;
#endif
}

}  // namespace vntest
