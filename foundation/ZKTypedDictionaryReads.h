#pragma once

#include <cstdint>
#include <string_view>

#include <optional>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURL.h"

// Reads of dictionaries of uncertain content (decoded server JSON, route
// parameters, property lists): a value is taken in its natural type or as a
// string that spells it, and a boolean tells whether one was found, so that a
// missing or mistyped field never stops the caller. Out-parameters are never null.

// The kinds a value can be asked for; Number covers every number kind and booleans.
enum class ZKValueClass { Null, Number, String, Data, Date, Array, Dictionary };

bool zk_isKindOfClass(const Value& value, ZKValueClass valueClass);

// The value under `key` when it is of that kind, else nullptr / the default.
const Value* zk_objectOfClass(const Value& dictionary, ZKValueClass valueClass, std::string_view key);
const Value& zk_objectOfClass(const Value& dictionary, ZKValueClass valueClass, std::string_view key,
                              const Value& defaultObject);

// A number (converted as C converts, no range check) or a string that is wholly
// such a number; false with the out-parameter untouched for a missing key, null,
// containers, dates and strings that are not wholly a number.
bool zk_scanIntegerValue(const Value& dictionary, int64_t* value, std::string_view key);
bool zk_scanUnsignedIntegerValue(const Value& dictionary, uint64_t* value, std::string_view key);
bool zk_scanCGFloatValue(const Value& dictionary, double* value, std::string_view key);

// A date, or a string in the kit's ISO-8601 form. A string that does not parse
// writes nullopt and gives false; anything else leaves `date` untouched.
bool zk_scanDate(const Value& dictionary, std::optional<Date>* date, std::string_view key);

// A string that is an absolute URL. Values have no URL kind of their own, so a
// URL always arrives spelled out. A string that does not parse writes nullptr
// and gives false; anything else leaves `url` untouched.
bool zk_scanURL(const Value& dictionary, Ref<NSURL>* url, std::string_view key);
