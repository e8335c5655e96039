#include "platform/foundation/NSUserDefaults.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: other threads may read settings during exit.
Ref<NSUserDefaults>& sharedDefaults() {
  static auto* defaults = new Ref<NSUserDefaults>();
  return *defaults;
}

NSUserDefaults::ChangeHook& changeHook() {
  static auto* hook = new NSUserDefaults::ChangeHook();
  return *hook;
}

std::string standardPath() {
  std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
  if (identifier.empty()) identifier = "com.halvik.Qor";
  return libraryDirectory() + "/Preferences/" + identifier + ".plist";
}

std::string numberText(const Value& v) {
  if (v.isBool()) return v.boolValue() ? "1" : "0";
  if (v.isInt()) return std::to_string(v.asInt64());
  if (v.isUInt()) return std::to_string(v.asUInt64());
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.asDouble());
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

Ref<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  std::lock_guard lock(sharedMutex());
  Ref<NSUserDefaults>& shared = sharedDefaults();
  if (!shared) shared = std::make_shared<NSUserDefaults>(standardPath());
  return shared;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(sharedMutex());
  sharedDefaults().reset();
}

void NSUserDefaults::setChangeHook(ChangeHook hook) {
  std::lock_guard lock(sharedMutex());
  changeHook() = std::move(hook);
}

NSUserDefaults::NSUserDefaults(std::string path) : path_(std::move(path)) {
  if (::access(path_.c_str(), F_OK) != 0) return;
  Ref<NSError> error;
  Value stored = NSPropertyListSerialization::propertyListWithContentsOfFile(path_, nullptr, &error);
  if (const Value::Dictionary* values = stored.dictionaryIf()) {
    values_ = *values;
    return;
  }
  // The file is rewritten on the next change; until then the store starts empty.
  std::fprintf(stderr, "NSUserDefaults: ignoring unreadable %s: %s\n", path_.c_str(),
               error ? error->description().c_str() : "not a dictionary");
}

Value NSUserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto found = values_.find(key); found != values_.end()) return found->second;
  if (auto found = registered_.find(key); found != registered_.end()) return found->second;
  return {};
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString()) return v.string();
  if (v.isNumber()) return numberText(v);
  return std::nullopt;
}

int64_t NSUserDefaults::integerForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString()) return std::strtoll(v.string().c_str(), nullptr, 10);
  return v.asInt64();
}

double NSUserDefaults::doubleForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString()) return std::strtod(v.string().c_str(), nullptr);
  return v.asDouble();
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (!v.isString()) return v.asBool();
  const std::string& s = v.string();
  if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
  return std::strtoll(s.c_str(), nullptr, 10) != 0;
}

std::optional<Value::Array> NSUserDefaults::arrayForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (const Value::Array* items = v.arrayIf()) return *items;
  return std::nullopt;
}

std::optional<Value::Dictionary> NSUserDefaults::dictionaryForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (const Value::Dictionary* items = v.dictionaryIf()) return *items;
  return std::nullopt;
}

std::optional<Data> NSUserDefaults::dataForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isData()) return v.data();
  return std::nullopt;
}

void NSUserDefaults::setObject(Value value, std::string_view key) {
  if (value.isNull()) {
    removeObjectForKey(key);
    return;
  }
  if (!NSPropertyListSerialization::propertyListIsValidForFormat(Value::array({value}), NSPropertyListBinaryFormat_v1_0)) {
    // The store could never write it back; refuse it rather than lose the file.
    std::fprintf(stderr, "NSUserDefaults: refusing a value that is no property list for key %.*s\n",
                 static_cast<int>(key.size()), key.data());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    writeLocked();
  }
  notify(std::string(key));
}

void NSUserDefaults::removeObjectForKey(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    writeLocked();
  }
  notify(std::string(key));
}

void NSUserDefaults::registerDefaults(const Value::Dictionary& defaults) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
  }
  notify({});
}

Value::Dictionary NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  Value::Dictionary merged = registered_;
  for (const auto& [key, value] : values_) merged.insert_or_assign(key, value);
  return merged;
}

void NSUserDefaults::removeAllObjects() {
  {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_ = ::unlink(path_.c_str()) != 0 && errno != ENOENT;
  }
  notify({});
}

bool NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return !dirty_ || writeLocked();
}

bool NSUserDefaults::writeLocked() {
  std::string folder = stringByDeletingLastPathComponent(path_);
  if (!folder.empty()) NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
  Ref<NSError> error;
  dirty_ = !NSPropertyListSerialization::writePropertyListToFile(Value(values_), path_, NSPropertyListBinaryFormat_v1_0,
                                                                 &error);
  if (dirty_) std::fprintf(stderr, "NSUserDefaults: cannot write %s: %s\n", path_.c_str(), error->description().c_str());
  return !dirty_;
}

void NSUserDefaults::notify(const std::string& key) {
  ChangeHook hook;
  {
    std::lock_guard lock(sharedMutex());
    hook = changeHook();
  }
  if (hook) hook(*this, key);
}
