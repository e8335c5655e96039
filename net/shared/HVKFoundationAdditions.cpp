/*
 * Gathers helpers for text, dates, multi-valued dictionaries, URL queries and link detection.
 * Trimming, replacing and link detection decode UTF-8 to UTF-16 first and then work by code point
 * or UTF-16 unit. The dictionary helpers and the query parser share one convention: several values
 * under one key are held as an array. Nothing is kept here between calls, so no call depends on an
 * earlier one.
 */
#include "net/shared/HVKFoundationAdditions.h"

#include <unicode/uchar.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Unicode.h"

namespace {

// The Unicode space separators include the no-break space U+00A0 and the ideographic space U+3000,
// so these are trimmed as well.
bool isSpaceOrTab(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isSpaceOrNewline(char32_t c) {
  return isSpaceOrTab(c) || c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Calls `visit(codePoint, byteOffset, byteLength)` for each character of the UTF-8 text.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  std::u16string utf16 = utf8ToUtf16Lossy(text);
  std::string piece;
  for (size_t index = 0; index < utf16.size();) {
    char32_t c = nextCodePoint(utf16, index);
    piece.clear();
    appendUtf8(piece, c);
    // The piece is one buffer reused for each character, so a visitor that keeps the bytes must
    // copy them.
    visit(c, piece);
  }
}

// Set characters are held back until a kept one follows: in " a b " the first space is dropped,
// the middle one is added before b, and the last stays pending and is lost.
std::string trimmed(std::string_view text, bool (*inSet)(char32_t)) {
  std::string out;
  std::string pendingSpace;  // set characters seen since the last kept one
  bool started = false;
  forEachCodePoint(text, [&](char32_t c, const std::string& piece) {
    if (inSet(c)) {
      if (started) pendingSpace += piece;
      return;
    }
    started = true;
    out += pendingSpace;
    pendingSpace.clear();
    out += piece;
  });
  return out;
}

// A new formatter per call keeps these safe on any thread.
Ref<NSDateFormatter> formatterFor(std::string_view format, Ref<NSTimeZone> zone) {
  auto formatter = std::make_shared<NSDateFormatter>();
  // Fixed, so month and weekday names do not follow the device's language.
  formatter->setLocaleIdentifier("zh_Hans");
  formatter->setTimeZone(std::move(zone));
  formatter->setDateFormat(std::string(format));
  return formatter;
}

}  // namespace

std::string hvk_formattedMinuteSecondForDuration(double seconds) {
  // For 125 seconds, floor gives 2 minutes and 5 seconds remain: "2:05". Minutes are not split
  // into hours, so 3725 gives "62:05".
  double minutes = std::floor(seconds * 0.016666666666666666);
  double rest = std::round(seconds - 60 * minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(minutes), static_cast<int>(rest));
  return text;
}

std::string hvk_stringWithDateFormatString(Date date, std::string_view format) {
  return formatterFor(format, NSTimeZone::localTimeZone())->stringFromDate(date);
}

// Text without a zone of its own is read as Shanghai time whatever the device's zone, while
// hvk_stringWithDateFormatString writes in the device's zone.
std::optional<Date> hvk_dateWithString(std::string_view text, std::string_view format) {
  return formatterFor(format, NSTimeZone::timeZoneWithName("Asia/Shanghai"))->dateFromString(text);
}

// A day is a fixed 86400 seconds counted from this moment; a negative count goes back.
std::string hvk_dateStringWithDayIntervalSinceNow(int64_t days, std::string_view format) {
  return hvk_stringWithDateFormatString(Date::now().addingTimeInterval(static_cast<double>(days) * 86400.0), format);
}

int64_t hvk_daysBetweenDate(std::optional<Date> first, std::optional<Date> second) {
  if (!first || !second) return static_cast<int64_t>(NSNotFound);
  std::u16string zone = utf8ToUtf16Lossy(NSTimeZone::localTimeZone()->name());
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(zone.data(), static_cast<int32_t>(zone.size()), nullptr, UCAL_GREGORIAN, &status);
  if (U_FAILURE(status)) {
    if (calendar) ucal_close(calendar);
    // Fallback without a calendar: 36 hours is 1.5 days and gives 1, and -36 hours gives -1.
    return static_cast<int64_t>(std::trunc(second->timeIntervalSince(*first) / 86400.0));
  }
  ucal_setMillis(calendar, first->timeIntervalSince1970() * 1000.0, &status);
  // Counts whole days elapsed in the local zone, not midnights crossed: 23:00 to 01:00 the next
  // day is 0. A day shortened or lengthened by a clock change still counts as one.
  int32_t days = ucal_getFieldDifference(calendar, second->timeIntervalSince1970() * 1000.0, UCAL_DATE, &status);
  ucal_close(calendar);
  if (U_FAILURE(status)) return static_cast<int64_t>(std::trunc(second->timeIntervalSince(*first) / 86400.0));
  return days;
}

bool hvk_isSameDay(std::optional<Date> first, std::optional<Date> second) {
  return first && second && hvk_daysBetweenDate(first, second) == 0;
}

std::string hvk_stringByTrimingWhitespace(std::string_view text) { return trimmed(text, isSpaceOrTab); }

std::string hvk_stringByTrimingWhitespaceAndNewline(std::string_view text) { return trimmed(text, isSpaceOrNewline); }

std::string hvk_stringByReplacingCharactersInSet(std::string_view text, const std::function<bool(char32_t)>& set,
                                                 std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c, const std::string& piece) {
    if (set(c))
      out += replacement;
    else
      out += piece;
  });
  return out;
}

