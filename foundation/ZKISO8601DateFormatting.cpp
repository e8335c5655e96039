#include "foundation/ZKISO8601DateFormatting.h"

#include <cstdint>

#include "foundation/ZKHandoffLock.h"

Ref<NSDateFormatter> zk_ISO8601DateFormatter() {
  auto formatter = std::make_shared<NSDateFormatter>();
  formatter->setDateFormat("yyyy-MM-dd'T'HH:mm:ssZ");
  formatter->setLocaleIdentifier("en_US_POSIX");
  return formatter;
}

Ref<NSDateFormatter> zk_sharedISO8601DateFormatter() {
  static const auto* shared = new Ref<NSDateFormatter>(zk_ISO8601DateFormatter());  // never released
  return *shared;
}

namespace {

// The kit's form with every field in range ("2016-05-01T12:34:56+0800"), read
// without the formatter, which costs tens of microseconds a date: a synced list
// carries one a row. Anything else (other years, out-of-range fields the
// formatter may roll over, other zone forms) is left to the formatter.
std::optional<Date> parseStrictForm(std::string_view text) {
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-')) {
    return std::nullopt;
  }
  auto number = [&](size_t at, size_t digits, int& out) {
    out = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second) || !number(20, 2, offsetHours) ||
      !number(22, 2, offsetMinutes)) {
    return std::nullopt;
  }
  // Gregorian years only: the formatter's calendar is Julian before 1582.
  if (year < 1600 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || offsetHours > 18 ||
      offsetMinutes > 59) {
    return std::nullopt;
  }
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day < 1 || day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1970-01-01 of the civil date (years counted from March).
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = y / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  int64_t days = era * 146097 + dayOfEra - 719468;
  int64_t offset = (text[19] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  return Date(static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset));
}

}  // namespace

std::optional<Date> zk_dateByParsingISO8601Representation(std::string_view text) {
  if (std::optional<Date> date = parseStrictForm(text)) return date;
  Ref<NSDateFormatter> formatter = zk_sharedISO8601DateFormatter();
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(formatter.get()));
  return formatter->dateFromString(text);
}

std::string zk_ISO8601Representation(Date date) {
  Ref<NSDateFormatter> formatter = zk_sharedISO8601DateFormatter();
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(formatter.get()));
  return formatter->stringFromDate(date);
}
