// Commands that change the signed-in user's home, run where the storage takes
// no write: each says so with the cause and exits 1, and the home is left as
// it was (session, tokens, session store, rows).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/LXLevelDB.h"
#include "platform/foundation/Value.h"
#include "platform/sqlite/SQLiteConnection.h"
#include "tests/support/ParamName.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

enum class Fault { noSpaceLeft, readOnlyHome, readOnlyDatabase };

// Every file below the home with its bytes, links as their targets, but for
// the logs, the session stores, whose files each open rewrites (those are read
// by their entries), and the home where `qor render` reads books as user 1.
std::map<std::string, std::string> contentsOf(const std::string& home) {
  std::map<std::string, std::string> found;
  for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
    const fs::directory_entry& entry = *it;
    const std::string name = fs::path(entry.path()).lexically_relative(home).string();
    if (name == "filler") continue;
    if (name == "tmp" || name == "Documents/sessions" || name == "Documents/users/1") {
      it.disable_recursion_pending();
      continue;
    }
    if (entry.is_symlink()) {
      found[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      found[name] = readTextFile(entry.path());
    } else {
      found[name] = "(directory)";
    }
  }
  return found;
}

// Each session store's entries, read from a copy in memory so that nothing is written.
std::map<std::string, Value> sessionStoresOf(const std::string& home) {
  std::map<std::string, Value> stores;
  for (const auto& entry : fs::directory_iterator(home + "/Documents/sessions")) {
    Ref<LXLevelDB> store = LXLevelDB::initMemoryCopyWithPath(entry.path());
    stores[entry.path().filename()] = store ? Value(store->stringKeyedDictionary()) : Value("(unreadable)");
  }
  return stores;
}

// The names whose contents differ, with how.
std::vector<std::string> changesBetween(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
  std::vector<std::string> changes;
  for (const auto& [name, contents] : before) {
    auto found = after.find(name);
    if (found == after.end()) {
      changes.push_back("removed " + name);
    } else if (found->second != contents) {
      changes.push_back("changed " + name);
    }
  }
  for (const auto& [name, contents] : after)
    if (!before.count(name)) changes.push_back("added " + name);
  return changes;
}

// A file made read-only on its own, by a read-only bind mount over it.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    bound_ = true;
    made_ = ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyFile() {
    if (bound_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool bound_ = false;
  bool made_ = false;
};

struct Row {
  // After "qor ": {old} is a database of the first schema in the home, {book}
  // the sample book, {out} a directory away from the home.
  const char* command;
  Fault fault;
  const char* cause;  // on standard error
};

class RefusedWritesCommandsTest : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { served = new ServedHome; }
  static void TearDownTestSuite() {
    delete served;
    served = nullptr;
  }

  static ServedHome* served;
  TempDir out;
};

ServedHome* RefusedWritesCommandsTest::served = nullptr;

std::string replaced(std::string text, const std::string& name, const std::string& value) {
  if (size_t at = text.find(name); at != std::string::npos) text.replace(at, name.size(), value);
  return text;
}

TEST_P(RefusedWritesCommandsTest, IsRefusedWithItsCauseAndLeavesTheHomeAsItWas) {
  const Row& row = GetParam();
  ASSERT_TRUE(served->started()) << served->serve().text();
  SmallFileSystem disk("2m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  std::string session;
  int status = runCommand(qorExecutable() + " login --user reader --password-stdin < " + served->password(), &session);
  ASSERT_EQ(status, 0) << session;
  session = session.substr(0, session.find('\n'));
  std::string output = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << output;
  output = runQor("notes 1 bookmark 1001 111 5", &status);
  ASSERT_EQ(status, 0) << output;
  // A database of the first schema, for the migration to bring forward.
  const std::string old = disk.path() + "/old.sqlite";
  {
    auto db = SQLiteConnection::open(old);
    ASSERT_TRUE(db && db->execute("CREATE TABLE kept (x)") && db->execute("INSERT INTO kept VALUES (1)"));
  }
  const std::string command =
      replaced(replaced(replaced(row.command, "{old}", old), "{out}", out.file("pages")), "{book}",
               sourceDir() + "/resources/sample/book");
  const bool migrates = command.rfind("db ", 0) == 0;
  const auto before = contentsOf(disk.path());
  const auto storesBefore = sessionStoresOf(disk.path());

  std::string refused;
  {
    std::unique_ptr<ReadOnlyFile> readOnlyFile;
    switch (row.fault) {
      case Fault::noSpaceLeft:
        disk.fill();
        break;
      case Fault::readOnlyHome:
        ASSERT_TRUE(disk.setReadOnly(true));
        break;
      case Fault::readOnlyDatabase:
        readOnlyFile = std::make_unique<ReadOnlyFile>(migrates ? old : disk.path() + "/Documents/users/1001/db.sqlite");
        if (!readOnlyFile->made()) GTEST_SKIP() << "a read-only bind mount needs root";
        break;
    }
    status = runCommand(qorExecutable() + " " + command + " 2>&1 >/dev/null", &refused);
    if (row.fault == Fault::readOnlyHome) {
      ASSERT_TRUE(disk.setReadOnly(false));
    }
    disk.drain();
  }
  EXPECT_EQ(status, 1) << refused;
  EXPECT_NE(refused.find(row.cause), std::string::npos) << refused;
  EXPECT_EQ(changesBetween(before, contentsOf(disk.path())), std::vector<std::string>{});
  EXPECT_TRUE(sessionStoresOf(disk.path()) == storesBefore) << "the session store changed";
  output = runQor("session", &status);
  EXPECT_NE(output.find("status: authorized\nidentifier: " + session + "\nuser id: 1001"),
            std::string::npos)
      << output;
  output = runQor("notes 1", &status);
  EXPECT_NE(output.find("bookmark 1001 111 5"), std::string::npos) << output;
}

// A disk with room for the shelf but not for the works' packages: the run
// fails for the disk and says so, though the disk takes a byte again once the
// partial package is gone. With the room back the download goes through.
TEST(DownloadOnANearlyFullDiskTest, ADiskFullOnlyForThePackagesIsNamed) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  SmallFileSystem disk("2m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  int status = -1;
  std::string output = runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0) << output;
  // 40 KiB left: the shelf's row and the manifest fit, the book's 86 KB archive does not.
  const std::string spare = disk.path() + "/spare";
  writeTextFile(spare, std::string(40 << 10, 'x'));
  disk.fill();
  fs::remove(spare);
  status = runCommand(qorExecutable() + " download 1", &output, true);
  disk.drain();
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("outcome: failed"), std::string::npos) << output;
  EXPECT_NE(output.find("qor download: the works could not be stored: the disk is full"), std::string::npos) << output;
  output = runQor("download 1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("could not be stored"), std::string::npos) << output;
}

