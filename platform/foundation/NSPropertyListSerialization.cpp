#include "platform/foundation/NSPropertyListSerialization.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/FileIO.h"

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// libplist counts dates in whole seconds since 2001 in an int32 plus microseconds.
constexpr double kEarliestDate = Date::kReferenceDateOffset + std::numeric_limits<int32_t>::min();
constexpr double kLatestDate = Date::kReferenceDateOffset + std::numeric_limits<int32_t>::max();

Ref<NSError> corruptError(const std::string& reason) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
  info.set(NSLocalizedFailureReasonErrorKey, reason);
  return NSError::create(NSCocoaErrorDomain, NSPropertyListReadCorruptError, std::move(info));
}

Ref<NSError> invalidError(const std::string& reason) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "The data couldn\u2019t be written because it isn\u2019t in the correct format.");
  info.set(NSLocalizedFailureReasonErrorKey, reason);
  return NSError::create(NSCocoaErrorDomain, NSPropertyListWriteInvalidError, std::move(info));
}

void fail(Ref<NSError>* error, Ref<NSError> e) {
  if (error) *error = std::move(e);
}

// libplist keeps the signedness of an integer in a private field; its XML writer
// shows it, so a value with the top bit set is written out once to learn whether
// it is a large unsigned number or a negative one.
bool isNegativeInteger(plist_t node) {
  PlistPtr copy(plist_copy(node));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(copy.get(), &xml, &length);
  if (!xml) return true;
  bool negative = std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
  plist_to_xml_free(xml);
  return negative;
}

// `depth` counts the containers around the node. The input was measured
// before it reached libplist, so the bound only backs that measurement up.
Value toValue(plist_t node, size_t depth, bool& tooDeep) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<int64_t>(u));
      if (isNegativeInteger(node)) return Value(static_cast<int64_t>(u));
      return Value(u);
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return Value(std::string(s ? s : "", s ? length : 0));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return Value(Data(bytes, bytes ? length : 0));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Value(Date::fromReferenceDate(static_cast<double>(sec) + usec / 1e6));
    }
    case PLIST_UID: {
      // Keyed archives refer to objects this way; the dictionary keeps the number visible.
      uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return Value::dictionary({{"CF$UID", Value(uid)}});
    }
    case PLIST_ARRAY: {
      if (depth >= kPropertyListMaximumDepth) {
        tooDeep = true;
        return {};
      }
      Value::Array items;
      uint32_t n = plist_array_get_size(node);
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i) items.push_back(toValue(plist_array_get_item(node, i), depth + 1, tooDeep));
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      if (depth >= kPropertyListMaximumDepth) {
        tooDeep = true;
        return {};
      }
      // Gathered first and sorted once: a file's keys may come in any order.
      Value::Dictionary::Storage items;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        items.emplace_back(std::string(key ? key : ""), toValue(item, depth + 1, tooDeep));
        std::free(key);
      }
      std::free(iter);
      return Value(Value::Dictionary::fromUnsorted(std::move(items)));
    }
    case PLIST_NONE: break;
  }
  return {};
}

plist_t newUnsigned(uint64_t u) {
  if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return plist_new_uint(u);
  // plist_new_uint marks every value signed; only the XML reader makes an
  // integer node that is written as unsigned.
  std::string xml = "<plist version=\"1.0\"><integer>" + std::to_string(u) + "</integer></plist>";
  plist_t node = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &node);
  return node;
}

plist_t newDate(Date date) {
  double since2001 = date.timeIntervalSinceReferenceDate();
  double whole = std::floor(since2001);
  auto sec = static_cast<int64_t>(whole);
  auto usec = static_cast<int64_t>(std::llround((since2001 - whole) * 1e6));
  if (usec >= 1000000) {
    ++sec;
    usec -= 1000000;
  }
  return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
}

// Assumes a value that passed the validity check.
plist_t toNode(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Type::Int: return plist_new_uint(static_cast<uint64_t>(v.asInt64()));
    case Value::Type::UInt: return newUnsigned(v.asUInt64());
    case Value::Type::Double: return plist_new_real(v.asDouble());
    case Value::Type::String: return plist_new_string(v.string().c_str());
    case Value::Type::Data: {
      const Data& d = v.data();
      return plist_new_data(reinterpret_cast<const char*>(d.bytes()), d.size());
    }
    case Value::Type::Date: return newDate(v.date());
    case Value::Type::Array: {
      plist_t array = plist_new_array();
      for (const Value& item : v.arrayItems()) plist_array_append_item(array, toNode(item));
      return array;
    }
    case Value::Type::Dictionary: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, item] : v.dictionaryItems()) plist_dict_set_item(dict, key.c_str(), toNode(item));
      return dict;
    }
  }
  return nullptr;
}

bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

std::string tooDeepReason() {
  return "The property list nests deeper than " + std::to_string(kPropertyListMaximumDepth) + " levels.";
}

// The reason the value cannot be written, or empty when it can. `depth` counts
// the containers around it.
std::string invalidReason(const Value& v, size_t depth) {
  if ((v.isArray() || v.isDictionary()) && depth >= kPropertyListMaximumDepth) return tooDeepReason();
  switch (v.type()) {
    case Value::Type::Null: return "Property lists cannot hold null.";
    case Value::Type::String:
      return hasNul(v.string()) ? "Property-list strings cannot hold NUL characters." : "";
    case Value::Type::Date: {
      double t = v.date().timeIntervalSince1970();
      return t >= kEarliestDate && t <= kLatestDate ? "" : "The date is outside the range property lists hold.";
    }
    case Value::Type::Array:
      for (const Value& item : v.arrayItems()) {
        if (auto reason = invalidReason(item, depth + 1); !reason.empty()) return reason;
      }
      return {};
    case Value::Type::Dictionary:
      for (const auto& [key, item] : v.dictionaryItems()) {
        if (hasNul(key)) return "Property-list keys cannot hold NUL characters.";
        if (auto reason = invalidReason(item, depth + 1); !reason.empty()) return reason;
      }
      return {};
    default: return {};
  }
}

std::string invalidReason(const Value& plist, NSPropertyListFormat format) {
  if (format == NSPropertyListOpenStepFormat) return "The OpenStep format is read-only.";
  if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0)
    return "Unknown property-list format.";
  if (format == NSPropertyListBinaryFormat_v1_0 && !plist.isArray() && !plist.isDictionary())
    return "A binary property list needs an array or a dictionary at its root.";
  return invalidReason(plist, 0);
}

bool looksLikeXml(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) text.remove_prefix(1);
  return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<plist");
}

bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// How deep <array> and <dict> elements nest in XML text, counted up to one
// past the limit. A cheap pass over the tags, so libplist never sees a
// document that is too deep to walk.
size_t xmlNestingDepth(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kSkipped[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
  auto isContainer = [&](size_t nameAt) {
    for (std::string_view name : {std::string_view("array"), std::string_view("dict")}) {
      if (!startsWith(text, nameAt, name)) continue;
      size_t after = nameAt + name.size();
      if (after == text.size() || std::strchr(" \t\r\n/>", text[after])) return true;
    }
    return false;
  };
  size_t depth = 0, deepest = 0;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    bool skipped = false;
    for (const auto& [open, close] : kSkipped) {
      if (!startsWith(text, at, open)) continue;
      size_t end = text.find(close, at + open.size());
      if (end == std::string_view::npos) return deepest;
      at = end + close.size();
      skipped = true;
      break;
    }
    if (skipped) continue;
    size_t end = text.find('>', at);
    if (end == std::string_view::npos) return deepest;
    if (text[at + 1] == '/') {
      if (isContainer(at + 2) && depth > 0) --depth;
    } else if (text[end - 1] != '/' && isContainer(at + 1)) {
      deepest = std::max(deepest, ++depth);
      if (deepest > kPropertyListMaximumDepth) return deepest;
    }
    at = end + 1;
  }
  return deepest;
}

uint64_t readBigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A binary list as an object graph: its trailer, object offsets and the
// references of its containers, checked against the file's bounds.
class BinaryObjectGraph {
 public:
  explicit BinaryObjectGraph(std::string_view bytes) : bytes_(bytes) {}

