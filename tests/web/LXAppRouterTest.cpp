#include "web/router/LXAppRouter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>

#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "tests/support/ScopedLogCapture.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// What a numeric argument holds when the address leaves it out: a gift-note address without
// eventID gives this value for it.
constexpr uint64_t kNone = UINT64_MAX;
// Matching writes 0 or 1 as the presenting type, so a starting value of 77 shows whether anything
// was written at all.
constexpr uint64_t kUnwritten = 77;

class LXAppRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables are reached through static functions and outlive a test. Clearing them first
    // keeps registrations from earlier tests in the same process out of this one.
    LXNeighbours::reset();
    LXRouteScreens::reset();
    // The profile, the purchased screen and the store's screens (later
    // libraries') stand in as placeholders too, so every row shows what the route gave.
    for (const char* name : {"LXWorksProfileViewController", "LXPurchasedViewController", "LXStoreIndexViewController",
                             "LXStoreAgentViewController", "LXStoreColumnHomeViewController",
                             "LXStoreOrvaneHomeViewController", "LXGiftListViewController"}) {
      // The factory runs long after this loop has ended, so it captures its own copy of the name.
      std::string className = name;
      LXNeighbours::registerClass(className, [className] {
        return std::make_shared<LXRoutePlaceholderViewController>(className);
      });
    }
    // So do the gift screens, whose library comes later.
    for (const auto& [className, initializer] :
         {std::pair<std::string, std::string>{"LXCompositeWebReaderViewController", "initWithColumnID:chapterID:"},
          {"LXGiftListViewController", "initWithIndexOfSelectedItem:"},
          {"LXGiftNoteViewController", "initWithPublicationID:eventID:"},
          {"LXGiftPackViewController", "initWithGiftPackIdentifier:"},
          {"LXGiftViewController", "initWithGiftUUID:"}}) {
      LXRouteScreens::registerInitializer(className, initializer, [className, initializer](const Value& arguments) {
        return std::make_shared<LXRoutePlaceholderViewController>(className, initializer, arguments);
      });
    }
    LXWebRegisterNeighbours();
    // Two hosts are given, and the web rules must accept both; the table has an ebook address for
    // each.
    router = std::make_shared<LXAppRouter>(std::vector<std::string>{"www.halvik.com", "staging.halvik.com"});
    router->setupRoutes();
    router->setupWebURLs();
  }
  void TearDown() override {
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }
  Ref<LXAppRouter> router;
};

// What a screen was given: a placeholder's initialiser arguments, else the
// first values of its route parameters; null when it got neither.
Value givenValues(const Ref<UIViewController>& screen) {
  auto placeholder = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen);
  // A screen of any other class has nothing recorded to read, so rows for such screens expect
  // null.
  if (!placeholder) return Value();
  // Arguments are looked at first, since a screen made through an initialiser is described by
  // them; route parameters serve only when there are none.
  if (!placeholder->arguments().isNull()) return placeholder->arguments();
  // Null and an empty dictionary are different answers: the settings row expects an empty
  // dictionary, as it got parameters without entries, while the coupon-faq row expects null.
  if (placeholder->params()) return placeholder->params()->dictionaryByRemovingMultipleValues();
  return Value();
}

// One address and everything expected of it. A row without a screen also expects that no
// presenting type is written, and its values and tracking are not looked at.
struct RouteCase {
  const char* url;
  const char* routeKey;  // for route URIs; "" for web addresses
  const char* screenClass;  // "" for no screen
  Value values;
  uint64_t presentingType;  // kUnwritten when no screen
  Value tracking;
};

const std::string W = "https://www.halvik.com";

