/*
 * Maps rows of a SQLite file to live objects, using a serial queue to guard the connection, the
 * statement cache, the identity map and the open transaction. Reads pass through the identity map,
 * so a row with a live stored object yields that same object. A save compares the object with its
 * snapshot, the column values last known to be in the file, and writes the difference. Changes are
 * collected on the queue and, back on the calling thread, posted as notifications or held for that
 * thread's open batch. Inside a transaction they wait for the outermost commit.
 */
#include "platform/sqlite/DBDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/dispatch/MainThread.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/SecureRandom.h"

// State of the outermost transaction; nested ones join it, so at most one exists at a time.
struct DBDatabase::Transaction {
  std::vector<Change> changes;
  // Strong references, so that a rollback can still read back objects the caller has let go.
  std::vector<Ref<DBModel>> touched;
  // Set when a nested block returns false; the outermost transaction then rolls back even if its
  // own block returns true.
  bool failed = false;
};

// Changes one thread holds back for one database; depth counts the beginBatch() calls not yet
// ended.
struct DBDatabase::Batch {
  int depth = 0;
  std::vector<Change> changes;
};

// Lends out a prepared statement for one use. It either borrows an entry of the cache or owns a
// statement that was not cached, and tests false when there is none.
class DBDatabase::CachedStatement {
 public:
  explicit CachedStatement(SQLiteStatement* statement) : statement_(statement) {}
  // A statement of its own, finalized when this goes.
  explicit CachedStatement(SQLiteStatement&& statement) : owned_(std::move(statement)) {
    if (owned_->isValid()) statement_ = &*owned_;
  }
  ~CachedStatement() {
    // A borrowed statement must be reset before its next use, and one left in the middle of its
    // rows would keep a read open on the file.
    if (statement_ && !owned_) statement_->reset();
  }
  // statement_ can point into this object's own owned_, so a copy would point into the object it
  // was copied from.
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  SQLiteStatement* operator->() const { return statement_; }
  SQLiteStatement& operator*() const { return *statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  std::optional<SQLiteStatement> owned_;
  SQLiteStatement* statement_ = nullptr;
};

namespace {

// Prepared statements kept for the connection's life, at most.
constexpr size_t kCachedStatementLimit = 256;

// The identity map's key of a primary-key value: integers of either kind by
// their 64-bit pattern, so that 5 and 5u are one row.
std::string keyString(const Value& key) {
  // The prefix keeps the integer 5 ("i5") apart from the string "5" ("s5"). An unsigned value
  // above the signed range wraps: 18446744073709551615 becomes "i-1", the same key as the signed
  // -1.
  switch (key.type()) {
    case Value::Type::Int:
    case Value::Type::Bool:
      return "i" + std::to_string(key.asInt64());
    case Value::Type::UInt:
      return "i" + std::to_string(static_cast<int64_t>(key.asUInt64()));
    case Value::Type::String:
      return "s" + key.string();
    default:
      return "v" + key.description();
  }
}

// Read by the thread that made the write, once the queue gave it back.
thread_local StorageFault lastWriteFaultOfThisThread = StorageFault::none;

std::string whereClause(std::string_view clause) {
  if (clause.empty()) return {};
  return " WHERE " + std::string(clause);
}

}  // namespace

DBDatabase& DBDatabase::shared() {
  static DBDatabase* database = new DBDatabase();  // lives as long as the process
  return *database;
}

DBDatabase::DBDatabase() : queue_(DispatchQueue::createSerial("DBDatabase.queue")) {}

DBDatabase::~DBDatabase() { close(); }

DBDatabase::Batch& DBDatabase::batchOfThisThread() {
  thread_local std::map<const DBDatabase*, Batch> batches;
  // References into a std::map survive later insertions, so the batch stays put while this thread
  // starts batches on other databases.
  return batches[this];
}

bool DBDatabase::open(const std::string& path, const SchemaStep& step, int* failureCode) {
  bool opened = false;
  if (failureCode) *failureCode = 0;
  // The previous file is closed first, so a failed open leaves no file open.
  close();
  queue_->sync([&] {
    int code = SQLITE_OK;
    auto connection = SQLiteConnection::open(path, nullptr, &code);
    if (!connection) {
      if (failureCode) *failureCode = code;
      return;
    }
    std::optional<int32_t> stored = connection->userVersion();
    if (!stored) {
      if (failureCode) *failureCode = connection->lastErrorCode();
      return;
    }
    int32_t version = *stored;
    // The step works on a connection not yet in db_ and may move version: if the file holds 3 and
    // the step sets 5, 5 is stored below. A step that returns false abandons the open with
    // failureCode still 0, which tells it from a SQLite error.
    if (step && !step(*connection, version)) return;
    if (version != *stored && !connection->setUserVersion(version)) {
      if (failureCode) *failureCode = connection->lastErrorCode();
      return;
    }
    // Published only once the schema step and the version write have succeeded; on the earlier
    // returns the local connection is simply dropped.
    db_ = std::move(connection);
    opened = true;
  });
  if (opened) {
    std::lock_guard lock(pathMutex_);
    path_ = path;
    ++generation_;
  }
  return opened;
}

bool DBDatabase::isOpen() const {
  // The path has its own mutex, so this question does not wait for work running on the queue.
  std::lock_guard lock(pathMutex_);
  return !path_.empty();
}

std::string DBDatabase::path() const {
  std::lock_guard lock(pathMutex_);
  return path_;
}

void DBDatabase::close() {
  queue_->sync([&] {
    transaction_.reset();
    // Statements go before the connection, because SQLite cannot fully close a connection that
    // still has unfinalized statements.
    statements_.clear();
    db_.reset();
    // Objects of the closed file must not update rows of the next one.
    for (auto& [table, rows] : live_) {
      for (auto& [key, weak] : rows) {
        if (Ref<DBModel> row = weak.lock()) {
          // An object that outlives its file counts as unsaved again, so saving it later inserts a
          // row instead of updating one.
          row->stored_.store(false, std::memory_order_release);
          row->snapshot_.clear();
        }
      }
    }
    live_.clear();
    liveCount_ = 0;
  });
  std::lock_guard lock(pathMutex_);
  // Closing when nothing is open leaves the generation alone. Replacing an open file moves it by
  // two, once for the close and once for the open.
  if (!path_.empty()) ++generation_;
  path_.clear();
}

uint64_t DBDatabase::generation() const {
  std::lock_guard lock(pathMutex_);
  return generation_;
}

// Must run on the queue. The result tests false when no file is open or the SQL does not prepare,
// so callers check it before binding.
DBDatabase::CachedStatement DBDatabase::cachedStatement(const std::string& sql) {
  if (!db_) return CachedStatement(nullptr);
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    SQLiteStatement statement = db_->prepare(sql);
    if (!statement.isValid()) return CachedStatement(nullptr);
    // Clauses are nearly all constant texts; one built anew each time (a list
    // of n placeholders) is not kept once the cache is full.
    if (statements_.size() >= kCachedStatementLimit) return CachedStatement(std::move(statement));
    found = statements_.emplace(sql, std::move(statement)).first;
  }
  return CachedStatement(&found->second);
}

