/*
 * Splits route addresses into their parts, builds addresses from a route and parameters, and holds
 * the value lists that go with a request. The router base answers no address: its matchers return
 * nullptr and its registration methods keep nothing, while the two setup methods record that they
 * were reached. Building is done in full here, each step calling the next: the presenting type
 * picks a host, scheme and host are put in front, and urlWithRoute adds the escaped query.
 * Tracking entries share a dictionary with ordinary parameters and are told apart by a key prefix.
 */
#include "app/LXRouter.h"

#include "foundation/ZKStringUtilities.h"

// --- LXRouteQueryDictionary ----------------------------------------------------

void LXRouteQueryDictionary::updateWithDictionary(const Value& dictionary) {
  const Value::Dictionary* entries = dictionary.dictionaryIf();
  if (!entries) return;
  for (const auto& [key, value] : *entries) {
    // An array is taken as the key's list, not as one value: {"a": [1, 2]} gives "a" two values.
    // To pass an array as a single value the caller has to nest it, so [[1, 2]] gives one value,
    // the array [1, 2].
    if (const Value::Array* items = value.arrayIf())
      dict_[key] = *items;
    else
      dict_[key] = Value::Array{value};
  }
}

void LXRouteQueryDictionary::setObject(Value::Array values, const std::string& key) { dict_[key] = std::move(values); }

void LXRouteQueryDictionary::addObject(Value value, const std::string& key) { dict_[key].push_back(std::move(value)); }

void LXRouteQueryDictionary::removeObjectForKey(std::string_view key) {
  // The map compares with std::less<>, so the view is looked up without making a string of it; the
  // erase then goes through the iterator found.
  if (auto found = dict_.find(key); found != dict_.end()) dict_.erase(found);
}

const Value& LXRouteQueryDictionary::objectForKey(std::string_view key) const {
  // Static because a reference is returned: it has to outlive the call. A reference to a real
  // value lasts only as long as the key's list is left alone.
  static const Value none;
  auto found = dict_.find(key);
  if (found == dict_.end() || found->second.empty()) return none;
  return found->second.front();
}

const Value::Array* LXRouteQueryDictionary::objectListForKey(std::string_view key) const {
  auto found = dict_.find(key);
  return found == dict_.end() ? nullptr : &found->second;
}

Value LXRouteQueryDictionary::dictionaryByRemovingMultipleValues() const {
  Value::Dictionary first;
  for (const auto& [key, values] : dict_)
    if (!values.empty()) first.emplace(key, values.front());
  return first;
}

Value LXRouteQueryDictionary::dictionaryOfLists() const {
  Value::Dictionary lists;
  for (const auto& [key, values] : dict_) lists.emplace(key, values);
  return lists;
}

Ref<LXRouteQueryDictionary> LXRouteQueryDictionary::copy() const {
  auto copied = create();
  // Assigning the map duplicates every list, so adding or removing values in one object leaves the
  // other's lists as they were.
  copied->dict_ = dict_;
  return copied;
}

// --- Tracking information ------------------------------------------------------

namespace {
constexpr std::string_view kTrackingPrefix = "__";
}

Value lx_dictionaryByAddingTrackingInfo(const Value& dictionary, const Value& trackingInfo) {
  const Value::Dictionary* entries = trackingInfo.dictionaryIf();
  if (!entries) return dictionary;
  // Tracking information alone still gives a dictionary: null with {"a": 1} becomes {"__a": 1}.
  Value added = dictionary.isDictionary() ? dictionary : Value(Value::Dictionary{});
  for (const auto& [key, value] : *entries) added.set(std::string(kTrackingPrefix) + key, value);
  return added;
}

Value lx_dictionaryByExtractingTrackingInfo(const Value& dictionary) {
  const Value::Dictionary* entries = dictionary.dictionaryIf();
  if (!entries) return Value();
  Value::Dictionary extracted;
  // One prefix is cut, whatever follows it: "__a" comes out as "a" and "____a" as "__a". Two
  // different keys therefore never end up the same.
  for (const auto& [key, value] : *entries)
    if (key.starts_with(kTrackingPrefix)) extracted.emplace(key.substr(kTrackingPrefix.size()), value);
  if (extracted.empty()) return Value();
  return extracted;
}

// --- LXRouteURL ----------------------------------------------------------------