TEST_F(LXAppRouterTest, AddressesLeadToTheirScreens) {
  using D = Value;
  const RouteCase cases[] = {
      // Route URIs: the path with "/" appended is the key, letter case included.
      {"qor://p/profile?worksID=12", "/profile/", "LXWorksProfileViewController", D::dictionary({{"worksID", "12"}}), 0, D()},
      {"qor:///profile/?worksID=12", "/profile/", "LXWorksProfileViewController", D::dictionary({{"worksID", "12"}}), 0, D()},
      {"QOR://p/profile?worksID=12", "/profile/", "LXWorksProfileViewController", D::dictionary({{"worksID", "12"}}), 0, D()},
      {"/profile/?worksID=12", "/profile/", "LXWorksProfileViewController", D::dictionary({{"worksID", "12"}}), 0, D()},
      {"qor://p/pro%66ile?worksID=1#top", "/profile/", "LXWorksProfileViewController", D::dictionary({{"worksID", "1"}}), 0, D()},
      {"qor://p/Profile", "/Profile/", "", D(), kUnwritten, D()},
      {"qor://p/nowhere", "/nowhere/", "", D(), kUnwritten, D()},
      {"ftp://p/profile", "", "", D(), kUnwritten, D()},
      {"app://p/settings", "/settings/", "LXSettingsViewController", D::dictionary({}), 0, D()},
      {"qor://p/coupon-faq#frag", "/coupon-faq/", "LXCouponFAQViewController", D(), 0, D()},
      {"qor://p/feedback?id=4", "/feedback/", "LXFeedbackFollowupViewController", D::dictionary({{"id", "4"}}), 0, D()},
      // The reader's selection menu: a note and an erratum on a passage, and a note's card.
      {"qor://p/annotation/add?worksID=1", "/annotation/add/", "LXWriteAnnotationViewController",
       D::dictionary({{"worksID", "1"}}), 0, D()},
      {"qor://p/erratum?worksID=1", "/erratum/", "LXErratumViewController", D::dictionary({{"worksID", "1"}}), 0, D()},
      {"qor://p/annotation?uuid=A1", "/annotation/", "LXAnnotationViewController", D::dictionary({{"uuid", "A1"}}), 0, D()},
      // Only the host "modal", exactly, presents.
      {"qor://modal/gift-note?publicationID=3", "/gift-note/", "LXGiftNoteViewController",
       D::dictionary({{"publicationID", uint64_t{3}}, {"eventID", kNone}}), 1, D()},
      {"qor://MODAL/gift-note?publicationID=3", "/gift-note/", "LXGiftNoteViewController",
       D::dictionary({{"publicationID", uint64_t{3}}, {"eventID", kNone}}), 0, D()},
      {"qor://p/gift-note?publicationID=%203%20&eventID=7", "/gift-note/", "LXGiftNoteViewController",
       D::dictionary({{"publicationID", uint64_t{3}}, {"eventID", uint64_t{7}}}), 0, D()},
      {"qor://modal/gift-note", "/gift-note/", "", D(), kUnwritten, D()},
      {"qor://p/gift-note?publicationID=18446744073709551616", "/gift-note/", "", D(), kUnwritten, D()},
      // A gift's uuid stands in request paths: hexadecimal digits and hyphens only.
      {"qor://p/gift?uuid=0f3e-99AA", "/gift/", "LXGiftViewController", D::dictionary({{"giftUUID", "0f3e-99AA"}}), 0, D()},
      {"qor://p/gift?uuid=../x", "/gift/", "", D(), kUnwritten, D()},
      {"qor://p/gift?uuid=", "/gift/", "", D(), kUnwritten, D()},
      // "__" keys become tracking information; the handler still sees them.
      {"qor://p/profile?worksID=12&__src=home", "/profile/", "LXWorksProfileViewController",
       D::dictionary({{"worksID", "12"}, {"__src", "home"}}), 0, D::dictionary({{"src", "home"}})},
      // Web addresses: the first matching rule decides.
      {"https://www.halvik.com/ebook/123?x=1#frag", "", "LXWorksProfileViewController", D::dictionary({{"worksID", "123"}}), 0, D()},
      {"https://WWW.HALVIK.COM/EBOOK/123", "", "LXWorksProfileViewController", D::dictionary({{"worksID", "123"}}), 0, D()},
      {"http://www.halvik.com/ebook/42/", "", "LXWorksProfileViewController", D::dictionary({{"worksID", "42"}}), 0, D()},
      {"https://staging.halvik.com/ebook/5", "", "LXWorksProfileViewController", D::dictionary({{"worksID", "5"}}), 0, D()},
      {"https://www.halvik.com/ebook/123/more", "", "", D(), kUnwritten, D()},
      {"https://www.halvik.com/reader/ebook/42", "", "LXExtendedReaderViewController", D::dictionary({{"worksID", "42"}}), 1, D()},
      {"https://www.halvik.com/column/7/chapter/9", "", "LXWorksProfileViewController",
       D::dictionary({{"columnID", "7"}, {"chapterID", "9"}}), 0, D()},
      {"https://www.halvik.com/column/7", "", "LXWorksProfileViewController", D::dictionary({{"columnID", "7"}}), 0, D()},
      {"https://www.halvik.com/reader/column/7/chapter/9", "", "LXCompositeWebReaderViewController",
       D::dictionary({{"columnID", uint64_t{7}}, {"chapterID", uint64_t{9}}}), 1, D()},
      {"https://www.halvik.com/reader/column/7", "", "", D(), kUnwritten, D()},
      {"https://www.halvik.com/account/gifts/received", "", "LXGiftListViewController",
       D::dictionary({{"indexOfSelectedItem", uint64_t{0}}}), 0, D()},
      {"https://www.halvik.com/account/gifts/packs/", "", "LXGiftListViewController",
       D::dictionary({{"indexOfSelectedItem", uint64_t{1}}}), 0, D()},
      {"https://www.halvik.com/gift/pack/Ab12", "", "LXGiftPackViewController",
       D::dictionary({{"giftPackIdentifier", "Ab12"}}), 0, D()},
      {"https://www.halvik.com/gift/0f3e-99aa", "", "LXGiftViewController", D::dictionary({{"giftUUID", "0f3e-99aa"}}), 0, D()},
      {"https://www.halvik.com/gift/xyz", "", "", D(), kUnwritten, D()},
      // A port, user information, another host or a look-alike host fail every rule.
      {"https://www.halvik.com:8443/ebook/1", "", "", D(), kUnwritten, D()},
      {"https://user@www.halvik.com/ebook/1", "", "", D(), kUnwritten, D()},
      {"https://example.org/ebook/1", "", "", D(), kUnwritten, D()},
      {"https://wwwxhalvik.com/ebook/1", "", "", D(), kUnwritten, D()},
      {"https://www.halvikxcom/ebook/1", "", "", D(), kUnwritten, D()},
      // Block routes.
      {"qor://p/composite_web_reader?columnID=%2012%20&chapterID=4%0A", "/composite_web_reader/",
       "LXCompositeWebReaderViewController", D::dictionary({{"columnID", uint64_t{12}}, {"chapterID", uint64_t{4}}}), 0, D()},
      {"qor://p/composite_web_reader?columnID=12&chapterID=4x", "/composite_web_reader/", "", D(), kUnwritten, D()},
      {"qor://p/gift-list?tab=5", "/gift-list/", "LXGiftListViewController", D(), 0, D()},
      {"qor://p/gift-list?tab=1", "/gift-list/", "LXGiftListViewController", D::dictionary({{"indexOfSelectedItem", uint64_t{1}}}), 0, D()},
      {"qor://p/gift-pack", "/gift-pack/", "", D(), kUnwritten, D()},
      {"qor://p/gift?uuid=", "/gift/", "", D(), kUnwritten, D()},
      {"qor://p/coupon-list?kind=INVALID", "/coupon-list/", "LXCouponListViewController",
       D::dictionary({{"couponListKind", 1}}), 0, D()},
      {"qor://p/coupon-list?kind=Available", "/coupon-list/", "LXCouponListViewController",
       D::dictionary({{"couponListKind", 0}}), 0, D()},
      {"qor://p/coupon-list?kind=expired", "/coupon-list/", "LXCouponListViewController", D(), 0, D()},
      {"qor://p/store_index?id=12", "/store_index/", "LXStoreCategoryIndexViewController",
       D::dictionary({{"categoryID", uint64_t{12}}}), 0, D()},
      {"qor://p/store_index?name=home", "/store_index/", "LXStoreIndexViewController", D::dictionary({{"name", "home"}}), 0, D()},
      {"qor://p/works_list?kind=1&kind=2&title=New", "/works_list/", "LXStoreWorksListViewController",
       D::dictionary({{"parameters", D::dictionary({{"kind", "1"}, {"title", "New"}})}}), 0, D()},
      {"qor://p/purchased", "/purchased/", "LXPurchasedViewController", D(), 0, D()},
      {"qor://modal/coupon-redeem", "/coupon-redeem/", "LXCouponRedeemViewController", D(), 1, D()},
  };
  for (const auto& row : cases) {
    // Adds the address to every failure message, as the checks below are shared by all rows.
    SCOPED_TRACE(row.url);
    // Rows with an empty key skip this check; their addresses are not looked up by a path of their
    // own.
    if (*row.routeKey) {
      EXPECT_EQ(router->routeKey(row.url), row.routeKey);
    }
    // Set anew for each row, otherwise a value written by the previous row could hide a missing
    // write.
    uint64_t presentingType = kUnwritten;
    auto screen = router->matchURL(row.url, Value(), &presentingType);
    EXPECT_EQ(presentingType, row.presentingType);
    if (!*row.screenClass) {
      EXPECT_EQ(screen, nullptr);
      continue;
    }
    // A missing screen ends the whole test here, so the rows after it do not run.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(lx_routeScreenClassName(*screen), row.screenClass);
    EXPECT_EQ(givenValues(screen), row.values);
    EXPECT_EQ(lx_trackingInfo(*screen), row.tracking);
  }
}