// --- Identity map --------------------------------------------------------------

Ref<DBModel> DBDatabase::liveRow(const DBTable& table, const Value& key) {
  auto rows = live_.find(&table);
  if (rows == live_.end()) return nullptr;
  auto found = rows->second.find(keyString(key));
  // A null answer covers both a key never seen and an object that has since died, as lock() fails
  // on an expired entry.
  return found == rows->second.end() ? nullptr : found->second.lock();
}

void DBDatabase::remember(const DBTable& table, const Ref<DBModel>& row) {
  // A later object for the same key takes over the entry.
  live_[&table][keyString(row->primaryKeyValue())] = row;
  // Replacing an entry counts as well, so liveCount_ may run ahead of the real size until a sweep
  // counts afresh.
  if (++liveCount_ < sweepAt_) return;
  // Dead entries are swept when the map has doubled, so a sweep costs
  // amortised constant time per insertion.
  liveCount_ = 0;
  for (auto& [t, rows] : live_) {
    std::erase_if(rows, [](const auto& entry) { return entry.second.expired(); });
    liveCount_ += rows.size();
  }
  // With 300 survivors the next sweep comes at 1024, with 5000 at 10000.
  sweepAt_ = std::max<size_t>(1024, liveCount_ * 2);
}

// Turns the statement's rows into objects. The statement must select the columns in the order of
// table.columns() with the primary key first, since column 0 is used as the identity key.
std::vector<Ref<DBModel>> DBDatabase::loadRows(const DBTable& table, SQLiteStatement& statement) {
  std::vector<Ref<DBModel>> out;
  const auto& columns = table.columns();
  while (statement.step() == SQLITE_ROW) {
    Value key = statement.column(0);
    Ref<DBModel> row = liveRow(table, key);
    // A stored live object is handed back as it is: the values just read are ignored, so unsaved
    // edits survive a select.
    if (row && row->isStored()) {
      out.push_back(std::move(row));
      continue;
    }
    // An unsaved live object of a key that has a row now becomes that row.
    bool isNew = !row;
    if (isNew) row = table.makeRow();
    Value::Array values;
    values.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      values.push_back(statement.column(static_cast<int>(i)));
      columns[i].set(*row, values.back());
    }
    // The snapshot holds the values as the object gives them back, so that an
    // untouched object compares equal.
    row->snapshot_.clear();
    for (const auto& column : columns) row->snapshot_.push_back(column.get(*row));
    row->stored_.store(true, std::memory_order_release);
    // A new object has to enter the identity map; one found there is in it already and is told
    // that its values were replaced.
    if (isNew) {
      remember(table, row);
    } else {
      row->didReload();
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Overwrites the object with what the file holds for its key, discarding unsaved edits. Unlike
// loadRows() it does so for stored objects too.
bool DBDatabase::readBack(DBModel& row) {
  const DBTable& table = row.dbTable();
  bool found = false;
  if (CachedStatement statement = cachedStatement(table.selectByKeyStatement())) {
    if (statement->bind(1, row.primaryKeyValue()) && statement->step() == SQLITE_ROW) {
      const auto& columns = table.columns();
      row.snapshot_.clear();
      for (size_t i = 0; i < columns.size(); ++i) {
        columns[i].set(row, statement->column(static_cast<int>(i)));
        row.snapshot_.push_back(columns[i].get(row));
      }
      found = true;
    }
  }
  // With no row found the fields keep their values but the object becomes unsaved. This is how an
  // inserted object returns to its former state after a rollback.
  if (!found) row.snapshot_.clear();
  row.stored_.store(found, std::memory_order_release);
  row.didReload();
  return found;
}

Ref<DBModel> DBDatabase::loadRow(const DBTable& table, const Value& key) {
  CachedStatement statement = cachedStatement(table.selectByKeyStatement());
  if (!statement || !statement->bind(1, key)) return nullptr;
  // Going through loadRows() means that an unsaved live object of this key is filled in place
  // instead of being joined by a second one.
  auto rows = loadRows(table, *statement);
  return rows.empty() ? nullptr : std::move(rows.front());
}

// --- Reading -------------------------------------------------------------------

Ref<DBModel> DBDatabase::findRow(const DBTable& table, const Value& key, bool create) {
  Ref<DBModel> result;
  queue_->sync([&] {
    Ref<DBModel> live = liveRow(table, key);
    // A stored live object answers without any SQL.
    if (live && live->isStored()) {
      result = std::move(live);
      return;
    }
    if (Ref<DBModel> stored = loadRow(table, key)) {
      result = std::move(stored);
      return;
    }
    if (!create) return;
    // The new object carries only its key and has no row yet. Remembering it makes the next find
    // of the same key return this object, not another.
    if (!live) {
      live = table.makeRow();
      table.primaryKey().set(*live, key);
      remember(table, live);
    }
    result = std::move(live);
  });
  return result;
}

std::vector<Ref<DBModel>> DBDatabase::selectRows(const DBTable& table, std::string_view clause,
                                                 const Value::Array& arguments, bool orderOnly) {
  std::vector<Ref<DBModel>> rows;
  queue_->sync([&] {
    if (!db_) return;
    std::string sql = "SELECT " + table.selectList() + " FROM " + table.quotedName();
    // The clause becomes part of the SQL text while the arguments are bound. "age > ?" yields
    // WHERE age > ?, and "name" with orderOnly yields ORDER BY name.
    if (!clause.empty()) sql += (orderOnly ? " ORDER BY " : " WHERE ") + std::string(clause);
    CachedStatement statement = cachedStatement(sql);
    if (!statement || !statement->bindAll(arguments)) return;
    rows = loadRows(table, *statement);
  });
  return rows;
}

Ref<DBModel> DBDatabase::firstRow(const DBTable& table, std::string_view clause, const Value::Array& arguments) {
  std::vector<Ref<DBModel>> rows;
  queue_->sync([&] {
    if (!db_) return;
    CachedStatement statement =
        cachedStatement("SELECT " + table.selectList() + " FROM " + table.quotedName() + whereClause(clause) + " LIMIT 1");
    if (!statement || !statement->bindAll(arguments)) return;
    rows = loadRows(table, *statement);
  });
  return rows.empty() ? nullptr : rows.front();
}

int64_t DBDatabase::countRows(const DBTable& table, std::string_view clause, const Value::Array& arguments) {
  // -1 means the rows could not be counted, for instance with no file open; 0 is a real count.
  int64_t count = -1;
  queue_->sync([&] {
    if (!db_) return;
    Value value = db_->scalar("SELECT COUNT(*) FROM " + table.quotedName() + whereClause(clause), arguments);
    if (value.isInt()) count = value.asInt64();
  });
  return count;
}

// Gives plain dictionaries of what the file holds, past the identity map, so unsaved edits of live
// objects do not show. A failed query looks like an empty one.
std::vector<Value::Dictionary> DBDatabase::query(std::string_view sql, const Value::Array& arguments) {
  std::vector<Value::Dictionary> rows;
  queue_->sync([&] {
    if (!db_) return;
    if (auto result = db_->query(sql, arguments)) rows = std::move(*result);
  });
  return rows;
}

// --- Writing -------------------------------------------------------------------

void DBDatabase::record(std::vector<Change>& out, Change change) {
  if (transaction_) {
    // Takes its reference before the next line moves the change away. The caller's own list stays
    // empty in a transaction, so its deliver() has nothing to send.
    transaction_->touched.push_back(change.row);
    transaction_->changes.push_back(std::move(change));
    return;
  }
  out.push_back(std::move(change));
}

StorageFault DBDatabase::lastWriteFault() { return lastWriteFaultOfThisThread; }

void DBDatabase::beginWrite() {
  // Inside a transaction an earlier fault is kept, so that the end of the transaction can still
  // report it.
  if (!transaction_) writeFault_ = StorageFault::none;
}

void DBDatabase::noteWriteFailure() {
  // The first fault wins; later failures in the same transaction do not replace it.
  if (db_ && writeFault_ == StorageFault::none) writeFault_ = storageFaultOfSQLiteCode(db_->lastErrorCode());
}

bool DBDatabase::insertRow(const DBTable& table, const Ref<DBModel>& row, std::vector<Change>& changes) {
  const auto& columns = table.columns();
  Value::Array values;
  values.reserve(columns.size());
  for (const auto& column : columns) values.push_back(column.get(*row));
  {
    CachedStatement statement = cachedStatement(table.insertStatement());
    // An INSERT that succeeds finishes with SQLITE_DONE in a single step; any other code is a
    // failure.
    if (!statement || !statement->bindAll(values) || statement->step() != SQLITE_DONE) {
      noteWriteFailure();
      return false;
    }
  }
  // The snapshot takes exactly the values that were bound, so a save with no edits in between
  // finds nothing to write.
  row->snapshot_ = std::move(values);
  row->stored_.store(true, std::memory_order_release);
  record(changes, {&table, ChangeKind::Inserted, row});
  return true;
}

// On the queue.
DBResult DBDatabase::saveOnQueue(const Ref<DBModel>& row, std::vector<Change>& changes) {
  const DBTable& table = row->dbTable();
  if (!row->isStored()) {
    if (!insertRow(table, row, changes)) return DBResultFailed;
    // An object the caller made itself is not in the identity map yet; from here on, reads of its
    // key find it.
    if (liveRow(table, row->primaryKeyValue()) != row) remember(table, row);
    return DBResultSucceeded;
  }
  const auto& columns = table.columns();
  Value::Array values;
  values.reserve(columns.size());
  for (const auto& column : columns) values.push_back(column.get(*row));

  std::string assignments;
  Value::Array arguments;
  for (size_t i = 0; i < columns.size(); ++i) {
    // The types are compared too, so an equal value of another type is still written. A column
    // beyond the end of the snapshot counts as changed.
    if (i < row->snapshot_.size() && row->snapshot_[i] == values[i] &&
        row->snapshot_[i].type() == values[i].type()) {
      continue;
    }
    if (!assignments.empty()) assignments += ", ";
    assignments += sqliteQuotedIdentifier(columns[i].name) + " = ?";
    // Arguments follow the order of the placeholders: the changed columns first, then the key for
    // the WHERE.
    arguments.push_back(values[i]);
  }
  if (assignments.empty()) return DBResultNoChanges;
  // The row is looked up by the key it was last saved under: when a key goes from 5 to 7, the
  // statement sets 7 where the key is 5. This relies on the primary key being the first column.
  arguments.push_back(row->snapshot_.empty() ? values.front() : row->snapshot_.front());
  // The same few sets of changed columns come back row after row: their
  // statements are prepared once.
  CachedStatement statement = cachedStatement("UPDATE " + table.quotedName() + " SET " + assignments + " WHERE " +
                                              sqliteQuotedIdentifier(table.primaryKey().name) + " = ?");
  if (!statement || !statement->bindAll(arguments) || statement->step() != SQLITE_DONE) {
    noteWriteFailure();
    return DBResultFailed;
  }
  // The statement ran but matched nothing, so the row has gone from the file. SQLite reports no
  // error here, hence no fault is noted.
  if (db_->changes() == 0) return DBResultFailed;
  row->snapshot_ = std::move(values);
  record(changes, {&table, ChangeKind::Updated, row});
  return DBResultSucceeded;
}

DBResult DBDatabase::save(const Ref<DBModel>& row) {
  // Refused stays the answer when no file is open or the row is null.
  DBResult result = DBResultRefused;
  StorageFault fault = StorageFault::none;
  std::vector<Change> changes;
  queue_->sync([&] {
    if (!db_ || !row) return;
    beginWrite();
    result = saveOnQueue(row, changes);
    fault = writeFault_;
  });
  // Set after sync() and not in the block, because the variable belongs to the thread that asked
  // for the write.
  lastWriteFaultOfThisThread = fault;
  // Batches are kept per thread, so delivery also happens on the calling thread, once the queue is
  // free for observers that use the database.
  deliver(std::move(changes));
  return result;
}

Ref<DBModel> DBDatabase::insertRowOrFind(const Ref<DBModel>& row, DBResult* result) {
  DBResult outcome = DBResultRefused;
  StorageFault fault = StorageFault::none;
  Ref<DBModel> answer;
  std::vector<Change> changes;
  queue_->sync([&] {
    if (!db_ || !row) return;
    beginWrite();
    const DBTable& table = row->dbTable();
    const Value key = row->primaryKeyValue();
    if (Ref<DBModel> live = liveRow(table, key)) {
      // An unsaved live object of a key that has a row becomes that row, as find makes it.
      if (!live->isStored()) loadRow(table, key);
      answer = std::move(live);
      outcome = DBResultNoChanges;
      return;
    }
    if (insertRow(table, row, changes)) {
      remember(table, row);
      answer = row;
      outcome = DBResultSucceeded;
      return;
    }
    // A failed insert most often means the key has a row already; only then is
    // it looked up, instead of before every insert.
    const StorageFault refused = writeFault_;
    answer = loadRow(table, key);
    outcome = answer ? DBResultNoChanges : DBResultFailed;
    // Finding the key taken is an expected outcome, so outside a transaction the refused insert
    // leaves no fault. Within one, writeFault_ may hold the fault of an earlier write and is left
    // alone.
    if (answer && !transaction_) writeFault_ = StorageFault::none;
    fault = answer ? writeFault_ : refused;
  });
  lastWriteFaultOfThisThread = fault;
  deliver(std::move(changes));
  if (result) *result = outcome;
  return answer;
}

DBResult DBDatabase::remove(const Ref<DBModel>& row) {
  DBResult result = DBResultRefused;
  StorageFault fault = StorageFault::none;
  std::vector<Change> changes;
  queue_->sync([&] {
    if (!db_ || !row) return;
    beginWrite();
    if (!row->isStored()) {
      result = DBResultNoChanges;
      return;
    }
    const DBTable& table = row->dbTable();
    // As in a save, the key in the file counts, not one edited since.
    Value key = row->snapshot_.empty() ? row->primaryKeyValue() : row->snapshot_.front();
    if (!db_->execute("DELETE FROM " + table.quotedName() + " WHERE " +
                          sqliteQuotedIdentifier(table.primaryKey().name) + " = ?",
                      {key})) {
      noteWriteFailure();
      fault = writeFault_;
      result = DBResultFailed;
      return;
    }
    fault = writeFault_;
    // Must be read before another statement changes the connection's count.
    bool existed = db_->changes() > 0;
    row->stored_.store(false, std::memory_order_release);
    row->snapshot_.clear();
    // The object is unsaved either way, but a row that was already gone is not announced as
    // deleted.
    if (!existed) {
      result = DBResultNoChanges;
      return;
    }
    record(changes, {&table, ChangeKind::Deleted, row});
    result = DBResultSucceeded;
  });
  lastWriteFaultOfThisThread = fault;
  deliver(std::move(changes));
  return result;
}

bool DBDatabase::executeUpdate(std::string_view sql, const Value::Array& arguments) {
  bool ok = false;
  StorageFault fault = StorageFault::none;
  queue_->sync([&] {
    if (!db_) return;
    beginWrite();
    // Live objects are not refreshed and no notification is sent; tableChangedOutside() or
    // rowsChangedOutside() brings the objects up to date.
    ok = db_->execute(sql, arguments);
    if (!ok) noteWriteFailure();
    fault = writeFault_;
  });
  lastWriteFaultOfThisThread = fault;
  return ok;
}

void DBDatabase::inDatabase(const std::function<void(SQLiteConnection* db)>& block) {
  // The block gets null when no file is open. The pointer must not be kept, since close() destroys
  // the connection.
  queue_->sync([&] { block(db_.get()); });
}

bool DBDatabase::inTransaction(const std::function<bool()>& block) {
  bool ok = false;
  StorageFault fault = StorageFault::none;
  std::vector<Change> committed;
  queue_->sync([&] {
    if (!db_) return;
    // A nested call joins the open transaction. Its true only means that its block agreed; nothing
    // is committed until the outermost call ends.
    if (transaction_) {
      ok = block();
      if (!ok) transaction_->failed = true;
      fault = writeFault_;
      return;
    }
    writeFault_ = StorageFault::none;
    if (!db_->beginTransaction()) {
      noteWriteFailure();
      fault = writeFault_;
      return;
    }
    transaction_ = std::make_unique<Transaction>();
    // The block runs on the queue, and the saves within it enter sync() again, so sync() has to
    // run nested work in place.
    bool wanted = block();
    std::unique_ptr<Transaction> transaction = std::move(transaction_);
    // close() has destroyed the transaction as well, so this test must come before the pointer is
    // used.
    if (!db_) return;  // closed inside the block
    if (wanted && !transaction->failed && db_->commit()) {
      committed = std::move(transaction->changes);
      // A fault that the block chose to tolerate is forgotten once the commit succeeds.
      writeFault_ = StorageFault::none;
      ok = true;
      return;
    }
    // Here the commit itself failed. Its error is read before the rollback, which would replace
    // the connection's last error.
    if (wanted && !transaction->failed) noteWriteFailure();
    fault = writeFault_;
    db_->rollback();
    // The objects go back to what their rows hold again.
    std::unordered_set<DBModel*> seen;
    // An object saved three times is listed three times but read back once. Objects without a
    // recorded change keep their edits.
    for (const auto& row : transaction->touched) {
      if (seen.insert(row.get()).second) readBack(*row);
    }
  });
  lastWriteFaultOfThisThread = fault;
  deliver(std::move(committed));
  return ok;
}

void DBDatabase::tableChangedOutside(const DBTable& table) {
  tableChangedOutside(table, [](const DBModel&) { return true; });
}

void DBDatabase::tableChangedOutside(const DBTable& table, const std::function<bool(const DBModel&)>& affected) {
  queue_->sync([&] {
    auto rows = live_.find(&table);
    if (rows == live_.end()) return;
    for (auto& [key, weak] : rows->second) {
      Ref<DBModel> row = weak.lock();
      // Reading back also turns an unsaved object into a stored one if its key has gained a row.
      if (row && affected(*row)) readBack(*row);
    }
  });
}

void DBDatabase::rowsChangedOutside(const DBTable& table, const Value::Array& keys) {
  queue_->sync([&] {
    auto rows = live_.find(&table);
    if (rows == live_.end()) return;
    for (const Value& key : keys) {
      auto found = rows->second.find(keyString(key));
      // A key without a live object needs nothing, as its row is read from the file when next
      // asked for.
      if (found == rows->second.end()) continue;
      if (Ref<DBModel> row = found->second.lock()) readBack(*row);
    }
  });
}

bool DBDatabase::reload(const Ref<DBModel>& row) {
  bool found = false;
  queue_->sync([&] { found = row && readBack(*row); });
  return found;
}

std::vector<Ref<DBModel>> DBDatabase::liveRows() {
  std::vector<Ref<DBModel>> rows;
  queue_->sync([&] {
    for (auto& [table, map] : live_) {
      for (auto& [key, weak] : map) {
        if (Ref<DBModel> row = weak.lock()) rows.push_back(std::move(row));
      }
    }
  });
  return rows;
}

uint64_t DBDatabase::uniqueIdentifier() {
  uint64_t value = 0;
  while (value == 0) {
    secureRandomBytes(&value, sizeof value);
    // Clearing the top bit keeps the value within SQLite's signed 64-bit integers, from 1 to 2^63
    // - 1. A draw of 0x8000000000000000 becomes 0 and is drawn again.
    value &= 0x7fffffffffffffffULL;
  }
  return value;
}

// --- Notifications ---------------------------------------------------------------

void DBDatabase::beginBatch() { ++batchOfThisThread().depth; }

void DBDatabase::endBatchAndNotify() {
  Batch& batch = batchOfThisThread();
  if (batch.depth == 0) return;
  if (--batch.depth > 0) return;
  // The list is emptied before posting, so a batch opened by an observer during the post starts
  // with no old changes.
  post(std::exchange(batch.changes, {}));
}

void DBDatabase::deliver(std::vector<Change> changes) {
  if (changes.empty()) return;
  Batch& batch = batchOfThisThread();
  if (batch.depth > 0) {
    // Appended in order, so post() later sees the changes as they happened.
    for (auto& change : changes) batch.changes.push_back(std::move(change));
    return;
  }
  post(std::move(changes));
}

namespace {

// Each row once, where it first changed. The repeats are found by sorting the
// rows' addresses: a batch of many thousand rows costs no allocation per row.
void keepFirstOfEachRow(std::vector<Ref<DBModel>>& rows) {
  if (rows.size() < 2) return;
  std::vector<std::pair<const DBModel*, size_t>> order(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) order[i] = {rows[i].get(), i};
  // Equal addresses sort by index, so the earliest comes first. Rows A, B, A may sort as (A,0),
  // (A,2), (B,1); index 2 is marked and A, B remain.
  std::sort(order.begin(), order.end());
  std::vector<bool> repeated(rows.size());
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i].first == order[i - 1].first) repeated[order[i].second] = true;
  }
  size_t kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (repeated[i]) continue;
    // Compacts in place; the test avoids moving an element onto itself.
    if (kept != i) rows[kept] = std::move(rows[i]);
    ++kept;
  }
  rows.resize(kept);
}

}  // namespace

