#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

class DBModel;

// One mapped column: its name and how its value is read from and written to a
// row object. Values cross as Value: integers as Int (unsigned ones as UInt),
// REAL as Double, dates as Date, text as String, missing as Null.
struct DBColumn {
  std::string name;
  std::function<Value(const DBModel&)> get;
  std::function<void(DBModel&, const Value&)> set;
};

// What a row class declares once: its table and its columns in order, the first
// being the primary key. The table name is always a constant of the class.
class DBTable {
 public:
  DBTable(std::string name, std::function<Ref<DBModel>()> make, std::vector<DBColumn> columns);
  DBTable(const DBTable&) = delete;
  DBTable& operator=(const DBTable&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<DBColumn>& columns() const { return columns_; }
  const DBColumn& primaryKey() const { return columns_.front(); }
  // A fresh, unsaved row object of the class.
  Ref<DBModel> makeRow() const { return make_(); }

  // Ready-made SQL pieces: "`T`", "`a`, `b`, …", the insert statement and the
  // select of one row by its primary key.
  const std::string& quotedName() const { return quotedName_; }
  const std::string& selectList() const { return selectList_; }
  const std::string& insertStatement() const { return insertStatement_; }
  const std::string& selectByKeyStatement() const { return selectByKeyStatement_; }

 private:
  std::string name_;
  std::function<Ref<DBModel>()> make_;
  std::vector<DBColumn> columns_;
  std::string quotedName_;
  std::string selectList_;
  std::string insertStatement_;
  std::string selectByKeyStatement_;
};

namespace dbcolumn_detail {

template <class M>
Value toValue(const M& member) {
  if constexpr (std::is_same_v<M, bool>) {
    return Value(member);
  } else if constexpr (std::is_same_v<M, Date>) {
    return Value(member);
  } else if constexpr (std::is_same_v<M, std::string>) {
    return Value(member);
  } else if constexpr (std::is_integral_v<M> && std::is_unsigned_v<M>) {
    return Value(static_cast<uint64_t>(member));
  } else if constexpr (std::is_integral_v<M>) {
    return Value(static_cast<int64_t>(member));
  } else if constexpr (std::is_floating_point_v<M>) {
    return Value(static_cast<double>(member));
  } else {
    // std::optional<…>
    return member ? toValue(*member) : Value();
  }
}

template <class M>
void fromValue(M& member, const Value& value) {
  if constexpr (std::is_same_v<M, bool>) {
    member = value.asInt64() != 0;
  } else if constexpr (std::is_same_v<M, Date>) {
    member = value.isDate() ? value.date() : Date(value.asDouble());
  } else if constexpr (std::is_same_v<M, std::string>) {
    member = value.isString() ? value.string() : std::string();
  } else if constexpr (std::is_integral_v<M> && std::is_unsigned_v<M>) {
    // Stored as the signed 64-bit pattern.
    member = static_cast<M>(value.isUInt() ? value.asUInt64() : static_cast<uint64_t>(value.asInt64()));
  } else if constexpr (std::is_integral_v<M>) {
    member = static_cast<M>(value.asInt64());
  } else if constexpr (std::is_floating_point_v<M>) {
    member = static_cast<M>(value.asDouble());
  } else {
    if (value.isNull()) {
      member.reset();
    } else {
      typename M::value_type inner{};
      fromValue(inner, value);
      member = std::move(inner);
    }
  }
}

}  // namespace dbcolumn_detail

// A column mapped to a data member of row class T (called from T's own table()
// so that private members are reachable).
template <class T, class M>
DBColumn dbColumn(std::string name, M T::*member) {
  return DBColumn{std::move(name),
                  [member](const DBModel& row) { return dbcolumn_detail::toValue(static_cast<const T&>(row).*member); },
                  [member](DBModel& row, const Value& value) {
                    dbcolumn_detail::fromValue(static_cast<T&>(row).*member, value);
                  }};
}

// The table of row class T, whose objects are made with std::make_shared<T>().
template <class T>
DBTable* makeDBTable(std::string name, std::vector<DBColumn> columns) {
  return new DBTable(std::move(name), [] { return std::make_shared<T>(); }, std::move(columns));
}
