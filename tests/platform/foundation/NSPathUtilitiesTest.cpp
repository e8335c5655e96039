/*
 * Runs one table of paths through the four splitting functions, then checks joining case by case.
 */
#include "platform/foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

// Repeated and trailing slashes count as separators, not as empty components: "/tmp/" gives "tmp"
// with parent "/". Deleting an extension leaves inner slashes alone, so "/tmp//lock" comes back
// unchanged.
TEST(NSPathUtilities, SplitsAndJoinsPathsLikeTheStringPathMethods) {
  struct Case {
    const char* path;
    const char* last;
    const char* parent;
    const char* extension;
    const char* withoutExtension;
  } cases[] = {
      {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch"},
      {"/tmp/", "tmp", "/", "", "/tmp"},
      {"/tmp//lock", "lock", "/tmp", "", "/tmp//lock"},
      {"scratch.tiff", "scratch.tiff", "", "tiff", "scratch"},
      {"/", "/", "/", "", "/"},
      {"dir/.hidden", ".hidden", "dir", "", "dir/.hidden"},
      {"a.tar.gz", "a.tar.gz", "", "gz", "a.tar"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.parent) << c.path;
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension) << c.path;
  }
  // One slash ends up at the seam, whether neither side or one side brings it. An empty base adds
  // none, so the result stays relative.
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "a"), "/tmp/a");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "a"), "/tmp/a");
  EXPECT_EQ(stringByAppendingPathComponent("/", "a"), "/a");
  EXPECT_EQ(stringByAppendingPathComponent("", "a"), "a");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "/a"), "/tmp/a");
}
