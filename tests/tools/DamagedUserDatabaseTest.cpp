#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/sqlite/SQLiteConnection.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

bool containsText(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The text of one of the schema's CREATE statements, its bytes inverted where
// the file stores it: SQLite still reads the version from the header.
void flipSchemaPage(const std::string& path) {
  std::string bytes = readTextFile(path);
  size_t at = bytes.find("CREATE TABLE `LXBookmark`");
  ASSERT_NE(at, std::string::npos);
  for (size_t i = at; i < at + 12; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  writeTextFile(path, bytes);
  auto db = SQLiteConnection::open(path);
  ASSERT_TRUE(db);
  ASSERT_EQ(db->userVersion(), 3);
  EXPECT_FALSE(db->query("SELECT name FROM sqlite_master"));
  EXPECT_TRUE(containsText(db->lastErrorMessage(), "malformed database schema")) << db->lastErrorMessage();
}

void truncateTo50000Bytes(const std::string& path) {
  ASSERT_GT(fs::file_size(path), 50000u);
  fs::resize_file(path, 50000);
}

void garbage(const std::string& path) {
  std::string bytes(64 * 1024, '\0');
  uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    byte = static_cast<char>(state);
  }
  writeTextFile(path, bytes);
}

struct DamageCase {
  const char* what;
  std::function<void(const std::string& path)> damage;
};

// A damaged db.sqlite in a signed-in home: the file is kept aside and the user
// told, the shelf is rebuilt from the downloaded book, and the next sync
// fetches its notes back from the server. Never an empty shelf that passes,
// never a sign-in blamed, never a storage that "cannot be written".
TEST(DamagedUserDatabaseTest, ADamagedFileIsKeptAsideAndTheShelfRebuiltFromTheInstalledWorks) {
  const DamageCase cases[] = {
      {"schema page flipped", flipSchemaPage},
      {"truncated to 50,000 bytes", truncateTo50000Bytes},
      {"garbage", garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServedHome served;
    ASSERT_TRUE(served.started()) << served.serve().text();
    TempDir scratch;
    auto qor = [&](const std::string& arguments, std::string* errors = nullptr) {
      std::string out;
      int status = runCommand(qorExecutable() + " " + arguments + " 2> " + scratch.file("stderr"), &out);
      const std::string told = readTextFile(scratch.file("stderr"));
      EXPECT_EQ(status, 0) << arguments << "\n" << out << told;
      EXPECT_FALSE(containsText(told, "withdrew the sign-in")) << arguments << "\n" << told;
      EXPECT_FALSE(containsText(told, "cannot be written")) << arguments << "\n" << told;
      if (errors) *errors = told;
      return out;
    };
    qor("login --user reader --password-stdin < " + served.password());
    qor("download 1");
    qor("notes 1 note 1001 112 0 112 10 'kept in a ledger'");
    ASSERT_TRUE(containsText(qor("sync"), "unsynced 0\n"));
    const std::string shelf = qor("shelf list");
    const std::string notes = qor("notes 1");
    ASSERT_TRUE(containsText(notes, "kept in a ledger")) << notes;

    const std::string user = served.home().path() + "/Documents/users/1001";
    const std::string path = user + "/db.sqlite";
    c.damage(path);
    const std::string damaged = readTextFile(path);

    std::string told;
    EXPECT_EQ(qor("shelf list", &told), shelf);
    EXPECT_TRUE(containsText(told, "the old database could not be read and is kept aside as \"db.sqlite.unmigrated-"))
        << told;
    EXPECT_TRUE(containsText(told, "a new one was made; the shelf was rebuilt from 1 downloaded book")) << told;
    // The damaged file is kept byte for byte.
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(user))
      if (entry.path().filename().string().starts_with("db.sqlite.unmigrated-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readTextFile(aside[0]) == damaged);

    const std::string synced = qor("sync", &told);
    EXPECT_TRUE(containsText(synced, "annotation: up 0, refreshed works 1,")) << synced << told;
    EXPECT_EQ(qor("notes 1"), notes);
    EXPECT_EQ(served.serve().stop(), 0);
  }
}

// An update lands on a phone whose disk is full or read-only: the database of
// the older schema cannot be migrated and stays as it is, but every row of it
// is shown, and the user hears that changes wait for the storage.
TEST(DamagedUserDatabaseTest, AnOlderSchemaOnAFullOrReadOnlyDiskIsShownAsItIs) {
  const bool readOnlyModes[] = {false, true};
  for (bool readOnly : readOnlyModes) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    ServedHome served;
    ASSERT_TRUE(served.started()) << served.serve().text();
    SmallFileSystem disk("64m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
    TempDir scratch;
    auto qor = [&](const std::string& arguments, std::string* errors = nullptr) {
      std::string out;
      int status = runCommand(qorExecutable() + " " + arguments + " 2> " + scratch.file("stderr"), &out);
      const std::string told = readTextFile(scratch.file("stderr"));
      EXPECT_EQ(status, 0) << arguments << "\n" << out << told;
      if (errors) *errors = told;
      return out;
    };
    qor("login --user reader --password-stdin < " + served.password());
    qor("download 1");
    qor("notes 1 note 1001 112 0 112 10 'kept in a ledger'");
    qor("progress 1 1001 112 4");
    const std::string shelf = qor("shelf list");
    const std::string notes = qor("notes 1");
    const std::string progress = qor("progress 1");
    ASSERT_TRUE(containsText(notes, "kept in a ledger")) << notes;
    ASSERT_NE(progress, "none\n");

    // The file as the build before the shelf's percentage column left it.
    const std::string path = disk.path() + "/Documents/users/1001/db.sqlite";
    {
      auto db = SQLiteConnection::open(path);
      ASSERT_TRUE(db->execute("ALTER TABLE LXLocalShelfItem DROP COLUMN readingProgressPercentage"));
      ASSERT_TRUE(db->setUserVersion(2));
    }
    const std::string before = readTextFile(path);
    if (readOnly) {
      ASSERT_TRUE(disk.setReadOnly(true));
    } else {
      disk.fill();
    }
    std::string told;
    EXPECT_EQ(qor("shelf list", &told), shelf);
    EXPECT_TRUE(containsText(told, readOnly ? "the storage cannot be written: the database is kept as it is and will be "
                                              "updated on the next start; changes cannot be saved until the storage "
                                              "takes writes again"
                                            : "the disk is full: the database is kept as it is and will be updated on "
                                              "the next start; changes cannot be saved until space is freed"))
        << told;
    EXPECT_FALSE(containsText(told, "kept aside")) << told;
    EXPECT_EQ(qor("notes 1"), notes);
    EXPECT_EQ(qor("progress 1"), progress);
    EXPECT_TRUE(readTextFile(path) == before) << "the file changed";
    EXPECT_EQ(SQLiteConnection::open(path)->userVersion(), 2);

    // With the storage back, the next start migrates it with every row.
    if (readOnly) {
      ASSERT_TRUE(disk.setReadOnly(false));
    } else {
      disk.drain();
    }
    EXPECT_EQ(qor("shelf list", &told), shelf);
    EXPECT_EQ(told, "");
    EXPECT_EQ(qor("notes 1"), notes);
    EXPECT_EQ(SQLiteConnection::open(path)->userVersion(), 3);
    EXPECT_EQ(served.serve().stop(), 0);
  }
}

}  // namespace