const Value& hvk_itemForKey(const Value& dictionary, std::string_view key) {
  const Value& value = dictionary[key];
  return value.isArray() ? value.at(0) : value;
}

// A missing key gives nullopt; a lone value comes back as an array of one, so callers handle one
// shape.
std::optional<Value> hvk_allItemsForKey(const Value& dictionary, std::string_view key) {
  const Value* value = dictionary.find(key);
  if (!value) return std::nullopt;
  if (value->isArray()) return *value;
  return Value::array({*value});
}

void hvk_addItem(Value& dictionary, std::string_view key, Value item) {
  if (item.isNull()) return;
  if (!dictionary.isDictionary()) dictionary = Value(Value::Dictionary());
  Value::Dictionary& items = dictionary.dictionaryItems();
  // The first item is stored as an array of one at once; a lone value put there by other means is
  // wrapped before the new item joins it.
  auto found = items.find(key);
  if (found == items.end()) {
    items.emplace(std::string(key), Value::array({std::move(item)}));
    return;
  }
  // Appended in place: a key collecting many values stays linear.
  if (!found->second.isArray()) found->second = Value::array({std::move(found->second)});
  found->second.append(std::move(item));
}

// Both sides escape the same set as the kit's percent encoding: one escaping for the whole app.
std::string hvk_encodingStringUsingURLEscape(std::string_view text) { return zk_stringByAddingPercentEncoding(text); }

std::optional<std::string> hvk_decodingStringUsingURLEscape(std::string_view text) {
  return zk_stringByRemovingPercentEncoding(text);
}

