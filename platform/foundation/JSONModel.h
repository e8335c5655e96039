#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

// The JSON-to-object mapper: a model class lists its properties once (name,
// kind, required or not, nested model, transformer) and the mapper fills a new
// object from a decoded dictionary, or refuses it with an error naming the key
// that was missing or could not be converted. Keys not listed are ignored.

inline constexpr const char* JSONModelErrorDomain = "JSONModelErrorDomain";
inline constexpr int64_t JSONModelErrorInvalidData = 1;   // not a dictionary
inline constexpr int64_t JSONModelErrorMissingKey = 2;    // a required key absent or null
inline constexpr int64_t JSONModelErrorBadValue = 3;      // a value of a kind the property cannot take
// The user-info key of the JSON key an error is about.
inline constexpr const char* JSONModelErrorKeyPathKey = "kJSONModelKeyPath";

// Property names to JSON keys and back. The underscore mapper reads
// "create_time" into `createTime` (each "_" before a letter drops and the
// letter is raised) and writes the reverse; exceptions win in both directions.
class JSONKeyMapper {
 public:
  static JSONKeyMapper identity();
  static JSONKeyMapper underscoreCaseToCamelCase();

  // Pairs of JSON key -> property name, recorded as exceptions both ways.
  void updateWithDictionary(const std::map<std::string, std::string>& jsonKeyToPropertyName);

  std::string propertyNameForJSONKey(std::string_view jsonKey) const;
  std::string jsonKeyForPropertyName(std::string_view propertyName) const;

 private:
  bool camelCase_ = false;
  std::map<std::string, std::string, std::less<>> modelMap_;  // JSON key -> property
  std::map<std::string, std::string, std::less<>> jsonMap_;   // property -> JSON key
};

// The conversions of date-typed properties; the app installs its ISO-8601 pair.
// Without one installed, date properties refuse every value.
struct JSONDateTransformer {
  std::function<std::optional<Date>(std::string_view)> dateFromString;
  std::function<std::string(Date)> stringFromDate;
};
void JSONModelSetDateTransformer(JSONDateTransformer transformer);
std::optional<Date> JSONModelDateFromValue(const Value& value);
Value JSONModelValueFromDate(Date date);

// Conversions of single values as the property kinds take them; nullopt refuses.
namespace json_model {
std::optional<bool> toBool(const Value& value);
std::optional<int64_t> toInt64(const Value& value);
std::optional<int32_t> toInt32(const Value& value);
std::optional<uint64_t> toUInt64(const Value& value);
std::optional<std::string> toString(const Value& value);
// A number of any kind (a decimal text becomes a number), kept as it came.
std::optional<Value> toNumber(const Value& value);
Ref<NSError> errorForKey(int64_t code, const std::string& key, const std::string& why);

// Counts the models being mapped on this thread, one inside another.
class NestingGuard {
 public:
  static constexpr int kMaximumDepth = 128;
  NestingGuard() { ++depth(); }
  ~NestingGuard() { --depth(); }
  bool ok() const { return depth() <= kMaximumDepth; }

 private:
  static int& depth() {
    thread_local int value = 0;
    return value;
  }
};
}  // namespace json_model

// An array of models kept as its JSON items and converted when first read;
// items that do not map are left out (logged).
template <class M>
class JSONLazyModelArray {
 public:
  JSONLazyModelArray() = default;
  explicit JSONLazyModelArray(Value::Array items) : state_(std::make_shared<State>()) {
    state_->items = std::move(items);
  }
  bool empty() const { return !state_ || state_->items.empty(); }
  size_t size() const { return state_ ? state_->items.size() : 0; }
  const std::vector<Ref<M>>& models() const {
    static const std::vector<Ref<M>> none;
    if (!state_) return none;
    std::call_once(state_->once, [this] {
      for (const Value& item : state_->items)
        if (auto model = M::initWithDictionary(item)) state_->models.push_back(std::move(model));
      state_->items.clear();
    });
    return state_->models;
  }
  const Value::Array& rawItems() const {
    static const Value::Array none;
    return state_ ? state_->items : none;
  }

 private:
  struct State {
    std::once_flag once;
    Value::Array items;
    std::vector<Ref<M>> models;
  };
  std::shared_ptr<State> state_;
};