  // Reads the trailer; false when it does not describe a list inside the file.
  bool open() {
    constexpr size_t kHeader = 8, kTrailer = 32;
    if (bytes_.size() < kHeader + kTrailer) return false;
    size_t trailer = bytes_.size() - kTrailer;
    offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    referenceSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    uint64_t count = readBigEndian(bytes_, trailer + 8, 8);
    root_ = readBigEndian(bytes_, trailer + 16, 8);
    uint64_t table = readBigEndian(bytes_, trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return false;
    if (table < kHeader || table > trailer || count == 0 || count > (trailer - table) / offsetSize_) return false;
    if (root_ >= count) return false;
    count_ = count;
    table_ = table;
    return true;
  }
  uint64_t count() const { return count_; }
  uint64_t root() const { return root_; }

  // The references the object holds (keys, then values, for a dictionary) and
  // whether it is a container; false when they lie outside the file or name no
  // object.
  bool references(uint64_t object, std::vector<uint64_t>& out, bool& container) const {
    out.clear();
    container = false;
    uint64_t offset = readBigEndian(bytes_, table_ + object * offsetSize_, offsetSize_);
    if (offset < 8 || offset >= table_) return false;
    auto marker = static_cast<unsigned char>(bytes_[offset]);
    unsigned kind = marker >> 4;
    // Arrays, ordered sets, sets and dictionaries refer to other objects.
    if (kind < 0xA || kind > 0xD) return true;
    container = true;
    uint64_t items = marker & 0x0F;
    uint64_t at = offset + 1;
    if (items == 0x0F) {
      if (at >= table_) return false;
      auto lengthMarker = static_cast<unsigned char>(bytes_[at]);
      uint64_t width = uint64_t{1} << (lengthMarker & 0x0F);
      if ((lengthMarker >> 4) != 0x1 || width > 8 || at + 1 + width > table_) return false;
      items = readBigEndian(bytes_, at + 1, width);
      at += 1 + width;
    }
    uint64_t count = kind == 0xD ? 2 * items : items;
    if (items > table_ || count > (table_ - at) / referenceSize_) return false;
    out.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t reference = readBigEndian(bytes_, at + i * referenceSize_, referenceSize_);
      if (reference >= count_) return false;
      out.push_back(reference);
    }
    return true;
  }

 private:
  std::string_view bytes_;
  size_t offsetSize_ = 0, referenceSize_ = 0;
  uint64_t count_ = 0, root_ = 0, table_ = 0;
};

// Why libplist must not be given this binary list, or empty when it may. It
// walks the object graph recursively and copies an object once for every
// reference to it, so the graph is measured first: its depth, and the size
// of the tree it expands to. A few hundred bytes of containers that refer
// twice to the next would otherwise expand to billions of values.
std::string binaryShapeProblem(std::string_view bytes) {
  const std::string damaged = "The binary property list is damaged.";
  BinaryObjectGraph graph(bytes);
  if (!graph.open()) return damaged;

  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<uint8_t> state(graph.count(), kUnseen);
  std::vector<uint64_t> expanded(graph.count(), 0);  // values in the object's expanded tree, saturating
  std::vector<uint32_t> height(graph.count(), 0);    // containers on the longest way down
  struct Frame {
    uint64_t object = 0;
    bool container = false;
    std::vector<uint64_t> references;
    size_t next = 0;
  };
  std::vector<Frame> path;
  uint64_t referencesWalked = 0;
  auto enter = [&](uint64_t object) {
    Frame frame;
    frame.object = object;
    if (!graph.references(object, frame.references, frame.container)) return false;
    state[object] = kOnPath;
    referencesWalked += frame.references.size();
    path.push_back(std::move(frame));
    return true;
  };
  auto saturatingAdd = [](uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; };

  if (!enter(graph.root())) return damaged;
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next < frame.references.size()) {
      uint64_t child = frame.references[frame.next++];
      if (state[child] == kOnPath) return damaged;  // a cycle
      if (state[child] == kDone) continue;
      if (!enter(child)) return damaged;
      // Leaves leave the path at once, so it holds containers only.
      if (path.back().container && path.size() > kPropertyListMaximumDepth) return tooDeepReason();
      continue;
    }
    uint64_t object = frame.object;
    uint64_t size = 1;
    uint32_t deepest = 0;
    for (uint64_t child : frame.references) {
      size = saturatingAdd(size, expanded[child]);
      deepest = std::max(deepest, height[child]);
    }
    expanded[object] = size;
    height[object] = frame.container ? deepest + 1 : 0;
    state[object] = kDone;
    path.pop_back();
  }
  if (height[graph.root()] > kPropertyListMaximumDepth) return tooDeepReason();
  // A list written as a tree expands to one value per reference and the root;
  // far more means containers referred to over and over.
  constexpr uint64_t kSharing = 8;
  if (expanded[graph.root()] / kSharing > referencesWalked + 1)
    return "The binary property list refers to its containers too often to be expanded.";
  return {};
}

