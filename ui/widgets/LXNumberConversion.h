#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Number accessors that answer alike for a number and for its text, so that a
// value read from JSON or from route parameters may arrive either way.
//
// Text is read the platform's way: longLongValue skips leading white space,
// takes an optional sign and the digits that follow, ignores the rest and
// saturates on overflow (no digits: 0); unsignedLongLongValue scans an unsigned
// number from the start the same way, saturating at 18446744073709551615. The
// narrow forms read one of the two and answer 0 for a value outside their type,
// logging "--- <class>: Out-of-range." at level 4. A number Value converts as a
// number converts (truncating); any other Value answers 0. Any thread.

int64_t lx_longLongValue(std::string_view string);
uint64_t lx_unsignedLongLongValue(std::string_view string);
double lx_doubleValue(std::string_view string);

int8_t lx_charValue(std::string_view string);
uint8_t lx_unsignedCharValue(std::string_view string);
int16_t lx_shortValue(std::string_view string);
uint16_t lx_unsignedShortValue(std::string_view string);
uint32_t lx_unsignedIntValue(std::string_view string);
int64_t lx_longValue(std::string_view string);
uint64_t lx_unsignedLongValue(std::string_view string);
double lx_CGFloatValue(std::string_view string);
uint64_t lx_unsignedIntegerValue(std::string_view string);

int8_t lx_charValue(const Value& value);
uint8_t lx_unsignedCharValue(const Value& value);
int16_t lx_shortValue(const Value& value);
uint16_t lx_unsignedShortValue(const Value& value);
uint32_t lx_unsignedIntValue(const Value& value);
int64_t lx_longValue(const Value& value);
uint64_t lx_unsignedLongValue(const Value& value);
uint64_t lx_unsignedLongLongValue(const Value& value);
double lx_CGFloatValue(const Value& value);
uint64_t lx_unsignedIntegerValue(const Value& value);

// Text in any form reads as text, not as a Value.
inline int8_t lx_charValue(const char* s) { return lx_charValue(std::string_view(s)); }
inline uint8_t lx_unsignedCharValue(const char* s) { return lx_unsignedCharValue(std::string_view(s)); }
inline int16_t lx_shortValue(const char* s) { return lx_shortValue(std::string_view(s)); }
inline uint16_t lx_unsignedShortValue(const char* s) { return lx_unsignedShortValue(std::string_view(s)); }
inline uint32_t lx_unsignedIntValue(const char* s) { return lx_unsignedIntValue(std::string_view(s)); }
inline int64_t lx_longValue(const char* s) { return lx_longValue(std::string_view(s)); }
inline uint64_t lx_unsignedLongValue(const char* s) { return lx_unsignedLongValue(std::string_view(s)); }
inline uint64_t lx_unsignedLongLongValue(const char* s) { return lx_unsignedLongLongValue(std::string_view(s)); }
inline double lx_CGFloatValue(const char* s) { return lx_CGFloatValue(std::string_view(s)); }
inline uint64_t lx_unsignedIntegerValue(const char* s) { return lx_unsignedIntegerValue(std::string_view(s)); }
inline int8_t lx_charValue(const std::string& s) { return lx_charValue(std::string_view(s)); }
inline uint8_t lx_unsignedCharValue(const std::string& s) { return lx_unsignedCharValue(std::string_view(s)); }
inline int16_t lx_shortValue(const std::string& s) { return lx_shortValue(std::string_view(s)); }
inline uint16_t lx_unsignedShortValue(const std::string& s) { return lx_unsignedShortValue(std::string_view(s)); }
inline uint32_t lx_unsignedIntValue(const std::string& s) { return lx_unsignedIntValue(std::string_view(s)); }
inline int64_t lx_longValue(const std::string& s) { return lx_longValue(std::string_view(s)); }
inline uint64_t lx_unsignedLongValue(const std::string& s) { return lx_unsignedLongValue(std::string_view(s)); }
inline uint64_t lx_unsignedLongLongValue(const std::string& s) { return lx_unsignedLongLongValue(std::string_view(s)); }
inline double lx_CGFloatValue(const std::string& s) { return lx_CGFloatValue(std::string_view(s)); }
inline uint64_t lx_unsignedIntegerValue(const std::string& s) { return lx_unsignedIntegerValue(std::string_view(s)); }
