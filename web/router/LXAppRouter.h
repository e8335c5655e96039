#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/LXRouter.h"
#include "web/router/LXRouterWebURLRule.h"

// The app's router. Route keys are percent-decoded paths ending in "/",
// compared exactly; a later registration of a path replaces the earlier. Web
// rules are tried in registration order and the first that matches decides.
// Registration happens once at start-up on main; matching may run on any thread.
class LXAppRouter : public LXRouter {
 public:
  // Addresses longer than this, or with more query pairs, match nothing.
  static constexpr size_t kMaximumURLLength = 8 * 1024;
  static constexpr size_t kMaximumQueryPairs = 256;

  // The web rules accept the main and staging hosts of the environment
  // (Environment.plist, QOR_SERVER).
  LXAppRouter();
  // The web rules accept these hosts ("host" or "host:port"), the first being the main one.
  explicit LXAppRouter(std::vector<std::string> webHosts);

  void setupRoutes() override;
  void setupWebURLs() override;

  void addValidScheme(const std::string& scheme) override;
  bool isValidScheme(const std::optional<std::string>& scheme) const override;
  void registerRoute(const std::string& route, const std::string& className) override;
  void registerRoute(const std::string& route, Handler blockHandler) override;
  void registerWebURLWithPattern(const std::string& pattern, const std::string& route,
                                 const std::vector<std::string>& parameterMapping) override;
  using LXRouter::match;
  Ref<UIViewController> matchURL(std::string_view url, const Value& params, uint64_t* presentingType) override;
  Ref<UIViewController> matchWithWebURL(std::string_view url, uint64_t* presentingType) override;

  // The route keys registered, sorted.
  std::vector<std::string> routes() const;
  // The route key an address leads to ("/profile/"), or "" when it is no route URI.
  std::string routeKey(std::string_view url) const;
  // The query dictionary a route handler would see for the address and extras;
  // for web addresses, that of the first matching rule's route. nullptr when no route.
  Ref<LXRouteQueryDictionary> routeParameters(std::string_view url, const Value& params) const;
  // The route URI the first matching web rule makes of a web address, with its
  // captured parameters; nullopt when no rule matches.
  struct WebRouteMatch {
    std::string route;
    Value parameters;
  };
  std::optional<WebRouteMatch> webRouteForURL(std::string_view url) const;

  const std::vector<Ref<LXRouterWebURLRule>>& webURLRules() const { return webURLRules_; }

 private:
  void setupWebURLsForGift();
  // "^<hosts prefix><path pattern>$".
  std::string webURLPattern(const std::string& pathPattern) const;
  // The address split, or nullopt (logged) when it is too large to be a route.
  static std::optional<LXRouteURL> parseBounded(std::string_view url);

  std::unordered_map<std::string, Handler> routeMap_;
  std::vector<Ref<LXRouterWebURLRule>> webURLRules_;
  std::set<std::string> validSchemes_{"qor", "app"};
  std::vector<std::string> webHosts_;
};
