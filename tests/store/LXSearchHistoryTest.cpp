/*
 * Checks the stored list of search words against a real database file: its order, its distinct
 * words, clearing and the length limit. A fixture test opens a database in its own temporary
 * directory, adds words in turn through after() and compares what is read back. Words stay in the
 * database between calls, so the tests that loop over cases clear the list before each one. The
 * last test uses a database that was not opened.
 */
#include "store/search/LXSearchHistory.h"

#include <gtest/gtest.h>

#include "app/LXMigration.h"
#include "platform/foundation/Unicode.h"
#include "tests/support/TempDir.h"

namespace {

using Words = std::vector<std::string>;

// A user database of the current schema in a temporary directory.
class LXSearchHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXMigration::lx_openUserDatabaseAtPath(dir.path() + "/db.sqlite", database);
    // A fatal failure here keeps the test body from running on a database that did not open.
    ASSERT_TRUE(database.isOpen());
  }
  void TearDown() override { database.close(); }

  Words after(const Words& searched) {
    for (const auto& word : searched) LXSearchHistory::addSearchHistory(word, database);
    return LXSearchHistory::searchHistories(database);
  }

  TempDir dir;
  DBDatabase database;
};

TEST_F(LXSearchHistoryTest, TheLastSearchComesFirstAndWordsStayDistinct) {
  struct Case {
    const char* name;
    Words searched;
    Words listed;
  } cases[] = {
      {"nothing searched", {}, {}},
      {"a word searched again moves to the front", {"abc", "xyz", "abc"}, {"abc", "xyz"}},
      {"case makes a word of its own", {"abc", "ABC"}, {"ABC", "abc"}},
      {"a quote is only text", {"x';alert(1);'", "'); DROP TABLE LXSearchHistory; --"},
       {"'); DROP TABLE LXSearchHistory; --", "x';alert(1);'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LXSearchHistory::clearSearchHistory(database);
    EXPECT_EQ(after(c.searched), c.listed);
  }
}

TEST_F(LXSearchHistoryTest, ClearingEmptiesTheListForGood) {
  after({"one", "two"});
  LXSearchHistory::clearSearchHistory(database);
  EXPECT_EQ(LXSearchHistory::searchHistories(database), Words{});
  EXPECT_EQ(database.count<LXSearchHistory>(), 0);
  EXPECT_EQ(after({"three"}), Words{"three"});
}

TEST_F(LXSearchHistoryTest, LongWordsAreCutWholeCharactersAt256Units) {
  std::string emoji = "\U0001F4DA";  // two UTF-16 units
  struct Case {
    const char* name;
    std::string word;
    // Counted in UTF-16 units, not bytes or characters. 255 letters and one emoji make 257 units;
    // a cut at 256 would split the emoji's pair, so 255 remain. 200 emoji make 400 units, of which
    // 128 whole pairs fill the 256.
    uint64_t keptUnits;
  } cases[] = {
      {"256 units stay whole", std::string(256, 'a'), 256},
      {"a 100,000-character query", std::string(100000, 'q'), 256},
      {"a pair across the limit goes whole", std::string(255, 'a') + emoji, 255},
      {"pairs up to the limit stay", [&] { std::string s; for (int i = 0; i < 200; ++i) s += emoji; return s; }(), 256},
      {"three-byte characters count one each", [] { std::string s; for (int i = 0; i < 300; ++i) s += "\u4e2d"; return s; }(), 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LXSearchHistory::clearSearchHistory(database);
    Words listed = after({c.word});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(isValidUtf8(listed[0]));
    EXPECT_EQ(utf16Length(listed[0]), c.keptUnits);
    // A match at position 0 means the kept word is a beginning of the searched one, so the cut
    // took from the end alone.
    EXPECT_EQ(c.word.rfind(listed[0], 0), 0u);
  }
}

TEST(LXSearchHistoryClosedTest, WithoutADatabaseNothingIsKeptAndNothingBreaks) {
  DBDatabase closed;
  LXSearchHistory::addSearchHistory("abc", closed);
  LXSearchHistory::clearSearchHistory(closed);
  EXPECT_EQ(LXSearchHistory::searchHistories(closed), Words{});
}

}  // namespace
