// Timing helpers shared by the benchmarks.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace velmo::bench {

// CPU time of this process in milliseconds.
inline double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The middle value of a non-empty list (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace velmo::bench
