#include "platform/foundation/NSPropertyListSerialization.h"

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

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

Value toValue(plist_t node) {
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
      Value::Array items;
      uint32_t n = plist_array_get_size(node);
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i) items.push_back(toValue(plist_array_get_item(node, i)));
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      Value::Dictionary items;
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
        items.insert_or_assign(std::string(key ? key : ""), toValue(item));
        std::free(key);
      }
      std::free(iter);
      return Value(std::move(items));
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

// The reason the value cannot be written, or empty when it can.
std::string invalidReason(const Value& v) {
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
        if (auto reason = invalidReason(item); !reason.empty()) return reason;
      }
      return {};
    case Value::Type::Dictionary:
      for (const auto& [key, item] : v.dictionaryItems()) {
        if (hasNul(key)) return "Property-list keys cannot hold NUL characters.";
        if (auto reason = invalidReason(item); !reason.empty()) return reason;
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
  return invalidReason(plist);
}

bool looksLikeXml(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) text.remove_prefix(1);
  return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<plist");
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
  Value result = toValue(root);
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