TEST_F(LXAppRouterTest, QueriesKeepEveryValueAndExtrasReplaceWholeLists) {
  // Both "&" and ";" separate pairs, and "+" becomes a space. "c" has no "=" and "d=e=f" has two,
  // so both are dropped, while "g=" stays with an empty value.
  auto params = router->routeParameters("qor://p/profile?a=1&a=2;b=x+y&c&d=e=f&g=", Value());
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->dictionaryOfLists(),
            Value::dictionary({{"a", Value::array({"1", "2"})}, {"b", Value::array({"x y"})}, {"g", Value::array({""})}}));
  // The single-value lookup gives the first of several values: 1 from the list 1, 2.
  EXPECT_EQ(params->objectForKey("a"), Value("1"));

  // The extra value replaces the list "1", "2" instead of joining it, and it stays the number 9
  // rather than turning into text.
  auto extras = router->routeParameters("qor://p/profile?a=1&a=2", Value::dictionary({{"a", 9}}));
  EXPECT_EQ(*extras->objectListForKey("a"), Value::Array{9});

  // The handler sees the caller's values as given, not as text.
  Value location = Value::array({1u, 2u, 3u, 4u, 5u});
  auto screen = router->match("qor://p/reader?worksID=1",
                              Value::dictionary({{"location", location}, {"annotation", nullptr}}));
  auto placeholder = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(*placeholder->params()->objectListForKey("location"), location.arrayItems());
  EXPECT_TRUE(placeholder->params()->objectForKey("annotation").isNull());
}

