#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"

// An id (or another count) as an unsigned number value, the kind the pages,
// routes and tracking read ids as.
inline Value lx_numberValue(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }
