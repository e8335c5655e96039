/*
 * Wraps SQLite's C interface in owning C++ objects that speak Value. A connection prepares a
 * statement, the statement takes its values by position, is stepped, and hands columns back as
 * Values; execute, query and scalar run that whole path in one call and finalize the statement on
 * return. Failures come back as false, nullopt, a null Value or an invalid statement. The
 * connection also owns the callbacks SQLite holds by raw pointer: the scalar functions and the
 * trace observer.
 */
#include "platform/sqlite/SQLiteConnection.h"

#include <sqlite3.h>

#include <utility>

// --- SQLiteStatement ---------------------------------------------------------

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
  // Without this test a self-move would finalize the statement and then keep the dangling pointer.
  if (this != &other) {
    if (statement_) sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SQLiteStatement::~SQLiteStatement() {
  if (statement_) sqlite3_finalize(statement_);
}

// Positions count from 1, as in SQLite. A false answer leaves the values bound earlier in place.
bool SQLiteStatement::bind(int index, const Value& value) {
  if (!statement_) return false;
  int rc = SQLITE_OK;
  switch (value.type()) {
    case Value::Type::Null:
      rc = sqlite3_bind_null(statement_, index);
      break;
    case Value::Type::Bool:
      rc = sqlite3_bind_int64(statement_, index, value.boolValue() ? 1 : 0);
      break;
    case Value::Type::Int:
      rc = sqlite3_bind_int64(statement_, index, value.asInt64());
      break;
    // For example 18446744073709551615 is stored as -1, and dbcolumn_detail::fromValue casts that
    // back to the unsigned value.
    case Value::Type::UInt:
      // Unsigned ids travel as their 64-bit pattern, as the columns are signed.
      rc = sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value.asUInt64()));
      break;
    case Value::Type::Double:
      rc = sqlite3_bind_double(statement_, index, value.asDouble());
      break;
    // Stored as seconds since 1970. SQLite has no date type, so column() never answers a Date;
    // fromValue rebuilds it from the number.
    case Value::Type::Date:
      rc = sqlite3_bind_double(statement_, index, value.date().timeIntervalSince1970());
      break;
    case Value::Type::String:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may be gone before the
      // statement is stepped.
      rc = sqlite3_bind_text64(statement_, index, value.string().data(), value.string().size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    case Value::Type::Data:
      rc = sqlite3_bind_blob64(statement_, index, value.data().bytes(), value.data().length(), SQLITE_TRANSIENT);
      break;
    case Value::Type::Array:
    case Value::Type::Dictionary:
      return false;
  }
  return rc == SQLITE_OK;
}

// The counts must match exactly, because SQLite reads an unbound parameter as NULL: "a = ? AND b =
// ?" with one value is refused here instead of quietly matching nothing.
bool SQLiteStatement::bindAll(const Value::Array& values) {
  if (!statement_ || sqlite3_bind_parameter_count(statement_) != static_cast<int>(values.size())) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!bind(static_cast<int>(i) + 1, values[i])) return false;
  }
  return true;
}

// An invalid statement answers an error code, so loops that run while they get SQLITE_ROW end at
// once and report failure.
int SQLiteStatement::step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }

// Rewinds the statement but keeps its bound values. False can simply repeat the error of the last
// step; the statement is rewound even then.
bool SQLiteStatement::reset() { return statement_ && sqlite3_reset(statement_) == SQLITE_OK; }

int SQLiteStatement::columnCount() const { return statement_ ? sqlite3_column_count(statement_) : 0; }

std::string SQLiteStatement::columnName(int index) const {
  const char* name = statement_ ? sqlite3_column_name(statement_, index) : nullptr;
  return name ? name : "";
}

// Valid only while the statement stands on a row, after step() answered SQLITE_ROW. The switch
// follows the type of the stored value, not the declared column type, so one column can give
// different Value types from row to row.
Value SQLiteStatement::column(int index) const {
  switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
      return Value(static_cast<int64_t>(sqlite3_column_int64(statement_, index)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(statement_, index));
    case SQLITE_TEXT: {
      // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
      // SQLite's pointer dies with the next step, hence the copy.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
      return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, index))));
    }
    case SQLITE_BLOB: {
      const void* bytes = sqlite3_column_blob(statement_, index);
      return Value(Data(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, index))));
    }
    default:
      return Value();
  }
}