TEST_F(LXAppRouterTest, BuildsRouteURIsInKeyOrder) {
  // Without a host the URI has three slashes in a row, and neither a null nor an empty dictionary
  // leaves a "?" behind.
  EXPECT_EQ(router->uriWithRoute("/purchased/", Value()), "qor:///purchased/");
  EXPECT_EQ(router->uriWithRoute("/purchased/", Value(Value::Dictionary{})), "qor:///purchased/");
  // The last argument can be a presenting type or a host. Type 1 is written as the host "modal",
  // the same host that gives type 1 back when the URI is matched.
  EXPECT_EQ(router->uriWithRoute("/profile/", Value::dictionary({{"worksID", 12}}), "", 1),
            "qor://modal/profile/?worksID=12");
  // Given as text, the last argument is used as the host as it stands.
  EXPECT_EQ(router->uriWithRoute("/profile/", Value::dictionary({{"worksID", 12}}), "app", std::string("p")),
            "app://p/profile/?worksID=12");
  // This form has neither scheme nor host. Keys come out sorted, so equal dictionaries give equal
  // addresses, and booleans and fractions are written as text.
  EXPECT_EQ(router->urlWithRoute("/x/", Value::dictionary({{"b", "1"}, {"a", true}, {"c", 2.5}})), "/x/?a=true&b=1&c=2.5");

  // An awkward key and value survive building and matching.
  std::string uri = router->uriWithRoute("/profile/", Value::dictionary({{"a b&c=/é", "a b&c=/é"}}));
  // A raw space would make the address malformed, and the router refuses such addresses.
  EXPECT_EQ(uri.find(' '), std::string::npos);
  auto params = router->routeParameters(uri, Value());
  EXPECT_EQ(params->dictionaryByRemovingMultipleValues(), Value::dictionary({{"a b&c=/é", "a b&c=/é"}}));
  auto screen = router->match(uri);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(givenValues(screen), Value::dictionary({{"a b&c=/é", "a b&c=/é"}}));
}

