/*
 * Exercises DBDatabase on a real SQLite file in a temporary directory, with one small row class
 * whose fields are tied to columns by its table description. The fixture opens the file and
 * creates the schema before a test body runs; its helper writes rows through find-or-create and
 * save, and its recorder collects the row notifications those writes post. The tests compare what
 * a write answered with the live object and with the row SQL reads back. Notifications arrive on
 * the main thread, so tests that write from other threads pump the main queue afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/FaultySQLiteStorage.h"
#include "tests/support/TempDir.h"

namespace {

// A small row class of its own: every column kind the stores use, and one
// field without a column.
class TestBook : public DBModel {
 public:
  // Built once, on the first call, so its address stays the same for the whole process. The
  // recorder relies on that: it passes this address as the object whose notifications it wants.
  // The column names have to match those in kSchema.
  static const DBTable& table() {
    static const DBTable* table = makeDBTable<TestBook>(
        "TestBook", {dbColumn("bookID", &TestBook::bookID_), dbColumn("title", &TestBook::title_),
                     dbColumn("rating", &TestBook::rating_), dbColumn("opened", &TestBook::opened_),
                     dbColumn("sample", &TestBook::sample_), dbColumn("created", &TestBook::created_)});
    return *table;
  }
  const DBTable& dbTable() const override { return table(); }

  // Callers can read the key but not set it. It comes from the Value given to findOrCreate or
  // newRow, and is there before the first save.
  uint64_t bookID() const { return bookID_; }
  // Optional where the column may be NULL; `sample` and `created` are NOT NULL in the schema and
  // so are plain fields.
  std::optional<std::string> title_;
  std::optional<double> rating_;
  std::optional<Date> opened_;
  bool sample_ = false;
  Date created_;
  std::string excerpt;  // not stored

 protected:
  // A reload refreshes just the fields with a column, so text worked out from the old row would
  // outlive it. Clearing it here keeps the object consistent with its new row.
  void didReload() override { excerpt.clear(); }

 private:
  uint64_t bookID_ = 0;
};

// The UNIQUE title gives the tests a constraint to break other than the key's. SQLite lets many
// rows have a NULL title under it, so rows saved without one don't clash.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS `TestBook` (`bookID` INTEGER NOT NULL PRIMARY KEY, `title` TEXT UNIQUE, "
    "`rating` REAL, `opened` REAL, `sample` INTEGER NOT NULL DEFAULT 0, `created` REAL NOT NULL)";

class DBDatabaseTest : public ::testing::Test {
 protected:
  // ASSERT rather than EXPECT: a fatal failure in SetUp keeps the test body from running on a
  // database that isn't open. The step returns false to make the open fail, and the version it
  // sets is stored in the file.
  void SetUp() override {
    ASSERT_TRUE(db.open(dir.file("db.sqlite"), [](SQLiteConnection& connection, int32_t& version) {
      if (!connection.execute(kSchema)) return false;
      version = 1;
      return true;
    }));
  }

  // Expects a real write, so the title must not be taken by another row. `created` is 1000 plus
  // the key, 1006 for key 6, so ordering by it is the same as ordering by key. The check is an
  // EXPECT because ASSERT can't be used in a function that returns a value.
  Ref<TestBook> add(uint64_t id, const std::string& title) {
    auto book = db.findOrCreate<TestBook>(Value(id));
    book->title_ = title;
    book->created_ = Date(1000 + static_cast<double>(id));
    EXPECT_EQ(db.save(book), DBResultSucceeded);
    return book;
  }

  // What was true at the moment of delivery. Keys are copied rather than object references, so a
  // recorder keeps no row alive and can't disturb tests that count live objects.
  struct Observed {
    std::string name;
    size_t rows;
    bool onMain;
    std::vector<uint64_t> bookIDs;
  };
  // Records the row notifications of TestBook until the object goes.
  struct Recorder {
    explicit Recorder() {
      for (const char* name :
           {DBModelRowsInsertedNotification, DBModelRowsUpdatedNotification, DBModelRowsDeletedNotification}) {
        // Registered under `this`, which the block captures too, so a Recorder has to stay at one
        // address for its whole life. The destructor removes the registrations; without that a
        // later post would run a block on a dead object.
        NSNotificationCenter::defaultCenter()->addObserver(
            this,
            [this](const Ref<NSNotification>& note) {
              // The cast is unchecked: the user object under this key has to be a DBRowSet. A
              // notification without one is recorded as zero rows instead of being dereferenced.
              auto set = std::static_pointer_cast<DBRowSet>(note->userObject(DBModelRowsUserInfoKey));
              std::vector<uint64_t> ids;
              if (set) {
                for (const auto& book : set->rowsAs<TestBook>()) ids.push_back(book->bookID());
              }
              seen.push_back({note->name(), set ? set->rows().size() : 0, isMainThread(), std::move(ids)});
            },
            name, &TestBook::table());
      }
    }
    ~Recorder() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    std::vector<Observed> seen;
  };

  // Declared before `db` so that it is destroyed after it: the directory must outlast the database
  // whose file it holds.
  TempDir dir;
  DBDatabase db;
};

TEST_F(DBDatabaseTest, OpeningRunsTheSchemaStepAndStoresTheVersionItSets) {
  EXPECT_TRUE(db.isOpen());
  auto rows = db.query("PRAGMA user_version");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("user_version"), Value(1));
  db.close();
  // A value no step stores, so the 1 checked below can only have come from the reopened file.
  int32_t seenVersion = -100;
  ASSERT_TRUE(db.open(dir.file("db.sqlite"), [&](SQLiteConnection&, int32_t& version) {
    seenVersion = version;
    return true;
  }));
  EXPECT_EQ(seenVersion, 1);
  // A failing step leaves nothing open; so does a file that is no database.
  EXPECT_FALSE(db.open(dir.file("db.sqlite"), [](SQLiteConnection&, int32_t&) { return false; }));
  EXPECT_FALSE(db.isOpen());
  // These bytes lack the SQLite header, so the file can't be read as a database and the open has
  // to fail before its step is called.
  writeTextFile(dir.file("junk"), std::string(2048, 'x'));
  bool stepRan = false;
  // The assignment both records the call and returns true, so a step that did run would not itself
  // be the cause of a failed open.
  EXPECT_FALSE(db.open(dir.file("junk"), [&](SQLiteConnection&, int32_t&) { return stepRan = true; }));
  EXPECT_FALSE(stepRan);
  // Refused rather than failed: no database is open, so the write isn't attempted.
  EXPECT_EQ(db.save(std::make_shared<TestBook>()), DBResultRefused);
}

// The comparisons are between references, not fields, so equality here means the very same object.
TEST_F(DBDatabaseTest, OneLiveObjectPerKey) {
  EXPECT_EQ(db.find<TestBook>(Value(7)), nullptr);
  auto unsaved = db.findOrCreate<TestBook>(Value(7));
  EXPECT_FALSE(unsaved->isStored());
  EXPECT_EQ(unsaved->bookID(), 7u);
  // Still not a row: find answers nothing, find-or-create the same object.
  EXPECT_EQ(db.find<TestBook>(Value(7)), nullptr);
  // The key is given as an unsigned 64-bit number this time and as a plain int above. Both have to
  // lead to one object.
  EXPECT_EQ(db.findOrCreate<TestBook>(Value(uint64_t{7})), unsaved);
  unsaved->title_ = "Seven";
  ASSERT_EQ(db.save(unsaved), DBResultSucceeded);
  EXPECT_EQ(db.find<TestBook>(Value(7)), unsaved);
  EXPECT_EQ(db.where<TestBook>("title = ?", {Value("Seven")}).front(), unsaved);
  // Once nobody holds it, the next look-up reads the row into a new object.
  const void* before = unsaved.get();
  // Drops the test's last reference to the object, so the title checked below has to come from the
  // row.
  unsaved.reset();
  auto again = db.find<TestBook>(Value(7));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->title_, "Seven");
  (void)before;
}

// Succeeded means a row was written or removed, NoChanges that there was nothing to do, Failed
// that SQLite turned the write down, and Refused that the database is closed.
TEST_F(DBDatabaseTest, SaveAndDeleteAnswerTheirFourResults) {
  auto book = add(1, "One");
  EXPECT_EQ(db.save(book), DBResultNoChanges);
  book->rating_ = 4.5;
  book->opened_ = Date(5000.25);
  EXPECT_EQ(db.save(book), DBResultSucceeded);
  EXPECT_EQ(db.save(book), DBResultNoChanges);
  // Read through SQL to check the stored form, not the object: a Date is kept as its number,
  // 5000.25, and false as 0.
  auto rows = db.query("SELECT rating, opened, sample FROM TestBook WHERE bookID = ?", {Value(1)});
  EXPECT_EQ(rows[0].at("rating"), Value(4.5));
  EXPECT_EQ(rows[0].at("opened"), Value(5000.25));
  EXPECT_EQ(rows[0].at("sample"), Value(0));

  // A UNIQUE conflict fails the insert and leaves the object unsaved.
  auto clash = db.findOrCreate<TestBook>(Value(2));
  clash->title_ = "One";
  EXPECT_EQ(db.save(clash), DBResultFailed);
  EXPECT_FALSE(clash->isStored());
  clash->title_ = "Two";
  EXPECT_EQ(db.save(clash), DBResultSucceeded);

  EXPECT_EQ(db.remove(book), DBResultSucceeded);
  EXPECT_FALSE(book->isStored());
  EXPECT_EQ(db.remove(book), DBResultNoChanges);
  EXPECT_EQ(db.find<TestBook>(Value(1)), nullptr);
  // Saving a deleted object puts its row back.
  EXPECT_EQ(db.save(book), DBResultSucceeded);
  // Row 2, saved once its title was free, and row 1, put back just above.
  EXPECT_EQ(db.count<TestBook>(), 2);
  db.close();
  EXPECT_EQ(db.save(book), DBResultRefused);
  EXPECT_EQ(db.remove(book), DBResultRefused);
}

// Whoever wrote learns why the storage refused it, on its own thread.
class DBDatabaseWriteFaultTest : public DBDatabaseTest {
 protected:
  FaultySQLiteStorage storage;  // made before SetUp opens the file through it
};

// Runs one list of writes under each kind of storage fault, then once more to see that a later
// success, or a failure that isn't the storage's, clears the recorded fault.
TEST_F(DBDatabaseWriteFaultTest, EachWriteTellsWhyTheStorageRefusedIt) {
  using Fault = FaultySQLiteStorage::Fault;
  // Written while the storage still works, so the update, statement, transaction and removal below
  // have a row to act on.
  auto book = add(1, "One");
  const struct {
    const char* write;
    // Run many times, and in list order, so each has to have something to write each time. The
    // removal comes last because the entries before it need the book's row.
    std::function<bool()> run;  // true when the write went through
  } writes[] = {
      {"insert", [&] {
         // The object is local and goes when the block returns, so after a failed insert the next
         // run starts again with an unsaved one.
         auto fresh = db.findOrCreate<TestBook>(Value(2));
         fresh->title_ = "Two";
         return db.save(fresh) == DBResultSucceeded;
       }},
      {"update", [&] {
         // Raises the rating so that the save finds a change; with an equal value it would answer
         // NoChanges and never reach the storage. An unset rating counts as 0, so the first run
         // tries to store 1.
         book->rating_ = (book->rating_ ? *book->rating_ : 0) + 1;
         return db.save(book) == DBResultSucceeded;
       }},
      {"insert or find", [&] {
         auto fresh = DBDatabase::newRow<TestBook>(Value(3));
         fresh->title_ = "Three";
         DBResult result;
         db.insertOrFind(fresh, &result);
         return result == DBResultSucceeded;
       }},
      {"statement", [&] { return db.executeUpdate("UPDATE TestBook SET sample = 1 WHERE bookID = 1"); }},
      {"transaction", [&] {
         return db.inTransaction([&] {
           // Switches between two titles for the same reason: the save needs a difference from the
           // stored row to write.
           book->title_ = book->title_ == "One" ? "Uno" : "One";
           return db.save(book) == DBResultSucceeded;
         });
       }},
      {"removal", [&] { return db.remove(book) == DBResultSucceeded; }},
  };
  // Each storage fault with what the writer is told. A full disk has its own answer, while a
  // read-only file and an I/O error share notWritable.
  for (const auto& [fault, told] : {std::pair{Fault::diskFull, StorageFault::diskFull},
                                    std::pair{Fault::readOnly, StorageFault::notWritable},
                                    std::pair{Fault::ioError, StorageFault::notWritable}}) {
    for (const auto& write : writes) {
      SCOPED_TRACE(std::string(write.write) + ", " + describeFault(fault));
      storage.setFault(fault);
      EXPECT_FALSE(write.run());
      EXPECT_EQ(DBDatabase::lastWriteFault(), told);
      // Another thread's writes have their own answer.
      std::thread([&] { EXPECT_EQ(DBDatabase::lastWriteFault(), StorageFault::none); }).join();
      // Lifted before the reload so that the read meets working storage.
      storage.setFault(Fault::none);
      // Puts the fields back to the stored row, whatever the failed write did to them, so the next
      // write starts from a known state.
      db.reload(book);
    }
  }
  // A write that goes through, or fails for another reason, names no fault.
  for (const auto& write : writes) {
    SCOPED_TRACE(write.write);
    // The first run fails on purpose and leaves a fault recorded. The second, with the storage
    // working, has to succeed and wipe it; without the first there would be nothing to wipe.
    storage.setFault(Fault::diskFull);
    write.run();
    storage.setFault(Fault::none);
    db.reload(book);
    EXPECT_TRUE(write.run());
    EXPECT_EQ(DBDatabase::lastWriteFault(), StorageFault::none);
    // True after the removal. The book is saved again because its title has to be in the table for
    // the clash below.
    if (!book->isStored()) {
      ASSERT_EQ(db.save(book), DBResultSucceeded);
    }
  }
  auto clash = db.findOrCreate<TestBook>(Value(9));
  // The transaction above went through once, from \"One\" to \"Uno\", so this title is taken by
  // row 1 and key 9 can't be inserted with it.
  clash->title_ = book->title_;
  storage.setFault(Fault::diskFull);
  // Run for its failure alone: it records a disk fault that the constraint failure after it must
  // not report as its own.
  db.executeUpdate("UPDATE TestBook SET sample = 0");
  storage.setFault(Fault::none);
  EXPECT_EQ(db.save(clash), DBResultFailed);
  EXPECT_EQ(DBDatabase::lastWriteFault(), StorageFault::none);
}

// Inserting without a look-up: a new key is inserted as the caller's object;
// a key that is taken answers its one object, as find would, and writes nothing.
TEST_F(DBDatabaseTest, InsertOrFindInsertsNewKeysAndAnswersTheObjectOfATakenOne) {
  // newRow is called without a database, so the object it makes isn't yet the live object of its
  // key. That is what sets it apart from findOrCreate.
  auto fresh = [](uint64_t id, const std::string& title) {
    auto book = DBDatabase::newRow<TestBook>(Value(id));
    book->title_ = title;
    book->created_ = Date(1);
    return book;
  };
  Recorder recorder;
  auto made = fresh(1, "One");
  // Starts as a failure so that the success checked below must have been written by the call.
  DBResult result = DBResultFailed;
  EXPECT_EQ(db.insertOrFind(made, &result), made);
  EXPECT_EQ(result, DBResultSucceeded);
  EXPECT_TRUE(made->isStored());
  EXPECT_EQ(db.find<TestBook>(Value(1)), made);
  EXPECT_EQ(db.save(made), DBResultNoChanges);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].name, DBModelRowsInsertedNotification);

  // A live stored object of the key.
  auto again = fresh(1, "Other");
  EXPECT_EQ(db.insertOrFind(again, &result), made);
  EXPECT_EQ(result, DBResultNoChanges);
  EXPECT_FALSE(again->isStored());
  EXPECT_EQ(made->title_, "One");

  // A row of the key that no object holds: read into a new object, the row untouched.
  made.reset();
  // `again` still exists but isn't counted: the key already had its object, so it was never taken
  // in.
  ASSERT_TRUE(db.liveRows().empty());
  auto stored = db.insertOrFind(fresh(1, "Other"), &result);
  ASSERT_TRUE(stored);
  EXPECT_EQ(result, DBResultNoChanges);
  EXPECT_TRUE(stored->isStored());
  EXPECT_EQ(stored->title_, "One");
  EXPECT_EQ(db.find<TestBook>(Value(1)), stored);
  EXPECT_EQ(db.count<TestBook>(), 1);

  // An unsaved live object of a key whose row was written behind the layer
  // becomes that row, as find makes it.
  auto pending = db.findOrCreate<TestBook>(Value(2));
  ASSERT_TRUE(db.executeUpdate("INSERT INTO TestBook (bookID, title, created) VALUES (2, 'Two', 2)"));
  EXPECT_EQ(db.insertOrFind(fresh(2, "Other"), &result), pending);
  EXPECT_EQ(result, DBResultNoChanges);
  EXPECT_TRUE(pending->isStored());
  EXPECT_EQ(pending->title_, "Two");
  // An unsaved live object of a free key is answered as it is, for its holder to save.
  auto unsaved = db.findOrCreate<TestBook>(Value(3));
  // The answer is the object someone already holds for key 3, not the one passed in. Nothing is
  // written, so the row count further down stays at 2.
  EXPECT_EQ(db.insertOrFind(fresh(3, "Three"), &result), unsaved);
  EXPECT_EQ(result, DBResultNoChanges);
  EXPECT_FALSE(unsaved->isStored());

  // Another constraint than the key's fails the insert, and the object stays
  // unknown: a later look-up of its key makes a new one.
  auto clash = fresh(4, "One");
  EXPECT_EQ(db.insertOrFind(clash), nullptr);
  EXPECT_FALSE(clash->isStored());
  EXPECT_NE(db.findOrCreate<TestBook>(Value(4)), clash);
  EXPECT_EQ(db.count<TestBook>(), 2);

  // Rolled back with its transaction like a save.
  auto rolledBack = fresh(5, "Five");
  // The insert succeeds inside the transaction; returning false is what rolls it back, and the
  // object must then stop counting as stored.
  EXPECT_FALSE(db.inTransaction([&] {
    EXPECT_EQ(db.insertOrFind(rolledBack), rolledBack);
    return false;
  }));
  EXPECT_FALSE(rolledBack->isStored());
  EXPECT_EQ(db.count<TestBook>(), 2);

  db.close();
  EXPECT_EQ(db.insertOrFind(fresh(6, "Six"), &result), nullptr);
  EXPECT_EQ(result, DBResultRefused);
}

// Arguments are bound as data and never become part of the SQL text.
TEST_F(DBDatabaseTest, QueriesBindTheirArgumentsAndOrder) {
  for (uint64_t id = 1; id <= 5; ++id) add(id, "T" + std::to_string(id));
  // Pasted into the statement, these quotes would end the string and the OR would match all rows.
  // Bound, the full title matches its one row, and the same text without the x matches none.
  auto hostile = add(6, "x' OR 1=1 --");
  EXPECT_EQ(db.where<TestBook>("title = ?", {Value("x' OR 1=1 --")}).size(), 1u);
  EXPECT_EQ(db.where<TestBook>("title = ?", {Value("' OR 1=1 --")}).size(), 0u);

  std::vector<uint64_t> ids;
  // Three placeholders for three values: their number has to agree with the argument list.
  for (auto& book : db.where<TestBook>("bookID IN (" + sqlitePlaceholders(3) + ") ORDER BY bookID DESC",
                                       {Value(2), Value(4), Value(5)})) {
    ids.push_back(book->bookID());
  }
  EXPECT_EQ(ids, (std::vector<uint64_t>{5, 4, 2}));
  EXPECT_EQ(db.all<TestBook>("created DESC").front()->bookID(), 6u);
  EXPECT_EQ(db.first<TestBook>("bookID > ? ORDER BY bookID", {Value(3)})->bookID(), 4u);
  EXPECT_EQ(db.first<TestBook>("bookID > ?", {Value(99)}), nullptr);
  EXPECT_EQ(db.count<TestBook>("bookID > ?", {Value(3)}), 3);
  // A query that can't run counts as -1, which keeps it apart from a count of 0.
  EXPECT_EQ(db.count<TestBook>("no_such_column = 1"), -1);
  // One placeholder and no argument: the query isn't run and the list comes back empty.
  EXPECT_TRUE(db.where<TestBook>("bookID = ?", {}).empty());
  EXPECT_TRUE(db.executeUpdate("UPDATE TestBook SET sample = ? WHERE bookID <= ?", {Value(true), Value(2)}));
  EXPECT_EQ(db.count<TestBook>("sample = 1"), 2);
}

TEST_F(DBDatabaseTest, RowNotificationsArePostedOnMainOneSetPerKindInABatch) {
  Recorder recorder;
  auto book = add(1, "One");
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].name, DBModelRowsInsertedNotification);
  EXPECT_TRUE(recorder.seen[0].onMain);
  // Nothing changed, nothing posted.
  db.save(book);
  EXPECT_EQ(recorder.seen.size(), 1u);

  // Batches nest. The inner end posts nothing, and the outer one posts one set for each kind of
  // change.
  db.beginBatch();
  add(4, "Four");
  db.beginBatch();
  auto two = add(2, "Two");
  add(3, "Three");
  db.endBatchAndNotify();
  // Rows changed more than once are listed once, where they first changed.
  for (const auto& [changed, rating] : {std::pair(book, 1.0), std::pair(two, 2.0), std::pair(book, 3.0)}) {
    changed->rating_ = rating;
    db.save(changed);
  }
  // The book was updated and then deleted in the same batch, so it appears in both the updated and
  // the deleted set.
  db.remove(book);
  EXPECT_EQ(recorder.seen.size(), 1u);
  db.endBatchAndNotify();
  ASSERT_EQ(recorder.seen.size(), 4u);
  EXPECT_EQ(recorder.seen[1].name, DBModelRowsInsertedNotification);
  // Keys stand in the order written, 4 and then 2 and 3 from the inner batch, not in key order.
  // The book with key 1 is missing because it was inserted before the batch began.
  EXPECT_EQ(recorder.seen[1].bookIDs, (std::vector<uint64_t>{4, 2, 3}));
  EXPECT_EQ(recorder.seen[2].name, DBModelRowsUpdatedNotification);
  EXPECT_EQ(recorder.seen[2].bookIDs, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(recorder.seen[3].name, DBModelRowsDeletedNotification);

  // A change made elsewhere arrives once the main queue runs.
  std::thread([&] { add(9, "Nine"); }).join();
  EXPECT_EQ(recorder.seen.size(), 4u);
  ASSERT_TRUE(pumpMainUntil([&] { return recorder.seen.size() == 5; }));
  EXPECT_TRUE(recorder.seen[4].onMain);
}

TEST_F(DBDatabaseTest, ARolledBackTransactionRestoresItsObjectsAndPostsNothing) {
  auto book = add(1, "One");
  // Made after the first insert, so an empty list at the end speaks for the transaction alone.
  Recorder recorder;
  bool committed = db.inTransaction([&] {
    book->title_ = "Changed";
    EXPECT_EQ(db.save(book), DBResultSucceeded);
    add(2, "Two");
    auto clash = db.findOrCreate<TestBook>(Value(3));
    clash->title_ = "Two";
    // The title \"Two\" was taken by row 2 a moment earlier in the same transaction. This save
    // fails, the block returns false, and the two writes that had succeeded are undone as well.
    return db.save(clash) == DBResultSucceeded;
  });
  EXPECT_FALSE(committed);
  EXPECT_EQ(book->title_, "One");
  // Not just the title is restored but also what the object takes to be stored, so it finds no
  // difference to write.
  EXPECT_EQ(db.save(book), DBResultNoChanges);
  EXPECT_EQ(db.count<TestBook>(), 1);
  EXPECT_FALSE(db.findOrCreate<TestBook>(Value(2))->isStored());
  EXPECT_TRUE(recorder.seen.empty());

  EXPECT_TRUE(db.inTransaction([&] {
    add(5, "Five");
    // The inner transaction is part of the outer one: both inserts are told in a single
    // notification with two rows.
    return db.inTransaction([&] { return add(6, "Six") != nullptr; });
  }));
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].rows, 2u);
}

TEST_F(DBDatabaseTest, AChangeOutsideReloadsLiveObjectsAndClearsUnstoredFields) {
  auto book = add(1, "One");
  auto gone = add(2, "Two");
  book->excerpt = "cached";
  ASSERT_TRUE(db.executeUpdate("UPDATE TestBook SET title = 'Renamed' WHERE bookID = 1"));
  ASSERT_TRUE(db.executeUpdate("DELETE FROM TestBook WHERE bookID = 2"));
  // Plain SQL doesn't touch live objects. The book keeps its old title until the database is told
  // that the table changed.
  EXPECT_EQ(book->title_, "One");
  db.tableChangedOutside(TestBook::table());
  EXPECT_EQ(book->title_, "Renamed");
  EXPECT_EQ(book->excerpt, "");
  EXPECT_FALSE(gone->isStored());
  EXPECT_EQ(db.save(book), DBResultNoChanges);

  // Only the objects picked are read again.
  auto other = add(3, "Three");
  // Appends a mark to both titles in the file. The predicate picks key 3 alone, so the other book
  // keeps \"Renamed\" although its row now differs.
  ASSERT_TRUE(db.executeUpdate("UPDATE TestBook SET title = title || '!'"));
  db.tableChangedOutside(TestBook::table(), [](const DBModel& row) {
    return static_cast<const TestBook&>(row).bookID() == 3;
  });
  EXPECT_EQ(other->title_, "Three!");
  EXPECT_EQ(book->title_, "Renamed");
}

TEST_F(DBDatabaseTest, ScalarFunctionsRegisterThroughTheDatabaseBlock) {
  add(1, "One");
  // The function is registered on the connection the later query runs on, so TWICE(1) = 2 finds
  // row 1.
  db.inDatabase([](SQLiteConnection* connection) {
    ASSERT_TRUE(connection);
    connection->createFunction("TWICE", 1, [](SQLiteFunctionContext& context) {
      context.resultInt64(context.argument(0).asInt64() * 2);
    });
  });
  EXPECT_EQ(db.where<TestBook>("TWICE(bookID) = ?", {Value(2)}).size(), 1u);
  db.close();
  // After the close the block still runs, but with a null connection, so a block has to check
  // before using it.
  db.inDatabase([](SQLiteConnection* connection) { EXPECT_EQ(connection, nullptr); });
}

TEST_F(DBDatabaseTest, AHundredThousandRowsLoadAndForgottenObjectsAreSwept) {
  // One transaction for all the saves; outside one, SQLite would commit each statement by itself,
  // which is far slower.
  ASSERT_TRUE(db.inTransaction([&] {
    for (uint64_t id = 1; id <= 100000; ++id) {
      auto book = db.findOrCreate<TestBook>(Value(id));
      book->created_ = Date(static_cast<double>(id));
      if (db.save(book) != DBResultSucceeded) return false;
    }
    return true;
  }));
  auto all = db.all<TestBook>("created DESC");
  ASSERT_EQ(all.size(), 100000u);
  EXPECT_EQ(all.front()->bookID(), 100000u);
  EXPECT_EQ(db.liveRows().size(), 100000u);
  // The list held the last references. The live objects go with it, while the count below shows
  // that the rows stay.
  all.clear();
  EXPECT_TRUE(db.liveRows().empty());
  EXPECT_EQ(db.count<TestBook>(), 100000);
}

// Thread t uses keys from t * 1000 to t * 1000 + 59, so no two threads write the same row. Each
// removes its odd ones and leaves 30, which makes 240 in all.
TEST_F(DBDatabaseTest, EightThreadsShareOneQueue) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        uint64_t id = static_cast<uint64_t>(t * 1000 + i);
        auto book = db.findOrCreate<TestBook>(Value(id));
        book->created_ = Date(static_cast<double>(i));
        db.save(book);
        db.count<TestBook>();
        // Looks up a row of the next thread, with the last wrapping round to the first. It may or
        // may not exist at that moment, so the answer isn't checked; the point is to read while
        // others write.
        db.find<TestBook>(Value(static_cast<uint64_t>(((t + 1) % 8) * 1000 + i)));
        if (i % 2) db.remove(book);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(db.count<TestBook>(), 240);
  // Runs what the threads' writes queued for the main thread before the fixture is torn down.
  pumpMainUntilIdle();
}

TEST(DBDatabaseSharedTest, OneLayerPerProcess) {
  EXPECT_EQ(&DBDatabase::shared(), &DBDatabase::shared());
  EXPECT_GT(DBDatabase::uniqueIdentifier(), 0u);
  EXPECT_NE(DBDatabase::uniqueIdentifier(), DBDatabase::uniqueIdentifier());
}

}  // namespace
