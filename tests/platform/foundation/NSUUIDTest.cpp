/*
 * Generates random identifiers and parses given ones through the same text form, so printing and
 * parsing check each other. The parser is held to the hyphenated 8-4-4-4-12 shape in either letter
 * case, while printing is upper case.
 */
#include "platform/foundation/NSUUID.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(NSUUID, RandomIdentifiersAreUpperCaseVersion4AndDistinct) {
  // The fixed 4 is the version digit. The class [89AB] is the variant digit, whose top two bits
  // are 10, leaving four possible values.
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = NSUUID::UUID().UUIDString();
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(NSUUID, ParsesTheCanonicalSpellingOnly) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
      {"E621E1F8C36C495A93FC0C247A3E6E5F", nullptr},
      {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", nullptr},
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", nullptr},
      {"E621E1F8-C36C-495A-93FC0-C247A3E6E5F", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<NSUUID> parsed = NSUUID::fromString(c.text);
    ASSERT_EQ(parsed.has_value(), c.canonical != nullptr) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->UUIDString(), c.canonical);
    }
  }
  // A default-constructed identifier survives the round trip through its own text.
  NSUUID random;
  EXPECT_EQ(NSUUID::fromString(random.UUIDString()), random);
}
