/*
 * Reads the region, language and currency out of a stored locale identifier by asking ICU afresh
 * on each call, so no result is cached. A part that ICU reports as empty comes back as nullopt.
 */
#include "platform/foundation/NSLocale.h"

#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/ustring.h>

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
  // getCountry() points into the temporary Locale, which lives until the end of this statement;
  // nonEmpty copies the text before then.
  return nonEmpty(icu::Locale(identifier_.c_str()).getCountry());
}

std::optional<std::string> NSLocale::languageCode() const {
  return nonEmpty(icu::Locale(identifier_.c_str()).getLanguage());
}

std::optional<std::string> NSLocale::currencyCode() const {
  // Room for three letters and the terminating zero.
  UChar code[4] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucurr_forLocale(identifier_.c_str(), code, 4, &status);
  if (U_FAILURE(status) || length != 3) return std::nullopt;
  std::string ascii;
  for (int i = 0; i < 3; ++i) ascii += static_cast<char>(code[i]);
  return ascii;
}
