#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSObject.h"
#include "platform/sqlite/DBModel.h"
#include "platform/sqlite/SQLiteConnection.h"

// What save and delete answer.
enum DBResult : int {
  DBResultFailed = 0,     // the database refused the statement
  DBResultRefused = 1,    // nothing was tried: no database is open
  DBResultSucceeded = 2,
  DBResultNoChanges = 3,  // the row already held these values (or there was no row to delete)
};

// Row notifications: the sender is the row class's DBTable, the user object
// under DBModelRowsUserInfoKey a DBRowSet of the rows. Always posted on the
// main thread: at once for a change made there, else through the main queue.
inline constexpr const char* DBModelRowsInsertedNotification = "DBModelRowsInsertedNotification";
inline constexpr const char* DBModelRowsUpdatedNotification = "DBModelRowsUpdatedNotification";
inline constexpr const char* DBModelRowsDeletedNotification = "DBModelRowsDeletedNotification";
inline constexpr const char* DBModelRowsUserInfoKey = "rows";

// The rows of one notification, each once, in the order they changed.
class DBRowSet : public NSObject {
 public:
  explicit DBRowSet(std::vector<Ref<DBModel>> rows) : rows_(std::move(rows)) {}
  const std::vector<Ref<DBModel>>& rows() const { return rows_; }
  template <class T>
  std::vector<Ref<T>> rowsAs() const {
    std::vector<Ref<T>> out;
    out.reserve(rows_.size());
    for (const auto& row : rows_) out.push_back(std::static_pointer_cast<T>(row));
    return out;
  }

 private:
  std::vector<Ref<DBModel>> rows_;
};

// The object-mapping layer: the process's one open database, reached through
// one serial database queue, with the identity map of live row objects and the
// row notifications. Every value is bound; clauses hold "?" for them.
class DBDatabase {
 public:
  // Receives the open connection and its user_version, which it may change.
  using SchemaStep = std::function<bool(SQLiteConnection& db, int32_t& version)>;

  // The process-wide layer, made on first use (the identity map with it).
  static DBDatabase& shared();
  // A separate layer (tests, tools); the same behaviour on its own queue.
  DBDatabase();
  ~DBDatabase();
  DBDatabase(const DBDatabase&) = delete;
  DBDatabase& operator=(const DBDatabase&) = delete;

  // Opens (creating) the file, reads user_version, runs the step and writes the
  // version back when the step changed it. False, with nothing left open, when
  // the file cannot be opened or read, or the step fails; then `failureCode`
  // holds SQLite's result code of the open or read that failed (0 when the
  // step refused). Closes any database open before.
  bool open(const std::string& path, const SchemaStep& step, int* failureCode = nullptr);
  bool isOpen() const;
  std::string path() const;
  // Changes with every open and close, so that a holder can tell the file it
  // started on from a later one (the next user's) opened in the same layer.
  uint64_t generation() const;
  // Closes the database; live row objects stay, no longer stored.
  void close();
  const Ref<DispatchQueue>& queue() const { return queue_; }

  // --- Reading rows -------------------------------------------------------

  // The live or stored object with that key, or nullptr.
  template <class T>
  Ref<T> find(const Value& key) {
    return std::static_pointer_cast<T>(findRow(T::table(), key, false));
  }
  // The same, or a new unsaved object with that key (the one live object of the key).
  template <class T>
  Ref<T> findOrCreate(const Value& key) {
    return std::static_pointer_cast<T>(findRow(T::table(), key, true));
  }
  // Rows matching the clause ("a = ? ORDER BY b"; empty for all rows).
  template <class T>
  std::vector<Ref<T>> where(std::string_view clause, const Value::Array& arguments = {}) {
    return cast<T>(selectRows(T::table(), clause, arguments, false));
  }
  // Every row, in the order given ("a DESC, b ASC"; empty for any order).
  template <class T>
  std::vector<Ref<T>> all(std::string_view orderBy = {}) {
    return cast<T>(selectRows(T::table(), orderBy, {}, true));
  }
  // The first row the clause matches, or nullptr.
  template <class T>
  Ref<T> first(std::string_view clause, const Value::Array& arguments = {}) {
    return std::static_pointer_cast<T>(firstRow(T::table(), clause, arguments));
  }
  // The number of rows the clause matches (empty: all); -1 on error.
  template <class T>
  int64_t count(std::string_view clause = {}, const Value::Array& arguments = {}) {
    return countRows(T::table(), clause, arguments);
  }
  // A raw query's rows as dictionaries; empty on error.
  std::vector<Value::Dictionary> query(std::string_view sql, const Value::Array& arguments = {});

  // --- Writing rows -------------------------------------------------------