TEST_F(LXAppRouterTest, TrackingConversions) {
  Value plain = Value::dictionary({{"worksID", 1}});
  // With no tracking information the dictionary is returned with equal content.
  EXPECT_EQ(lx_dictionaryByAddingTrackingInfo(plain, Value()), plain);
  EXPECT_EQ(lx_dictionaryByAddingTrackingInfo(plain, Value::dictionary({{"src", "home"}})),
            Value::dictionary({{"worksID", 1}, {"__src", "home"}}));
  // The answer is null, not an empty dictionary, when no key has the prefix; the table's rows
  // without tracking rely on this.
  EXPECT_TRUE(lx_dictionaryByExtractingTrackingInfo(plain).isNull());
  // Only a double underscore marks tracking: "__a" is taken and loses its prefix, "_b" is left
  // behind.
  EXPECT_EQ(lx_dictionaryByExtractingTrackingInfo(Value::dictionary({{"__a", 1}, {"_b", 2}})), Value::dictionary({{"a", 1}}));
  // Built with tracking, matched back into the screen's tracking information.
  auto screen = router->match(router->uriWithRoute(
      "/settings/", lx_dictionaryByAddingTrackingInfo(Value(), Value::dictionary({{"referrer", "push"}}))));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(lx_trackingInfo(*screen), Value::dictionary({{"referrer", "push"}}));
}

TEST_F(LXAppRouterTest, SchemesAndRegistration) {
  // An address with no scheme counts as a route, which is what lets "/profile/?worksID=12" match
  // in the table.
  EXPECT_TRUE(router->isValidScheme(std::nullopt));
  EXPECT_TRUE(router->isValidScheme("QOR"));
  // Web addresses are not routes themselves; they reach a screen only through the web rules.
  EXPECT_FALSE(router->isValidScheme("https"));
  // Registered with a capital and looked up without one: letter case does not matter for schemes.
  // The new scheme also works in a full match, not just in the check.
  router->addValidScheme("Halvik");
  EXPECT_TRUE(router->isValidScheme("halvik"));
  EXPECT_NE(router->match("halvik://p/settings"), nullptr);

  // A later registration replaces; a path without "/" is never reached; an
  // unknown class makes nothing.
  router->registerRoute("/settings/", std::string("LXWelcomeViewController"));
  EXPECT_EQ(lx_routeScreenClassName(*router->match("qor://p/settings")), "LXWelcomeViewController");
  router->registerRoute("/bare", LXRouter::Handler([](auto&) { return std::make_shared<UIViewController>(); }));
  EXPECT_EQ(router->match("qor://p/bare"), nullptr);
  router->registerRoute("/ghost/", std::string("LXNoSuchViewController"));
  EXPECT_EQ(router->match("qor://p/ghost"), nullptr);

  // A pattern that does not compile never matches, and later rules still run.
  LXAppRouter bare(std::vector<std::string>{"h.org"});
  // The second rule leads to the settings route, so the routes must be registered for it to give a
  // screen.
  bare.setupRoutes();
  // The unclosed bracket and parenthesis make this an invalid pattern. Registering it must not
  // throw; the rule just has a null regex.
  bare.registerWebURLWithPattern("([", "qor:///settings/", {});
  bare.registerWebURLWithPattern("^https://h\\.org/s$", "qor:///settings/", {});
  EXPECT_EQ(bare.webURLRules().front()->regex(), nullptr);
  EXPECT_NE(bare.match("https://h.org/s"), nullptr);
  // A rule that leads to another web address leads nowhere.
  LXAppRouter looping(std::vector<std::string>{"h.org"});
  looping.registerWebURLWithPattern("^https://h\\.org/loop$", "https://h.org/loop", {});
  EXPECT_EQ(looping.match("https://h.org/loop"), nullptr);
}

