/*
 * Checks how a URL's query is split into a dictionary, first on small edge cases and then on very
 * large input.
 */
#include "ui/widgets/LXURLUtilities.h"

#include <gtest/gtest.h>

#include <chrono>
#include "platform/foundation/CompilerWorkarounds.h"

namespace {

using Dictionary = std::map<std::string, std::string>;

// A repeated key keeps its last value, a key without = gets an empty one, and a second = ends the
// value. Values are unescaped but keys are not, so %41 stays as written. A bare ? gives one empty
// pair, no ? gives none.
TEST(LXURLUtilitiesTest, QueryAsDictionary) {
  struct Row {
    const char* url;
    Dictionary expected;
  } rows[] = {
      {"qor://reader/?a=1&b=x+y%20z&d&a=2", {{"a", "2"}, {"b", "x y z"}, {"d", ""}}},
      {"qor://x?k=v=w", {{"k", "v"}}},
      {"qor://x?%41=1", {{"%41", "1"}}},
      {"qor://x?", {{"", ""}}},
      {"qor://x", {}},
      {"qor://x?q=%E4%B9%A6#frag", {{"q", "\xE4\xB9\xA6"}}},
      // An escape that is no UTF-8 stays as it came.
      {"qor://x?bad=%FF%FE&ok=1", {{"bad", "%FF%FE"}, {"ok", "1"}}},
      {"qor://x?a=&=b", {{"a", ""}, {"", "b"}}},
  };
  for (const Row& row : rows) EXPECT_EQ(lx_dictionaryRepresentationOfURLQuery(row.url), row.expected) << row.url;
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST(LXURLUtilitiesTest, HundredThousandPairs) {
  std::string url = "qor://x?";
  for (int i = 0; i < 100000; ++i) url += "k" + std::to_string(i) + "=v" + std::to_string(i) + "&";
  url += "last=%20";
  const Dictionary dictionary = lx_dictionaryRepresentationOfURLQuery(url);
  // k0 to k99999 are 100000 distinct keys, and last adds one.
  EXPECT_EQ(dictionary.size(), 100001u);
  EXPECT_EQ(dictionary.at("k99999"), "v99999");
  EXPECT_EQ(dictionary.at("last"), " ");
  // A megabyte value.
  const std::string big(1 << 20, 'a');
  EXPECT_EQ(lx_dictionaryRepresentationOfURLQuery("qor://x?v=" + big).at("v").size(), big.size());
}
QOR_END_IGNORING_GCC_BUG_105651

}  // namespace