Value::Dictionary SQLiteStatement::row() const {
  Value::Dictionary out;
  // Of columns with the same name the last one wins: "SELECT a.id, b.id" keeps only b's id unless
  // the query names them apart with AS.
  for (int i = 0, n = columnCount(); i < n; ++i) out.insert_or_assign(columnName(i), column(i));
  return out;
}

// --- SQLiteFunctionContext ---------------------------------------------------

int SQLiteFunctionContext::argumentType(int index) const { return sqlite3_value_type(values_[index]); }

// SQLite converts what it finds: the text "2.5" gives 2.5 and NULL gives 0, so a function that
// must tell NULL from zero asks argumentType first.
double SQLiteFunctionContext::doubleArgument(int index) const { return sqlite3_value_double(values_[index]); }

Value SQLiteFunctionContext::argument(int index) const {
  sqlite3_value* value = values_[index];
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return Value(static_cast<int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
      return Value(sqlite3_value_double(value));
    case SQLITE_TEXT:
      return Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                               static_cast<size_t>(sqlite3_value_bytes(value))));
    case SQLITE_BLOB:
      return Value(Data(sqlite3_value_blob(value), static_cast<size_t>(sqlite3_value_bytes(value))));
    default:
      return Value();
  }
}

void SQLiteFunctionContext::resultNull() { sqlite3_result_null(context_); }
void SQLiteFunctionContext::resultDouble(double value) { sqlite3_result_double(context_, value); }
void SQLiteFunctionContext::resultInt64(int64_t value) { sqlite3_result_int64(context_, value); }
void SQLiteFunctionContext::resultText(std::string_view text) {
  sqlite3_result_text64(context_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// --- SQLiteConnection --------------------------------------------------------

std::unique_ptr<SQLiteConnection> SQLiteConnection::open(const std::string& path, std::string* error,
                                                         int* errorCode) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves the connection without a lock of its own: callers must use it from
  // one thread at a time, which DBDatabase does through its serial queue.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; the
    // message is copied before that. The handle is null only when memory ran out.
    if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (errorCode) *errorCode = rc;
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 0);
  // A writer elsewhere in the process (a test, a tool) should not fail us at once.
  sqlite3_busy_timeout(db, 5000);
  return std::unique_ptr<SQLiteConnection>(new SQLiteConnection(db, path));
}

SQLiteConnection::~SQLiteConnection() {
  // Tracing stops first because the observer is freed with this object. sqlite3_close_v2 keeps the
  // handle alive until the last statement is finalized, so a statement may be destroyed later, but
  // must not be stepped then: functions_ is gone.
  sqlite3_trace_v2(db_, 0, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

// Compiles only the first statement in the text and ignores the rest, so a script needs one call
// per statement. Blank text gives an invalid statement.
SQLiteStatement SQLiteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return SQLiteStatement(nullptr);
  }
  return SQLiteStatement(statement);
}

bool SQLiteConnection::execute(std::string_view sql, const Value::Array& arguments) {
  SQLiteStatement statement = prepare(sql);
  if (!statement.isValid() || !statement.bindAll(arguments)) return false;
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

std::optional<std::vector<Value::Dictionary>> SQLiteConnection::query(std::string_view sql,
                                                                      const Value::Array& arguments) {
  SQLiteStatement statement = prepare(sql);
  if (!statement.isValid() || !statement.bindAll(arguments)) return std::nullopt;
  std::vector<Value::Dictionary> rows;
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW) rows.push_back(statement.row());
  // An error midway drops the rows already read, so an empty vector means that nothing matched and
  // nullopt that the query failed.
  if (rc != SQLITE_DONE) return std::nullopt;
  return rows;
}

// Reads the first row only. A null Value can mean an error, no row or a stored NULL; use query
// where the difference matters.
Value SQLiteConnection::scalar(std::string_view sql, const Value::Array& arguments) {
  SQLiteStatement statement = prepare(sql);
  if (!statement.isValid() || !statement.bindAll(arguments)) return Value();
  if (statement.step() != SQLITE_ROW || statement.columnCount() < 1) return Value();
  return statement.column(0);
}

