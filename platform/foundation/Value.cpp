/*
 * Implements the conversions, lookups, changes, comparison and text form of a variant that holds
 * loose data. Each operation chooses its path by type(), which is the variant's index, so the Type
 * enumerators and the variant's alternatives must keep the same order. Reads of the wrong kind
 * yield zero, false or the shared null, whereas set and append change the value and accept only
 * null or their own container. Comparison and description descend into nested containers.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

template <class To, class From>
To saturate(From v) {
  if constexpr (std::is_floating_point_v<From>) {
    // NaN fails both range tests below, and casting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    // The largest int64_t rounds up to 2^63 as a double, which no longer fits; >= catches that
    // value, so the cast below stays in range and merely drops the fraction.
    if (v >= static_cast<From>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(v);
  } else {
    // The std::cmp functions compare by mathematical value; with a plain <, -1 would turn into a
    // huge unsigned number and not be clamped to 0.
    if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(v);
  }
}

void appendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
  // through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void describe(const Value& v, std::string& out) {
  switch (v.type()) {
    case Value::Type::Null: out += "null"; return;
    case Value::Type::Bool: out += v.boolValue() ? "true" : "false"; return;
    case Value::Type::Int: out += std::to_string(v.asInt64()); return;
    case Value::Type::UInt: out += std::to_string(v.asUInt64()); return;
    case Value::Type::Double: {
      char buf[32];
      // 17 significant digits are enough to tell any two doubles apart. A whole number shows no
      // decimal point, so 1.0 reads "1" like an integer.
      std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
      out += buf;
      return;
    }
    case Value::Type::String: appendQuoted(out, v.string()); return;
    case Value::Type::Data:
      out += '<';
      out += v.data().hexString();
      out += '>';
      return;
    case Value::Type::Date: {
      // Floor, as a plain cast would round times before 1970 up: -0.5 becomes -1 and prints
      // 1969-12-31T23:59:59Z.
      std::time_t t = static_cast<std::time_t>(std::floor(v.date().timeIntervalSince1970()));
      std::tm tm{};
      gmtime_r(&t, &tm);
      char buf[32];
      std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
      out += buf;
      return;
    }
    case Value::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.arrayItems()) {
        if (!first) out.push_back(',');
        first = false;
        describe(item, out);
      }
      out.push_back(']');
      return;
    }
    case Value::Type::Dictionary: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : v.dictionaryItems()) {
        if (!first) out.push_back(',');
        first = false;
        appendQuoted(out, key);
        out.push_back(':');
        describe(item, out);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string quotedString(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

const Value& nullValue() {
  // Never destroyed: detached pool workers may still read it while the process exits.
  static const Value* kNull = new Value();
  return *kNull;
}

bool Value::isNumber() const {
  switch (type()) {
    case Type::Bool:
    case Type::Int:
    case Type::UInt:
    case Type::Double: return true;
    default: return false;
  }
}

int64_t Value::asInt64() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return std::get<int64_t>(v_);
    case Type::UInt: return saturate<int64_t>(std::get<uint64_t>(v_));
    case Type::Double: return saturate<int64_t>(std::get<double>(v_));
    default: return 0;
  }
}

uint64_t Value::asUInt64() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return saturate<uint64_t>(std::get<int64_t>(v_));
    case Type::UInt: return std::get<uint64_t>(v_);
    case Type::Double: return saturate<uint64_t>(std::get<double>(v_));
    default: return 0;
  }
}

double Value::asDouble() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    // Integers beyond 2^53 may be rounded here, as a double holds 53 significant bits.
    case Type::Int: return static_cast<double>(std::get<int64_t>(v_));
    case Type::UInt: return static_cast<double>(std::get<uint64_t>(v_));
    case Type::Double: return std::get<double>(v_);
    default: return 0;
  }
}

bool Value::asBool() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<int64_t>(v_) != 0;
    case Type::UInt: return std::get<uint64_t>(v_) != 0;
    case Type::Double: return std::get<double>(v_) != 0;
    default: return false;
  }
}

// The pointer leads into this value's own dictionary, so it must not be kept across a change to
// it.
const Value* Value::find(std::string_view key) const {
  auto dict = dictionaryIf();
  if (!dict) return nullptr;
  auto it = dict->find(key);
  return it == dict->end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : nullValue();
}

Value& Value::set(std::string_view key, Value item) {
  // Only null turns into a dictionary. On any other type std::get throws std::bad_variant_access,
  // so existing content is not silently replaced.
  if (isNull()) v_ = Dictionary();
  auto& dict = std::get<Dictionary>(v_);
  auto it = dict.find(key);
  // The key is copied into a string only when it is new; an existing entry keeps its key and gets
  // the new item.
  if (it == dict.end()) return dict.emplace(std::string(key), std::move(item)).first->second;
  it->second = std::move(item);
  return it->second;
}

const Value& Value::at(size_t index) const {
  auto arr = arrayIf();
  return arr && index < arr->size() ? (*arr)[index] : nullValue();
}

size_t Value::count() const {
  if (auto arr = arrayIf()) return arr->size();
  if (auto dict = dictionaryIf()) return dict->size();
  return 0;
}

// As with set, a value that is neither null nor an array throws. The item is taken by value, so
// passing an element of this same array copies it before push_back can move the storage.
void Value::append(Value item) {
  if (isNull()) v_ = Array();
  std::get<Array>(v_).push_back(std::move(item));
}

bool Value::operator==(const Value& other) const {
  if (isNumber() && other.isNumber()) {
    // One double is enough to compare both sides as doubles, so 1 equals 1.0, and NaN equals
    // nothing, itself included.
    if (isDouble() || other.isDouble()) return asDouble() == other.asDouble();
    bool negative = (isInt() && asInt64() < 0);
    bool otherNegative = (other.isInt() && other.asInt64() < 0);
    // Needed before the unsigned comparison, because asUInt64 saturates -1 to 0 and would make it
    // equal to 0. With equal signs, both sides fit the type they are compared in.
    if (negative != otherNegative) return false;
    return negative ? asInt64() == other.asInt64() : asUInt64() == other.asUInt64();
  }
  // The variant compares the kind first and then the content. Array elements come back through
  // this operator, so [1] equals [1.0].
  return v_ == other.v_;
}

std::string Value::description() const {
  std::string out;
  describe(*this, out);
  return out;
}
