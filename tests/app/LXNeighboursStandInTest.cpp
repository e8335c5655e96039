// Stand-ins of the neighbour registry: quiet in tests, loud once per class in the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/LXCreditManager.h"
#include "app/LXNeighbours.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

// The registry and its loudness flag are static and outlive a test, so TearDown sets both back for
// whichever test runs next.
class LXNeighboursStandInTest : public ::testing::Test {
 protected:
  void TearDown() override {
    LXNeighbours::setStandInsLoud(false);
    LXNeighbours::reset();
  }
  // Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
  // "aaa".
  static size_t occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
  }
};

TEST_F(LXNeighboursStandInTest, AStandInUsedInTheAppLogsOneErrorNamingItsClass) {
  LXNeighbours::reset();
  LXNeighbours::setStandInsLoud(true);
  ScopedLogCapture log;
  ASSERT_TRUE(LXNeighbours::isStandIn(LXWeiboShareManager::kClassName));
  // Three makes of one class must leave a single error, and so must the two shared calls on
  // another class below. The limit is therefore per class, whichever way the class is asked for.
  for (int use = 0; use < 3; ++use) ASSERT_TRUE(LXNeighbours::make(LXWeiboShareManager::kClassName));
  LXNeighbours::shared(LXWeixinShareManager::kClassName);
  LXNeighbours::shared(LXWeixinShareManager::kClassName);
  const std::string text = log.text();
  EXPECT_EQ(occurrences(text, "Nothing registered the class \"LXWeiboShareManager\""), 1u) << text;
  EXPECT_EQ(occurrences(text, "Nothing registered the class \"LXWeixinShareManager\""), 1u) << text;
  EXPECT_NE(text.find("<Error>: Nothing registered the class"), std::string::npos) << text;
  // The layer's own classes and the registered ones say nothing.
  LXNeighbours::make(LXCreditManager::kClassName);
  LXNeighbours::registerClass(LXAnalytics::kClassName, [] { return std::make_shared<LXRecordingAnalytics>(); });
  LXNeighbours::make(LXAnalytics::kClassName);
  EXPECT_EQ(log.text().find("LXCreditManager"), std::string::npos);
  // The quotes belong to the needle: they match the name as the error prints it, not a longer name
  // that merely contains it.
  EXPECT_EQ(log.text().find("\"LXAnalytics\""), std::string::npos);
}

TEST_F(LXNeighboursStandInTest, StandInsAreQuietOutsideTheAppAndNeverReplaceARegistration) {
  LXNeighbours::reset();
  ScopedLogCapture log;
  LXNeighbours::make(LXCrashReporter::kClassName);
  EXPECT_EQ(log.text().find("Nothing registered"), std::string::npos);

  LXNeighbours::registerClass("LXTestScreen", [] { return std::make_shared<LXRecordingAnalytics>(); });
  LXNeighbours::registerStandIn("LXTestScreen", [] { return std::make_shared<LXRecordingCrashReporter>(); });
  EXPECT_FALSE(LXNeighbours::isStandIn("LXTestScreen"));
  EXPECT_TRUE(LXNeighbours::make<LXRecordingAnalytics>("LXTestScreen"));
  // A real class replaces a stand-in.
  LXNeighbours::registerStandIn("LXOtherScreen", [] { return std::make_shared<LXRecordingCrashReporter>(); });
  EXPECT_TRUE(LXNeighbours::isStandIn("LXOtherScreen"));
  LXNeighbours::registerClass("LXOtherScreen", [] { return std::make_shared<LXRecordingAnalytics>(); });
  EXPECT_FALSE(LXNeighbours::isStandIn("LXOtherScreen"));
  // Names asked for without an answer are listed too.
  EXPECT_FALSE(LXNeighbours::make("LXNobodysScreen"));
  // This test never registers or asks for LXAnalytics, so its presence shows that the registry
  // lists its own names right after a reset.
  const std::vector<std::string> names = LXNeighbours::classNames();
  for (const char* name : {"LXTestScreen", "LXOtherScreen", "LXNobodysScreen", "LXAnalytics"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
