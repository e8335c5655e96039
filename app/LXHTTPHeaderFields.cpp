/*
 * Builds the app's HTTP headers from the bundle and the device, and holds one web-view user agent
 * for the whole process. The two fixed headers are cached in function statics on first use, while
 * the language list is worked out anew on each call. The web-view string hangs from one atomic
 * pointer: the prepare function fills it, LXWebViewUserAgent only reads it and the reset empties
 * it, so readers take no lock.
 */
#include "app/LXHTTPHeaderFields.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ZKDeviceModel.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIDevice.h"

namespace {

// A missing bundle, an absent key and a value that is not a string all give "", so callers still
// get a complete string with a gap where the version would be.
std::string infoString(const char* key) {
  auto bundle = NSBundle::mainBundle();
  Value value = bundle ? bundle->objectForInfoDictionaryKey(key) : Value();
  const std::string* text = value.stringIf();
  return text ? *text : std::string();
}

// Published once by compare-and-swap; the winner's string lives for the process.
std::atomic<const std::string*> webViewUserAgent{nullptr};

}  // namespace

const std::string& LXHTTPHeaderFields::userAgent() {
  // Never destroyed: requests may be made during exit.
  static const auto* value = new std::string([] {
    auto device = UIDevice::currentDevice();
    return zk_modelIdentifier() + " (" + device->systemName() + "/" + device->systemVersion() + "); " +
           kLXUserAgentAppTag + " " + infoString(kCFBundleShortVersionStringKey) + " build " +
           infoString(kCFBundleVersionKey);
  }());
  return *value;
}

const std::string& LXHTTPHeaderFields::appleMobileProfile() {
  static const std::string value = "appstore";
  return value;
}

std::string LXHTTPHeaderFields::acceptLanguage() {
  auto bundle = NSBundle::mainBundle();
  std::string value;
  // Counts tenths. Three languages give "zh-Hans, en;q=0.9, ja;q=0.8"; the tenth and all later
  // ones share q=0.1. "Base" is skipped before the count moves, so it uses up no weight.
  int weight = 10;
  for (const std::string& language : bundle ? bundle->preferredLocalizations() : std::vector<std::string>()) {
    if (language == "Base") continue;
    if (!value.empty()) value += ", ";
    value += language;
    // Each later language weighs a tenth less, down to the least weight but none.
    if (weight < 10) value += ";q=0." + std::to_string(weight);
    if (weight > 1) --weight;
  }
  return value;
}

NSHTTPHeaderFields LXHTTPHeaderFields::allHTTPHeaderFields() {
  NSHTTPHeaderFields value = {{"User-Agent", userAgent()}, {"X-Apple-Mobile-Profile", appleMobileProfile()}};
  if (std::string languages = acceptLanguage(); !languages.empty()) value["Accept-Language"] = std::move(languages);
  return value;
}

std::string LXWebViewUserAgentForSystemUserAgent(const std::string& systemUserAgent) {
  return systemUserAgent + " [" + kLXUserAgentAppTag + "/" + infoString(kCFBundleShortVersionStringKey) + "]";
}

std::optional<std::string> LXWebViewUserAgent() {
  const std::string* published = webViewUserAgent.load(std::memory_order_acquire);
  return published ? std::optional<std::string>(*published) : std::nullopt;
}

std::string LXWebViewUserAgentPrepare(const std::function<std::optional<std::string>()>& evaluateSystemUserAgent) {
  if (const std::string* published = webViewUserAgent.load(std::memory_order_acquire)) return *published;
  // Threads that arrive together may each evaluate; the exchange below lets one result through.
  std::optional<std::string> system = evaluateSystemUserAgent ? evaluateSystemUserAgent() : std::nullopt;
  bool found = system && !system->empty();
  // A failed evaluation publishes "" as well. The pointer is then not null, so later calls return
  // early instead of probing again.
  auto* candidate = new std::string(found ? LXWebViewUserAgentForSystemUserAgent(*system) : std::string());
  const std::string* expected = nullptr;
  // On failure the exchange writes the winner's pointer into `expected`. The loser's string was
  // never visible to another thread, so it can be deleted here.
  if (!webViewUserAgent.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel)) {
    delete candidate;
    return *expected;
  }
  if (found) NSUserDefaults::standardUserDefaults()->registerDefaults({{"UserAgent", *candidate}});
  return *candidate;
}

void LXWebViewUserAgentResetForTesting() {
  // A caller may still read the old string, so it is kept for the process.
  static std::mutex mutex;
  static std::vector<std::unique_ptr<const std::string>> retired;
  std::lock_guard<std::mutex> lock(mutex);
  if (const std::string* old = webViewUserAgent.exchange(nullptr, std::memory_order_acq_rel)) retired.emplace_back(old);
}
