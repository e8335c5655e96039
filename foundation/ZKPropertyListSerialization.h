#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/Value.h"

// Reading and writing a dictionary or an array as a property-list file, where
// the app keeps settings and metadata. Failures are false or null; an error is
// given where the stream, the property-list reader or writer, or the file
// replacement supplies one. `error` and `format` may be null.

// Whether the value can be written as a property list in that format.
bool zk_isValidPropertyListForFormat(const Value& plist, NSPropertyListFormat format);

// Writes the value through an output stream. Atomically, the list goes to a
// unique temporary file beside the target that then replaces it: the previous
// file stays untouched on failure and no temporary file is left behind. Not
// atomically, a failed write can leave a partly written (or emptied) file.
bool zk_writeToPropertyListAtPath(const Value& plist, const std::string& path, bool atomically, uint64_t options,
                                  NSPropertyListFormat format, Ref<NSError>* error = nullptr);

// The property list read from the file when its root is a dictionary (or an
// array); null otherwise. A root of the other kind gives null without an error;
// a file that cannot be opened gives null with the stream's error. The read
// options travel through (a Value is always mutable).
Value zk_dictionaryWithPropertyListAtPath(const std::string& path, uint64_t options = NSPropertyListImmutable,
                                          NSPropertyListFormat* format = nullptr, Ref<NSError>* error = nullptr);
Value zk_arrayWithPropertyListAtPath(const std::string& path, uint64_t options = NSPropertyListImmutable,
                                     NSPropertyListFormat* format = nullptr, Ref<NSError>* error = nullptr);
