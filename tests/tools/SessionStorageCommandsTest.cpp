// The signed-in session as the commands keep it on disk: two commands at once,
// a read that changes nothing, and a sign-in the disk cannot keep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

// What a home keeps of its sign-in: the preferences' session name, the key
// store's bytes and the session stores there are.
struct StoredSession {
  // Empty when the home has no preferences file or the file names no session.
  std::string sessionID;
  std::string keyStore;
  // File names only: the comparison sees a store added or removed, not a change inside one.
  std::set<std::string> stores;
  // Compares all three fields, so one EXPECT_EQ of two snapshots shows whether a command changed
  // any of them.
  bool operator==(const StoredSession&) const = default;
};

// Answers the first .plist found. The error_code form of the iterator turns a missing directory
// into an empty loop, so a home without preferences gives "" instead of an exception.
std::string preferencesIn(const std::string& home) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home + "/Library/Preferences", error))
    if (entry.path().extension() == ".plist") return entry.path().string();
  return "";
}

// Takes the snapshot from the files themselves, not through a `qor` command. Parts that depend on
// a missing directory stay empty, so a home never signed in can be compared as well.
StoredSession storedSession(const std::string& home) {
  StoredSession stored;
  if (const std::string preferences = preferencesIn(home); !preferences.empty())
    stored.sessionID = NSUserDefaults(preferences).stringForKey("sessionID").value_or("");
  stored.keyStore = readTextFile(home + "/Library/Keychains/keystore.plist");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home + "/Documents/sessions", error))
    stored.stores.insert(entry.path().filename().string());
  return stored;
}

class SessionStorageCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(served.started()) << served.serve().text(); }

  // The identifier the sign-in printed, "" when it failed.
  std::string signIn(int* status, std::string* said = nullptr) {
    // Standard error goes to a file of its own, so that `id` holds nothing but what the command
    // printed as its result.
    std::string id;
    *status = runCommand(qorExecutable() + " login --user reader --password-stdin < " + served.password() + " 2>" +
                             dir.file("login-stderr"),
                         &id);
    // Read before the status is looked at, so a refused sign-in can still be asked for its
    // message.
    if (said) *said = readTextFile(dir.file("login-stderr"));
    while (!id.empty() && id.back() == '\n') id.pop_back();
    // A failed sign-in gives "" even if it printed something; callers therefore need only test for
    // empty.
    return *status == 0 ? id : "";
  }

  ServedHome served;
  // Made before any test mounts its small disk, so the captured standard error does not need room
  // there.
  TempDir dir;
};

// `qor session` started beside `qor login` may read the old session or the new
// one, but the preferences always name the sign-in that came last.
QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(SessionStorageCommandsTest, ALoginRacingASessionLeavesTheLastSignInNamed) {
  int status = -1;
  // Gives the `session` of the first round an old sign-in to read.
  ASSERT_FALSE(signIn(&status).empty());
  const std::string home = served.home().path();
  // The two processes may interleave differently each time, so one round would prove little.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // The sign-in runs in a background subshell. A plain `wait` answers 0 whatever its jobs
    // returned, so the sign-in's own status goes through a file and is asserted apart from the
    // shell's.
    const std::string both = "(" + qorExecutable() + " login --user reader --password-stdin < " + served.password() +
                             " > " + dir.file("id") + " 2>/dev/null; echo $? > " + dir.file("status") + ") & " +
                             qorExecutable() + " session > /dev/null 2>&1; wait";
    ASSERT_EQ(runCommand(both), 0);
    ASSERT_EQ(readTextFile(dir.file("status")), "0\n");
    std::string id = readTextFile(dir.file("id"));
    // An identifier of 36 characters and its newline; the newline is dropped below before
    // comparing.
    ASSERT_EQ(id.size(), 37u) << id;
    id.pop_back();
    // A `session` that wrote back the preferences it had read earlier would leave the previous
    // identifier here.
    ASSERT_EQ(storedSession(home).sessionID, id);
  }
  // With the race over, the sign-in named last must also be usable, not merely named.
  const std::string session = runQor("session", &status);
  EXPECT_EQ(status, 0) << session;
  EXPECT_NE(session.find("status: authorized"), std::string::npos) << session;
  EXPECT_NE(session.find("identifier: " + storedSession(home).sessionID), std::string::npos) << session;
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(SessionStorageCommandsTest, ReadingCommandsLeaveThePreferencesFileAsItWas) {
  int status = -1;
  ASSERT_FALSE(signIn(&status).empty());
  const std::string preferences = preferencesIn(served.home().path());
  ASSERT_FALSE(preferences.empty());
  struct stat before {};
  ASSERT_EQ(::stat(preferences.c_str(), &before), 0);
  const std::string bytes = readTextFile(preferences);
  for (const char* command : {"session", "whoami", "shelf list", "notes 1"}) {
    SCOPED_TRACE(command);
    // The status is not checked: only the effect on the file matters here.
    runQor(command, &status);
    struct stat after {};
    ASSERT_EQ(::stat(preferences.c_str(), &after), 0);
    // A file written anew and renamed over the old one can have the same bytes but another inode.
    // The inode shows such a replacement, the bytes show a change made in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readTextFile(preferences), bytes);
  }
}

