/*
 * Runs a table of image keys through the parser and checks each getter, valid or not. Plain keys
 * come back as the underlying key, while keys with the footnote prefix give a number instead.
 */
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"

#include <gtest/gtest.h>

#include "tests/reader/core/ChapterFixtures.h"

TEST(LXReaderQorImageKeyParserTest, KeysOfBothKindsAndKeysOfNeither) {
  struct Case {
    std::string key;
    bool valid;
    bool footnote;
    uint64_t footnoteID;
    std::optional<std::string> underlying;
  };
  // All ones stands for "no footnote", so it cannot be an ID itself: 18446744073709551614 is
  // accepted and 18446744073709551615, one higher, is rejected.
  const uint64_t none = ~uint64_t{0};
  // A space before the digits is accepted, but a letter after them makes the whole key invalid.
  const Case cases[] = {
      {"image/3", true, false, none, "image/3"},
      {"image/3l", true, false, none, "image/3l"},
      {"$footnote$18446744073709551614", true, true, 18446744073709551614u, std::nullopt},
      {"$footnote$ 12", true, true, 12, std::nullopt},
      {"$footnote$18446744073709551615", false, false, none, std::nullopt},
      {"$footnote$12a", false, false, none, std::nullopt},
      {"$footnote$", false, false, none, std::nullopt},
      {"$other", false, false, none, std::nullopt},
      {"", false, false, none, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A new capture for each row keeps one key's message from satisfying the check for another.
    ReaderLogCapture log;
    auto parser = LXReaderQorImageKeyParser::initWithImageKey(c.key);
    EXPECT_EQ(parser->imageKey(), c.key);
    EXPECT_EQ(parser->isValid(), c.valid);
    EXPECT_EQ(parser->isFootnote(), c.footnote);
    EXPECT_EQ(parser->footnoteID(), c.footnoteID);
    EXPECT_EQ(parser->underlyingImageKey(), c.underlying);
    if (!c.valid) {
      EXPECT_TRUE(log.contains(c.key.empty() ? "Encountered empty image key." : "Invalid image key \"" + c.key + "\"."));
    }
  }
  EXPECT_EQ(LXReaderQorImageKeyParser::footnoteImageKey(7), "$footnote$7");
}
