#pragma once

#include <cstdint>
#include <string_view>

#include "platform/foundation/Value.h"

// Unsigned counters in a keyed archive. An archive here is a dictionary Value
// (the archived form that objects encode into and decode from).

// Stores the value as an unsigned number under the key.
void zk_encodeUnsignedIntegerValue(Value& archive, uint64_t value, std::string_view key);
// Reads the number under the key into `value`; false, with `value` untouched,
// when the key is missing or holds something other than a number.
bool zk_decodeUnsignedIntegerValue(const Value& archive, uint64_t* value, std::string_view key);