// SQLite reads the file lazily, so a file that is no database can open well and first fail here. A
// new file answers 0, not nullopt.
std::optional<int32_t> SQLiteConnection::userVersion() {
  SQLiteStatement statement = prepare("PRAGMA user_version");
  if (!statement.isValid() || statement.step() != SQLITE_ROW) return std::nullopt;
  return static_cast<int32_t>(sqlite3_column_int(statement.statement_, 0));
}

bool SQLiteConnection::setUserVersion(int32_t version) {
  // A pragma takes no parameters; the number is formatted, never text.
  return execute("PRAGMA user_version = " + std::to_string(version));
}

// The transaction is deferred: locks are taken at the first read or write, so a busy database
// shows there or at the commit. BEGIN fails inside an open transaction.
bool SQLiteConnection::beginTransaction() { return execute("BEGIN TRANSACTION"); }
bool SQLiteConnection::commit() { return execute("COMMIT TRANSACTION"); }
bool SQLiteConnection::rollback() { return execute("ROLLBACK TRANSACTION"); }
// Autocommit is off exactly while a transaction is open, so this also notices when SQLite rolled
// back by itself after a severe error.
bool SQLiteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Counts the rows of the latest finished INSERT, UPDATE or DELETE; other statements leave the
// number as it was, so read it right after the write.
int64_t SQLiteConnection::changes() const { return sqlite3_changes64(db_); }
std::string SQLiteConnection::lastErrorMessage() const { return sqlite3_errmsg(db_); }
int SQLiteConnection::lastErrorCode() const { return sqlite3_errcode(db_); }

namespace {

void callScalarFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  auto* function = static_cast<SQLiteConnection::ScalarFunction*>(sqlite3_user_data(context));
  SQLiteFunctionContext functionContext(context, count, values);
  (*function)(functionContext);
}

int traceStatement(unsigned type, void* observer, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  // The expanded text has the bound values filled in. It is null when memory runs out or the text
  // grows too long; then the SQL with its placeholders is used.
  std::string text = expanded ? expanded : sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  sqlite3_free(expanded);
  (*static_cast<std::function<void(const std::string&)>*>(observer))(text);
  return 0;
}

}  // namespace

bool SQLiteConnection::createFunction(const std::string& name, int argumentCount, ScalarFunction function) {
  // SQLite keeps the raw pointer, so the function lives on the heap, where growth of functions_
  // does not move it. SQLITE_DETERMINISTIC obliges it to give equal results for equal arguments.
  auto holder = std::make_unique<ScalarFunction>(std::move(function));
  int rc = sqlite3_create_function_v2(db_, name.c_str(), argumentCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      holder.get(), callScalarFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return false;
  functions_.push_back(std::move(holder));
  return true;
}

void SQLiteConnection::setTraceObserver(std::function<void(const std::string& sql)> observer) {
  if (!observer) {
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    traceObserver_.reset();
    return;
  }
  auto holder = std::make_unique<std::function<void(const std::string&)>>(std::move(observer));
  // The new observer is registered before the assignment below frees the old one, so SQLite never
  // points at a freed observer.
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, traceStatement, holder.get());
  traceObserver_ = std::move(holder);
}

StorageFault storageFaultOfSQLiteCode(int code) {
  // The low byte is the primary code: SQLITE_IOERR_WRITE, 778 or 0x30a, becomes 0x0a,
  // SQLITE_IOERR, and so notWritable. Codes such as a constraint violation give none.
  switch (code & 0xff) {
    case SQLITE_FULL:
      return StorageFault::diskFull;
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return StorageFault::notWritable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StorageFault::busy;
    default:
      return StorageFault::none;
  }
}

std::string sqliteQuotedIdentifier(std::string_view name) {
  std::string out = "`";
  for (char c : name) {
    // A backtick inside the name is doubled, so it cannot end the identifier early.
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

std::string sqlitePlaceholders(size_t count) {
  std::string out;
  // Three characters per placeholder are enough: a count of 3 gives "?, ?, ?", 7 of the 9
  // reserved. Zero gives an empty string.
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) out += i ? ", ?" : "?";
  return out;
}
