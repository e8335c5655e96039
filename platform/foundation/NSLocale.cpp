#include "platform/foundation/NSLocale.h"

#include <unicode/locid.h>

#include "platform/foundation/NSDateFormatter.h"

namespace {

std::optional<std::string> nonEmpty(const char* text) {
  if (!text || !*text) return std::nullopt;
  return std::string(text);
}

}  // namespace

Ref<NSLocale> NSLocale::currentLocale() {
  return std::make_shared<NSLocale>(NSDateFormatter::currentLocaleIdentifier());
}

Ref<NSLocale> NSLocale::localeWithLocaleIdentifier(std::string identifier) {
  return std::make_shared<NSLocale>(std::move(identifier));
}

std::optional<std::string> NSLocale::countryCode() const {
  return nonEmpty(icu::Locale(identifier_.c_str()).getCountry());
}

std::optional<std::string> NSLocale::languageCode() const {
  return nonEmpty(icu::Locale(identifier_.c_str()).getLanguage());
}
