#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

// Property-list formats, with the numbers callers store and pass around.
enum NSPropertyListFormat : uint64_t {
  NSPropertyListOpenStepFormat = 1,
  NSPropertyListXMLFormat_v1_0 = 100,
  NSPropertyListBinaryFormat_v1_0 = 200,
};

// Read options. A Value is always mutable, so they only travel through.
enum NSPropertyListMutabilityOptions : uint64_t {
  NSPropertyListImmutable = 0,
  NSPropertyListMutableContainers = 1,
  NSPropertyListMutableContainersAndLeaves = 2,
};

// Error codes of NSCocoaErrorDomain for property lists.
inline constexpr int64_t NSPropertyListReadCorruptError = 3840;
inline constexpr int64_t NSPropertyListReadUnknownVersionError = 3841;
inline constexpr int64_t NSPropertyListWriteInvalidError = 3851;

// Arrays and dictionaries nested deeper than this are refused when reading and
// writing; no stored list comes near it, and a deeper one would only serve to
// exhaust the stack of whoever walks it.
inline constexpr size_t kPropertyListMaximumDepth = 512;

// Property lists in XML and binary form, read into and written from Value.
// Integers come back signed unless the file marks them unsigned (values above
// INT64_MAX); dates keep the binary format's fractions of a second, the XML form
// has whole seconds. Reading the OpenStep text form is not supported.
class NSPropertyListSerialization {
 public:
  // The property list in `data` (format detected), or null with *error set.
  // *format receives the format read.
  static Value propertyListWithData(const Data& data, uint64_t options = NSPropertyListImmutable,
                                    NSPropertyListFormat* format = nullptr, Ref<NSError>* error = nullptr);
  // The file's property list, or null with *error set (a POSIX error when the file
  // cannot be read).
  static Value propertyListWithContentsOfFile(const std::string& path, NSPropertyListFormat* format = nullptr,
                                              Ref<NSError>* error = nullptr);

  // The encoded property list, or empty Data with *error set when the value cannot
  // be written in that format.
  static Data dataWithPropertyList(const Value& plist, NSPropertyListFormat format, uint64_t options = 0,
                                   Ref<NSError>* error = nullptr);
  // Encodes and writes the property list through a temporary file and a rename.
  static bool writePropertyListToFile(const Value& plist, const std::string& path, NSPropertyListFormat format,
                                      Ref<NSError>* error = nullptr);

  // Whether dataWithPropertyList would accept the value: no nulls anywhere, a
  // container at the root of a binary list, dates within the formats' range, and
  // never the OpenStep format (it is read-only).
  static bool propertyListIsValidForFormat(const Value& plist, NSPropertyListFormat format);
};