TEST_F(LXAppRouterTest, OversizedAddressesMatchNothing) {
  ScopedLogCapture log;
  // The padding alone is 8192 characters, so together with the text in front the address is over
  // the limit.
  std::string longURI = "qor://p/profile?worksID=1&pad=" + std::string(8 * 1024, 'x');
  EXPECT_EQ(router->match(longURI), nullptr);
  // The refusal is logged with the first 200 characters of the address and no more, which keeps a
  // huge address from flooding the log. The pair of checks pins the cut exactly.
  EXPECT_TRUE(log.contains(longURI.substr(0, 200)));
  EXPECT_FALSE(log.contains(longURI.substr(0, 201)));

  std::string query;
  // Builds k0=v to k255=v, which is 256 pairs. The text stays under 2 KB, so the limit met below
  // is the one on the number of pairs, not the one on length.
  for (int i = 0; i < 256; ++i) query += (i ? "&k" : "k") + std::to_string(i) + "=v";
  EXPECT_NE(router->match("qor://p/profile?" + query), nullptr);
  // The 257th pair is added with ";", so that separator counts towards the limit too.
  EXPECT_EQ(router->match("qor://p/profile?" + query + ";x=1"), nullptr);

  // The length limit holds for web addresses as well; the digits alone exceed it.
  EXPECT_EQ(router->match(W + "/ebook/" + std::string(9000, '1')), nullptr);
  // A gift's uuid is short; the longest address is a route URI's padding.
  std::string longest = "qor://p/profile?worksID=1&pad=";
  // Pads the address to exactly 8192 characters, the longest that is accepted; one more character
  // is refused below.
  longest += std::string(8 * 1024 - longest.size(), 'x');
  EXPECT_NE(router->match(longest), nullptr);
  EXPECT_EQ(router->match(longest + "a"), nullptr);
  EXPECT_EQ(router->match(""), nullptr);
  // A raw space and an escape without hexadecimal digits make an address malformed, so there is no
  // match even though the scheme is valid.
  EXPECT_EQ(router->match("qor://p/pro file"), nullptr);
  EXPECT_EQ(router->match("qor://p/%ZZ"), nullptr);
}

TEST(LXAppRouterHosts, TheServerPortBelongsToTheHost) {
  // The host is taken from the server address together with its port, and the router's patterns
  // must then demand that port.
  LXEnvProduction env(Value::Dictionary{}, "http://127.0.0.1:8080");
  EXPECT_EQ(env.mainHost(), "127.0.0.1:8080");
  LXAppRouter router(std::vector<std::string>{env.mainHost()});
  router.setupWebURLs();
  EXPECT_TRUE(router.webRouteForURL("http://127.0.0.1:8080/ebook/3"));
  EXPECT_FALSE(router.webRouteForURL("http://127.0.0.1:8081/ebook/3"));
  EXPECT_FALSE(router.webRouteForURL("http://127.0.0.1/ebook/3"));
  // Fails only if the dots of the host are escaped in the pattern. Left as they are, each would
  // match any character, including the "a" here.
  EXPECT_FALSE(router.webRouteForURL("http://127a0a0a1:8080/ebook/3"));

  LXEnvProduction staged(Value::dictionary({{"StagingHost", "beta.halvik.com"}}), "");
  EXPECT_EQ(staged.stagingHost(), "beta.halvik.com");
}

TEST(LXAppRouterThreads, EachRuleCompilesOnce) {
  LXAppRouter router(std::vector<std::string>{"www.halvik.com"});
  router.setupWebURLs();
  // Setting up the rules compiles none of them; a pattern is compiled when it is first needed.
  for (const auto& rule : router.webURLRules()) EXPECT_EQ(rule->compilations(), 0u);
  const std::vector<std::string> addresses = {W + "/ebook/1", W + "/gift/0f3e", W + "/account/gifts/packs", W + "/nothing"};
  // Each thread writes to its own slot, and the outer vector is sized beforehand so that it never
  // moves. No lock is needed, and the slots are read only after the threads are joined.
  std::vector<std::vector<const void*>> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    // The index is captured by value, as the loop changes it while earlier threads are already
    // running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (const auto& address : addresses) router.webRouteForURL(address);
      // Asks every rule for its regex, including later ones that lookups may not have reached,
      // since the first match ends a search.
      for (const auto& rule : router.webURLRules()) seen[t].push_back(rule->regex());
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads make 50 rounds of four lookups, 1600 in all, yet each pattern may be compiled
  // just once.
  for (const auto& rule : router.webURLRules()) EXPECT_EQ(rule->compilations(), 1u) << rule->pattern();
  for (const auto& pointers : seen) {
    // Every thread must have seen the same regex objects; a different pointer would mean that a
    // rule's regex was replaced while in use.
    EXPECT_EQ(pointers, seen.front());
    // A set drops repeats, so equal sizes mean that no two rules share a regex and that at most
    // one pointer is null.
    EXPECT_EQ(std::set<const void*>(pointers.begin(), pointers.end()).size(), pointers.size());
  }
}

}  // namespace
