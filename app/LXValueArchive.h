#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

// The stored form of the app's session objects: a binary property list of a
// Value that keeps what a plain list loses. Unsigned integers and nulls are
// marked, so signed and unsigned numbers come back apart; an app object is a
// dictionary whose "$class" names its class, kept as it stands. Dictionary keys
// of the caller that begin with "$" are escaped, so no stored key is mistaken
// for a marker.

// The largest archive written; session objects are a few kilobytes.
inline constexpr size_t kValueArchiveMaximumSize = 16u << 20;
// Containers nested deeper than this are not archived (the property-list limit,
// less the levels the archive adds).
inline constexpr size_t kValueArchiveMaximumDepth = 500;
// The key that names an app object's class in its dictionary.
inline constexpr const char* kValueArchiveClassKey = "$class";

// The archive of `value`, or nullopt when it is too deep, too large or holds
// something a property list cannot (a date out of range).
std::optional<Data> archiveValue(const Value& value);
// The value of an archive, or nullopt when the bytes are not one.
std::optional<Value> unarchiveValue(const Data& data);

// A one-line description for logs: at most a few hundred bytes, whatever the
// value's size or depth.
std::string describeValueForLog(const Value& value);
