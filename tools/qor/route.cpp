/*
 * Resolves one route URI or web address through the app's router and prints what would open, or
 * prints the router's route list. The router is built afresh on each run, and its routes are set
 * up before anything is asked of it. From there the typed address goes two ways: matchURL gets it
 * unchanged and makes the screen, while a web address is also turned into its rule's route, which
 * feeds only the printed route and parameters lines.
 */
#include <cstdio>

#include "app/LXScreenTracking.h"
#include "tools/qor/Command.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRoutePlaceholderViewController.h"

namespace route_command {
namespace {

int run(const QorArguments& args);

const QorCommand kCommand{"route", "URI [--param KEY=VALUE]... | --list",
                          "Show the screen the app's router opens for a route URI or web address; --list prints "
                          "every route the router knows, one a line",
                          run, "--param", "--list"};

void printLine(const char* label, const std::string& text) { std::printf("%s: %s\n", label, text.c_str()); }

int run(const QorArguments& args) {
  // --list stands alone: a URI or a --param beside it is a usage error.
  if (args.hasFlag("--list")) {
    if (!args.empty() || !args.optionLists.empty()) return qorUsageError(kCommand);
    auto router = std::make_shared<LXAppRouter>();
    router->setupRoutes();
    for (const std::string& route : router->routes()) std::printf("%s\n", route.c_str());
    return 0;
  }
  if (args.size() != 1) return qorUsageError(kCommand);
  const std::string& uri = args[0];

  // Repeated keys make a list, as repeated query keys do.
  Value params;
  if (auto found = args.optionLists.find("--param"); found != args.optionLists.end()) {
    Value::Dictionary lists;
    for (const std::string& pair : found->second) {
      // The first '=' splits the pair, so "q=a=b" gives key q and value "a=b", and "q=" gives q an
      // empty value.
      size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0)
        return qorFailure(kCommand.name, "--param wants KEY=VALUE, not \"" + pair + "\"");
      lists[pair.substr(0, equals)].append(pair.substr(equals + 1));
    }
    Value::Dictionary extras;
    // With --param a=1 --param a=2 --param b=3, a becomes the list [1, 2], while b, having one
    // value, becomes the plain text 3.
    for (auto& [key, values] : lists) extras[key] = values.count() == 1 ? values.at(0) : values;
    params = std::move(extras);
  }

  auto router = std::make_shared<LXAppRouter>();
  router->setupRoutes();
  router->setupWebURLs();

  // A web address leads to its rule's route, with the captured values as the
  // route's extras (the caller's extras do not reach it).
  std::string routeURI = uri;
  Value routeParams = params;
  if (auto parsed = LXRouteURL::parse(uri); parsed && !router->isValidScheme(parsed->scheme)) {
    if (auto web = router->webRouteForURL(uri); web && !web->route.empty()) {
      printLine("web rule", web->route);
      routeURI = web->route;
      routeParams = web->parameters;
    }
  }
  std::string key = router->routeKey(routeURI);
  if (!key.empty()) printLine("route", key);

  uint64_t presentingType = 0;
  auto screen = router->matchURL(uri, params, &presentingType);
  if (!screen) {
    // No match is an answer here, not a failure, so the exit code stays 0.
    std::printf("no screen\n");
    return 0;
  }
  printLine("screen", lx_routeScreenClassName(*screen));
  printLine("presenting", presentingType == 1 ? "1 (modal)" : "0 (push)");
  if (auto query = router->routeParameters(routeURI, routeParams)) printLine("parameters", query->dictionaryOfLists().description());
  // The cast gives null for every other kind of screen, which then gets no initializer line.
  if (auto placeholder = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen);
      placeholder && !placeholder->arguments().isNull())
    printLine("initializer", placeholder->initializer() + " " + placeholder->arguments().description());
  Value tracking = lx_trackingInfo(*screen);
  printLine("tracking", tracking.isNull() ? "none" : tracking.description());
  return 0;
}

QorCommandRegistration registration(kCommand);

}  // namespace
}  // namespace route_command
