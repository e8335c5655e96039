#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

// The maker's small additions to the foundation: time and date strings, string
// clean-up, multi-valued dictionaries, URL escaping and URL query parsing.

// "%d:%02d" of whole minutes and the rounded rest: 61 gives "1:01".
std::string hvk_formattedMinuteSecondForDuration(double seconds);

// The date in the device's zone with the pattern, in the "zh_Hans" locale.
std::string hvk_stringWithDateFormatString(Date date, std::string_view format);
// The text read with the pattern as Shanghai time (whatever the device's zone),
// or nullopt when it does not parse.
std::optional<Date> hvk_dateWithString(std::string_view text, std::string_view format);
// Now shifted by days × 86,400 seconds, formatted as above.
std::string hvk_dateStringWithDayIntervalSinceNow(int64_t days, std::string_view format);
inline std::string hvk_nowDateStringWithDateFormatString(std::string_view format) {
  return hvk_dateStringWithDayIntervalSinceNow(0, format);
}
// Whole days from the first moment to the second in the current calendar and
// zone (negative when the second is earlier); NSNotFound when either is missing.
int64_t hvk_daysBetweenDate(std::optional<Date> first, std::optional<Date> second);
// Less than one whole day apart; false when either is missing.
bool hvk_isSameDay(std::optional<Date> first, std::optional<Date> second);

// Without leading and trailing space separators and tabs (and, in the second
// form, line breaks too).
std::string hvk_stringByTrimingWhitespace(std::string_view text);
std::string hvk_stringByTrimingWhitespaceAndNewline(std::string_view text);
// Every character in the set replaced; characters of the set inside the
// replacement are kept.
std::string hvk_stringByReplacingCharactersInSet(std::string_view text, const std::function<bool(char32_t)>& set,
                                                 std::string_view replacement);

// Multi-valued dictionaries: a key holds one value or an array of them.
// The value, or the first of an array (null for an empty array or a missing key).
const Value& hvk_itemForKey(const Value& dictionary, std::string_view key);
// The values as an array; nullopt when the key is absent.
std::optional<Value> hvk_allItemsForKey(const Value& dictionary, std::string_view key);
// Appends the item to the key's values, always leaving an array there.
void hvk_addItem(Value& dictionary, std::string_view key, Value item);

// The text's UTF-8 bytes with everything but letters, digits and - _ . ~
// escaped as %XX, reserved characters, "%" and "+" included ("a b&c" gives
// "a%20b%26c").
std::string hvk_encodingStringUsingURLEscape(std::string_view text);
// Every %XX escape decoded ("+" stays a plus); nullopt when an escape is cut
// short or not hexadecimal, or the bytes do not form UTF-8.
std::optional<std::string> hvk_decodingStringUsingURLEscape(std::string_view text);

// A URL query as key -> array of values: "+" is a space, "&" and ";" separate
// pairs, pieces without exactly one "=" or that do not decode are dropped;
// nullopt for an empty query.
std::optional<Value> hvk_queryDictionary(std::string_view query);

// The UTF-16 range of every web link in the text, in order, as "{location,
// length}": "http" or "https" (any case), "://", a letter or digit, then three or
// more of letters, digits, - . _ ~ : / ? # @ ! $ & ' ( ) * + , ; = and %XX escapes.
std::vector<std::string> hvk_arrayOfLinkRangeString(std::string_view text);
