#include "web/router/LXRouteScreens.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, LXRouteScreens::Initializer, std::less<>> makers;
};

Registry& registry() {
  static Registry* shared = new Registry();
  return *shared;
}

std::string keyFor(const std::string& className, const std::string& initializer) {
  return className + " " + initializer;
}

}  // namespace

namespace LXRouteScreens {

void registerInitializer(const std::string& className, const std::string& initializer, Initializer maker) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.makers[keyFor(className, initializer)] = std::move(maker);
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
    maker = found->second;
  }
  return maker(arguments);
}

void reset() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.makers.clear();
}

}  // namespace LXRouteScreens
