#pragma once

#include <cstddef>

namespace veltrix::utility {

// Puts back the default actions of the crash signals, so that the trap that
// follows ends the process instead of reaching a handler installed by someone else.
void restore_default_signal_handlers();

// Logs at level 2, under ">>> stack backtrace", at most `count` frames of the
// calling thread's stack after skipping the first `skip` (this function's own
// frame counts as one).
void print_stack_backtrace(size_t count, size_t skip);

}  // namespace veltrix::utility

// The engine's stop on a violated precondition: signal defaults, the stack from
// the failing function's caller on (32 frames after skipping this function's and
// print_stack_backtrace's), then a trap. A macro, so that the failing function is
// the frame that gets skipped. Never returns.
#define VELTRIX_FATAL()                                     \
  do {                                                      \
    ::veltrix::utility::restore_default_signal_handlers();  \
    ::veltrix::utility::print_stack_backtrace(32, 2);       \
    __builtin_trap();                                       \
  } while (0)

// Stops through the fatal path unless the condition holds.
#define VELTRIX_CHECK(condition)          \
  do {                                    \
    if (__builtin_expect(!(condition), 0)) VELTRIX_FATAL(); \
  } while (0)
