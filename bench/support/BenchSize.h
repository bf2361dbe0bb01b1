#pragma once
// The size a benchmark runs at. Unset, VN_BENCH_SCALE leaves every size as
// its figure is defined (100,000 jobs, 50 MB of log, ...); CI's smoke run
// (scripts/bench-smoke) sets it to a fraction, such as 0.03, so that each
// benchmark runs once at a few thousand rows and its ratios still compare
// against baselines of the same size.
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vnbench {

inline double sizeScale() {
    const char* v = std::getenv("VN_BENCH_SCALE");
    const double s = v ? std::atof(v) : 0.0;
    return s > 0.0 && s < 1.0 ? s : 1.0;
}

/// `full` at the scale asked for, never below `least`.
inline int benchSize(int full, int least = 1) {
    return std::max(least, static_cast<int>(std::lround(full * sizeScale())));
}

}  // namespace vnbench
