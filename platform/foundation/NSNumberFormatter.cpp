/*
 * Formats numbers through an ICU formatter that is built on first use from the style, locale and
 * fraction digits, then kept. The setters that affect the output discard it, and the next
 * formatting call builds it anew. Both formatting methods hold the mutex from fetching the engine
 * until the text is done, since they use it by reference. Failures give an empty string.
 */
#include "platform/foundation/NSNumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "platform/foundation/NSDateFormatter.h"

struct NSNumberFormatter::Engine {
  std::unique_ptr<icu::NumberFormat> format;
};

NSNumberFormatter::NSNumberFormatter() = default;
// Defined here, where Engine is complete, because destroying the unique_ptr needs the full type.
NSNumberFormatter::~NSNumberFormatter() = default;

void NSNumberFormatter::settingChanged() {
  std::lock_guard lock(mutex_);
  engine_.reset();
}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style) {
  style_ = style;
  settingChanged();
}

void NSNumberFormatter::setMinimumFractionDigits(int digits) {
  minimumFractionDigits_ = digits;
  settingChanged();
}

void NSNumberFormatter::setMaximumFractionDigits(int digits) {
  maximumFractionDigits_ = digits;
  settingChanged();
}

void NSNumberFormatter::setLocaleIdentifier(std::string identifier) {
  locale_ = std::move(identifier);
  settingChanged();
}

// The caller must hold mutex_. An engine whose format is null records a failed build, so later
// calls fail at once instead of retrying until a setting changes.
NSNumberFormatter::Engine& NSNumberFormatter::engineLocked() const {
  if (engine_) return *engine_;
  engine_ = std::make_unique<Engine>();
  UErrorCode status = U_ZERO_ERROR;
  // The current locale is read only when the engine is built; a later change of it shows after the
  // next setter call.
  const icu::Locale locale(locale_.empty() ? NSDateFormatter::currentLocaleIdentifier().c_str() : locale_.c_str());
  switch (style_) {
    case NSNumberFormatterPercentStyle:
      engine_->format.reset(icu::NumberFormat::createPercentInstance(locale, status));
      break;
    case NSNumberFormatterCurrencyStyle:
      engine_->format.reset(icu::NumberFormat::createInstance(locale, UNUM_CURRENCY, status));
      break;
    case NSNumberFormatterDecimalStyle:
      engine_->format.reset(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
      break;
    case NSNumberFormatterNoStyle:
      engine_->format.reset(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
      if (U_SUCCESS(status)) {
        // Whole digits unless the fraction settings below say otherwise: 1234.6 becomes "1235" in
        // en_US.
        engine_->format->setGroupingUsed(false);
        engine_->format->setMaximumFractionDigits(0);
      }
      break;
  }
  if (U_FAILURE(status)) {
    engine_->format.reset();
    return *engine_;
  }
  // Setting the maximum first lets a minimum above the old maximum stand.
  if (maximumFractionDigits_ >= 0) engine_->format->setMaximumFractionDigits(maximumFractionDigits_);
  if (minimumFractionDigits_ >= 0) engine_->format->setMinimumFractionDigits(minimumFractionDigits_);
  // A minimum above the maximum wins: with maximum 2 and minimum 4, 1.5 becomes "1.5000" in en_US
  // decimal style.
  if (maximumFractionDigits_ >= 0 && minimumFractionDigits_ > maximumFractionDigits_) {
    engine_->format->setMaximumFractionDigits(minimumFractionDigits_);
  }
  return *engine_;
}

namespace {

std::string formatted(icu::NumberFormat& format, const icu::Formattable& value) {
  icu::UnicodeString text;
  UErrorCode status = U_ZERO_ERROR;
  format.format(value, text, status);
  if (U_FAILURE(status)) return "";
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string NSNumberFormatter::stringFromNumber(double number) const {
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  if (!engine.format) return "";
  return formatted(*engine.format, icu::Formattable(number));
}

std::string NSNumberFormatter::stringFromDecimalString(std::string_view digits) const {
  // Handled before the lock is taken, because stringFromNumber locks the same non-recursive mutex.
  if (digits == "NaN") return stringFromNumber(std::numeric_limits<double>::quiet_NaN());
  UErrorCode status = U_ZERO_ERROR;
  icu::Formattable value(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
  if (U_FAILURE(status) || digits.empty()) return "";
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  if (!engine.format) return "";
  return formatted(*engine.format, value);
}
