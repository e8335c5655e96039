#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// A time zone by its tz database name ("Asia/Shanghai", "UTC") or a fixed offset
// from GMT, with the rules of ICU's time-zone data.
class NSTimeZone : public NSObject {
 public:
  // The zone of that tz database name (or ICU alias), or nullptr when unknown.
  static Ref<NSTimeZone> timeZoneWithName(std::string_view name);
  // A zone always that many seconds east of GMT, named like "GMT+0800".
  static Ref<NSTimeZone> timeZoneForSecondsFromGMT(int64_t seconds);
  static Ref<NSTimeZone> UTC();
  // The machine's zone: the environment variable TZ when it names a known zone
  // (read on every call, so tests may set it), else the host's configured zone,
  // else UTC.
  static Ref<NSTimeZone> systemTimeZone();
  // The zone formatters start with: the one set by setDefaultTimeZone, else the
  // system zone.
  static Ref<NSTimeZone> defaultTimeZone();
  // nullptr goes back to following the system zone.
  static void setDefaultTimeZone(Ref<NSTimeZone> zone);
  static Ref<NSTimeZone> localTimeZone() { return defaultTimeZone(); }

  NSTimeZone(std::string name, int64_t fixedOffset, bool fixed);

  const std::string& name() const { return name_; }
  // Offset from GMT at that moment, daylight saving included.
  int64_t secondsFromGMT(Date date) const;
  int64_t secondsFromGMT() const { return secondsFromGMT(Date::now()); }
  bool isDaylightSavingTime(Date date) const;
  // True for the zones made by timeZoneForSecondsFromGMT.
  bool isFixedOffset() const { return fixed_; }
  // The ICU zone identifier to build formatters with.
  std::string icuIdentifier() const;

  bool operator==(const NSTimeZone& other) const { return name_ == other.name_; }

 private:
  std::string name_;
  int64_t fixedOffset_;
  bool fixed_;
};
