/*
 * Exercises a key-value store that is backed by a property list file, mostly by writing through
 * one instance and reading through another on the same path. Lookups fall back from the app's own
 * values to registered ones, which stay in memory. Changes reach the file without an explicit
 * synchronize, and several stores or processes may share one file, so a write has to merge with
 * what others wrote. The last tests watch the file itself: when it is replaced, when it is left
 * alone, and what happens when its contents cannot be used.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/NSPropertyListSerialization.h"
#include "tests/support/TempDir.h"

TEST(NSUserDefaults, ValuesSurviveARestartOfTheStore) {
  TempDir dir;
  std::string path = dir.file("Preferences/com.example.plist");
  {
    // The block ends this store's life before the second one opens the path, so the values read
    // afterwards can come only from the file.
    NSUserDefaults defaults(path);
    defaults.setObject("abc123", "sessionID");
    defaults.setBool(true, "AutoLockDisabledInReader");
    defaults.setInteger(-42, "Count");
    defaults.setDouble(2.5, "Scale");
    defaults.setObject(Data(std::string_view("\x01\x02", 2)), "Blob");
    defaults.setObject(Value::array({1, "two"}), "List");
    defaults.setObject(Value::dictionary({{"k", "v"}}), "Map");
    defaults.setObject("gone", "Temporary");
    defaults.removeObjectForKey("Temporary");
    EXPECT_TRUE(defaults.synchronize());
  }
  NSUserDefaults reopened(path);
  EXPECT_EQ(reopened.stringForKey("sessionID"), "abc123");
  EXPECT_TRUE(reopened.boolForKey("AutoLockDisabledInReader"));
  EXPECT_EQ(reopened.integerForKey("Count"), -42);
  EXPECT_EQ(reopened.doubleForKey("Scale"), 2.5);
  EXPECT_EQ(reopened.dataForKey("Blob"), Data(std::string_view("\x01\x02", 2)));
  EXPECT_EQ(reopened.arrayForKey("List"), (Value::Array{1, "two"}));
  EXPECT_EQ(reopened.dictionaryForKey("Map"), (Value::Dictionary{{"k", "v"}}));
  EXPECT_TRUE(reopened.objectForKey("Temporary").isNull());

  NSPropertyListFormat format{};
  // Reading the file with the serializer checks the format and contents on disk without going
  // through the store that wrote them.
  Value file = NSPropertyListSerialization::propertyListWithContentsOfFile(path, &format);
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  EXPECT_EQ(file["sessionID"], Value("abc123"));
}

TEST(NSUserDefaults, RegisteredDefaultsSitUnderTheAppsValuesAndAreNotSaved) {
  TempDir dir;
  std::string path = dir.file("prefs.plist");
  NSUserDefaults defaults(path);
  defaults.registerDefaults({{"UserAgent", "qor/1.0"}, {"PageInset", 13}});
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor/1.0");
  defaults.setObject("custom", "UserAgent");
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "custom");
  defaults.removeObjectForKey("UserAgent");
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor/1.0");
  // A second registration merges into the first: PageInset goes from 13 to 15, while UserAgent,
  // which is not named here, is still present in the dictionary compared at the end.
  defaults.registerDefaults({{"PageInset", 15}});
  EXPECT_EQ(defaults.integerForKey("PageInset"), 15);

  defaults.setBool(true, "Other");
  NSUserDefaults reopened(path);
  // The new store has no registrations of its own, so a PageInset found here could only have
  // leaked into the file.
  EXPECT_TRUE(reopened.objectForKey("PageInset").isNull());
  EXPECT_EQ(defaults.dictionaryRepresentation(),
            (Value::Dictionary{{"Other", true}, {"PageInset", 15}, {"UserAgent", "qor/1.0"}}));
}

TEST(NSUserDefaults, TypedGettersConvertLikeNumberAndStringObjects) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  defaults.setObject("12", "text12");
  defaults.setObject("YES", "textYes");
  defaults.setObject("no", "textNo");
  defaults.setObject(3.75, "real");
  defaults.setObject(Value::array({}), "list");
  // Each row reads one stored value through three getters. The real 3.75 gives the string "3.75",
  // the integer 3 by truncation and true for being nonzero. "YES" has no leading digits and so
  // gives 0 as an integer, yet counts as true. A list and a missing key both give no string, 0 and
  // false.
  struct Case {
    const char* key;
    std::optional<std::string> string;
    int64_t integer;
    bool boolean;
  } cases[] = {
      {"text12", "12", 12, true},
      {"textYes", "YES", 0, true},
      {"textNo", "no", 0, false},
      {"real", "3.75", 3, true},
      {"list", std::nullopt, 0, false},
      {"missing", std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaults.stringForKey(c.key), c.string) << c.key;
    EXPECT_EQ(defaults.integerForKey(c.key), c.integer) << c.key;
    EXPECT_EQ(defaults.boolForKey(c.key), c.boolean) << c.key;
  }
  // Conversion stops at scalars: a string is not wrapped into an array or turned into bytes.
  EXPECT_EQ(defaults.arrayForKey("text12"), std::nullopt);
  EXPECT_EQ(defaults.dataForKey("text12"), std::nullopt);
}

TEST(NSUserDefaults, ResettingEveryKeyEmptiesTheFileButKeepsRegistrations) {
  TempDir dir;
  std::string path = dir.file("p.plist");
  NSUserDefaults defaults(path);
  defaults.registerDefaults({{"UserAgent", "qor"}});
  defaults.setBool(true, "RestoreNextTime");
  defaults.setObject("x", "sessionID");
  // The dictionary also lists UserAgent, which is only registered. Removing it finds no value of
  // the app's own and must leave the registration in place, as the last check of this part shows.
  for (const auto& [key, value] : defaults.dictionaryRepresentation()) defaults.removeObjectForKey(key);
  EXPECT_TRUE(defaults.synchronize());
  // A temporary store without registrations shows the file's contents alone. Asking the first
  // store instead would still list UserAgent.
  EXPECT_TRUE(NSUserDefaults(path).dictionaryRepresentation().empty());
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor");

  defaults.setBool(true, "RestoreNextTime");
  // Here nothing calls synchronize, so the removal itself has to empty the file.
  defaults.removeAllObjects();
  EXPECT_FALSE(defaults.boolForKey("RestoreNextTime"));
  EXPECT_TRUE(NSUserDefaults(path).dictionaryRepresentation().empty());
}

TEST(NSUserDefaults, RefusesValuesThatNoPropertyListHolds) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  // A null has no property list form, and here it hides one level down in an array, so the check
  // has to look inside containers. The refused value leaves the key unset and does not make the
  // later synchronize fail.
  defaults.setObject(Value::array({Value()}), "broken");
  EXPECT_TRUE(defaults.objectForKey("broken").isNull());
  EXPECT_TRUE(defaults.synchronize());
}

TEST(NSUserDefaults, StandardDefaultsLiveInTheAppHomeUnderTheBundleIdentifier) {
  ScopedAppHome home;
  // Dropping the shared instance first makes the next call build one under the temporary home. The
  // reset at the end keeps later tests from getting an instance that is tied to this home.
  NSUserDefaults::resetStandardUserDefaults();
  Ref<NSUserDefaults> standard = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(standard->path(), home.path() + "/Library/Preferences/com.halvik.Qor.plist");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults(), standard);
  standard->setObject("v", "k");
  EXPECT_EQ(NSUserDefaults(standard->path()).stringForKey("k"), "v");
  NSUserDefaults::resetStandardUserDefaults();
}

TEST(NSUserDefaults, TheChangeHookHearsEveryChange) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  std::vector<std::string> heard;
  // The hook is static and serves every store, and this lambda holds references to two locals. It
  // must be cleared before they go out of scope, or a later change would call into dead objects.
  NSUserDefaults::setChangeHook([&](NSUserDefaults& changed, const std::string& key) {
    EXPECT_EQ(&changed, &defaults);
    heard.push_back(key);
  });
  defaults.setObject("v", "a");
  defaults.removeObjectForKey("a");
  defaults.removeObjectForKey("a");  // nothing to remove, nothing heard
  defaults.removeAllObjects();
  NSUserDefaults::setChangeHook(nullptr);
  defaults.setObject("v", "b");
  // The set and the first removal each report "a". Removing everything reports a single empty key
  // instead of naming keys, and the set of "b" comes after the hook was cleared.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", ""}));
}

namespace {

// Pairs the inode with the contents, so that replacing the file by a new one with identical bytes
// still counts as a change.
struct FileState {
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};

FileState fileState(const std::string& path) {
  struct stat info {};
  // A path that cannot be examined gives the default state, so two missing files compare equal.
  // Callers that need a real file must check for contents first.
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, readTextFile(path)};
}

}  // namespace

TEST(NSUserDefaults, StoresSharingAFileKeepOneAnothersChangesAndReadThem) {
  TempDir dir;
  std::string path = dir.file("p.plist");
  NSUserDefaults(path).setObject("X", "sessionID");
  // Both stores open while the file says "X", so the change made through late leaves early with an
  // outdated view.
  NSUserDefaults early(path);
  NSUserDefaults late(path);
  late.setObject("Y", "sessionID");
  // Read before the other's change: it changes another key, and only that.
  early.setBool(true, "AutoLockDisabledInReader");
  early.removeObjectForKey("never-there");
  EXPECT_EQ(NSUserDefaults(path).dictionaryRepresentation(),
            (Value::Dictionary{{"AutoLockDisabledInReader", true}, {"sessionID", "Y"}}));
  // A getter has to notice that the file has changed since this store opened it, with no call to
  // synchronize in between.
  EXPECT_EQ(early.stringForKey("sessionID"), "Y");
  EXPECT_TRUE(late.boolForKey("AutoLockDisabledInReader"));
  early.removeObjectForKey("sessionID");
  EXPECT_EQ(late.stringForKey("sessionID"), std::nullopt);
  EXPECT_TRUE(NSUserDefaults(path).boolForKey("AutoLockDisabledInReader"));
}

TEST(NSUserDefaults, ProcessesWritingAtOnceLoseNoKey) {
  TempDir dir;
  const std::string path = dir.file("Preferences/p.plist");
  constexpr int kProcesses = 8, kRounds = 10;
  int start[2];
  // The pipe serves as a starting gate. No byte is ever written to it: closing its write ends is
  // the signal.
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit. Returning would let it go on forking and then run the
    // parent's checks and the remaining tests a second time.
    if (pid == 0) {
      ::close(start[1]);
      char go;
      // Every child opens its store first, then all write at once.
      NSUserDefaults defaults(path);
      // The read blocks until no process holds the write end, then returns 0 for end of file. That
      // is why each child closes its inherited copy first, and why the parent closes its own after
      // the last fork.
      bool released = ::read(start[0], &go, 1) == 0;
      for (int round = 0; round < kRounds; ++round)
        defaults.setInteger(round, "key" + std::to_string(i) + "-" + std::to_string(round));
      ::_exit(released && defaults.synchronize() ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Eight children with ten rounds each write 80 distinct keys. A writer that saved its own view
  // without merging the file's newer contents would drop keys and lower the count.
  EXPECT_EQ(NSUserDefaults(path).dictionaryRepresentation().size(), size_t(kProcesses * kRounds));
}

TEST(NSUserDefaults, ReadingOrSettingWhatTheFileHoldsLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.file("p.plist");
  {
    NSUserDefaults defaults(path);
    defaults.setObject("X", "sessionID");
    defaults.setBool(true, "AutoLockDisabledInReader");
  }
  // Taken once the writing store is gone, so a late write by it cannot be mistaken for one by the
  // store under test.
  const FileState before = fileState(path);
  ASSERT_FALSE(before.bytes.empty());
  NSUserDefaults defaults(path);
  EXPECT_EQ(defaults.stringForKey("sessionID"), "X");
  defaults.setObject("X", "sessionID");
  defaults.setBool(true, "AutoLockDisabledInReader");
  defaults.removeObjectForKey("missing");
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(fileState(path), before);
  defaults.setObject("Y", "sessionID");
  // A real change puts a new file in place instead of writing into the old one. This also shows
  // that the inode comparison above is able to notice a write.
  EXPECT_NE(fileState(path).inode, before.inode);
}

TEST(NSUserDefaults, ADamagedFileIsKeptAsideAndASoundOneTakesItsPlace) {
  // Bytes of a genuine store file, needed to build the truncated case. The temporary store and its
  // directory are gone once the lambda returns.
  const std::string sound = [] {
    TempDir dir;
    NSUserDefaults defaults(dir.file("p.plist"));
    defaults.setObject("X", "sessionID");
    return readTextFile(dir.file("p.plist"));
  }();
  // The last row is a readable property list, an array in the old text style, so parsing alone
  // does not make a file usable: its root must be a dictionary.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage", "\x13\x37 not a property list \xff\xfe"},
      {"truncated", sound.substr(0, sound.size() / 2)},
      {"empty", ""},
      {"not a dictionary", "(\"a\", \"b\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("p.plist");
    writeTextFile(path, c.bytes);
    NSUserDefaults defaults(path);
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    const std::optional<std::string> aside = defaults.damagedFileKeptAside();
    ASSERT_TRUE(aside);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of the name is left open.
    EXPECT_EQ(aside->rfind(path + ".damaged-", 0), 0u) << *aside;
    EXPECT_EQ(readTextFile(*aside), c.bytes);
    // The damaged file was moved and not copied, so its old path is free until the next set writes
    // a new file there.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    defaults.setObject("Y", "sessionID");
    NSUserDefaults reopened(path);
    EXPECT_EQ(reopened.stringForKey("sessionID"), "Y");
    EXPECT_EQ(reopened.damagedFileKeptAside(), std::nullopt);
  }
}
