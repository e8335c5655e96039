#include "platform/net/NSJSONSerialization.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

namespace {

// Values nest no deeper than this: a value is freed recursively, so a hostile
// document 100,000 levels deep would overflow the stack on its way out.
constexpr size_t kMaximumDepth = 512;

// Builds the value while rapidjson reads; containers wait on a stack, each with
// the key its next member goes under.
struct Builder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
  struct Open {
    Value container;
    std::string key;
  };
  std::vector<Open> stack;
  Value root;

  bool add(Value value) {
    if (stack.empty()) {
      root = std::move(value);
      return true;
    }
    Open& top = stack.back();
    if (Value::Array* items = top.container.isArray() ? &top.container.arrayItems() : nullptr) {
      items->push_back(std::move(value));
      return true;
    }
    // One search places the member; a repeated key keeps its last value.
    Value::Dictionary& members = top.container.dictionaryItems();
    auto at = members.lower_bound(top.key);
    if (at != members.end() && at->first == top.key)
      at->second = std::move(value);
    else
      members.emplace_hint(at, std::move(top.key), std::move(value));
    return true;
  }
  bool Null() { return add(Value()); }
  bool Bool(bool b) { return add(Value(b)); }
  bool Int(int i) { return add(Value(i)); }
  bool Uint(unsigned u) { return add(Value(static_cast<long long>(u))); }
  bool Int64(int64_t i) { return add(Value(static_cast<long long>(i))); }
  bool Uint64(uint64_t u) {
    if (u <= static_cast<uint64_t>(INT64_MAX)) return add(Value(static_cast<long long>(u)));
    return add(Value(static_cast<unsigned long long>(u)));
  }
  bool Double(double d) { return add(Value(d)); }
  bool String(const char* text, rapidjson::SizeType length, bool) { return add(Value(std::string(text, length))); }
  bool StartObject() {
    if (stack.size() >= kMaximumDepth) return false;
    stack.push_back(Open{Value(Value::Dictionary{}), {}});
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    stack.back().key.assign(text, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return finish(); }
  bool StartArray() {
    if (stack.size() >= kMaximumDepth) return false;
    stack.push_back(Open{Value(Value::Array{}), {}});
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return finish(); }
  bool finish() {
    Value done = std::move(stack.back().container);
    stack.pop_back();
    return add(std::move(done));
  }
};

template <class Writer>
bool write(Writer& writer, const Value& value, size_t depth = 0) {
  if (depth > kMaximumDepth) return false;
  switch (value.type()) {
    case Value::Type::Null: return writer.Null();
    case Value::Type::Bool: return writer.Bool(value.boolValue());
    case Value::Type::Int: return writer.Int64(value.asInt64());
    case Value::Type::UInt: return writer.Uint64(value.asUInt64());
    case Value::Type::Double: return writer.Double(value.asDouble());
    case Value::Type::String: return writer.String(value.string().data(), static_cast<rapidjson::SizeType>(value.string().size()));
    case Value::Type::Array:
      writer.StartArray();
      for (const Value& item : value.arrayItems())
        if (!write(writer, item, depth + 1)) return false;
      return writer.EndArray();
    case Value::Type::Dictionary:
      writer.StartObject();
      for (const auto& [key, item] : value.dictionaryItems()) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        if (!write(writer, item, depth + 1)) return false;
      }
      return writer.EndObject();
    default: return false;
  }
}

}  // namespace

std::optional<Value> NSJSONSerialization::JSONObjectWithData(const Data& data, Ref<NSError>* error) {
  Builder builder;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(reinterpret_cast<const char*>(data.bytes()), data.size());
  // Iterative parsing keeps deep nesting off the call stack.
  auto result = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(stream, builder);
  if (result.IsError()) {
    if (error)
      *error = NSError::withDescription(NSCocoaErrorDomain, 3840,
                                        std::string("JSON text is malformed: ") + rapidjson::GetParseError_En(result.Code()));
    return std::nullopt;
  }
  return std::move(builder.root);
}

std::optional<std::string> NSJSONSerialization::dataWithJSONObject(const Value& value, bool prettyPrinted) {
  rapidjson::StringBuffer buffer;
  if (prettyPrinted) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    if (!write(writer, value)) return std::nullopt;
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!write(writer, value)) return std::nullopt;
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}
