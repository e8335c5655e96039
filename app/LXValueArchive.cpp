/*
 * Turns a Value into a binary property list and back, and renders values briefly for logs. Writing
 * runs the encoder over the whole tree, wraps the result in a root dictionary with an archiver
 * name and version, and serializes it; reading checks the format and the name, then undoes the
 * encoding. Encoder and decoder must agree on the markers and the key escape, so a change to one
 * needs the matching change in the other. Failure at any level gives up the whole value, never a
 * partial one.
 */
#include "app/LXValueArchive.h"

#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "LXValueArchive";
constexpr const char* kVersionKey = "$version";
constexpr const char* kTopKey = "$top";
constexpr const char* kNullMarker = "$null";
constexpr const char* kUnsignedMarker = "$uint";

// The class key is exempt and is stored unescaped. An empty key is no marker.
bool isMarkerKey(const std::string& key) { return !key.empty() && key[0] == '$' && key != kValueArchiveClassKey; }

// One instance serves one archive, because the byte total runs across the whole recursion.
struct Encoder {
  size_t bytes = 0;

  bool encode(const Value& value, size_t depth, Value& out) {
    switch (value.type()) {
      case Value::Type::Null:
        out = Value::dictionary({{kNullMarker, true}});
        return true;
      case Value::Type::UInt:
        out = Value::dictionary({{kUnsignedMarker, value}});
        return true;
      case Value::Type::String:
      case Value::Type::Data:
        out = value;
        return count(value.isString() ? value.string().size() : value.data().size());
      case Value::Type::Array: {
        // The top value has depth 0, so 500 nested containers pass and a 501st is refused. This
        // also bounds the recursion.
        if (depth >= kValueArchiveMaximumDepth) return false;
        Value::Array items;
        items.reserve(value.arrayItems().size());
        for (const Value& item : value.arrayItems()) {
          if (!count(8)) return false;
          items.emplace_back();
          if (!encode(item, depth + 1, items.back())) return false;
        }
        out = Value(std::move(items));
        return true;
      }
      case Value::Type::Dictionary: {
        if (depth >= kValueArchiveMaximumDepth) return false;
        // Escaped keys move in the order, so the entries are sorted once at the end.
        Value::Dictionary::Storage entries;
        for (const auto& [key, item] : value.dictionaryItems()) {
          if (!count(key.size() + 16)) return false;
          Value encoded;
          if (!encode(item, depth + 1, encoded)) return false;
          // A caller's "$null" is stored as "$$null", so a one-entry dictionary holding it is not
          // read back as a null.
          entries.emplace_back(isMarkerKey(key) ? "$" + key : key, std::move(encoded));
        }
        out = Value(Value::Dictionary::fromUnsorted(std::move(entries)));
        return true;
      }
      default:
        out = value;
        return count(16);
    }
  }

  // An estimate rather than the serialized size: {"ab": 7} counts 2 + 16 for the entry and 16 for
  // the number, 34 in all. Going over the limit stops the walk early.
  bool count(size_t n) {
    bytes += n;
    return bytes <= kValueArchiveMaximumSize;
  }
};

