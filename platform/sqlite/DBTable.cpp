/*
 * Puts a table's SQL text together once, at construction, listing the columns in declared order,
 * so a row's values bind in that order.
 */
#include "platform/sqlite/DBTable.h"

#include "platform/sqlite/SQLiteConnection.h"

DBTable::DBTable(std::string name, std::function<Ref<DBModel>()> make, std::vector<DBColumn> columns)
    : name_(std::move(name)), make_(std::move(make)), columns_(std::move(columns)) {
  quotedName_ = sqliteQuotedIdentifier(name_);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i) selectList_ += ", ";
    selectList_ += sqliteQuotedIdentifier(columns_[i].name);
  }
  insertStatement_ =
      "INSERT INTO " + quotedName_ + " (" + selectList_ + ") VALUES (" + sqlitePlaceholders(columns_.size()) + ")";
  // primaryKey() is the first column, so without columns the select by key stays empty.
  if (columns_.empty()) return;
  selectByKeyStatement_ = "SELECT " + selectList_ + " FROM " + quotedName_ + " WHERE " +
                          sqliteQuotedIdentifier(primaryKey().name) + " = ?";
}
