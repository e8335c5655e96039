#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StorageFault.h"
#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

class SQLiteConnection;

// One prepared statement, finalized when it goes. Values are always bound,
// never spliced into the text.
class SQLiteStatement {
 public:
  SQLiteStatement(SQLiteStatement&& other) noexcept;
  SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;
  ~SQLiteStatement();

  bool isValid() const { return statement_ != nullptr; }
  // Binds `value` to parameter `index` (1-based): integers and booleans as
  // INTEGER, doubles and dates (seconds since 1970) as REAL, strings as TEXT,
  // data as BLOB, null as NULL. False when SQLite refuses the bind.
  bool bind(int index, const Value& value);
  // Binds the values to parameters 1, 2, …; false on a count mismatch.
  bool bindAll(const Value::Array& values);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  bool reset();

  int columnCount() const;
  std::string columnName(int index) const;
  // The column's value by its storage class: INTEGER as Int, REAL as Double,
  // TEXT as String, BLOB as Data, NULL as Null.
  Value column(int index) const;
  // The current row as a dictionary of column name to value.
  Value::Dictionary row() const;

 private:
  friend class SQLiteConnection;
  explicit SQLiteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  sqlite3_stmt* statement_ = nullptr;
};

// A scalar SQL function's arguments and result, as the function sees them.
class SQLiteFunctionContext {
 public:
  SQLiteFunctionContext(sqlite3_context* context, int count, sqlite3_value** values)
      : context_(context), count_(count), values_(values) {}
  int argumentCount() const { return count_; }
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int argumentType(int index) const;
  Value argument(int index) const;
  double doubleArgument(int index) const;
  void resultNull();
  void resultDouble(double value);
  void resultInt64(int64_t value);
  void resultText(std::string_view text);

 private:
  sqlite3_context* context_;
  int count_;
  sqlite3_value** values_;
};

// One SQLite connection, closed when it goes. Not itself thread-safe: callers
// serialise their use of one connection (the model database does so through
// its serial queue).
class SQLiteConnection {
 public:
  using ScalarFunction = std::function<void(SQLiteFunctionContext&)>;

  // Opens or creates the file; nullptr, with the error in `error` and SQLite's
  // result code in `errorCode`, when SQLite refuses. A file that is not a
  // database opens and fails on first use.
  static std::unique_ptr<SQLiteConnection> open(const std::string& path, std::string* error = nullptr,
                                                int* errorCode = nullptr);
  ~SQLiteConnection();
  SQLiteConnection(const SQLiteConnection&) = delete;
  SQLiteConnection& operator=(const SQLiteConnection&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // An invalid statement when the text does not prepare (see lastErrorMessage).
  SQLiteStatement prepare(std::string_view sql);
  // Prepares, binds and steps through the statement; false on any error.
  bool execute(std::string_view sql, const Value::Array& arguments = {});
  // The rows of a query as dictionaries; nullopt on error.
  std::optional<std::vector<Value::Dictionary>> query(std::string_view sql, const Value::Array& arguments = {});
  // The first column of the first row, null when there is no row or on error.
  Value scalar(std::string_view sql, const Value::Array& arguments = {});

  // "PRAGMA user_version"; nullopt when it cannot be read (not a database).
  std::optional<int32_t> userVersion();
  bool setUserVersion(int32_t version);

  bool beginTransaction();
  bool commit();
  bool rollback();
  bool inTransaction() const;

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t changes() const;
  std::string lastErrorMessage() const;
  int lastErrorCode() const;

  // Registers a deterministic scalar function taking any number of arguments
  // (-1) or exactly `argumentCount`; it stays until the connection closes.
  bool createFunction(const std::string& name, int argumentCount, ScalarFunction function);

  // Calls `observer` with the expanded text of every statement the connection
  // starts (a trace of what ran); an empty function stops the trace.
  void setTraceObserver(std::function<void(const std::string& sql)> observer);

 private:
  SQLiteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  sqlite3* db_;
  std::string path_;
  std::vector<std::unique_ptr<ScalarFunction>> functions_;
  std::unique_ptr<std::function<void(const std::string&)>> traceObserver_;
};

// The storage fault a SQLite result code stands for (a full disk, a file that
// cannot be written or read, a lock held elsewhere); none for every other code,
// among them those of a damaged file or a statement the schema refuses.
StorageFault storageFaultOfSQLiteCode(int code);

// Quotes an identifier in backquotes, doubling any backquote inside. Table and
// column names come from constants; this keeps even those well-formed.
std::string sqliteQuotedIdentifier(std::string_view name);
// "?, ?, ?" with `count` placeholders, for "in (…)" lists.
std::string sqlitePlaceholders(size_t count);