constexpr const char* kFull = "the disk is full";
constexpr const char* kReadOnly = "the storage cannot be written";

// A write past the file-size limit fails as any refused write does instead
// of ending the process: each command ends by itself, with its failure.
TEST(FileSizeLimitTest, AWritePastTheLimitFailsTheCommandInsteadOfEndingIt) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  int status = -1;
  std::string output = runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0) << output;
  TempDir out;
  const std::string book = sourceDir() + "/resources/sample/book";
  // The commands start with the signal's default action, as from a login
  // shell, not with this program's disposition.
  struct DefaultFileSizeSignal {
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_DFL);
    ~DefaultFileSizeSignal() { std::signal(SIGXFSZ, previous); }
  } defaultAction;
  // The shell counts the limit in blocks of 512 bytes: 20 KiB, less than the
  // works' package, the user's database and a page's picture.
  const std::string limited = "ulimit -f 40; " + qorExecutable() + " ";
  status = runCommand(limited + "download 1", &output, true);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("outcome: failed"), std::string::npos) << output;
  output = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << output;
  status = runCommand(limited + "notes 1 bookmark 1001 111 5", &output, true);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("qor notes: the bookmark could not be saved"), std::string::npos) << output;
  status = runCommand(limited + "render " + book + " " + out.file("pages"), &output, true);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("5 chapters, "), std::string::npos) << output;
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  static const char* kFaults[] = {" no space left", " read only home", " read only database"};
  const std::string command = info.param.command;
  return testNameOf(command.substr(0, command.find(" {")) + kFaults[static_cast<int>(info.param.fault)]);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedWritesCommandsTest,
    ::testing::Values(
        Row{"logout", Fault::noSpaceLeft, "qor logout: the disk is full: the user is still signed in"},
        Row{"logout", Fault::readOnlyHome, "qor logout: the storage cannot be written: the user is still signed in"},
        Row{"logout", Fault::readOnlyDatabase, "qor logout: the storage cannot be written: the user is still signed in"},
        Row{"purge", Fault::noSpaceLeft, "qor purge: the disk is full: nothing was deleted"},
        Row{"purge", Fault::readOnlyHome, "qor purge: the storage cannot be written: nothing was deleted"},
        Row{"purge", Fault::readOnlyDatabase, "qor purge: the storage cannot be written: nothing was deleted"},
        Row{"sync", Fault::noSpaceLeft, "qor sync: the disk is full: what the round brought could not be stored"},
        Row{"sync", Fault::readOnlyHome, "qor sync: the storage cannot be written: what the round brought"},
        Row{"sync", Fault::readOnlyDatabase, "qor sync: the storage cannot be written: what the round brought"},
        Row{"notes 1 bookmark 1001 111 6", Fault::noSpaceLeft, "qor notes: the bookmark could not be saved: the disk is full"},
        Row{"notes 1 bookmark 1001 111 6", Fault::readOnlyHome,
            "qor notes: the bookmark could not be saved: the storage cannot be written"},
        Row{"notes 1 bookmark 1001 111 6", Fault::readOnlyDatabase,
            "qor notes: the bookmark could not be saved: the storage cannot be written"},
        Row{"progress 1 1001 111 6", Fault::noSpaceLeft, "qor progress: the position could not be saved: the disk is full"},
        Row{"progress 1 1001 111 6", Fault::readOnlyHome,
            "qor progress: the position could not be saved: the storage cannot be written"},
        Row{"progress 1 1001 111 6", Fault::readOnlyDatabase,
            "qor progress: the position could not be saved: the storage cannot be written"},
        Row{"db --migrate {old}", Fault::noSpaceLeft, kFull},
        Row{"db --migrate {old}", Fault::readOnlyHome, kReadOnly},
        Row{"db --migrate {old}", Fault::readOnlyDatabase, kReadOnly},
        Row{"render {book} {out}", Fault::noSpaceLeft,
            "qor render: the disk is full: the chapter caches could not be written"},
        Row{"render {book} {out}", Fault::readOnlyHome, kReadOnly}),
    rowName);

}  // namespace
