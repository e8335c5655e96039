#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FlatMap.h"

// Loose data as servers, property lists, user defaults and user info carry it:
// null, bool, signed and unsigned 64-bit integers (kept apart, as number kinds
// matter to callers), double, UTF-8 string, bytes, date, array and dictionary
// with sorted keys. A value type: copies are cheap for scalars and deep for
// containers.
class Value {
 public:
  enum class Type { Null, Bool, Int, UInt, Double, String, Data, Date, Array, Dictionary };
  using Array = std::vector<Value>;
  using Dictionary = FlatMap<std::string, Value>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(long i) : v_(int64_t{i}) {}
  Value(long long i) : v_(int64_t{i}) {}
  Value(unsigned u) : v_(uint64_t{u}) {}
  Value(unsigned long u) : v_(uint64_t{u}) {}
  Value(unsigned long long u) : v_(uint64_t{u}) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(::Data d) : v_(std::move(d)) {}
  Value(::Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}

  static Value array(std::initializer_list<Value> items) { return Value(Array(items)); }
  static Value dictionary(std::initializer_list<Dictionary::value_type> items) {
    return Value(Dictionary(items));
  }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt() const { return type() == Type::Int; }
  bool isUInt() const { return type() == Type::UInt; }
  bool isDouble() const { return type() == Type::Double; }
  // Any of the number kinds, booleans included (as a number object would be).
  bool isNumber() const;
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Checked access: the value must be of that type.
  bool boolValue() const { return std::get<bool>(v_); }
  const std::string& string() const { return std::get<std::string>(v_); }
  const ::Data& data() const { return std::get<::Data>(v_); }
  ::Date date() const { return std::get<::Date>(v_); }
  const Array& arrayItems() const { return std::get<Array>(v_); }
  Array& arrayItems() { return std::get<Array>(v_); }
  const Dictionary& dictionaryItems() const { return std::get<Dictionary>(v_); }
  Dictionary& dictionaryItems() { return std::get<Dictionary>(v_); }

  // Numeric conversions of any number kind (and bool); 0 for other types.
  // Conversions out of range saturate instead of wrapping.
  int64_t asInt64() const;
  uint64_t asUInt64() const;
  double asDouble() const;
  bool asBool() const;

  // The string, or nullptr when this is not a string.
  const std::string* stringIf() const { return std::get_if<std::string>(&v_); }
  const Array* arrayIf() const { return std::get_if<Array>(&v_); }
  const Dictionary* dictionaryIf() const { return std::get_if<Dictionary>(&v_); }

  // Dictionary lookup: nullptr when this is not a dictionary or has no such key.
  const Value* find(std::string_view key) const;
  // Dictionary lookup that yields null for a missing key or a non-dictionary.
  const Value& operator[](std::string_view key) const;
  // Stores `item` under `key` (making this a dictionary if it is null) and returns
  // the stored value, valid until the dictionary next changes. Lookups never
  // insert: operator[] is read-only.
  Value& set(std::string_view key, Value item);
  // Array element: null when out of range or not an array.
  const Value& at(size_t index) const;
  // Element count of an array or dictionary, else 0.
  size_t count() const;
  // Appends to an array (making this an array if it is null).
  void append(Value item);

  // Numbers compare by value across kinds, as number objects do; everything else
  // by type and content.
  bool operator==(const Value& other) const;

  // A compact, deterministic text form for logs and tests (JSON-like; data as
  // <hex>, dates as ISO-8601 UTC).
  std::string description() const;

 private:
  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, ::Data, ::Date, Array, Dictionary> v_;
};

// Text in double quotes with JSON escapes (quotes, backslashes, \n, \r, \t and
// \u00XX for other control bytes), for one-line logs and tool output.
std::string quotedString(std::string_view text);

// The shared null value returned by failed lookups.
const Value& nullValue();
