#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

enum NSNumberFormatterStyle : uint64_t {
  NSNumberFormatterNoStyle = 0,       // digits only, no grouping
  NSNumberFormatterDecimalStyle = 1,  // the locale's grouping and decimal separator
  NSNumberFormatterCurrencyStyle = 2,  // the locale's currency: "¥6.00" in zh_CN
  NSNumberFormatterPercentStyle = 3,  // 0.25 is "25%"
};

// Numbers to text through ICU, in a locale. Decimal amounts given as digits
// ("12.5") are formatted without passing through binary floating point, so
// 0.1 stays 0.1. Each call locks the formatter, so one formatter may be shared
// between threads.
class NSNumberFormatter : public NSObject {
 public:
  // The current locale, no style, ICU's fraction digits for the style.
  NSNumberFormatter();
  ~NSNumberFormatter() override;

  NSNumberFormatterStyle numberStyle() const { return style_; }
  void setNumberStyle(NSNumberFormatterStyle style);
  // -1: the style's own count.
  int minimumFractionDigits() const { return minimumFractionDigits_; }
  void setMinimumFractionDigits(int digits);
  int maximumFractionDigits() const { return maximumFractionDigits_; }
  void setMaximumFractionDigits(int digits);
  // Kept for callers that read numbers back as decimals; formatting is the same.
  bool generatesDecimalNumbers() const { return generatesDecimalNumbers_; }
  void setGeneratesDecimalNumbers(bool flag) { generatesDecimalNumbers_ = flag; }
  // A locale identifier such as "en_US" or "zh_Hans"; "" is the current locale.
  const std::string& localeIdentifier() const { return locale_; }
  void setLocaleIdentifier(std::string identifier);

  std::string stringFromNumber(double number) const;
  // `digits` spells a decimal ("-12.50", "3", "1E-2", "NaN"); "" when it does not.
  std::string stringFromDecimalString(std::string_view digits) const;

 private:
  struct Engine;
  Engine& engineLocked() const;
  void settingChanged();

  NSNumberFormatterStyle style_ = NSNumberFormatterNoStyle;
  int minimumFractionDigits_ = -1;
  int maximumFractionDigits_ = -1;
  bool generatesDecimalNumbers_ = false;
  std::string locale_;
  mutable std::mutex mutex_;
  mutable std::unique_ptr<Engine> engine_;  // rebuilt after a setting changed
};
