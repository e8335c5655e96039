// Every screen the app makes by name (the `qor app --check-neighbours` list)
// is opened here as the app opens it, and every route of the router by its
// address, pushed ("qor://p/") and presented ("qor://modal/"), signed in and
// signed out: each is left again by its own Back, Close or Cancel (a card by
// a tap beside it), back on the tab's root with the menu button there, and the
// screens that do something (redeem, post, pay, pick) are left by doing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// How a user leaves a screen once it shows.
enum class Leave {
  kButton,  // its Back, Close or Cancel
  kReader,  // a tap brings the reader's bar, whose close button leaves the book
  kDimmed,  // a card over a dimmed screen: a tap on the dimmed side
  kItself,  // it goes by itself (the welcome screen of a signed-in user)
};

// Every route of the router, by its address after "qor://HOST/", with
// parameters the test server answers, and what a signed-in user sees on top.
struct Route {
  const char* route;
  const char* address;
  const char* screen;
  Leave leave = Leave::kButton;
  bool asksToSignIn = false;  // signed out it asks for the sign-in before anything
} constexpr kRoutes[] = {
    {"/welcome/", "welcome", "LXWelcomeViewController", Leave::kItself},
    {"/settings/", "settings", "LXSettingsViewController"},
    {"/notification/", "notification", "LXNotificationListViewController"},
    {"/balance/", "balance", "LXAccountBalanceViewController"},
    {"/works_list/", "works_list?type=kind&id=21", "LXStoreWorksListViewController"},
    {"/store_index/", "store_index?name=book", "LXStoreIndexViewController"},
    {"/agent/", "agent?id=7", "LXStoreAgentViewController"},
    {"/store/category/", "store/category", "LXStoreCategoryListViewController"},
    {"/reader/", "reader?worksID=1", "LXExtendedReaderViewController", Leave::kReader},
    {"/profile/", "profile?worksID=1", "LXWorksProfileViewController"},
    // Not on the shelf: the download is offered, and Cancel declines it.
    {"/notes/", "notes?worksID=1", "UIAlertController", Leave::kButton, true},
    {"/review_list/", "review_list?worksID=1", "LXReviewListViewController"},
    {"/review/", "review?worksID=1&id=1", "LXReviewDetailViewController"},
    {"/review/add/", "review/add?worksID=1", "LXWriteReviewViewController", Leave::kButton, true},
    {"/review/comment/add/", "review/comment/add?reviewID=1", "LXReviewWriteCommentViewController", Leave::kButton,
     true},
    {"/annotation/", "annotation?worksID=1", "LXAnnotationViewController", Leave::kDimmed},
    {"/annotation/add/", "annotation/add?worksID=1", "LXWriteAnnotationViewController"},
    {"/erratum/", "erratum?worksID=1", "LXErratumViewController"},
    {"/subscription_updates/", "subscription_updates", "LXSubscriptionUpdateViewController"},
    {"/subscription/", "subscription", "LXManageSubscriptionViewController"},
    {"/column/", "column", "LXStoreColumnHomeViewController"},
    {"/orvane/", "orvane", "LXStoreOrvaneHomeViewController"},
    {"/composite_web_reader/", "composite_web_reader?columnID=2&chapterID=201", "LXCompositeWebReaderViewController"},
    {"/purchased/", "purchased", "LXPurchasedViewController"},
    {"/gift-list/", "gift-list", "LXGiftListViewController", Leave::kButton, true},
    {"/gift-pack/", "gift-pack?identifier=abc", "LXGiftPackViewController"},
    {"/gift-note/", "gift-note?publicationID=1", "LXGiftNoteViewController", Leave::kButton, true},
    {"/gift/", "gift?uuid=0f3e99aa-0001", "LXGiftViewController"},
    {"/purchase/", "purchase?worksID=4", "LXPurchaseViewController"},
    {"/coupon-list/", "coupon-list?kind=invalid", "LXCouponListViewController"},
    {"/coupon-redeem/", "coupon-redeem", "LXCouponRedeemViewController"},
    {"/coupon-faq/", "coupon-faq", "LXCouponFAQViewController"},
    {"/feedback_list/", "feedback_list", "LXFeedbackViewController"},
    {"/feedback/", "feedback?id=1", "LXFeedbackFollowupViewController"},
    {"/feedback_create/", "feedback_create", "LXFeedbackComposeViewController"},
};

