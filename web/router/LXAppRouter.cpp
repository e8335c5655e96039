#include "web/router/LXAppRouter.h"

#include <algorithm>
#include <cctype>

#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKFoundationAdditions.h"

namespace {

std::string lowercasedScheme(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

size_t queryPairCount(std::string_view query) {
  return 1 + static_cast<size_t>(std::count_if(query.begin(), query.end(), [](char c) { return c == '&' || c == ';'; }));
}

std::vector<std::string> environmentWebHosts() {
  auto env = LXEnvProduction::sharedEnv();
  std::vector<std::string> hosts{env->mainHost()};
  if (!env->stagingHost().empty()) hosts.push_back(env->stagingHost());
  return hosts;
}

// A host spliced into a pattern must match only itself.
std::string escapedForRegex(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

LXAppRouter::LXAppRouter() : LXAppRouter(environmentWebHosts()) {}

LXAppRouter::LXAppRouter(std::vector<std::string> webHosts) : webHosts_(std::move(webHosts)) {}

void LXAppRouter::addValidScheme(const std::string& scheme) { validSchemes_.insert(lowercasedScheme(scheme)); }

bool LXAppRouter::isValidScheme(const std::optional<std::string>& scheme) const {
  return !scheme || validSchemes_.count(lowercasedScheme(*scheme)) != 0;
}

void LXAppRouter::registerRoute(const std::string& route, const std::string& className) {
  registerRoute(route, [className](const Ref<LXRouteQueryDictionary>& params) -> Ref<UIViewController> {
    auto screen = LXNeighbours::make<UIViewController>(className);
    if (!screen) {
      // A layer that owns the screen was left out of the program's start.
      if (!LXNeighbours::isRegistered(className))
        HVKLogger::sharedLogger()->logWithLevel(3, "LXRouter: no screen class %s is registered.", className.c_str());
      return nullptr;
    }
    if (auto* receiver = dynamic_cast<LXRouteParametersReceiver*>(screen.get())) receiver->setParams(params);
    return screen;
  });
}

void LXAppRouter::registerRoute(const std::string& route, Handler blockHandler) {
  routeMap_[route] = std::move(blockHandler);
}

void LXAppRouter::registerWebURLWithPattern(const std::string& pattern, const std::string& route,
                                            const std::vector<std::string>& parameterMapping) {
  webURLRules_.push_back(std::make_shared<LXRouterWebURLRule>(pattern, route, parameterMapping));
}

std::optional<LXRouteURL> LXAppRouter::parseBounded(std::string_view url) {
  auto refuse = [&](const char* why) -> std::optional<LXRouteURL> {
    std::string head(url.substr(0, 200));
    HVKLogger::sharedLogger()->logWithLevel(4, "LXRouter: %s, ignored: %s", why, head.c_str());
    return std::nullopt;
  };
  if (url.size() > kMaximumURLLength) return refuse("address over 8 KiB");
  auto parsed = LXRouteURL::parse(url);
  if (parsed && parsed->query && queryPairCount(*parsed->query) > kMaximumQueryPairs)
    return refuse("over 256 query pairs");
  return parsed;
}

namespace {

// The percent-decoded path ending in "/"; "" when it does not decode.
std::string routeKeyOf(const LXRouteURL& url) {
  auto path = zk_stringByRemovingPercentEncoding(url.path);
  if (!path) return "";
  if (!path->ends_with('/')) *path += '/';
  return *path;
}

// The query's lists, then the extras' over them.
Ref<LXRouteQueryDictionary> parametersOf(const LXRouteURL& url, const Value& params) {
  auto query = LXRouteQueryDictionary::create();
  if (url.query)
    if (auto dictionary = hvk_queryDictionary(*url.query)) query->updateWithDictionary(*dictionary);
  query->updateWithDictionary(params);
  return query;
}

}  // namespace

std::vector<std::string> LXAppRouter::routes() const {
  std::vector<std::string> keys;
  for (const auto& [key, handler] : routeMap_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string LXAppRouter::routeKey(std::string_view url) const {
  auto parsed = parseBounded(url);
  if (!parsed || !isValidScheme(parsed->scheme)) return "";
  return routeKeyOf(*parsed);
}

Ref<LXRouteQueryDictionary> LXAppRouter::routeParameters(std::string_view url, const Value& params) const {
  auto parsed = parseBounded(url);
  if (!parsed) return nullptr;
  if (!isValidScheme(parsed->scheme)) {
    auto web = webRouteForURL(url);
    return web && !web->route.empty() ? routeParameters(web->route, web->parameters) : nullptr;
  }
  return parametersOf(*parsed, params);
}

Ref<UIViewController> LXAppRouter::matchURL(std::string_view url, const Value& params, uint64_t* presentingType) {
  auto parsed = parseBounded(url);
  if (!parsed) return nullptr;
  if (!isValidScheme(parsed->scheme)) {
    const auto& web = webSchemes();
    if (std::find(web.begin(), web.end(), *parsed->scheme) != web.end()) return matchWithWebURL(url, presentingType);
    return nullptr;
  }
  auto handler = routeMap_.find(routeKeyOf(*parsed));
  if (handler == routeMap_.end()) return nullptr;
  auto query = parametersOf(*parsed, params);
  auto screen = handler->second(query);
  if (!screen) return nullptr;
  Value tracking = lx_dictionaryByExtractingTrackingInfo(query->dictionaryByRemovingMultipleValues());
  if (!tracking.isNull()) lx_updateTrackingInfo(*screen, tracking);
  if (presentingType) *presentingType = parsed->host && *parsed->host == "modal" ? 1 : 0;
  return screen;
}

std::optional<LXAppRouter::WebRouteMatch> LXAppRouter::webRouteForURL(std::string_view url) const {
  if (webURLRules_.empty() || url.size() > kMaximumURLLength) return std::nullopt;
  std::string_view address = url.substr(0, url.find_first_of("?#"));
  for (const auto& rule : webURLRules_) {
    auto captured = rule->match(address);
    if (!captured) continue;
    // A rule leads to a route, never to another web address.
    auto route = LXRouteURL::parse(rule->route());
    if (!route || !isValidScheme(route->scheme)) return WebRouteMatch{"", Value()};
    return WebRouteMatch{rule->route(), std::move(*captured)};
  }
  return std::nullopt;
}

Ref<UIViewController> LXAppRouter::matchWithWebURL(std::string_view url, uint64_t* presentingType) {
  if (!parseBounded(url)) return nullptr;
  auto web = webRouteForURL(url);
  if (!web || web->route.empty()) return nullptr;
  return matchURL(web->route, web->parameters, presentingType);
}

std::string LXAppRouter::webURLPattern(const std::string& pathPattern) const {
  std::string hosts;
  for (const auto& host : webHosts_) {
    if (host.empty()) continue;
    if (!hosts.empty()) hosts += '|';
    hosts += escapedForRegex(host);
  }
  // The group takes no capture: capture groups belong to the path pattern.
  return "^https?://(?:" + hosts + ")" + pathPattern + "$";
}