// The property-list reader has already refused lists deeper than its limit.
std::optional<Value> decode(const Value& value) {
  if (value.isArray()) {
    Value::Array items;
    items.reserve(value.arrayItems().size());
    for (const Value& item : value.arrayItems()) {
      auto decoded = decode(item);
      if (!decoded) return std::nullopt;
      items.push_back(std::move(*decoded));
    }
    return Value(std::move(items));
  }
  if (!value.isDictionary()) return value;
  const auto& entries = value.dictionaryItems();
  // Markers count only as the sole entry. Beside other keys, "$null" reaches the loop below and is
  // refused as unescaped.
  if (entries.size() == 1) {
    if (entries.begin()->first == kNullMarker) return Value();
    if (entries.begin()->first == kUnsignedMarker) {
      const Value& number = entries.begin()->second;
      // Accepts a signed number too and makes it unsigned again, since the marker and not the
      // stored number carries the signedness.
      if (!number.isInt() && !number.isUInt()) return std::nullopt;
      return Value(number.asUInt64());
    }
  }
  Value::Dictionary::Storage decodedEntries;
  for (const auto& [key, item] : entries) {
    std::string plainKey = key;
    if (isMarkerKey(key)) {
      // Escaping always leaves two leading "$", so a single one, other than the class key, means
      // the encoder did not write this.
      if (key.size() < 2 || key[1] != '$') return std::nullopt;
      plainKey = key.substr(1);
    }
    auto decoded = decode(item);
    if (!decoded) return std::nullopt;
    decodedEntries.emplace_back(std::move(plainKey), std::move(*decoded));
  }
  // Unescaped keys move in the order; of a key given both ways the first stays.
  return Value(Value::Dictionary(std::make_move_iterator(decodedEntries.begin()),
                                 std::make_move_iterator(decodedEntries.end())));
}

// Whether the value fits in `budget` bytes of description, walking no deeper than `depth`.
bool isSmallEnoughToDescribe(const Value& value, size_t depth, size_t& budget) {
  size_t own = 8;
  if (value.isString()) own += value.string().size();
  if (value.isData()) own += value.data().size() * 2;
  if (own > budget) return false;
  budget -= own;
  if (value.isArray() || value.isDictionary()) {
    if (depth == 0) return false;
    if (auto items = value.arrayIf()) {
      for (const Value& item : *items)
        if (!isSmallEnoughToDescribe(item, depth - 1, budget)) return false;
    } else {
      for (const auto& [key, item] : value.dictionaryItems()) {
        if (key.size() > budget) return false;
        budget -= key.size();
        if (!isSmallEnoughToDescribe(item, depth - 1, budget)) return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<Data> archiveValue(const Value& value) {
  Encoder encoder;
  Value top;
  if (!encoder.encode(value, 0, top)) return std::nullopt;
  Value root = Value::dictionary({{kArchiverKey, kArchiverName}, {kVersionKey, 1}});
  root.set(kTopKey, std::move(top));
  // The encoder passes other scalars through unchecked, so values the format cannot hold are
  // turned away here.
  if (!NSPropertyListSerialization::propertyListIsValidForFormat(root, NSPropertyListBinaryFormat_v1_0))
    return std::nullopt;
  Data data = NSPropertyListSerialization::dataWithPropertyList(root, NSPropertyListBinaryFormat_v1_0);
  if (data.empty()) return std::nullopt;
  return data;
}

std::optional<Value> unarchiveValue(const Data& data) {
  if (data.empty()) return std::nullopt;
  NSPropertyListFormat format{};
  Value root = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, &format);
  if (format != NSPropertyListBinaryFormat_v1_0 || root[kArchiverKey] != Value(kArchiverName)) return std::nullopt;
  const Value* top = root.find(kTopKey);
  // A missing top entry is a failure, whereas an archived null comes back as an optional that
  // holds a null Value.
  if (!top) return std::nullopt;
  return decode(*top);
}

std::string describeValueForLog(const Value& value) {
  constexpr size_t kBudget = 240;
  size_t budget = kBudget;
  // The size is checked first, so a huge value is never rendered in full just to be shortened; it
  // is summed up by type and size instead.
  if (isSmallEnoughToDescribe(value, 16, budget)) return value.description();
  switch (value.type()) {
    case Value::Type::String: return "<string of " + std::to_string(value.string().size()) + " bytes>";
    case Value::Type::Data: return "<data of " + std::to_string(value.data().size()) + " bytes>";
    case Value::Type::Array: return "<array of " + std::to_string(value.count()) + " items>";
    case Value::Type::Dictionary: return "<dictionary of " + std::to_string(value.count()) + " entries>";
    default: return value.description();
  }
}
