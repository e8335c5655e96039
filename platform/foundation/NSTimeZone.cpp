/*
 * Resolves time zones through ICU and answers offset questions about them. A zone keeps only a
 * name, an offset and a flag; when it is not fixed, an offset query builds a fresh ICU zone from
 * icuIdentifier(). Lookups by name go through timeZoneWithName, which systemTimeZone also uses for
 * its candidates, so an unknown name falls through to the next source. The process-wide default
 * sits behind one mutex.
 */
#include "platform/foundation/NSTimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

std::mutex& defaultMutex() {
  static std::mutex mutex;
  return mutex;
}

Ref<NSTimeZone>& defaultOverride() {
  static auto* zone = new Ref<NSTimeZone>();  // never destroyed: other threads may format dates during exit
  return *zone;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::unique_ptr<icu::TimeZone> makeIcuZone(const std::string& identifier) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
}

// ICU answers an unrecognised identifier with a placeholder zone, not null, so a miss shows only
// in the identifier.
bool isUnknown(const icu::TimeZone& zone) {
  icu::UnicodeString id;
  zone.getID(id);
  return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

// Offsets in milliseconds (raw, daylight) at the moment.
void offsetsAt(const NSTimeZone& zone, Date date, int32_t& raw, int32_t& dst) {
  raw = dst = 0;
  auto icuZone = makeIcuZone(zone.icuIdentifier());
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes milliseconds, and false tells it that the moment is in GMT, not local wall time.
  icuZone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) raw = dst = 0;
}

}  // namespace

NSTimeZone::NSTimeZone(std::string name, int64_t fixedOffset, bool fixed)
    : name_(std::move(name)), fixedOffset_(fixedOffset), fixed_(fixed) {}

Ref<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
  if (name.empty()) return nullptr;
  auto zone = makeIcuZone(std::string(name));
  if (!zone || isUnknown(*zone)) return nullptr;
  return std::make_shared<NSTimeZone>(std::string(name), 0, false);
}

Ref<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(int64_t seconds) {
  int64_t magnitude = seconds < 0 ? -seconds : seconds;
  char name[32];
  // With -12600 seconds the magnitude gives 3 hours and 210 % 60 = 30 minutes, so the name is
  // "GMT-0330".
  std::snprintf(name, sizeof name, "GMT%c%02lld%02lld", seconds < 0 ? '-' : '+', static_cast<long long>(magnitude / 3600),
                static_cast<long long>(magnitude / 60 % 60));
  return std::make_shared<NSTimeZone>(name, seconds, true);
}

Ref<NSTimeZone> NSTimeZone::UTC() { return std::make_shared<NSTimeZone>("UTC", 0, false); }

Ref<NSTimeZone> NSTimeZone::systemTimeZone() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view name = tz;
    if (name.starts_with(':')) name.remove_prefix(1);
    // ":/usr/share/zoneinfo/Asia/Shanghai" loses its colon above and these 20 characters here,
    // leaving "Asia/Shanghai".
    if (name.starts_with("/usr/share/zoneinfo/")) name.remove_prefix(20);
    if (auto zone = timeZoneWithName(name)) return zone;
  }
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  if (host && !isUnknown(*host)) {
    icu::UnicodeString id;
    host->getID(id);
    if (auto zone = timeZoneWithName(utf8(id))) return zone;
  }
  return UTC();
}

Ref<NSTimeZone> NSTimeZone::defaultTimeZone() {
  {
    // The lock covers only the override; the slower host detection runs after it is released.
    std::lock_guard lock(defaultMutex());
    if (defaultOverride()) return defaultOverride();
  }
  return systemTimeZone();
}

void NSTimeZone::setDefaultTimeZone(Ref<NSTimeZone> zone) {
  std::lock_guard lock(defaultMutex());
  defaultOverride() = std::move(zone);
}

int64_t NSTimeZone::secondsFromGMT(Date date) const {
  if (fixed_) return fixedOffset_;
  int32_t raw = 0, dst = 0;
  offsetsAt(*this, date, raw, dst);
  // New York in summer has raw -18000000 and dst 3600000, which gives -14400 seconds.
  return (static_cast<int64_t>(raw) + dst) / 1000;
}

bool NSTimeZone::isDaylightSavingTime(Date date) const {
  if (fixed_) return false;
  int32_t raw = 0, dst = 0;
  offsetsAt(*this, date, raw, dst);
  return dst != 0;
}

std::string NSTimeZone::icuIdentifier() const {
  // UTC() also takes this path, since it is not marked fixed. A fixed name is cut after its hours:
  // "GMT-0330" becomes "GMT-03:30".
  if (!fixed_) return name_;
  // ICU's custom identifiers take the offset with a colon.
  return name_.substr(0, 6) + ":" + name_.substr(6);
}
