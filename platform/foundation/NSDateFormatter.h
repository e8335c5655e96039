#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/dispatch/Ref.h"

// Dates to text and back by a fixed pattern ("yyyy-MM-dd'T'HH:mm:ssZ"), in a
// locale and a time zone, with ICU's pattern language. Parsing is strict: the
// whole text must match the pattern. Each call locks the formatter, so one
// formatter may be shared between threads.
class NSDateFormatter : public NSObject {
 public:
  // The current locale, the default time zone at the time of creation, an empty pattern.
  NSDateFormatter();
  ~NSDateFormatter() override;

  const std::string& dateFormat() const { return pattern_; }
  void setDateFormat(std::string pattern);
  // A locale identifier such as "en_US_POSIX" or "zh_Hans"; "" is the current locale.
  const std::string& localeIdentifier() const { return locale_; }
  void setLocaleIdentifier(std::string identifier);
  Ref<NSTimeZone> timeZone() const;
  // nullptr stands for the default time zone.
  void setTimeZone(Ref<NSTimeZone> zone);

  std::string stringFromDate(Date date) const;
  // The date the text spells, or nullopt when it does not match the pattern.
  std::optional<Date> dateFromString(std::string_view text) const;

  // The locale of the environment (LC_ALL, LC_TIME, LANG), as an identifier like
  // "en_US"; "en_US_POSIX" for the C and POSIX locales.
  static std::string currentLocaleIdentifier();

 private:
  struct Engine;
  Engine& engineLocked() const;

  std::string pattern_;
  std::string locale_;
  Ref<NSTimeZone> zone_;
  mutable std::mutex mutex_;
  mutable std::unique_ptr<Engine> engine_;  // rebuilt after a setting changed
};
