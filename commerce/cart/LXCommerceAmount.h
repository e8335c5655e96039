#pragma once

#include <optional>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/Value.h"

// An amount the server sends as integer cents, as a decimal with exponent -2.
// Money never passes through a binary float: a fractional, negative or
// non-number value, or one beyond a signed 64-bit mantissa, is no amount.
std::optional<NSDecimalNumber> lx_amountFromCents(const Value& cents);