// Screens of the list that no route of the app opens, and who does.
struct Elsewhere {
  const char* screen;
  const char* openedBy;
} const kElsewhere[] = {
    {"LXStoreHomeViewController", "the Store tab's root"},
    {"LXShelfViewController", "the Local tab's root"},
    {"LXMineViewController", "the Mine tab's root"},
    {"LXSignInViewController", "the welcome screen and the sign-in prompt"},
    {"LXSignUpViewController", "the welcome screen and the sign-in prompt"},
    {"LXResetPasswordViewController", "the sign-in screen"},
    {"LXAccountProfileViewController", "the Mine page"},
    {"LXAboutViewController", "the settings screen"},
    {"LXCreditFAQViewController", "the balance page"},
    {"LXStoreCartViewController", "the tab bar's cart item and the Mine page"},
    {"LXStoreSearchViewController", "the search buttons of the store's screens"},
    {"LXStoreCategoryIndexViewController", "the route /store_index/ with a category id"},
    {"LXCouponGiveAwayViewController", "the launch, when coupons are given away"},
    {"LXPurchasedEditViewController", "the purchased library's toolbar"},
    {"LXPurchasedSearchViewController", "the purchased library's toolbar"},
    {"LXChapterListViewController", "the works profile's chapter list"},
    {"LXNotesViewController", "the route /notes/, the works profile and the reader, for a works on the shelf"},
    {"LXSimpleWebBrowserViewController", "the URL opener, for web addresses"},
    {"LXShareAnnotationViewController", "the share sheet's activities"},
    {"LXUnderlineShareViewController", "the share sheet's activities"},
    {"LXIllusPageShareViewController", "the share sheet's activities"},
    {"LXShareCompositeChapterViewController", "the share sheet's activities"},
    {"LXShareURLViewController", "the share sheet's activities"},
    {"LXWorksShareViewController", "the share sheet's activities"},
};

// The screen classes of the `--check-neighbours` table.
std::set<std::string> listedScreens(const std::string& table) {
  std::set<std::string> screens;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::string name;
    if (line.rfind("neighbours ", 0) == 0) name = line.substr(std::string("neighbours").size());
    else if (line.rfind("route screens ", 0) == 0) name = line.substr(std::string("route screens").size());
    else continue;
    std::istringstream words(name);
    words >> name;
    const std::string suffix = "ViewController";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      screens.insert(name);
  }
  return screens;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The "screens: A > B | C" lines of a run, without their label.
std::vector<std::string> screensLines(const std::string& out) {
  std::vector<std::string> shown;
  for (const std::string& line : linesOf(out))
    if (line.rfind("screens: ", 0) == 0) shown.push_back(line.substr(9));
  return shown;
}

// A tab's root alone: nothing pushed over it, nothing presented.
bool isTabRootAlone(const std::string& screens) {
  return screens.find('>') == std::string::npos && screens.find('|') == std::string::npos &&
         screens != "LXWelcomeViewController" && screens != "none";
}

// Plays the script with `qor app` in a home of its own against a `qor serve`
// of its own, signed in as the fixture reader or not at all.
struct AppRun {
  int status = -1;
  std::string out;
};
AppRun playApp(const std::string& script, bool signedIn, const char* device = "iphone-4.7") {
  AppRun run;
  ServedHome home({"--fail", "POST popup_coupon=200 {}"});
  if (!home.started()) {
    run.out = home.serve().text();
    return run;
  }
  if (signedIn) {
    int status = -1;
    runQor("login --user reader --password-stdin < " + home.password(), &status);
    if (status != 0) return run;
  }
  TempDir work;
  writeTextFile(work.file("script.txt"), script);
  run.status = runCommand("cd " + sourceDir() + " && " + sourceDir() + "/scripts/with-display " + qorExecutable() +
                              " app --device " + device + " --shots " + work.path() + " --script " +
                              work.file("script.txt") + " 2>&1",
                          &run.out, true);
  return run;
}

std::string leaving(const Route& route) {
  switch (route.leave) {
    case Leave::kButton:
      return "back\nwait 2\n";
    case Leave::kReader:
      // The book comes down first. A home's first book shows how to turn
      // pages over it, which a tap takes away; the next tap brings the bar.
      return "wait 5\ntap 50% 50%\nwait 1\ntap 50% 50%\nwait 1\nback\nwait 2\n";
    case Leave::kDimmed:
      return "tap 5% 50%\nwait 2\n";
    case Leave::kItself:
      return "wait 4\n";
  }
  return "";
}

TEST(EveryScreenHasAWayBack, EveryScreenOfTheListIsRoutedOrSaidToOpenElsewhereAndEveryRouteIsPlayed) {
  int status = -1;
  const std::string table = runQor("app --check-neighbours", &status);
  ASSERT_EQ(status, 0) << table;
  std::map<std::string, std::string> known;
  for (const Route& route : kRoutes) known[route.screen] = route.address;
  for (const Elsewhere& other : kElsewhere) known[other.screen] = other.openedBy;
  const std::set<std::string> listed = listedScreens(table);
  ASSERT_GT(listed.size(), 40u) << table;
  for (const std::string& screen : listed)
    EXPECT_TRUE(known.count(screen)) << screen << " is in the list but neither opened here nor said to open elsewhere";

  const std::string routes = runQor("route --list", &status);
  ASSERT_EQ(status, 0) << routes;
  std::set<std::string> played;
  for (const Route& route : kRoutes) played.insert(route.route);
  const std::vector<std::string> knownRoutes = linesOf(routes);
  ASSERT_GT(knownRoutes.size(), 30u) << routes;
  for (const std::string& route : knownRoutes) EXPECT_TRUE(played.count(route)) << route << " is never opened here";
  EXPECT_EQ(played.size(), knownRoutes.size()) << routes;
}

