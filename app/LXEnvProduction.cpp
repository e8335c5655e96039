#include "app/LXEnvProduction.h"

#include <cstdlib>

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// The built-in client secret, kept as the setting's default.
constexpr const char* kDefaultClientSecret = "c3e07d92ab41f6e8";

std::string setting(const Value& settings, const char* key, const char* fallback) {
  const std::string* text = settings[key].stringIf();
  return text && !text->empty() ? *text : fallback;
}

}  // namespace

Value LXEnvProduction::mainBundleSettings() {
  auto bundle = NSBundle::mainBundle();
  std::string path = bundle ? bundle->pathForResource("Environment", "plist") : std::string();
  if (path.empty()) return Value::Dictionary{};
  Value settings = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
  if (!settings.isDictionary()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Environment.plist is not a dictionary; the built-in settings apply.");
    return Value::Dictionary{};
  }
  return settings;
}

Ref<LXEnvProduction> LXEnvProduction::sharedEnv() {
  static const Ref<LXEnvProduction> shared = [] {
    const char* server = std::getenv("QOR_SERVER");
    return std::make_shared<LXEnvProduction>(mainBundleSettings(), server ? server : "");
  }();
  return shared;
}

LXEnvProduction::LXEnvProduction(const Value& settings, const std::string& serverOverride) {
  std::string scheme = setting(settings, "Scheme", kDefaultScheme);
  std::string mainHost = setting(settings, "MainHost", kDefaultMainHost);
  std::string readingHost = setting(settings, "ReadingHost", kDefaultReadingHost);
  std::string webScheme = "https";
  if (!serverOverride.empty()) {
    if (auto server = NSURL::URLWithString(serverOverride); server && !server->host().empty()) {
      scheme = server->scheme();
      webScheme = scheme;
      mainHost = server->host();
      if (server->port()) mainHost += ":" + std::to_string(*server->port());
      readingHost = mainHost;
    } else {
      HVKLogger::sharedLogger()->logWithLevel(4, "QOR_SERVER is not a URL; the configured hosts apply.");
    }
  }
  if (!NSURL::URLWithString(scheme + "://" + mainHost + "/") || !NSURL::URLWithString(scheme + "://" + readingHost + "/")) {
    HVKLogger::sharedLogger()->logWithLevel(4, "The environment's hosts do not form URLs; the built-in hosts apply.");
    scheme = kDefaultScheme;
    mainHost = kDefaultMainHost;
    readingHost = kDefaultReadingHost;
  }
  baseURL_ = NSURL::URLWithString(scheme + "://" + mainHost + "/api/v2/");
  webBaseURL_ = webScheme + "://" + mainHost;
  authURL_ = NSURL::URLWithString(scheme + "://" + mainHost + "/service/auth2/token");
  anonymousAuthURL_ = NSURL::URLWithString(scheme + "://" + readingHost + "/api/v2/account/register_device");
  additionalHeaders_ = {{"HOST", readingHost}};
  mainHost_ = mainHost;
  // Only a host (with an optional port) may join the web rules' patterns.
  if (const std::string* staging = settings["StagingHost"].stringIf();
      staging && !staging->empty() && NSURL::URLWithString("https://" + *staging + "/"))
    stagingHost_ = *staging;
  clientID_ = setting(settings, "ClientID", kDefaultClientID);
  clientSecret_ = setting(settings, "ClientSecret", kDefaultClientSecret);
  // Pictures stay on the publisher's image host even against a test server.
  imageHost_ = setting(settings, "ImageHost", kDefaultImageHost);
  if (!NSURL::URLWithString("https://" + imageHost_ + "/")) imageHost_ = kDefaultImageHost;
}