Value readPropertyList(const Data& data, NSPropertyListFormat* format, Ref<NSError>* error) {
  if (data.empty()) {
    fail(error, corruptError("The data is empty."));
    return {};
  }
  if (data.size() > std::numeric_limits<uint32_t>::max()) {
    fail(error, corruptError("The property list is too large."));
    return {};
  }
  auto bytes = reinterpret_cast<const char*>(data.bytes());
  auto length = static_cast<uint32_t>(data.size());
  bool binary = plist_is_binary(bytes, length) != 0;
  if (!binary && !looksLikeXml(data.view())) {
    fail(error, corruptError("The data is neither an XML nor a binary property list."));
    return {};
  }
  std::string shapeProblem;
  if (binary) {
    shapeProblem = binaryShapeProblem(data.view());
  } else if (xmlNestingDepth(data.view()) > kPropertyListMaximumDepth) {
    shapeProblem = tooDeepReason();
  }
  if (!shapeProblem.empty()) {
    fail(error, corruptError(shapeProblem));
    return {};
  }
  plist_t root = nullptr;
  if (binary) {
    plist_from_bin(bytes, length, &root);
  } else {
    plist_from_xml(bytes, length, &root);
  }
  PlistPtr owner(root);
  if (!root) {
    fail(error, corruptError(binary ? "The binary property list is damaged." : "The XML property list is malformed."));
    return {};
  }
  bool tooDeep = false;
  Value result = toValue(root, 0, tooDeep);
  if (tooDeep) {
    fail(error, corruptError(tooDeepReason()));
    return {};
  }
  if (result.isNull()) {
    fail(error, corruptError("The property list holds no value."));
    return {};
  }
  if (format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
  return result;
}

Data writePropertyList(const Value& plist, NSPropertyListFormat format, Ref<NSError>* error) {
  if (auto reason = invalidReason(plist, format); !reason.empty()) {
    fail(error, invalidError(reason));
    return {};
  }
  PlistPtr root(toNode(plist));
  char* out = nullptr;
  uint32_t length = 0;
  if (format == NSPropertyListBinaryFormat_v1_0) {
    plist_to_bin(root.get(), &out, &length);
  } else {
    plist_to_xml(root.get(), &out, &length);
  }
  if (!out || length == 0) {
    fail(error, invalidError("The property list could not be encoded."));
    return {};
  }
  Data result(out, length);
  if (format == NSPropertyListBinaryFormat_v1_0) {
    plist_to_bin_free(out);
  } else {
    plist_to_xml_free(out);
  }
  return result;
}

}  // namespace

Value NSPropertyListSerialization::propertyListWithData(const Data& data, uint64_t, NSPropertyListFormat* format,
                                                        Ref<NSError>* error) {
  try {
    return readPropertyList(data, format, error);
  } catch (const std::exception& e) {
    fail(error, corruptError(e.what()));
    return {};
  }
}

Value NSPropertyListSerialization::propertyListWithContentsOfFile(const std::string& path, NSPropertyListFormat* format,
                                                                  Ref<NSError>* error) {
  std::vector<uint8_t> bytes;
  errno = 0;
  if (!readWholeFile(path, bytes)) {
    fail(error, NSError::posix(errno ? errno : EIO, path));
    return {};
  }
  return propertyListWithData(Data(std::move(bytes)), NSPropertyListImmutable, format, error);
}

Data NSPropertyListSerialization::dataWithPropertyList(const Value& plist, NSPropertyListFormat format, uint64_t,
                                                       Ref<NSError>* error) {
  try {
    return writePropertyList(plist, format, error);
  } catch (const std::exception& e) {
    fail(error, invalidError(e.what()));
    return {};
  }
}

bool NSPropertyListSerialization::writePropertyListToFile(const Value& plist, const std::string& path,
                                                          NSPropertyListFormat format, Ref<NSError>* error) {
  Data data = dataWithPropertyList(plist, format, 0, error);
  if (data.empty()) return false;
  errno = 0;
  if (!writeFileAtomically(path, data.bytes(), data.size())) {
    fail(error, NSError::posix(errno ? errno : EIO, path));
    return false;
  }
  return true;
}

bool NSPropertyListSerialization::propertyListIsValidForFormat(const Value& plist, NSPropertyListFormat format) {
  return invalidReason(plist, format).empty();
}