  // Inserts an unsaved object, or updates the columns that changed since the
  // row was last read or written.
  DBResult save(const Ref<DBModel>& row);
  // Stores `row`, an object of the caller's own making (not one the layer
  // handed out) with its key set, as a new row without looking the key up
  // first: the cheap way to add many rows whose keys are almost always new.
  // When the key has a live object or a stored row already, nothing is written
  // and that object is answered, as find would answer it, for the caller to
  // change and save; `row` then stays unknown to the layer. Answers `row` once
  // inserted, and nullptr when the insert failed or no database is open.
  // `result`: DBResultSucceeded (inserted), DBResultNoChanges (the key's
  // object answered), DBResultFailed or DBResultRefused.
  template <class T>
  Ref<T> insertOrFind(const Ref<T>& row, DBResult* result = nullptr) {
    return std::static_pointer_cast<T>(insertRowOrFind(row, result));
  }
  // A new, unsaved object of class T with that key, not yet known to the
  // layer: the object insertOrFind takes.
  template <class T>
  static Ref<T> newRow(const Value& key) {
    Ref<DBModel> row = T::table().makeRow();
    T::table().primaryKey().set(*row, key);
    return std::static_pointer_cast<T>(std::move(row));
  }
  // Deletes the object's row; the object stays, unsaved.
  DBResult remove(const Ref<DBModel>& row);
  // An UPDATE/INSERT/DELETE statement outside the row objects; tell the layer
  // with tableChangedOutside when it touched mapped rows.
  bool executeUpdate(std::string_view sql, const Value::Array& arguments = {});
  // Runs the block with the connection on the database queue and waits for it
  // (nullptr when no database is open). The block may call the layer again.
  void inDatabase(const std::function<void(SQLiteConnection* db)>& block);
  // Runs the block inside one transaction: committed when it answers true,
  // rolled back otherwise, and then the rows it saved or deleted are read back
  // and their notifications dropped. A nested call joins the outer transaction.
  bool inTransaction(const std::function<bool()>& block);
  // Rows of the table were changed behind the layer's back: every live object
  // of the table is read again (or marked unsaved when its row is gone).
  void tableChangedOutside(const DBTable& table);
  // The same for the live objects `affected` picks, so that objects another
  // thread is changing right now are left alone.
  void tableChangedOutside(const DBTable& table, const std::function<bool(const DBModel&)>& affected);
  // The same for the live objects of these primary keys, found without reading
  // any object (others may be changing theirs on another thread).
  void rowsChangedOutside(const DBTable& table, const Value::Array& keys);
  // Reads the object's row again; false when the row is gone.
  bool reload(const Ref<DBModel>& row);
  // Why the storage refused the latest write this thread made through a layer
  // (save, remove, insertOrFind, executeUpdate, a transaction): none after one
  // that succeeded or failed for another reason. Inside a transaction it keeps
  // the first refusal until the transaction ends.
  static StorageFault lastWriteFault();

  // --- Notifications ------------------------------------------------------

  // Between begin and end, this thread's changes are collected; the end of the
  // outermost batch posts one notification per row class and kind with all of
  // its rows. Batches nest.
  void beginBatch();
  void endBatchAndNotify();

  // The live row objects (the identity map's).
  std::vector<Ref<DBModel>> liveRows();
  // A fresh random positive 63-bit identifier for generated primary keys.
  static uint64_t uniqueIdentifier();

 private:
  enum class ChangeKind { Inserted, Updated, Deleted };
  struct Change {
    const DBTable* table;
    ChangeKind kind;
    Ref<DBModel> row;
  };
  struct Transaction;
  struct Batch;
  Batch& batchOfThisThread();

  Ref<DBModel> findRow(const DBTable& table, const Value& key, bool create);
  Ref<DBModel> insertRowOrFind(const Ref<DBModel>& row, DBResult* result);
  std::vector<Ref<DBModel>> selectRows(const DBTable& table, std::string_view clause, const Value::Array& arguments,
                                       bool orderOnly);
  Ref<DBModel> firstRow(const DBTable& table, std::string_view clause, const Value::Array& arguments);
  int64_t countRows(const DBTable& table, std::string_view clause, const Value::Array& arguments);
  template <class T>
  static std::vector<Ref<T>> cast(std::vector<Ref<DBModel>> rows) {
    std::vector<Ref<T>> out;
    out.reserve(rows.size());
    for (auto& row : rows) out.push_back(std::static_pointer_cast<T>(std::move(row)));
    return out;
  }

  // On the database queue.
  std::vector<Ref<DBModel>> loadRows(const DBTable& table, SQLiteStatement& statement);
  Ref<DBModel> liveRow(const DBTable& table, const Value& key);
  void remember(const DBTable& table, const Ref<DBModel>& row);
  bool readBack(DBModel& row);
  // The stored row of the key as its object (the live one filled when it was
  // unsaved), or nullptr.
  Ref<DBModel> loadRow(const DBTable& table, const Value& key);
  // INSERTs the row's column values; on success the object is stored and its
  // change recorded (the caller puts it in the identity map).
  bool insertRow(const DBTable& table, const Ref<DBModel>& row, std::vector<Change>& changes);
  // A prepared statement kept for the connection's life, reset when `Use` ends.
  class CachedStatement;
  CachedStatement cachedStatement(const std::string& sql);
  void record(std::vector<Change>& out, Change change);
  // After the queue: into this thread's batch, or posted.
  void deliver(std::vector<Change> changes);
  static void post(std::vector<Change> changes);

  Ref<DispatchQueue> queue_;
  // On the queue: the storage fault of a write that just failed, kept in
  // writeFault_ (the first one of a transaction).
  void noteWriteFailure();
  // Starts a write on the queue: a write outside a transaction forgets the
  // fault of the one before.
  void beginWrite();
  DBResult saveOnQueue(const Ref<DBModel>& row, std::vector<Change>& changes);

  // Guarded by the queue.
  std::unique_ptr<SQLiteConnection> db_;
  StorageFault writeFault_ = StorageFault::none;
  std::unique_ptr<Transaction> transaction_;
  std::unordered_map<std::string, SQLiteStatement> statements_;
  std::unordered_map<const DBTable*, std::unordered_map<std::string, Weak<DBModel>>> live_;
  size_t liveCount_ = 0;
  size_t sweepAt_ = 1024;
  // Read from other threads without the queue.
  mutable std::mutex pathMutex_;
  std::string path_;
  uint64_t generation_ = 0;
};
