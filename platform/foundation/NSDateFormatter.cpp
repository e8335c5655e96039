/*
 * Formats and parses dates through an ICU formatter that is built on first use and then reused.
 * The setters for pattern, locale and zone drop it, so the next call builds one from the current
 * settings. One mutex covers the settings and the formatter, so calls on one object run one at a
 * time.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>

// format stays null when ICU rejects the settings.
struct NSDateFormatter::Engine {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

NSDateFormatter::NSDateFormatter() : zone_(NSTimeZone::defaultTimeZone()) {}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateFormat(std::string pattern) {
  std::lock_guard lock(mutex_);
  pattern_ = std::move(pattern);
  engine_.reset();
}

void NSDateFormatter::setLocaleIdentifier(std::string identifier) {
  std::lock_guard lock(mutex_);
  locale_ = std::move(identifier);
  engine_.reset();
}

Ref<NSTimeZone> NSDateFormatter::timeZone() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

void NSDateFormatter::setTimeZone(Ref<NSTimeZone> zone) {
  std::lock_guard lock(mutex_);
  // zone_ must not be null, since engineLocked dereferences it.
  zone_ = zone ? std::move(zone) : NSTimeZone::defaultTimeZone();
  engine_.reset();
}

std::string NSDateFormatter::currentLocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Stops instead of trying the next variable, so LC_ALL=C overrides LANG.
    if (locale == "C" || locale == "POSIX") break;
    return locale;
  }
  return "en_US_POSIX";
}

// The caller must hold mutex_. A failed build is kept too, so it is not retried until a setter
// resets it.
NSDateFormatter::Engine& NSDateFormatter::engineLocked() const {
  if (engine_) return *engine_;
  engine_ = std::make_unique<Engine>();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(locale_.empty() ? currentLocaleIdentifier().c_str() : locale_.c_str());
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), locale, status);
  if (U_FAILURE(status)) return *engine_;
  // The formatter takes ownership of the new zone.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone_->icuIdentifier())));
  // Strict parsing: "2016-05-01" is no date for a pattern that also wants a time.
  format->setLenient(false);
  engine_->format = std::move(format);
  return *engine_;
}

std::string NSDateFormatter::stringFromDate(Date date) const {
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  if (!engine.format) return {};
  icu::UnicodeString text;
  icu::FieldPosition position;
  // ICU counts in milliseconds since 1970, Date in seconds.
  engine.format->format(date.timeIntervalSince1970() * 1000.0, text, position);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> NSDateFormatter::dateFromString(std::string_view text) const {
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  if (!engine.format) return std::nullopt;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  UDate millis = engine.format->parse(input, position);
  // ICU stops at the first character it cannot use, so leftover text has to be rejected here:
  // "2016-05-01x" with yyyy-MM-dd ends at 10 of 11.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return Date(millis / 1000.0);
}