// One listed property of model T.
template <class T>
struct JSONModelProperty {
  std::string name;
  bool required = false;
  // Reads a present, non-null value; an error refuses the model.
  std::function<Ref<NSError>(T&, const Value&, const std::string& jsonKey)> read;
  // The JSON value of the property; nullopt leaves the key out.
  std::function<std::optional<Value>(const T&)> write;
};

// What a model gives the mapper: its key mapper and its properties in order.
template <class T>
struct JSONModelSchema {
  JSONKeyMapper keyMapper = JSONKeyMapper::identity();
  std::vector<JSONModelProperty<T>> properties;

  // A property whose member is one of the kinds below.
  template <class V>
  JSONModelSchema& add(std::string name, V T::*member, bool required);
  // A property with its own read and write (a setter with side effects).
  JSONModelSchema& custom(std::string name, bool required,
                          std::function<Ref<NSError>(T&, const Value&, const std::string&)> read,
                          std::function<std::optional<Value>(const T&)> write);
};

namespace json_model {

template <class V>
struct Kind;

template <class V, class Convert>
Ref<NSError> readScalar(V& out, const Value& value, const std::string& key, Convert convert, const char* kind) {
  auto converted = convert(value);
  if (!converted) return errorForKey(JSONModelErrorBadValue, key, std::string("expected ") + kind);
  out = std::move(*converted);
  return nullptr;
}

template <>
struct Kind<bool> {
  static Ref<NSError> read(bool& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toBool, "a boolean"); }
  static std::optional<Value> write(bool v) { return Value(v); }
};
template <>
struct Kind<int32_t> {
  static Ref<NSError> read(int32_t& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toInt32, "a 32-bit integer"); }
  static std::optional<Value> write(int32_t v) { return Value(v); }
};
template <>
struct Kind<int64_t> {
  static Ref<NSError> read(int64_t& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toInt64, "an integer"); }
  static std::optional<Value> write(int64_t v) { return Value(static_cast<long long>(v)); }
};
template <>
struct Kind<uint64_t> {
  static Ref<NSError> read(uint64_t& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toUInt64, "an unsigned integer"); }
  static std::optional<Value> write(uint64_t v) { return Value(static_cast<unsigned long long>(v)); }
};
template <>
struct Kind<std::string> {
  static Ref<NSError> read(std::string& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toString, "a string"); }
  static std::optional<Value> write(const std::string& v) { return Value(v); }
};
template <>
struct Kind<Date> {
  static Ref<NSError> read(Date& out, const Value& v, const std::string& k) { return readScalar(out, v, k, JSONModelDateFromValue, "a date"); }
  static std::optional<Value> write(Date v) { return JSONModelValueFromDate(v); }
};
// "number or none": any number kind, kept as it came.
template <>
struct Kind<Value> {
  static Ref<NSError> read(Value& out, const Value& v, const std::string& k) { return readScalar(out, v, k, toNumber, "a number"); }
  static std::optional<Value> write(const Value& v) { return v.isNull() ? std::nullopt : std::optional<Value>(v); }
};
template <class V>
struct Kind<std::optional<V>> {
  static Ref<NSError> read(std::optional<V>& out, const Value& v, const std::string& k) {
    V item{};
    if (auto error = Kind<V>::read(item, v, k)) return error;
    out = std::move(item);
    return nullptr;
  }
  static std::optional<Value> write(const std::optional<V>& v) { return v ? Kind<V>::write(*v) : std::nullopt; }
};
// A nested model.
template <class M>
struct Kind<Ref<M>> {
  static Ref<NSError> read(Ref<M>& out, const Value& v, const std::string& k) {
    Ref<NSError> inner;
    out = M::initWithDictionary(v, &inner);
    if (!out) return errorForKey(JSONModelErrorBadValue, k, inner ? inner->localizedDescription() : "not a model");
    return nullptr;
  }
  static std::optional<Value> write(const Ref<M>& v) { return v ? std::optional<Value>(v->toDictionary()) : std::nullopt; }
};
// An array of models, each of which must map.
template <class M>
struct Kind<std::vector<Ref<M>>> {
  static Ref<NSError> read(std::vector<Ref<M>>& out, const Value& v, const std::string& k) {
    const auto* items = v.arrayIf();
    if (!items) return errorForKey(JSONModelErrorBadValue, k, "expected an array");
    std::vector<Ref<M>> models;
    models.reserve(items->size());
    for (const Value& item : *items) {
      Ref<NSError> inner;
      auto model = M::initWithDictionary(item, &inner);
      if (!model) return errorForKey(JSONModelErrorBadValue, k, inner ? inner->localizedDescription() : "not a model");
      models.push_back(std::move(model));
    }
    out = std::move(models);
    return nullptr;
  }
  static std::optional<Value> write(const std::vector<Ref<M>>& v) {
    Value::Array items;
    for (const auto& model : v) items.push_back(model->toDictionary());
    return Value(std::move(items));
  }
};
template <class M>
struct Kind<JSONLazyModelArray<M>> {
  static Ref<NSError> read(JSONLazyModelArray<M>& out, const Value& v, const std::string& k) {
    const auto* items = v.arrayIf();
    if (!items) return errorForKey(JSONModelErrorBadValue, k, "expected an array");
    for (const Value& item : *items)
      if (!item.isDictionary()) return errorForKey(JSONModelErrorBadValue, k, "expected an array of dictionaries");
    out = JSONLazyModelArray<M>(*items);
    return nullptr;
  }
  static std::optional<Value> write(const JSONLazyModelArray<M>& v) {
    Value::Array items;
    for (const auto& model : v.models()) items.push_back(model->toDictionary());
    return Value(std::move(items));
  }
};

}  // namespace json_model

