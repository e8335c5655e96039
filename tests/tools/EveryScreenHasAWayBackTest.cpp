// Every screen the app makes by name (the `qor app --check-neighbours` list)
// that the router opens: opened as the app opens it, over the store home,
// and left again by its own Back, Close or Cancel, back on the store home.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

constexpr const char* kHome = "LXStoreHomeViewController";

// How the app reaches each routed screen: pushed ("qor://p/") or presented
// ("qor://modal/"), with parameters the test server answers.
struct Route {
  const char* screen;
  const char* url;
} const kRoutes[] = {
    {"LXSettingsViewController", "qor://p/settings"},
    {"LXNotificationListViewController", "qor://p/notification"},
    {"LXAccountBalanceViewController", "qor://p/balance"},
    {"LXStoreWorksListViewController", "qor://p/works_list?type=kind&id=21"},
    {"LXStoreIndexViewController", "qor://p/store_index?name=book"},
    {"LXStoreCategoryIndexViewController", "qor://p/store_index?id=10"},
    {"LXStoreAgentViewController", "qor://p/agent?id=7"},
    {"LXStoreCategoryListViewController", "qor://modal/store/category"},
    {"LXWorksProfileViewController", "qor://p/profile?worksID=1"},
    {"LXWorksProfileViewController", "qor://modal/profile?worksID=2"},
    {"LXReviewListViewController", "qor://p/review_list?worksID=1"},
    {"LXReviewDetailViewController", "qor://p/review?worksID=1&id=1"},
    {"LXWriteReviewViewController", "qor://modal/review/add?worksID=1"},
    {"LXReviewWriteCommentViewController", "qor://modal/review/comment/add?reviewID=1"},
    {"LXWriteAnnotationViewController", "qor://modal/annotation/add?worksID=1"},
    {"LXErratumViewController", "qor://modal/erratum?worksID=1"},
    {"LXSubscriptionUpdateViewController", "qor://p/subscription_updates"},
    {"LXManageSubscriptionViewController", "qor://p/subscription"},
    {"LXStoreColumnHomeViewController", "qor://p/column"},
    {"LXStoreOrvaneHomeViewController", "qor://p/orvane"},
    {"LXCompositeWebReaderViewController", "qor://modal/composite_web_reader?columnID=2&chapterID=201"},
    {"LXPurchasedViewController", "qor://p/purchased"},
    {"LXGiftListViewController", "qor://p/gift-list"},
    {"LXGiftPackViewController", "qor://p/gift-pack?identifier=abc"},
    {"LXGiftViewController", "qor://p/gift?uuid=0f3e99aa-0001"},
    {"LXGiftNoteViewController", "qor://modal/gift-note?publicationID=1"},
    {"LXPurchaseViewController", "qor://modal/purchase?worksID=1"},
    {"LXCouponListViewController", "qor://p/coupon-list?kind=invalid"},
    {"LXCouponRedeemViewController", "qor://p/coupon-redeem"},
    {"LXCouponFAQViewController", "qor://modal/coupon-faq"},
    {"LXFeedbackViewController", "qor://p/feedback_list"},
    {"LXFeedbackComposeViewController", "qor://modal/feedback_create"},
};

// Screens of the list that no route of the app opens, and who does.
struct Elsewhere {
  const char* screen;
  const char* openedBy;
} const kElsewhere[] = {
    {"LXStoreHomeViewController", "the Store tab's root"},
    {"LXShelfViewController", "the Local tab's root"},
    {"LXMineViewController", "the Mine tab's root"},
    {"LXWelcomeViewController", "the root of welcome mode, while nobody is signed in"},
    {"LXSignInViewController", "the welcome screen and the sign-in prompt"},
    {"LXSignUpViewController", "the welcome screen and the sign-in prompt"},
    {"LXResetPasswordViewController", "the sign-in screen"},
    {"LXAccountProfileViewController", "the Mine page"},
    {"LXAboutViewController", "the settings screen"},
    {"LXCreditFAQViewController", "the balance page"},
    {"LXStoreCartViewController", "the tab bar's cart item and the Mine page"},
    {"LXStoreSearchViewController", "the search buttons of the store's screens"},
    {"LXCouponGiveAwayViewController", "the launch, when coupons are given away"},
    {"LXPurchasedEditViewController", "the purchased library's toolbar"},
    {"LXPurchasedSearchViewController", "the purchased library's toolbar"},
    {"LXChapterListViewController", "the works profile's chapter list"},
    {"LXNotesViewController", "the works profile and the reader, for a works on the shelf"},
    {"LXAnnotationViewController", "the reader, on a stored annotation"},
    {"LXExtendedReaderViewController", "the works profile's Read and the shelf"},
    {"LXFeedbackFollowupViewController", "the feedback list, on a stored feedback"},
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

// The screen on top in a "screens: A > B | C" line.
std::string topOf(const std::string& line) {
  size_t cut = line.find_last_of(">|");
  size_t from = cut == std::string::npos ? line.find(':') + 1 : cut + 1;
  return line.substr(line.find_first_not_of(' ', from));
}

TEST(EveryScreenHasAWayBack, EveryRoutedScreenOfTheListOpensAndLeavesByItsOwnButton) {
  std::string table;
  int status = -1;
  table = runQor("app --check-neighbours", &status);
  ASSERT_EQ(status, 0) << table;
  std::map<std::string, std::string> known;
  for (const Route& route : kRoutes) known[route.screen] = route.url;
  for (const Elsewhere& other : kElsewhere) known[other.screen] = other.openedBy;
  const std::set<std::string> listed = listedScreens(table);
  ASSERT_GT(listed.size(), 40u) << table;
  for (const std::string& screen : listed)
    EXPECT_TRUE(known.count(screen)) << screen << " is in the list but neither opened here nor said to open elsewhere";

  ServedHome home({"--fail", "POST popup_coupon=200 {}"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir work;
  std::string script = "screens\n";
  for (const Route& route : kRoutes)
    script += std::string("open \"") + route.url + "\"\nwait 2\nscreens\nback\nwait 1\nscreens\n";
  writeTextFile(work.file("script.txt"), script);
  std::string out;
  status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device iphone-4.7 --shots " +
                          work.path() + " --script " + work.file("script.txt") + " 2>&1",
                      &out, true);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> shown;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("screens: ", 0) == 0) shown.push_back(topOf(line));
  ASSERT_EQ(shown.size(), 1 + 2 * std::size(kRoutes)) << out;
  EXPECT_EQ(shown[0], kHome);
  for (size_t i = 0; i < std::size(kRoutes); ++i) {
    EXPECT_EQ(shown[1 + 2 * i], kRoutes[i].screen) << kRoutes[i].url << " opened";
    EXPECT_EQ(shown[2 + 2 * i], kHome) << kRoutes[i].url << " left";
  }
}

}  // namespace