namespace {

// Digits, "+", "-" and "." count only after the first character, so "a1" can be a scheme and "1a"
// cannot.
bool isSchemeCharacter(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Empty text passes as well, which lets parse accept "host:" with an empty port.
bool isAllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<LXRouteURL> LXRouteURL::parse(std::string_view string) {
  if (string.empty()) return std::nullopt;
  // Bytes of a multi-byte UTF-8 character are 0x80 or more, so text outside ASCII has to be
  // percent-encoded before it gets here.
  for (unsigned char c : string)
    if (c <= 0x20 || c >= 0x7f) return std::nullopt;
  LXRouteURL url;
  url.string = std::string(string);
  std::string_view rest = string;

  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // A scheme is letters before the first ":" that comes ahead of any "/".
  size_t colon = rest.find(':');
  // With no "/" find answers npos, the largest size_t, and the comparison still holds. "book/a:b"
  // keeps its colon in the path, and so does ":a", whose scheme would be empty.
  if (colon != std::string_view::npos && colon > 0 && colon < rest.find('/')) {
    bool scheme = true;
    for (size_t i = 0; i < colon && scheme; ++i) scheme = isSchemeCharacter(rest[i], i == 0);
    if (scheme) {
      url.scheme = std::string(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
    }
  }
  // This also applies without a scheme: "//host/x" has a host, while "/x" is a path alone.
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // The case without a slash is handled apart because substr throws when its start lies past the
    // end.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // The last "@" is the divider, so user information may itself contain one.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.userInfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    // A bracketed IPv6 literal keeps its colons.
    size_t portColon = authority.rfind(':');
    // In "[::1]" a "]" follows the last colon, so there is no port; in "[::1]:80" none does, which
    // gives host "[::1]" and port "80".
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
      std::string_view port = authority.substr(portColon + 1);
      if (!isAllDigits(port)) return std::nullopt;
      url.port = std::string(port);
      authority = authority.substr(0, portColon);
    }
    url.host = std::string(authority);
  }
  url.path = std::string(rest);
  return url;
}

// --- LXRouter ------------------------------------------------------------------

void LXRouter::setupRoutes() { calls_.push_back("setupRoutes"); }
void LXRouter::setupWebURLs() { calls_.push_back("setupWebURLs"); }

void LXRouter::addValidScheme(const std::string&) {}
// Every named scheme is refused, since addValidScheme stores nothing in this base.
bool LXRouter::isValidScheme(const std::optional<std::string>& scheme) const { return !scheme; }
void LXRouter::registerRoute(const std::string&, const std::string&) {}
void LXRouter::registerRoute(const std::string&, Handler) {}
void LXRouter::registerWebURLWithPattern(const std::string&, const std::string&, const std::vector<std::string>&) {}

Ref<UIViewController> LXRouter::matchURL(std::string_view, const Value&, uint64_t*) { return nullptr; }
Ref<UIViewController> LXRouter::matchWithWebURL(std::string_view, uint64_t*) { return nullptr; }

std::string LXRouter::uriWithRoute(const std::string& route, const Value& params, const std::string& schema,
                                   uint64_t presentingType) const {
  // Goes through the virtual host overload, so a subclass that overrides that one changes the
  // result here too.
  return uriWithRoute(route, params, schema, std::string(presentingType == 1 ? "modal" : ""));
}

std::string LXRouter::uriWithRoute(const std::string& route, const Value& params, const std::string& schema,
                                   const std::string& host) const {
  return (schema.empty() ? std::string("qor") : schema) + "://" + host + urlWithRoute(route, params);
}

std::string LXRouter::urlWithRoute(const std::string& route, const Value& params) const {
  const Value::Dictionary* entries = params.dictionaryIf();
  if (!entries || entries->empty()) return route;
  // The route itself is not escaped, and it is expected to have no query yet, because the "?" is
  // added here.
  std::string url = route + "?";
  bool first = true;
  for (const auto& [key, value] : *entries) {
    if (!first) url += '&';
    first = false;
    const std::string* text = value.stringIf();
    url += zk_stringByAddingPercentEncoding(key);
    url += '=';
    url += zk_stringByAddingPercentEncoding(text ? *text : value.description());
  }
  return url;
}

const std::vector<std::string>& LXRouter::webSchemes() {
  static const std::vector<std::string> schemes{"http", "https"};
  return schemes;
}