// "a=1&b=2&a=3" gives a: [1, 3] and b: [2]. A query that is not empty but has no usable pair gives
// an empty dictionary, not nullopt.
std::optional<Value> hvk_queryDictionary(std::string_view query) {
  if (query.empty()) return std::nullopt;
  // Pairs in the order given, grouped by key at the end: a query may carry
  // many keys in any order.
  Value::Dictionary::Storage pairs;
  size_t position = 0;
  while (position < query.size()) {
    while (position < query.size() && std::isspace(static_cast<unsigned char>(query[position]))) ++position;
    size_t end = query.find_first_of("&;", position);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(position, end - position);
    // Moved on before the checks below, which leave by continue; otherwise a rejected piece would
    // be read again for ever. Runs of separators count as one.
    position = query.find_first_not_of("&;", end);
    if (position == std::string_view::npos) position = query.size();

    size_t equals = piece.find('=');
    // A pair has exactly one equals sign, so "a" and "a=b=c" are both dropped.
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
    auto decode = [](std::string_view part) {
      // Plus becomes a space before the escapes are undone, so %2B still comes out as a plus.
      std::string spaced(part);
      for (char& c : spaced)
        if (c == '+') c = ' ';
      return hvk_decodingStringUsingURLEscape(spaced);
    };
    std::optional<std::string> key = decode(piece.substr(0, equals));
    std::optional<std::string> value = decode(piece.substr(equals + 1));
    if (!key || !value) continue;
    pairs.emplace_back(std::move(*key), Value(std::move(*value)));
  }
  // Stable, so values of equal keys keep their order in the query while the sort brings them side
  // by side for grouping.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Value::Dictionary::Storage grouped;
  for (auto run = pairs.begin(); run != pairs.end();) {
    auto next = std::find_if(run, pairs.end(), [&](const auto& pair) { return pair.first != run->first; });
    Value::Array items;
    items.reserve(static_cast<size_t>(next - run));
    for (auto it = run; it != next; ++it) items.push_back(std::move(it->second));
    grouped.emplace_back(std::move(run->first), Value(std::move(items)));
    run = next;
  }
  return Value(Value::Dictionary::fromUnsorted(std::move(grouped)));
}

namespace {

// Without the range check the cast would fold U+0141 onto 0x41, the letter A.
bool isAsciiAlnum(char16_t c) { return c < 0x80 && std::isalnum(static_cast<unsigned char>(c)); }
bool isHexDigit(char16_t c) { return c < 0x80 && std::isxdigit(static_cast<unsigned char>(c)); }

bool isLinkPunctuation(char16_t c) {
  static constexpr std::u16string_view kPunctuation = u"-._~:/?#@!$&'()*+,;=";
  return kPunctuation.find(c) != std::u16string_view::npos;
}

bool matchesIgnoringCase(std::u16string_view text, size_t at, std::string_view lowerCase) {
  // The position must not lie beyond the end of the text, or the subtraction would wrap.
  if (text.size() - at < lowerCase.size()) return false;
  for (size_t i = 0; i < lowerCase.size(); ++i) {
    char16_t c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    if (c != static_cast<char16_t>(lowerCase[i])) return false;
  }
  return true;
}

// The end of the link starting at `start`, or `start` when none starts there.
// Every unit of the tail is one of three disjoint kinds, so the longest run is the
// match: scanning ahead never has to back up, and the whole scan stays linear.
size_t linkEnd(std::u16string_view text, size_t start) {
  if (!matchesIgnoringCase(text, start, "http")) return start;
  size_t at = start + 4;
  if (at < text.size() && (text[at] == 's' || text[at] == 'S')) ++at;
  if (!matchesIgnoringCase(text, at, "://")) return start;
  at += 3;
  if (at >= text.size() || !isAsciiAlnum(text[at])) return start;
  ++at;
  size_t units = 0;
  while (at < text.size()) {
    char16_t c = text[at];
    if (isAsciiAlnum(c) || isLinkPunctuation(c)) {
      at += 1;
    } else if (c == '%' && at + 2 < text.size() && isHexDigit(text[at + 1]) && isHexDigit(text[at + 2])) {
      at += 3;
    } else {
      break;
    }
    ++units;
  }
  return units >= 3 ? at : start;
}

}  // namespace

std::vector<std::string> hvk_arrayOfLinkRangeString(std::string_view text) {
  std::u16string utf16 = utf8ToUtf16Lossy(text);
  std::vector<std::string> ranges;
  for (size_t at = 0; at < utf16.size();) {
    size_t end = linkEnd(utf16, at);
    if (end == at) {
      ++at;
      continue;
    }
    // Offsets count UTF-16 units, not bytes or characters: a link right after one leading
    // character that needs a surrogate pair starts at 2.
    ranges.push_back(NSStringFromRange(NSMakeRange(at, end - at)));
    at = end;
  }
  return ranges;
}
