/*
 * Runs the key-value store against real LevelDB directories: values are archived on the way in,
 * read back after reopening, and listed with string or byte keys. Opening reports its outcome
 * through a failure kind, separating a busy store, a full disk and one that takes no writes. One
 * open store holds the directory's lock, so scopes close it before the path is opened again. Other
 * tests put in damaged bytes, spoil the manifest or fall back to a copy in memory.
 */
#include "app/LXLevelDB.h"

#include <gtest/gtest.h>
#include <map>
#include <functional>
#include <filesystem>
#include <leveldb/db.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSFileManager.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

namespace {

bool exists(const std::string& path) { return NSFileManager::defaultManager()->fileExistsAtPath(path); }

// Writes raw bytes under a key, as a damaged or foreign store would hold them.
void putRaw(const std::string& path, const std::string& key, const std::string& bytes) {
  leveldb::DB* db = nullptr;
  leveldb::Options options;
  options.create_if_missing = true;
  ASSERT_TRUE(leveldb::DB::Open(options, path, &db).ok());
  ASSERT_TRUE(db->Put(leveldb::WriteOptions(), key, bytes).ok());
  // Closes the store and frees its lock, so that the test can open the same path.
  delete db;
}

TEST(LXLevelDBTest, OpensWithMissingParentsAndStartsEmpty) {
  TempDir dir;
  std::string path = dir.file("sessions/a/b/store");
  auto store = LXLevelDB::initWithPath(path);
  ASSERT_TRUE(store);
  EXPECT_TRUE(exists(path + "/CURRENT"));
  EXPECT_TRUE(store->dictionaryRepresentation().empty());
  EXPECT_EQ(store->path(), path);
}

TEST(LXLevelDBTest, ValuesComeBackEqualAcrossReopening) {
  TempDir dir;
  std::string path = dir.file("store");
  Value user = Value::dictionary({{"$class", "LXUser"}, {"id", uint64_t{9}}, {"name", "Ann"}});
  {
    // This scope closes the store; the second open below would find it locked otherwise.
    auto store = LXLevelDB::initWithPath(path);
    ASSERT_TRUE(store);
    store->setObject(Value(uint64_t{77}), "user_id");
    store->setObject(Value("password"), "method");
    store->setObject(Value(Date::fromReferenceDate(5000.5)), "badge");
    store->setObject(user, "user");
  }
  auto store = LXLevelDB::initWithPath(path);
  ASSERT_TRUE(store);
  // The unsigned kind survives the archive, though equality goes by number: the signed 77 below
  // compares equal too.
  EXPECT_TRUE(store->objectForKey("user_id")->isUInt());
  EXPECT_EQ(*store->objectForKey("user_id"), Value(77));
  EXPECT_EQ(*store->objectForKey("method"), Value("password"));
  EXPECT_EQ(*store->objectForKey("badge"), Value(Date::fromReferenceDate(5000.5)));
  EXPECT_EQ(*store->objectForKey("user"), user);
  store->removeObjectForKey("method");
  EXPECT_FALSE(store->objectForKey("method"));
}

TEST(LXLevelDBTest, AMissingKeyLogsNothing) {
  TempDir dir;
  auto store = LXLevelDB::initWithPath(dir.file("store"));
  ScopedLogCapture log;
  EXPECT_FALSE(store->objectForKey("never"));
  store->removeObjectForKey("never");
  EXPECT_EQ(log.text(), "");
}

TEST(LXLevelDBTest, AllEntriesWithStringAndByteKeysLeavingOutUnreadableValues) {
  TempDir dir;
  std::string path = dir.file("store");
  putRaw(path, "broken", "not an archive");
  auto store = LXLevelDB::initWithPath(path);
  ASSERT_TRUE(store);
  store->setObject(Value(1), "a");
  // These two bytes are no valid UTF-8, so the key comes back as data and not as a string.
  store->setObject(Value(2), std::string("\xff\xfe", 2));
  store->setObject(Value(3), "b");
  auto entries = store->dictionaryRepresentation();
  // Four keys are stored and three come back, as broken cannot be unarchived. LevelDB sorts by
  // byte, which puts a and b before ff.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, Value("a"));
  EXPECT_EQ(entries[1].key, Value("b"));
  EXPECT_EQ(entries[2].key, Value(Data(std::string_view("\xff\xfe", 2))));
  EXPECT_EQ(entries[2].value, Value(2));
  EXPECT_EQ(store->stringKeyedDictionary().size(), 2u);

  ScopedLogCapture log;
  EXPECT_FALSE(store->objectForKey("broken"));
  EXPECT_TRUE(log.contains("Failed to retrieve value for key \"broken\"."));
}

TEST(LXLevelDBTest, UnarchivableValuesAreRefusedAndLoggedBriefly) {
  TempDir dir;
  auto store = LXLevelDB::initWithPath(dir.file("store"));
  ASSERT_TRUE(store);
  store->setObject(Value("kept"), "big");
  ScopedLogCapture log;
  // 64 shifted left by 20 is 67108864 bytes, the number the log gives in place of the content. The
  // refused value leaves the earlier one under the key.
  store->setObject(Value(Data(std::string(64u << 20, 'x'))), "big");
  EXPECT_TRUE(log.contains("Faield to archive object \"<data of 67108864 bytes>\"."));
  EXPECT_LT(log.text().size(), 1000u);
  EXPECT_EQ(*store->objectForKey("big"), Value("kept"));

  Value deep;
  for (int i = 0; i < 100'000; ++i) {
    Value::Array wrapper;
    // Moved in, because copying the value so far would repeat all its levels on each round.
    wrapper.push_back(std::move(deep));
    deep = Value(std::move(wrapper));
  }
  store->setObject(deep, "deep");
  // Taken apart level by level: letting the destructor recurse through 100,000 arrays could use up
  // the stack. The inner value is moved out first, so that the assignment destroys an outer array
  // that is already hollow.
  while (deep.isArray()) {
    Value inner = std::move(deep.arrayItems()[0]);
    deep = std::move(inner);
  }
  EXPECT_FALSE(store->objectForKey("deep"));
  EXPECT_TRUE(log.contains("Faield to archive object \"<array of 1 items>\"."));
}

TEST(LXLevelDBTest, AStoredValueThatNestsWithoutEndReadsAsNothing) {
  TempDir dir;
  std::string path = dir.file("store");
  // A binary property list whose top array holds itself, nesting without end.
  std::string plist = "bplist00";
  plist += '\xa1';
  // Appended as a character, since a string literal would end at the zero. It is the array's
  // reference to object 0, the array itself.
  plist += '\x00';
  // The numbers are big-endian, so setting the last byte of a field is enough. The top object's
  // field stays 0, which makes the array the root.
  std::string trailer(32, '\0');
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object
  trailer[31] = 10; // offset table at byte 10
  plist += '\x08';  // offset table: object 0 at byte 8
  plist += trailer;
  putRaw(path, "loop", plist);
  auto store = LXLevelDB::initWithPath(path);
  ASSERT_TRUE(store);
  ScopedLogCapture log;
  EXPECT_FALSE(store->objectForKey("loop"));
  EXPECT_TRUE(log.contains("Failed to retrieve value for key \"loop\"."));
  EXPECT_TRUE(store->dictionaryRepresentation().empty());
}

TEST(LXLevelDBTest, DeletingRemovesTheDirectory) {
  TempDir dir;
  std::string path = dir.file("store");
  auto store = LXLevelDB::initWithPath(path);
  store->setObject(Value(1), "a");
  store->deleteDatabase();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(store->isOpen());
  EXPECT_FALSE(store->objectForKey("a"));
  store->setObject(Value(1), "a");
  EXPECT_FALSE(exists(path)) << "a deleted store writes nothing";
}

// Shortens the wait for a busy store for one test.
struct ScopedBusyWait {
  // The wait is one setting for all stores, so the destructor brings back the default even when an
  // assertion ends the test early.
  explicit ScopedBusyWait(double seconds) { LXLevelDB::setBusyWait(seconds); }
  ~ScopedBusyWait() { LXLevelDB::setBusyWait(LXLevelDB::kDefaultBusyWait); }
};

TEST(LXLevelDBTest, FailuresToOpenAreLoggedWithTheirKind) {
  // The second open of the locked store waits this long before it gives up.
  ScopedBusyWait wait(0.1);
  TempDir dir;
  writeTextFile(dir.file("file"), "x");
  ScopedLogCapture log;
  LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
  // A plain file stands where a directory is needed, so the parents cannot be made.
  EXPECT_FALSE(LXLevelDB::initWithPath(dir.file("file/store"), &failure));
  EXPECT_TRUE(log.contains("Failed to create intermediate directories at \"" + dir.file("file") + "\"."));
  EXPECT_EQ(failure, LXLevelDBOpenFailure::other);

  auto first = LXLevelDB::initWithPath(dir.file("locked"), &failure);
  ASSERT_TRUE(first);
  EXPECT_EQ(failure, LXLevelDBOpenFailure::none);
  EXPECT_FALSE(LXLevelDB::initWithPath(dir.file("locked"), &failure));
  EXPECT_EQ(failure, LXLevelDBOpenFailure::busy);
  EXPECT_TRUE(log.contains("Failed to open LevelDB database at \"" + dir.file("locked") + "\", due to \""));
}

TEST(LXLevelDBTest, AStoreLetGoWithinTheWaitOpens) {
  TempDir dir;
  auto holder = LXLevelDB::initWithPath(dir.file("store"));
  ASSERT_TRUE(holder);
  // Another command finishing while this one waits for the store.
  std::thread release([&] {
    // Shorter than the default wait, so the open below is still trying when the store is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder->_closeDatabase();
  });
  LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::other;
  auto store = LXLevelDB::initWithPath(dir.file("store"), &failure);
  // The thread uses holder and must be joined before either is destroyed; a joinable thread would
  // end the program.
  release.join();
  EXPECT_TRUE(store);
  EXPECT_EQ(failure, LXLevelDBOpenFailure::none);
}

TEST(LXLevelDBTest, ACorruptStoreIsRepairedOnce) {
  TempDir dir;
  {
    auto store = LXLevelDB::initWithPath(dir.file("store"));
    ASSERT_TRUE(store);
    store->setObject(Value("kept"), "k");
  }
  // CURRENT holds the manifest's file name and a line end, which has to go before the name is used
  // in a path.
  std::string current = readTextFile(dir.file("store/CURRENT"));
  while (!current.empty() && current.back() == '\n') current.pop_back();
  writeTextFile(dir.file("store/" + current), "not a manifest at all");
  ScopedLogCapture log;
  LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::other;
  auto store = LXLevelDB::initWithPath(dir.file("store"), &failure);
  ASSERT_TRUE(store);
  EXPECT_EQ(failure, LXLevelDBOpenFailure::none);
  EXPECT_TRUE(log.contains("Repairing LevelDB database at"));
  // The repair rebuilds the manifest from the log and table files, so the entry is still there.
  EXPECT_EQ(store->objectForKey("k"), Value("kept"));
}

TEST(LXLevelDBTest, AFullDiskIsToldApart) {
  SmallFileSystem disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // The returned store is dropped at once and closed, so the later open fails for lack of space
  // and not for the lock.
  ASSERT_TRUE(LXLevelDB::initWithPath(disk.path() + "/store"));
  disk.fill();
  LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
  EXPECT_FALSE(LXLevelDB::initWithPath(disk.path() + "/store", &failure));
  EXPECT_EQ(failure, LXLevelDBOpenFailure::diskFull);
}

// A disk that takes no writes still reads: the copy answers what the store
// holds, keeps what is written to it for its own life only, and the store on
// disk stays as it was, byte for byte.
TEST(LXLevelDBTest, AStoreOnADiskThatTakesNoWritesIsReadFromACopy) {
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string path = disk.path() + "/store";
  {
    auto store = LXLevelDB::initWithPath(path);
    ASSERT_TRUE(store);
    store->setObject(Value(uint64_t{1001}), "user_id");
    store->setObject(Value("书"), "title");
  }
  // The store's data; leveldb's own open rotates its log even when it fails.
  auto filesOf = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::string name = entry.path().filename().string();
      // LOG and LOG.old are left out by their prefix.
      if (!name.starts_with("LOG")) files[name] = readTextFile(entry.path().string());
    }
    return files;
  };
  struct Fault {
    const char* what;
    std::function<void()> make;
    std::function<void()> mend;
    LXLevelDBOpenFailure failure;
  } faults[] = {
      {"the disk is full", [&] { disk.fill(); }, [&] { disk.drain(); }, LXLevelDBOpenFailure::diskFull},
      {"the disk is read-only", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
       [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, LXLevelDBOpenFailure::notWritable},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    // Taken before the fault and compared after it is mended, so it covers the failed open and the
    // copy's whole life.
    const auto before = filesOf();
    fault.make();
    LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
    EXPECT_FALSE(LXLevelDB::initWithPath(path, &failure));
    EXPECT_EQ(failure, fault.failure);
    {
      auto copy = LXLevelDB::initMemoryCopyWithPath(path);
      ASSERT_TRUE(copy);
      EXPECT_TRUE(copy->isMemoryCopy());
      EXPECT_EQ(copy->objectForKey("user_id"), Value(uint64_t{1001}));
      EXPECT_EQ(copy->objectForKey("title"), Value("书"));
      copy->setObject(Value("new"), "title");
      EXPECT_EQ(copy->objectForKey("title"), Value("new"));
    }
    fault.mend();
    // The copy's log and tables never reached the disk.
    EXPECT_TRUE(filesOf() == before);
    auto store = LXLevelDB::initWithPath(path);
    ASSERT_TRUE(store);
    // The new title lived in the copy alone; the disk still has the first one.
    EXPECT_EQ(store->objectForKey("title"), Value("书"));
  }
  EXPECT_FALSE(LXLevelDB::initMemoryCopyWithPath(disk.path() + "/none")) << "no store, no copy";
}

}  // namespace
