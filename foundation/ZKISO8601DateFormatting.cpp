#include "foundation/ZKISO8601DateFormatting.h"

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

std::optional<Date> zk_dateByParsingISO8601Representation(std::string_view text) {
  Ref<NSDateFormatter> formatter = zk_sharedISO8601DateFormatter();
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(formatter.get()));
  return formatter->dateFromString(text);
}

std::string zk_ISO8601Representation(Date date) {
  Ref<NSDateFormatter> formatter = zk_sharedISO8601DateFormatter();
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(formatter.get()));
  return formatter->stringFromDate(date);
}
