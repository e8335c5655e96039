#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

// JSON text of arrays and dictionaries, and values read back from JSON text.
// Nothing here logs: a value that cannot be written, or text that is not JSON,
// gives nullopt.

// Compact JSON of an array or a dictionary; nullopt for any other value or one
// that JSON cannot hold (data, dates, non-finite numbers).
std::optional<Data> hvk_JSONData(const Value& object);
std::optional<std::string> hvk_JSONString(const Value& object);

// The value of a whole JSON document. Values are mutable here, so these also
// stand for the mutable-container reads.
std::optional<Value> hvk_objectFromJSONData(const Data& data);
std::optional<Value> hvk_objectFromJSONString(std::string_view text);
