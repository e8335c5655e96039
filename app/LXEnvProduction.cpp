/*
 * Turns the bundle's settings and an optional server override into the hosts, URLs and credentials
 * that the getters hand out. The constructor works in a fixed order: read each setting or its
 * default, check the hosts, let the override replace them, then build the URLs from the result.
 * The work is done once per object, and the fields do not change afterwards. A bad value is
 * replaced by a built-in one, so construction goes on with whatever it is given.
 */
#include "app/LXEnvProduction.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// The built-in client secret, kept as the setting's default.
constexpr const char* kDefaultClientSecret = "c34d69cd9fd109a2";

// An absent key, a value that is not a string and an empty string all give the fallback.
std::string setting(const Value& settings, const char* key, const char* fallback) {
  const std::string* text = settings[key].stringIf();
  return text && !text->empty() ? *text : fallback;
}

// A host name alone (no port, path or user) in lower case; "" when `text` is
// not one, or is a top-level name that would take in every site under it.
std::string lowercased(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Lets the URL parser judge the name by a round trip: the host it finds must equal the whole
// input. "Books.example" gives "books.example"; "books.example:8080" and "books.example/a" give ""
// because the host is only part of the text, and "example" gives "" for want of a dot.
std::string domainName(const std::string& text) {
  std::string name = lowercased(text);
  auto url = NSURL::URLWithString("https://" + name + "/");
  if (!url || url->host() != name || url->port() || name.find('.') == std::string::npos) return "";
  return name;
}

// Whether `text` is a host with an optional port and nothing else.
bool isAuthority(const std::string& text) {
  auto url = NSURL::URLWithString("https://" + text + "/");
  if (!url || url->host().empty() || url->path() != "/") return false;
  return lowercased(url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "")) == lowercased(text);
}

}  // namespace

Value LXEnvProduction::mainBundleSettings() {
  auto bundle = NSBundle::mainBundle();
  std::string path = bundle ? bundle->pathForResource("Environment", "plist") : std::string();
  // An absent file is a normal case and is not logged, unlike one with the wrong content below.
  if (path.empty()) return Value::Dictionary{};
  Value settings = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
  if (!settings.isDictionary()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Environment.plist is not a dictionary; the built-in settings apply.");
    return Value::Dictionary{};
  }
  return settings;
}

Ref<LXEnvProduction> LXEnvProduction::sharedEnv() {
  static const auto* shared = new Ref<LXEnvProduction>([] {  // never destroyed: requests may be made during exit
    // getenv gives null for an unset variable, which must not reach std::string; "" stands for no
    // override.
    const char* server = std::getenv("QOR_SERVER");
    return std::make_shared<LXEnvProduction>(mainBundleSettings(), server ? server : "");
  }());
  return *shared;
}

LXEnvProduction::LXEnvProduction(const Value& settings, const std::string& serverOverride) {
  std::string scheme = setting(settings, "Scheme", kDefaultScheme);
  std::string mainHost = setting(settings, "MainHost", kDefaultMainHost);
  std::string readingHost = setting(settings, "ReadingHost", kDefaultReadingHost);
  std::string networkHost = setting(settings, "NetworkHost", kDefaultNetworkHost);
  std::string accountHost = setting(settings, "AccountHost", kDefaultAccountHost);
  std::string webDomain = domainName(setting(settings, "WebDomain", kDefaultWebDomain));
  if (webDomain.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WebDomain is not a domain name; the built-in domain applies.");
    webDomain = kDefaultWebDomain;
  }
  if (!isAuthority(networkHost)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "NetworkHost does not form a URL; the built-in host applies.");
    networkHost = kDefaultNetworkHost;
  }
  if (!isAuthority(accountHost)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "AccountHost does not form a URL; the built-in host applies.");
    accountHost = kDefaultAccountHost;
  }
  // Separate from scheme: the "Scheme" setting affects the API URLs only, while the web, network
  // and account base URLs stay https unless the override changes them.
  std::string webScheme = "https";
  if (!serverOverride.empty()) {
    // With scheme http, host localhost and port 8080, the four hosts become "localhost:8080" and
    // webDomain becomes "localhost". The domain is assigned directly because domainName would turn
    // down a name without a dot. An override that does not parse leaves the configured values in
    // place.
    if (auto server = NSURL::URLWithString(serverOverride); server && !server->host().empty()) {
      scheme = server->scheme();
      webScheme = scheme;
      mainHost = server->host();
      if (server->port()) mainHost += ":" + std::to_string(*server->port());
      readingHost = mainHost;
      networkHost = mainHost;
      accountHost = mainHost;
      webDomain = lowercased(server->host());
    } else {
      HVKLogger::sharedLogger()->logWithLevel(4, "QOR_SERVER is not a URL; the configured hosts apply.");
    }
  }
  // Checked after the override, since the URLs below are built from these parts. The scheme and
  // both hosts fall back together, even when only one host fails.
  if (!NSURL::URLWithString(scheme + "://" + mainHost + "/") || !NSURL::URLWithString(scheme + "://" + readingHost + "/")) {
    HVKLogger::sharedLogger()->logWithLevel(4, "The environment's hosts do not form URLs; the built-in hosts apply.");
    scheme = kDefaultScheme;
    mainHost = kDefaultMainHost;
    readingHost = kDefaultReadingHost;
  }
  // The trailing slash counts: in standard relative resolution "credit" lands under "/api/v2/",
  // but without the slash it would replace "v2".
  baseURL_ = NSURL::URLWithString(scheme + "://" + mainHost + "/api/v2/");
  webBaseURL_ = webScheme + "://" + mainHost;
  networkHost_ = networkHost;
  networkBaseURL_ = webScheme + "://" + networkHost;
  // Lower case here, also in the base URL built from it; networkHost_ keeps the spelling it was
  // given.
  accountHost_ = lowercased(accountHost);
  accountBaseURL_ = webScheme + "://" + accountHost_;
  webDomain_ = webDomain;
  authURL_ = NSURL::URLWithString(scheme + "://" + mainHost + "/service/auth2/token");
  anonymousAuthURL_ = NSURL::URLWithString(scheme + "://" + readingHost + "/api/v2/account/register_device");
  // API URLs carry the main host while this header names the reading host, so the two differ
  // unless the override makes them one.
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