// A sign-in the disk cannot keep is refused with the cause, and the session it
// would have replaced stays as it was, to be read on once there is room.
TEST_F(SessionStorageCommandsTest, ALoginTheDiskCannotKeepIsRefusedAndTheOldSessionKept) {
  struct Case {
    const char* what;
    bool signedInBefore;
    bool readOnly;
    const char* cause;
  } cases[] = {
      {"a signed-in home, no byte free", true, false,
       "the disk is full: the sign-in cannot be saved until space is freed"},
      {"an empty home, no byte free", false, false,
       "the disk is full: the sign-in cannot be saved until space is freed"},
      {"a signed-in home, read-only", true, true, "the sign-in cannot be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case mounts a disk of its own, so nothing stored or filled in one reaches the next.
    SmallFileSystem disk("16m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Moves the commands from the fixture's home to the small disk. Declared after `disk`, it is
    // undone first, before the disk goes away.
    ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
    int status = -1;
    std::string before;
    if (c.signedInBefore) {
      before = signIn(&status);
      ASSERT_FALSE(before.empty());
    }
    // Taken after the first sign-in and before the disk is closed to writes: that sign-in needs
    // room, and its result is what must survive.
    const StoredSession stored = storedSession(disk.path());
    if (c.readOnly) {
      ASSERT_TRUE(disk.setReadOnly(true));
    } else {
      disk.fill();
    }
    std::string said;
    EXPECT_EQ(signIn(&status, &said), "");
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("qor login: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.cause), std::string::npos) << said;
    if (c.readOnly) {
      // The disk is opened again before the comparison and the `session` below, which test the
      // state once writing is possible.
      ASSERT_TRUE(disk.setReadOnly(false));
    } else {
      disk.drain();
    }
    // Includes the names of the stores: a directory left behind by the refused sign-in would be
    // one name too many.
    EXPECT_EQ(storedSession(disk.path()), stored);
    const std::string session = runQor("session", &status);
    if (c.signedInBefore) {
      EXPECT_EQ(status, 0) << session;
      EXPECT_NE(session.find("status: authorized\nidentifier: " + before + "\nuser id: 1001"), std::string::npos)
          << session;
    } else {
      // The empty home had nothing to keep, so the refused sign-in must not appear as a session
      // now.
      EXPECT_EQ(session.find("authorized"), std::string::npos) << session;
    }
  }
}

// A damaged file of the sign-in is told as damage, never as a sign-out or as a
// storage that cannot be written, and it deletes nothing that was sound.
TEST_F(SessionStorageCommandsTest, ADamagedSessionStoreOrKeyStoreIsRepairedOrTold) {
  int status = -1;
  const std::string home = served.home().path();
  const std::string keyStore = home + "/Library/Keychains/keystore.plist";
  // Set anew in each round. The lambdas hold it by reference, so rows built now, while it is
  // empty, damage the store of their own round.
  std::string store;
  auto tableFile = [&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(store, error))
      if (entry.path().extension() == ".ldb") return entry.path().string();
    return std::string();
  };
  ASSERT_FALSE(signIn(&status).empty());
  // The key store of this first sign-in. The cut-short row writes half of it, so 400 bytes would
  // become 200.
  const std::string sound = readTextFile(keyStore);
  // Selects which outcome a row must have, since each kind of file is recovered differently.
  enum Kind { damagedSessionStore, damagedKeyStore, damagedPreferences };
  const std::string preferencesFile = preferencesIn(home);
  ASSERT_FALSE(preferencesFile.empty());
  struct Case {
    const char* what;
    std::function<void()> damage;
    Kind kind;
  } cases[] = {
      {"a table file of the session store is garbage", [&] { writeTextFile(tableFile(), std::string(600, '\x5a')); }, damagedSessionStore},
      {"the session store's CURRENT is empty", [&] { writeTextFile(store + "/CURRENT", ""); }, damagedSessionStore},
      {"the session store's MANIFEST is missing",
       [&] {
         // The manifest's name ends in a number, so it is found by its prefix.
         std::error_code error;
         for (const auto& entry : fs::directory_iterator(store, error))
           if (entry.path().filename().string().rfind("MANIFEST-", 0) == 0) fs::remove(entry.path());
       },
       damagedSessionStore},
      {"the preferences are garbage", [&] { writeTextFile(preferencesFile, "bplist00 \x01\x02 garbage"); }, damagedPreferences},
      {"the preferences are empty", [&] { writeTextFile(preferencesFile, ""); }, damagedPreferences},
      {"the key store is garbage", [&] { writeTextFile(keyStore, "\x01\x02 garbage"); }, damagedKeyStore},
      {"the key store is cut short", [&] { writeTextFile(keyStore, sound.substr(0, sound.size() / 2)); }, damagedKeyStore},
      {"the key store is empty", [&] { writeTextFile(keyStore, ""); }, damagedKeyStore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row damages a sign-in of its own, whose log a second command has
    // turned into a table file.
    const std::string id = signIn(&status);
    ASSERT_FALSE(id.empty());
    store = home + "/Documents/sessions/" + id;
    runQor("session", &status);
    // The garbage row overwrites this file; without one it would have an empty path to write to.
    ASSERT_FALSE(tableFile().empty());
    const std::string before = readTextFile(keyStore);
    const std::string signedIn = storedSession(home).sessionID;
    c.damage();
    // Read after the damage: it differs from `before` only when the row touched the key store.
    const std::string damaged = readTextFile(keyStore);
    const std::string session = runQor("session", &status);
    for (const char* wrong : {"status: expired", "not signed in", "cannot be written", "status: none"})
      EXPECT_EQ(session.find(wrong), std::string::npos) << session;
    // The preferences can be rebuilt: the session is found again in the same run and its name is
    // stored once more.
    if (c.kind == damagedPreferences) {
      EXPECT_EQ(status, 0) << session;
      EXPECT_NE(session.find("the preferences were damaged and are kept aside; the session was found again"),
                std::string::npos)
          << session;
      EXPECT_NE(session.find("status: authorized\nidentifier: " + signedIn), std::string::npos) << session;
      EXPECT_EQ(storedSession(home).sessionID, signedIn);
    } else if (c.kind == damagedKeyStore) {
      EXPECT_EQ(status, 1) << session;
      EXPECT_NE(session.find("the key store is damaged: sign in again"), std::string::npos) << session;
      // A read changes nothing; a new sign-in works, and keeps the damaged file aside.
      EXPECT_EQ(readTextFile(keyStore), damaged);
      std::string said;
      ASSERT_FALSE(signIn(&status, &said).empty()) << said;
      // Earlier rows may have left copies of their own, so the name alone is not enough: the copy
      // must also hold this row's damaged bytes.
      bool kept = false;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(home + "/Library/Keychains", error))
        kept = kept || (entry.path().string().rfind(keyStore + ".damaged-", 0) == 0 && readTextFile(entry.path()) == damaged);
      EXPECT_TRUE(kept) << "the damaged key store is kept aside";
    } else {
      // Repaired and the session kept, or kept and told.
      if (status == 0) {
        EXPECT_NE(session.find("status: authorized\nidentifier: " + signedIn), std::string::npos) << session;
      } else {
        EXPECT_NE(session.find("the session store cannot be opened"), std::string::npos) << session;
      }
      // Damage to the session store must not cost the key store anything, whether the store was
      // repaired or not.
      EXPECT_EQ(readTextFile(keyStore), before) << "the tokens are kept";
      EXPECT_EQ(storedSession(home).sessionID, signedIn);
      // The next command finds it as the first left it.
      const int first = status;
      // Repeats the command to show that the outcome is stable: a repaired store answers 0 again,
      // a refused one fails with the same status.
      const std::string again = runQor("session", &status);
      EXPECT_EQ(status, first) << again;
      for (const char* wrong : {"status: expired", "not signed in", "cannot be written", "status: none"})
        EXPECT_EQ(again.find(wrong), std::string::npos) << again;
      // A store that was only reported still cannot be opened, so the check for an authorized
      // session below does not apply. The next row signs in afresh.
      continue;
    }
    // Reached by damaged preferences after their recovery and by a damaged key store after the new
    // sign-in; both must now read normally.
    const std::string after = runQor("session", &status);
    EXPECT_EQ(status, 0) << after;
    EXPECT_NE(after.find("status: authorized"), std::string::npos) << after;
  }
  // Signing out must still work in a home that has been through all the damage above.
  const std::string out = runQor("logout", &status);
  EXPECT_EQ(status, 0) << out;
}

}  // namespace
