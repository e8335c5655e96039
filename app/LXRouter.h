#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

// The parameters of one route request: every key holds a list of values, in the
// order given. Values from a URL are strings; callers' extra parameters may be
// any value (numbers, a location as an array of five unsigned integers, null).
// Keys that begin with "__" carry tracking information.
class LXRouteQueryDictionary : public NSObject {
 public:
  LXRouteQueryDictionary() = default;
  static Ref<LXRouteQueryDictionary> create() { return std::make_shared<LXRouteQueryDictionary>(); }

  // Each entry of the dictionary replaces its key's whole list: an array's items,
  // else a list of the one value. Other keys keep their lists. Non-dictionaries
  // change nothing.
  void updateWithDictionary(const Value& dictionary);
  void setObject(Value::Array values, const std::string& key);
  void addObject(Value value, const std::string& key);
  void removeObjectForKey(std::string_view key);
  // The key's first value; null when the key is absent or its list is empty.
  const Value& objectForKey(std::string_view key) const;
  const Value& operator[](std::string_view key) const { return objectForKey(key); }
  // The key's whole list; nullptr when the key is absent.
  const Value::Array* objectListForKey(std::string_view key) const;
  // A plain dictionary of every key's first value (keys with empty lists left out).
  Value dictionaryByRemovingMultipleValues() const;
  // Every key with every list, as a dictionary of arrays.
  Value dictionaryOfLists() const;
  Ref<LXRouteQueryDictionary> copy() const;

 private:
  std::map<std::string, Value::Array, std::less<>> dict_;
};

// A screen that takes its route's parameters. The router hands it the query
// dictionary itself, which the screen may keep.
class LXRouteParametersReceiver {
 public:
  virtual ~LXRouteParametersReceiver() = default;
  virtual void setParams(const Ref<LXRouteQueryDictionary>& params) = 0;
};

// The dictionary with every entry of `trackingInfo` added under "__<key>";
// null (or a non-dictionary) tracking information gives the dictionary unchanged.
Value lx_dictionaryByAddingTrackingInfo(const Value& dictionary, const Value& trackingInfo);
// The entries whose key begins with "__", under their keys without the
// underscores; null when there is none.
Value lx_dictionaryByExtractingTrackingInfo(const Value& dictionary);

// The parts of an address as written: route URIs may have no scheme and keep a
// fragment, so they are split here rather than by the URL parser, which takes
// absolute URLs only. Scheme and host keep their letter case.
struct LXRouteURL {
  std::string string;  // the address as given
  std::optional<std::string> scheme;
  std::optional<std::string> host;  // without user information and port
  std::optional<std::string> userInfo;
  std::optional<std::string> port;
  std::string path;  // still percent-encoded
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // nullopt for text that is no URL: empty, holding spaces, control characters
  // or bytes outside ASCII, or an authority whose port is not all digits.
  static std::optional<LXRouteURL> parse(std::string_view string);
};

// The app's router: turns route URIs of the app's schemes ("qor", "app") and
// the publisher's web addresses into new screens, and builds route URIs. The
// context makes it through the "LXRouter" neighbour and then calls setupRoutes
// and setupWebURLs. This base answers no address; building URIs works here.
// Presenting type: 1 presents modally, 0 pushes.
class LXRouter : public NSObject {
 public:
  static constexpr const char* kClassName = "LXRouter";
  using Handler = std::function<Ref<UIViewController>(const Ref<LXRouteQueryDictionary>&)>;

  virtual void setupRoutes();
  virtual void setupWebURLs();
  // "setupRoutes" / "setupWebURLs" in the order they reached this base.
  std::vector<std::string> calls() const { return calls_; }

  virtual void addValidScheme(const std::string& scheme);
  // Yes for no scheme (nullopt): an address without one is a route.
  virtual bool isValidScheme(const std::optional<std::string>& scheme) const;

  // The route made by the class of that name (see LXNeighbours); an unknown
  // name gives a route that yields no screen.
  virtual void registerRoute(const std::string& route, const std::string& className);
  virtual void registerRoute(const std::string& route, Handler blockHandler);
  virtual void registerWebURLWithPattern(const std::string& pattern, const std::string& route,
                                         const std::vector<std::string>& parameterMapping);

  // The new screen for the address, or nullptr. `params` (a dictionary or null)
  // replace the query's lists of the same keys; `presentingType`, when given,
  // is written only when a screen is returned.
  Ref<UIViewController> match(std::string_view url, const Value& params = Value()) {
    return matchURL(url, params, nullptr);
  }
  virtual Ref<UIViewController> matchURL(std::string_view url, const Value& params, uint64_t* presentingType);
  virtual Ref<UIViewController> matchWithWebURL(std::string_view url, uint64_t* presentingType);

  // "<scheme>://<host><route>[?<query>]": scheme "qor" when empty, host "modal"
  // for presenting type 1 and "" otherwise.
  virtual std::string uriWithRoute(const std::string& route, const Value& params, const std::string& schema = "",
                                   uint64_t presentingType = 0) const;
  virtual std::string uriWithRoute(const std::string& route, const Value& params, const std::string& schema,
                                   const std::string& host) const;
  // The route with "?" and the query when `params` is a non-empty dictionary:
  // "key=value" pairs joined by "&" in key order, both sides percent-escaped,
  // values that are not strings by their description.
  virtual std::string urlWithRoute(const std::string& route, const Value& params) const;

  // {"http", "https"}.
  static const std::vector<std::string>& webSchemes();

 private:
  std::vector<std::string> calls_;
};
