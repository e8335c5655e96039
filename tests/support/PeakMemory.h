#pragma once

#include <sys/resource.h>

#include <cstdint>

// The most memory the process has held resident so far, in bytes. Tests
// compare it before and after a step to see that the step never held some
// huge input whole; it only ever grows, so the check is loose by nature.
inline uint64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

