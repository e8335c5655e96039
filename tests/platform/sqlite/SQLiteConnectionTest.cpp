/*
 * Tests SQLiteConnection directly on files of its own, below the layer that maps rows to objects.
 * Values go in as bound arguments and come back as rows keyed by column name or as a single
 * scalar. Failures come back as false, an empty optional or a null value, never as an exception.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "platform/sqlite/SQLiteConnection.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SQLiteConnectionTest, BindsEveryValueKindAndReadsItBackByStorageClass) {
  TempDir dir;
  auto db = SQLiteConnection::open(dir.file("a.sqlite"));
  ASSERT_TRUE(db);
  // The columns have no declared type, so SQLite converts nothing and each value keeps the storage
  // class it was bound with.
  ASSERT_TRUE(db->execute("CREATE TABLE t (a, b, c, d, e, f, g)"));
  // The data is built with an explicit length of 2 because its first byte is zero and would
  // otherwise end the string.
  ASSERT_TRUE(db->execute("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {Value(-5), Value(uint64_t{18446744073709551615ULL}), Value(2.5), Value("x'); DROP TABLE t;--"),
                           Value(Data(std::string_view("\x00\x01", 2))), Value(), Value(Date(1000.5))}));
  auto rows = db->query("SELECT * FROM t");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  const auto& row = rows->front();
  EXPECT_EQ(row.at("a"), Value(-5));
  // An all-ones unsigned id keeps its bit pattern.
  EXPECT_EQ(row.at("b").asInt64(), -1);
  EXPECT_EQ(row.at("c"), Value(2.5));
  EXPECT_EQ(row.at("d"), Value("x'); DROP TABLE t;--"));
  EXPECT_EQ(row.at("e").data().length(), 2u);
  EXPECT_TRUE(row.at("f").isNull());
  // A date comes back as its plain number; SQLite has no date storage class.
  EXPECT_EQ(row.at("g"), Value(1000.5));
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), Value(1));
}

TEST(SQLiteConnectionTest, ErrorsAreReportedNotThrown) {
  TempDir dir;
  auto db = SQLiteConnection::open(dir.file("a.sqlite"));
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->execute("CREATE TABLE"));
  EXPECT_FALSE(db->query("SELECT * FROM missing").has_value());
  // scalar has no separate sign for an error: a failed query reads as null.
  EXPECT_TRUE(db->scalar("SELECT * FROM missing").isNull());
  // A wrong number of arguments is refused before anything runs.
  ASSERT_TRUE(db->execute("CREATE TABLE t (a)"));
  EXPECT_FALSE(db->execute("INSERT INTO t VALUES (?)", {}));
  EXPECT_FALSE(db->execute("INSERT INTO t VALUES (?)", {Value(1), Value(2)}));
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), Value(0));
  // An array has no SQLite storage class, so it can't be bound and the statement fails.
  EXPECT_FALSE(db->execute("INSERT INTO t VALUES (?)", {Value(Value::Array{})}));
  EXPECT_FALSE(SQLiteConnection::open(dir.file("no/such/dir/a.sqlite")));
}

TEST(SQLiteConnectionTest, UserVersionTransactionsAndAFileThatIsNoDatabase) {
  TempDir dir;
  {
    auto db = SQLiteConnection::open(dir.file("a.sqlite"));
    EXPECT_EQ(db->userVersion(), 0);
    ASSERT_TRUE(db->setUserVersion(-7));
    EXPECT_EQ(db->userVersion(), -7);
    ASSERT_TRUE(db->execute("CREATE TABLE t (a)"));
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(db->execute("INSERT INTO t VALUES (1)"));
    // SQLite keeps the user version in the database file itself, so the rollback returns it to -7
    // along with removing the row.
    ASSERT_TRUE(db->setUserVersion(9));
    ASSERT_TRUE(db->rollback());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t"), Value(0));
    EXPECT_EQ(db->userVersion(), -7);
  }
  writeTextFile(dir.file("junk.sqlite"), std::string(4096, 'j'));
  auto junk = SQLiteConnection::open(dir.file("junk.sqlite"));
  // Opening succeeds because SQLite doesn't read the file until it is first needed. Reading the
  // version is what uncovers the junk.
  ASSERT_TRUE(junk);
  EXPECT_FALSE(junk->userVersion().has_value());
  EXPECT_EQ(junk->lastErrorCode(), SQLITE_NOTADB);
}

TEST(SQLiteConnectionTest, ScalarFunctionsSeeArgumentsByType) {
  TempDir dir;
  auto db = SQLiteConnection::open(dir.file("a.sqlite"));
  // -1 lets the function take any number of arguments. The digits are SQLite's type codes: 1
  // integer, 2 float, 3 text, 5 null, 4 blob, in the order passed below.
  ASSERT_TRUE(db->createFunction("KINDS", -1, [](SQLiteFunctionContext& context) {
    std::string out;
    for (int i = 0; i < context.argumentCount(); ++i) out += std::to_string(context.argumentType(i));
    context.resultText(out);
  }));
  EXPECT_EQ(db->scalar("SELECT KINDS(1, 2.0, 'a', NULL, x'00')"), Value("12354"));
  EXPECT_EQ(db->scalar("SELECT KINDS()"), Value(""));
}

TEST(SQLiteConnectionTest, TraceSeesEachStatementWithItsBoundValues) {
  TempDir dir;
  auto db = SQLiteConnection::open(dir.file("a.sqlite"));
  std::vector<std::string> seen;
  db->setTraceObserver([&](const std::string& sql) { seen.push_back(sql); });
  db->execute("CREATE TABLE t (a)");
  db->execute("INSERT INTO t VALUES (?)", {Value("it's")});
  // Removed before the last statement, so SELECT 1 goes unseen and the count stays at 2.
  db->setTraceObserver(nullptr);
  db->execute("SELECT 1");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "INSERT INTO t VALUES ('it''s')");
}

TEST(SQLiteConnectionTest, IdentifiersAndPlaceholderRuns) {
  EXPECT_EQ(sqliteQuotedIdentifier("LXBookmark"), "`LXBookmark`");
  // A backtick inside a name is doubled so that it doesn't end the quoted identifier.
  EXPECT_EQ(sqliteQuotedIdentifier("a`b"), "`a``b`");
  EXPECT_EQ(sqlitePlaceholders(0), "");
  EXPECT_EQ(sqlitePlaceholders(3), "?, ?, ?");
}

}  // namespace
