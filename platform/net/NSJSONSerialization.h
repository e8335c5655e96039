#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// JSON text to and from loose values. Integers keep their kind (signed, or
// unsigned above the signed range); other numbers become doubles.
class NSJSONSerialization {
 public:
  // The value of a whole JSON document; nullopt and *error set when it is not one.
  static std::optional<Value> JSONObjectWithData(const Data& data, Ref<NSError>* error = nullptr);
  // JSON text, compact unless `prettyPrinted` (two-space indents, one member a
  // line); data and dates are refused (nullopt).
  static std::optional<std::string> dataWithJSONObject(const Value& value, bool prettyPrinted = false);
};