template <class T>
template <class V>
JSONModelSchema<T>& JSONModelSchema<T>::add(std::string name, V T::*member, bool required) {
  JSONModelProperty<T> property;
  property.name = std::move(name);
  property.required = required;
  property.read = [member](T& object, const Value& value, const std::string& key) {
    return json_model::Kind<V>::read(object.*member, value, key);
  };
  property.write = [member](const T& object) { return json_model::Kind<V>::write(object.*member); };
  properties.push_back(std::move(property));
  return *this;
}

template <class T>
JSONModelSchema<T>& JSONModelSchema<T>::custom(std::string name, bool required,
                                               std::function<Ref<NSError>(T&, const Value&, const std::string&)> read,
                                               std::function<std::optional<Value>(const T&)> write) {
  properties.push_back(JSONModelProperty<T>{std::move(name), required, std::move(read), std::move(write)});
  return *this;
}

// The base of mapped models: `T` gives `static const JSONModelSchema<T>& schema()`.
// A required key that is missing or null refuses the model.
template <class T>
class JSONModel {
 public:
  static Ref<T> initWithDictionary(const Value& dictionary, Ref<NSError>* error = nullptr) {
    auto fail = [error](Ref<NSError> e) -> Ref<T> {
      if (error) *error = std::move(e);
      return nullptr;
    };
    if (!dictionary.isDictionary())
      return fail(NSError::withDescription(JSONModelErrorDomain, JSONModelErrorInvalidData,
                                           "The JSON value is not a dictionary."));
    // Models nest only as deep as their classes do; a chain deeper than this
    // is hostile input, refused before it can exhaust the stack.
    json_model::NestingGuard guard;
    if (!guard.ok())
      return fail(NSError::withDescription(JSONModelErrorDomain, JSONModelErrorInvalidData,
                                           "The JSON value nests too deeply."));
    const JSONModelSchema<T>& schema = T::schema();
    auto object = std::make_shared<T>();
    for (const auto& property : schema.properties) {
      std::string key = schema.keyMapper.jsonKeyForPropertyName(property.name);
      const Value* value = dictionary.find(key);
      if (!value || value->isNull()) {
        if (property.required) return fail(json_model::errorForKey(JSONModelErrorMissingKey, key, "missing"));
        continue;
      }
      if (auto refusal = property.read(*object, *value, key)) return fail(std::move(refusal));
    }
    return object;
  }

  // The listed properties under their JSON keys; absent optionals are left out.
  Value toDictionary() const {
    const JSONModelSchema<T>& schema = T::schema();
    Value out = Value::Dictionary();
    for (const auto& property : schema.properties)
      if (auto value = property.write(static_cast<const T&>(*this)))
        out.set(schema.keyMapper.jsonKeyForPropertyName(property.name), std::move(*value));
    return out;
  }
};
