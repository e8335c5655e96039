/*
 * Runs `qor route` on app and web addresses and compares its printed report: the web rule if one
 * applied, the route, the screen, how it is presented, its parameters and its tracking values.
 * Whole reports are compared where the format matters, and single lines where the choice of screen
 * does. The refusals show how far an address gets before it is turned down, since the report stops
 * at that step.
 */
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

std::string route(const std::string& arguments, int* status = nullptr) {
  std::string out;
  // The arguments reach a command line unescaped, so addresses holding & or ? are passed in single
  // quotes by the callers.
  int code = runCommand(qorExecutable() + " route " + arguments, &out);
  if (status) *status = code;
  return out;
}

TEST(RouteCommand, PrintsTheRouteScreenPresentingTypeValuesAndTracking) {
  // Parameters keep their text in lists, one list per name, while tracking renames and converts
  // them: worksID ["12"] becomes the number 12 under works, and __src becomes src.
  EXPECT_EQ(route("'qor://p/profile?worksID=12&__src=home'"),
            "route: /profile/\n"
            "screen: LXWorksProfileViewController\n"
            "presenting: 0 (push)\n"
            "parameters: {\"__src\":[\"home\"],\"worksID\":[\"12\"]}\n"
            "tracking: {\"src\":\"home\",\"works\":12}\n");
  EXPECT_EQ(route("https://www.halvik.com/reader/column/7/chapter/9"),
            "web rule: qor://modal/composite_web_reader/\n"
            "route: /composite_web_reader/\n"
            "screen: LXCompositeWebReaderViewController\n"
            "presenting: 1 (modal)\n"
            "parameters: {\"chapterID\":[\"9\"],\"columnID\":[\"7\"]}\n"
            "tracking: {\"chapterID\":9,\"columnID\":7}\n");
  // A repeated --param adds to the list of its name instead of replacing it, so a=1 and a=2 give
  // ["1","2"].
  EXPECT_EQ(route("qor://modal/gift-note --param publicationID=3 --param a=1 --param a=2"),
            "route: /gift-note/\n"
            "screen: LXGiftNoteViewController\n"
            "presenting: 1 (modal)\n"
            "parameters: {\"a\":[\"1\",\"2\"],\"publicationID\":[\"3\"]}\n"
            "tracking: none\n");
  // A built screen: no placeholder's initializer line.
  EXPECT_EQ(route("https://www.halvik.com/gift/0f3e-99aa"),
            "web rule: qor:///gift/\n"
            "route: /gift/\n"
            "screen: LXGiftViewController\n"
            "presenting: 0 (push)\n"
            "parameters: {\"uuid\":[\"0f3e-99aa\"]}\n"
            "tracking: none\n");
}

// The store's category landing page and works list are real screens, made
// without a stand-in's initializer line.
TEST(RouteCommand, TheStoreListsOpenTheirOwnScreens) {
  EXPECT_EQ(route("'qor://p/store_index?id=10'"),
            "route: /store_index/\n"
            "screen: LXStoreCategoryIndexViewController\n"
            "presenting: 0 (push)\n"
            "parameters: {\"id\":[\"10\"]}\n"
            "tracking: {\"id\":10}\n");
  const std::string list = route("'qor://p/works_list?type=kind&id=21'");
  EXPECT_NE(list.find("screen: LXStoreWorksListViewController\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("initializer:"), std::string::npos) << list;
}

// The gift lists, by route and by web address, with or without a tab.
TEST(RouteCommand, TheGiftListsOpenTheirOwnScreen) {
  for (const char* address : {"'qor://p/gift-list?tab=1'", "qor://p/gift-list", "https://www.halvik.com/account/gifts/packs"}) {
    const std::string out = route(address);
    EXPECT_NE(out.find("screen: LXGiftListViewController\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("initializer:"), std::string::npos) << out;
  }
}

TEST(RouteCommand, SaysWhenNoScreenOpens) {
  int status = -1;
  // The web rule matches without a chapter, but the reader screen is not made from a column alone.
  // That is still an answer, so the exit status stays 0.
  EXPECT_EQ(route("https://www.halvik.com/reader/column/7", &status),
            "web rule: qor://modal/composite_web_reader/\nroute: /composite_web_reader/\nno screen\n");
  EXPECT_EQ(status, 0);
  // Route names are case-sensitive: /profile/ has a screen, /Profile/ has none.
  EXPECT_EQ(route("qor://p/Profile"), "route: /Profile/\nno screen\n");
  // A pack identifier ends up in request paths: only letters and digits make a screen.
  EXPECT_EQ(route("'qor://p/gift-pack?identifier=../../people'"), "route: /gift-pack/\nno screen\n");
  EXPECT_EQ(route("'qor://p/gift?uuid=../x'"), "route: /gift/\nno screen\n");
  // The x stands where the host has its dot, so a host pattern that let the dot match any
  // character would accept this address.
  EXPECT_EQ(route("https://wwwxhalvik.com/ebook/1"), "no screen\n");
  // No route line is expected here: the overlong address is turned down before a route is named.
  EXPECT_EQ(route("'qor://p/profile?pad=" + std::string(9000, 'x') + "'"), "no screen\n");
}

TEST(RouteCommand, TheServerHostCarriesItsPort) {
  // The child process inherits this variable, and the same path then opens a screen on port 8080
  // but not on 8081.
  ScopedEnvironmentVariable server("QOR_SERVER", "http://127.0.0.1:8080");
  EXPECT_NE(route("http://127.0.0.1:8080/ebook/3").find("screen: LXWorksProfileViewController"), std::string::npos);
  EXPECT_EQ(route("http://127.0.0.1:8081/ebook/3"), "no screen\n");
}

TEST(RouteCommand, RefusesMisuse) {
  int status = 0;
  // A missing address exits with 2, a malformed parameter with 1.
  route("", &status);
  EXPECT_EQ(status, 2);
  route("qor://p/profile --param novalue", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
