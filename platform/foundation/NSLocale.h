#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// A locale by identifier ("zh_Hans_CN", "en_US"), its parts read through ICU.
class NSLocale : public NSObject {
 public:
  // The locale of the environment (see NSDateFormatter::currentLocaleIdentifier).
  static Ref<NSLocale> currentLocale();
  static Ref<NSLocale> localeWithLocaleIdentifier(std::string identifier);

  explicit NSLocale(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& localeIdentifier() const { return identifier_; }
  // The region ("CN"), or nullopt when the identifier names none.
  std::optional<std::string> countryCode() const;
  // The language ("zh"), or nullopt when the identifier names none.
  std::optional<std::string> languageCode() const;
  // The ISO 4217 code of the region's currency ("CNY" for zh_CN), or nullopt
  // when the identifier names no region with one.
  std::optional<std::string> currencyCode() const;

 private:
  std::string identifier_;
};