// One `qor app` plays a slice of the routes, opened one way in one state.
struct Slice {
  std::string name;
  bool signedIn;
  const char* host;  // "p" pushes, "modal" presents
  size_t first, count;
};

void PrintTo(const Slice& slice, std::ostream* out) { *out << slice.name; }

class EveryRouteHasAWayBack : public ::testing::TestWithParam<Slice> {};

// Signed in, each route opens over the tab's root, pushed or presented as its
// address says (the coupon redemption screen lives in a stack: always
// pushed), and its way back leaves the root alone with the menu button.
// Signed out, each waits for the welcome screen to go, or asks for the
// sign-in first; once signed in it opens the same, and after it has been
// left the user signs out again for the next.
TEST_P(EveryRouteHasAWayBack, OpensByItsAddressAndLeavesByItsOwnButton) {
  const Slice& slice = GetParam();
  const size_t end = std::min(slice.first + slice.count, std::size(kRoutes));
  ASSERT_LT(slice.first, end);
  const bool presents = std::string(slice.host) == "modal";
  std::string script = "screens\n";
  for (size_t i = slice.first; i < end; ++i) {
    const Route& route = kRoutes[i];
    script += std::string("open \"qor://") + slice.host + "/" + route.address + "\"\nwait 2\nscreens\n";
    if (!slice.signedIn) script += "sign-in reader fixture-pass-1\nwait 3\nscreens\n";
    script += leaving(route) + "screens\nexpect \"Menu\"\n";
    if (!slice.signedIn) script += "sign-out\nwait 3\nscreens\n";
  }
  const AppRun run = playApp(script, slice.signedIn);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> shown = screensLines(run.out);
  const size_t perRoute = slice.signedIn ? 2 : 4;
  ASSERT_EQ(shown.size(), 1 + perRoute * (end - slice.first)) << run.out;
  EXPECT_EQ(shown[0], slice.signedIn ? "LXStoreHomeViewController" : "LXWelcomeViewController");
  // A book the reader opened earlier in the run is on the shelf: its notes
  // then show, with nothing to download first. A sign-out takes the user's
  // books off the device.
  bool bookOnShelf = false;
  for (size_t i = slice.first, at = 1; i < end; ++i, at += perRoute) {
    const Route& route = kRoutes[i];
    SCOPED_TRACE(std::string("qor://") + slice.host + "/" + route.address);
    if (!slice.signedIn) {
      EXPECT_EQ(shown[at], route.asksToSignIn ? "LXWelcomeViewController | LXSignInOrRegisterPromptViewController"
                                              : "LXWelcomeViewController")
          << "signed out";
    }
    const std::string& opened = shown[slice.signedIn ? at : at + 1];
    const bool pushed = !presents || std::string(route.screen) == "LXCouponRedeemViewController";
    if (route.leave == Leave::kItself) {
      // It shows until its intro has risen: a moment over the root, or none.
      EXPECT_TRUE(isTabRootAlone(opened) || opened.ends_with(route.screen)) << opened;
    } else if (std::string(route.screen) == "UIAlertController") {
      const std::string notes = std::string(pushed ? " > " : " | ") + "LXNotesViewController";
      EXPECT_TRUE(opened.ends_with(bookOnShelf ? notes : " | UIAlertController")) << opened;
    } else {
      EXPECT_TRUE(opened.ends_with(std::string(pushed ? " > " : " | ") + route.screen)) << opened;
    }
    const std::string& left = shown[slice.signedIn ? at + 1 : at + 2];
    EXPECT_TRUE(isTabRootAlone(left)) << "left: " << left;
    if (!slice.signedIn) {
      EXPECT_EQ(shown[at + 3], "LXWelcomeViewController") << "signed out again";
    }
    bookOnShelf = slice.signedIn && (bookOnShelf || route.leave == Leave::kReader);
  }
}

// Slices small enough for a machine loaded well past its cores: four routes
// signed in, two signed out (each signs in and out again).
constexpr size_t kSignedInRoutesPerSlice = 4;
constexpr size_t kSignedOutRoutesPerSlice = 2;