void DBDatabase::post(std::vector<Change> changes) {
  if (changes.empty()) return;
  struct Group {
    const DBTable* table;
    ChangeKind kind;
    std::vector<Ref<DBModel>> rows;
  };
  std::vector<Group> groups;
  for (auto& change : changes) {
    Group* group = nullptr;
    for (auto& candidate : groups) {
      if (candidate.table == change.table && candidate.kind == change.kind) group = &candidate;
    }
    // The pointer is good only for this pass, as a later emplace_back may move the groups.
    if (!group) group = &groups.emplace_back(Group{change.table, change.kind, {}});
    group->rows.push_back(std::move(change.row));
  }
  std::vector<Ref<NSNotification>> notifications;
  for (auto& group : groups) {
    keepFirstOfEachRow(group.rows);
    const char* name = group.kind == ChangeKind::Inserted  ? DBModelRowsInsertedNotification
                       : group.kind == ChangeKind::Updated ? DBModelRowsUpdatedNotification
                                                           : DBModelRowsDeletedNotification;
    // One notification for each pair of table and kind, with the table as sender. A row both
    // inserted and updated appears in two of them.
    notifications.push_back(NSNotification::withSender(
        name, group.table, {}, {{DBModelRowsUserInfoKey, std::make_shared<DBRowSet>(std::move(group.rows))}}));
  }
  // The closure keeps the rows alive until the notifications have gone out.
  auto send = [notifications = std::move(notifications)] {
    for (const auto& notification : notifications) NSNotificationCenter::defaultCenter()->postNotification(notification);
  };
  // On the main thread observers run before the write returns; from other threads they run later
  // on the main queue, and the writer does not wait.
  if (isMainThread()) {
    send();
  } else {
    DispatchQueue::main()->async(send);
  }
}
