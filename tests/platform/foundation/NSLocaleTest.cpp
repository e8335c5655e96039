#include "platform/foundation/NSLocale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/CLLocation.h"
#include "tests/support/TempDir.h"

namespace {

TEST(NSLocaleTest, LanguageAndRegionOfAnIdentifier) {
  struct Case {
    const char* identifier;
    std::optional<std::string> language;
    std::optional<std::string> country;
  } cases[] = {
      {"zh_Hans_CN", "zh", "CN"}, {"en_US_POSIX", "en", "US"}, {"pt-BR", "pt", "BR"},
      {"fr", "fr", std::nullopt}, {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Ref<NSLocale> locale = NSLocale::localeWithLocaleIdentifier(c.identifier);
    EXPECT_EQ(locale->languageCode(), c.language) << c.identifier;
    EXPECT_EQ(locale->countryCode(), c.country) << c.identifier;
  }
  // Hostile text answers something or nothing, never a crash.
  NSLocale::localeWithLocaleIdentifier(std::string(1 << 20, 'x'))->countryCode();
}

TEST(NSLocaleTest, TheCurrentLocaleFollowsTheEnvironment) {
  ScopedEnvironmentVariable lcAll("LC_ALL", "de_AT.UTF-8");
  EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "de_AT");
  EXPECT_EQ(NSLocale::currentLocale()->countryCode(), "AT");
  EXPECT_EQ(NSLocale::currentLocale()->languageCode(), "de");
}

TEST(CLLocationTest, CoordinatesWithinTheBoundsAreValid) {
  struct Case {
    double latitude, longitude;
    bool valid;
  } cases[] = {{39.9042, 116.4074, true}, {90, 180, true},   {-90, -180, true},
               {91, 0, false},            {0, 180.01, false}, {NAN, 0, false}};
  for (const Case& c : cases) {
    CLLocation location(c.latitude, c.longitude);
    EXPECT_EQ(CLLocationCoordinate2DIsValid(location.coordinate()), c.valid) << c.latitude << "," << c.longitude;
  }
}

}  // namespace