constexpr size_t routeIndex(std::string_view route) {
  size_t i = 0;
  while (i < std::size(kRoutes) && kRoutes[i].route != route) ++i;
  return i;
}
// Signed in, the notes are played with the book the reader opened on the shelf.
static_assert(routeIndex("/reader/") < routeIndex("/notes/") &&
              routeIndex("/reader/") / kSignedInRoutesPerSlice == routeIndex("/notes/") / kSignedInRoutesPerSlice);

std::vector<Slice> everySlice() {
  std::vector<Slice> slices;
  for (const bool signedIn : {true, false}) {
    const size_t count = signedIn ? kSignedInRoutesPerSlice : kSignedOutRoutesPerSlice;
    for (const char* host : {"p", "modal"}) {
      const std::string way =
          std::string(signedIn ? "SignedIn" : "SignedOut") + (host[0] == 'p' ? "Pushed" : "Presented");
      for (size_t first = 0; first < std::size(kRoutes); first += count)
        slices.push_back({way + std::to_string(first / count + 1), signedIn, host, first, count});
    }
  }
  return slices;
}

INSTANTIATE_TEST_SUITE_P(Routes, EveryRouteHasAWayBack, ::testing::ValuesIn(everySlice()),
                         [](const auto& info) { return info.param.name; });

// A screen that does something, how a user does it, and the screens shown
// as it opens, after it is done and after any way back.
struct Deed {
  const char* what;
  const char* script;
  std::vector<std::string> screens;
};

void PrintTo(const Deed& deed, std::ostream* out) { *out << deed.what; }

class EachScreenThatDoesSomething : public ::testing::TestWithParam<Deed> {};

// A redeemed code, a posted review, erratum and feedback, a paid bill and a
// picked category each take their screen away, back to the root with the menu
// button. A signed-in user's welcome screen goes by itself. Each plays in an
// app of its own.
TEST_P(EachScreenThatDoesSomething, LeavesWhenItIsDone) {
  const AppRun run = playApp(GetParam().script, true);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(screensLines(run.out), GetParam().screens) << run.out;
}

const Deed kDeeds[] = {
    {"a redeemed code",
     "open \"qor://modal/coupon-redeem\"\nawait \"Redeem a Coupon\"\nwait 1\nscreens\n"
     "type \"CREDIT5\"\nwait 1\ntap \"Redeem\"\nwait 2\nscreens\nexpect \"Menu\"\n",
     {"LXStoreHomeViewController > LXCouponRedeemViewController", "LXStoreHomeViewController"}},
    {"a posted review",
     "open \"qor://modal/review/add?worksID=1&rating=4\"\nwait 2\nscreens\n"
     "type \"The harbour chapters carry it.\"\ntap \"Send\"\nawait \"Review posted\"\nwait 2\nscreens\n"
     "expect \"Menu\"\n",
     {"LXStoreHomeViewController | LXWriteReviewViewController", "LXStoreHomeViewController"}},
    {"a posted erratum",
     "open \"qor://modal/erratum?worksID=1&startParagraphID=3&startOffset=0&endParagraphID=3&endOffset=12\"\n"
     "wait 2\nscreens\n"
     "type \"A word is missing.\"\ntap \"Send\"\nwait 3\nscreens\nexpect \"Menu\"\n",
     {"LXStoreHomeViewController | LXErratumViewController", "LXStoreHomeViewController"}},
    {"posted feedback",
     "open \"qor://modal/feedback_create\"\nwait 2\nscreens\n"
     "type \"A tap at the right edge turns two pages at once.\"\ntap \"Send\"\nwait 3\nscreens\n"
     "expect \"Menu\"\n",
     {"LXStoreHomeViewController | LXFeedbackComposeViewController", "LXStoreHomeViewController"}},
    {"a paid bill",
     "open \"qor://modal/purchase?worksID=4\"\nwait 3\nscreens\ntap \"Pay\"\nwait 1\nexpect \"Purchased\"\n"
     "wait 5\nscreens\nexpect \"Menu\"\n",
     {"LXStoreHomeViewController | LXPurchaseViewController", "LXStoreHomeViewController"}},
    {"a picked category",
     "open \"qor://modal/store/category\"\nawait \"All of Fiction\"\nscreens\ntap \"All of Fiction\"\nwait 3\n"
     "screens\nback\nwait 2\nscreens\nexpect \"Menu\"\n",
     {"LXStoreHomeViewController | LXStoreCategoryListViewController",
      "LXStoreHomeViewController > LXStoreCategoryIndexViewController", "LXStoreHomeViewController"}},
    {"a signed in welcome", "open \"qor://modal/welcome\"\nwait 4\nscreens\nexpect \"Menu\"\n",
     {"LXStoreHomeViewController"}},
};

INSTANTIATE_TEST_SUITE_P(EveryScreenHasAWayBack, EachScreenThatDoesSomething, ::testing::ValuesIn(kDeeds),
                         [](const auto& info) { return testNameOf(info.param.what); });

}  // namespace
