#pragma once

#include <string_view>

#include "platform/foundation/Value.h"

// Reads of a kit archive (a dictionary Value). A missing key, or one holding
// something else, reads as 0 or false, as an unarchiver's decode does.
double VXDecodeDouble(const Value& archive, std::string_view key);
bool VXDecodeBool(const Value& archive, std::string_view key);
