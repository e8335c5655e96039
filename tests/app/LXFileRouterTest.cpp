/*
 * Pins down the exact paths built for a user id: the home under Documents, the cache under the
 * app's cache directory, and the files of a work below them. The id set on the router decides the
 * per-user paths, so it comes first; the session and shared cache paths need none. The tests
 * compare path text and open no files.
 */
#include "app/LXFileRouter.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  // The length check comes first: with a longer tail the subtraction would wrap round and compare
  // would throw.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class LXFileRouterTest : public ::testing::Test {
 protected:
  ScopedAppHome home;
  // Derived from home, so it has to stay below it in the class; members are built in declaration
  // order.
  std::string documents = home.path() + "/Documents";
  std::string caches = home.path() + "/Library/Caches/" + NSBundle::mainBundle()->bundleIdentifier();
};

TEST_F(LXFileRouterTest, UserFortyTwoLivesUnderUsersInDocumentsAndCaches) {
  EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "com.halvik.Qor");
  auto router = LXFileRouter::init();
  router->setUserID(42);
  EXPECT_EQ(router->userID(), 42u);
  EXPECT_EQ(router->homePath(), documents + "/users/42");
  EXPECT_EQ(router->cachePath(), caches + "/users/42");
  EXPECT_EQ(router->sqlitePath(), documents + "/users/42/db.sqlite");
  EXPECT_EQ(router->rootPathForWorks(), documents + "/users/42/publications");
}

TEST_F(LXFileRouterTest, WorksPathsAreAppendedTextUnderTheHomeAndDownloadsUnderTheCache) {
  auto router = LXFileRouter::init();
  router->setUserID(42);
  // The trailing slash is part of the path, so file names are joined on without another one.
  const std::string works = documents + "/users/42/publications/works_7/";
  struct Case {
    const char* what;
    std::optional<std::string> path;
    std::string expected;
  } cases[] = {
      {"the works directory keeps its trailing slash", router->pathForWorksID(7), works},
      {"the installed manifest", router->manifestPathForWorksID(7), works + "manifest"},
      {"the pending manifest", router->pendingManifestPathForWorksID(7), works + "manifest.new"},
      {"a chapter package is named by its bare id", router->contentPathForWorksID(7, 1001), works + "1001"},
      {"the version file is hidden", router->contentVersionPathForWorksID(7, 1001), works + ".1001.ver"},
      {"the chapter cache stays under the home", router->cachePathForWorksID(7, 1001), works + ".1001.cache"},
      {"a composite package downloads by works id", router->contentDownloadPathForWorksID(7),
       caches + "/users/42/downloading/7"},
      {"a chapter downloads by works and chapter id", router->contentDownloadPathForWorksID(7, 1001),
       caches + "/users/42/downloading/7_1001"},
      {"ids are written in full", router->contentDownloadPathForWorksID(UINT64_MAX, 0),
       caches + "/users/42/downloading/18446744073709551615_0"},
  };
  // An empty optional is unequal to any string, so a path that was not made fails its row instead
  // of being dereferenced.
  for (const auto& c : cases) EXPECT_EQ(c.path, c.expected) << c.what;
  EXPECT_TRUE(endsWith(*router->pathForWorksID(7), "/users/42/publications/works_7/"));
}

TEST_F(LXFileRouterTest, WithoutAUserThereAreNoPerUserPaths) {
  auto router = LXFileRouter::init();
  router->setUserID(0);
  EXPECT_EQ(router->userID(), 0u);
  EXPECT_FALSE(router->homePath());
  EXPECT_FALSE(router->cachePath());
  EXPECT_FALSE(router->sqlitePath());
  EXPECT_FALSE(router->pathForWorksID(7));
  EXPECT_FALSE(router->contentDownloadPathForWorksID(7, 1001));
}

TEST_F(LXFileRouterTest, TheSameIdKeepsThePathsAndAnotherReplacesBoth) {
  auto router = LXFileRouter::init();
  router->setUserID(42);
  // The address is taken of the string the router holds, which works only because the getter
  // returns a reference to its optional.
  const std::string* home = &*router->homePath();
  const std::string* cache = &*router->cachePath();
  router->setUserID(42);
  EXPECT_EQ(&*router->homePath(), home);
  EXPECT_EQ(&*router->cachePath(), cache);
  EXPECT_EQ(router->homePath(), documents + "/users/42");

  router->setUserID(43);
  EXPECT_EQ(router->homePath(), documents + "/users/43");
  EXPECT_EQ(router->cachePath(), caches + "/users/43");
  router->setUserID(0);
  // A new router given 0 sees no change and has no paths; here 0 differs from 43, so paths are
  // built for it like for any id.
  EXPECT_EQ(router->homePath(), documents + "/users/0") << "0 after another id names paths too";
}

TEST_F(LXFileRouterTest, SessionAndSharedCachePathsAreTheSameForEveryUser) {
  // Never given an id, yet both shared paths exist; it serves as the yardstick for the routers
  // below.
  auto none = LXFileRouter::init();
  EXPECT_EQ(none->sessionRootPath(), documents + "/sessions");
  EXPECT_EQ(none->sharedCachePath(), caches + "/shared");
  for (uint64_t user : {0ull, 42ull, 43ull}) {
    auto router = LXFileRouter::init();
    router->setUserID(user);
    EXPECT_EQ(router->sessionRootPath(), none->sessionRootPath()) << user;
    EXPECT_EQ(router->sharedCachePath(), none->sharedCachePath()) << user;
  }
}

}  // namespace
