#include "web/router/LXRouteScreens.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, LXRouteScreens::Initializer, std::less<>> makers;
  std::map<std::string, LXRouteScreens::Entry, std::less<>> entries;
};

Registry& registry() {
  // Allocated once and never deleted, so the table stays usable even while other static objects
  // are being destroyed at exit.
  static Registry* shared = new Registry();
  return *shared;
}

// The space keeps the two parts apart, as neither a class name nor a selector contains one:
// "LXGiftViewController" with "initWithGiftUUID:" gives "LXGiftViewController initWithGiftUUID:".
std::string keyFor(const std::string& className, const std::string& initializer) {
  return className + " " + initializer;
}

}  // namespace

namespace LXRouteScreens {

void registerInitializer(const std::string& className, const std::string& initializer, Initializer maker) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.makers[keyFor(className, initializer)] = std::move(maker);
  shared.entries[keyFor(className, initializer)] = Entry{className, initializer, false};
}

void registerStandIn(const std::string& className, const std::string& initializer, Initializer maker) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  const std::string key = keyFor(className, initializer);
  if (shared.makers.count(key) != 0) return;
  shared.makers[key] = std::move(maker);
  shared.entries[key] = Entry{className, initializer, true};
}

std::vector<Entry> entries() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  std::vector<Entry> all;
  for (const auto& [key, entry] : shared.entries) all.push_back(entry);
  return all;
}

bool isRegistered(const std::string& className, const std::string& initializer) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  return shared.makers.count(keyFor(className, initializer)) != 0;
}

Ref<UIViewController> make(const std::string& className, const std::string& initializer, const Value& arguments) {
  Initializer maker;
  {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = shared.makers.find(keyFor(className, initializer));
    if (found == shared.makers.end()) return nullptr;
    // The maker is copied out and called after the lock is released. std::mutex is not recursive,
    // so a maker that used this registry under the lock would deadlock.
    maker = found->second;
  }
  return maker(arguments);
}

void reset() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.makers.clear();
  shared.entries.clear();
}

}  // namespace LXRouteScreens
