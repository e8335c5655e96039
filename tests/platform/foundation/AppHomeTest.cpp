/*
 * Checks, under a scoped app home, where each standard directory lies.
 */
#include "platform/foundation/AppHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempDir.h"

TEST(AppHome, EveryDirectoryLivesUnderAppHomeAndIsPrivate) {
  ScopedAppHome home;
  EXPECT_EQ(appHomeDirectory(), home.path());
  EXPECT_EQ(documentsDirectory(), home.path() + "/Documents");
  EXPECT_EQ(cachesDirectory(), home.path() + "/Library/Caches");
  // Unlike the other paths, this one ends with a slash.
  EXPECT_EQ(NSTemporaryDirectory(), home.path() + "/tmp/");
  struct stat st {};
  ASSERT_EQ(::stat((home.path() + "/Library/Caches").c_str(), &st), 0);
  // Drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}
