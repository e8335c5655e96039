/*
 * Drives a category's landing page from its route to its title bar, against a local publisher
 * server. open() has the router make the screen and loads its view; reloadData() or a pull asks
 * for the first slice of sections and _loadMoreData() for the next one. A good reply becomes a
 * script handed to the web page and moves the paging record on, while a failure shows either the
 * error view or a HUD message. Replies arrive on the main loop, so the tests pump it until
 * scripts, messages or requests appear before they compare anything.
 */
#include "store/categories/LXStoreCategoryIndexViewController.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "store/LXStoreNeighbours.h"
#include "store/categories/LXStoreCategoryListViewController.h"
#include "store/search/LXStoreSearchViewController.h"
#include "tests/store/StorePublisher.h"
#include "tests/store/StoreTitleBar.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"
#include "ui/bars/LXBarView.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebView.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// A category's landing page as the router makes it, against the publisher,
// whose category 10 has a landing page of 12 sections. Pages are not drawn
// here (nor is the page's scroll view made): the tests read the scripts
// handed to the page, the paging record and the requests sent.
class LXStoreCategoryIndexViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These registries are static and outlive a single test, so they are emptied before the
    // neighbours and routes are set up anew, and once more in TearDown.
    LXNeighbours::reset();
    LXRouteScreens::reset();
    LXWebRegisterNeighbours();
    LXStoreRegisterNeighbours();
    router->setupRoutes();
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
  }
  void TearDown() override {
    // Work still queued on the main loop runs first, while the registrations it may need are in
    // place.
    pumpMainUntilIdle();
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }

  Ref<LXStoreCategoryIndexViewController> open(const std::string& uri) {
    // The router returns a general view controller. The cast gives null when the route leads to
    // another kind of screen or to none, which is reported with the URI; callers still have to
    // stop on null themselves.
    auto screen = std::dynamic_pointer_cast<LXStoreCategoryIndexViewController>(router->matchURL(uri, Value(), nullptr));
    EXPECT_NE(screen, nullptr) << uri;
    if (screen) screen->loadViewIfNeeded();
    return screen;
  }

  // Runs until the screen has handed its page `count` scripts.
  bool scriptsReach(const Ref<LXStoreCategoryIndexViewController>& screen, size_t count) {
    // Scripts add up over the screen's life, so `count` is a total since it was made, not the
    // number of new ones. To wait for one more, callers take the size first and add 1.
    return pumpMainUntil([&] { return screen->evaluatedScripts().size() >= count; });
  }

  ScopedAppHome home;
  // The default device for these tests, on which a slice is five sections. A test that needs
  // another device lays its own profile over this one.
  ScopedDeviceProfile phone{"iphone-4.7"};
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<LXAppRouter> router = std::make_shared<LXAppRouter>();
};

// The sections a renderSections script hands the page.
Value renderedSections(const std::string& script) {
  // The sections travel as JSON inside a single-quoted JavaScript string, so the string's escapes
  // are undone before the JSON is parsed. A script without the call, or with text that does not
  // parse, gives a null value, which counts as 0 sections.
  const std::string call = "renderSections('";
  size_t at = script.find(call);
  if (at == std::string::npos) return Value();
  std::string literal;
  for (size_t i = at + call.size(); i < script.size() && script[i] != '\''; ++i) {
    if (script[i] == '\\' && i + 1 < script.size()) ++i;
    literal += script[i];
  }
  auto parsed = hvk_objectFromJSONString(literal);
  return parsed ? *parsed : Value();
}

TEST_F(LXStoreCategoryIndexViewControllerTest, SlicesOfFiveUntilTheTotal) {
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->categoryID(), 10u);
  EXPECT_EQ(lx_trackingInfo(*screen), Value::dictionary({{"id", Value(10ull)}}));
  screen->reloadData();
  ASSERT_TRUE(scriptsReach(screen, 1));
  EXPECT_EQ(renderedSections(screen->evaluatedScripts()[0]).count(), 5u);
  // A match at position 0: the works_uri assignment opens the script, ahead of the renderSections
  // call.
  EXPECT_EQ(screen->evaluatedScripts()[0].rfind("window.works_uri=JSON.parse('", 0), 0u);
  // start is where the next slice begins, so it reads 5 once sections 0 to 4 have come.
  EXPECT_EQ(screen->pagination().start, 5u);
  EXPECT_EQ(screen->pagination().total, 12u);
  EXPECT_EQ(screen->titleLabel()->text(), "Fiction");
  EXPECT_FALSE(screen->webView()->isShowingErrorView());

  // The second slice fills up to 10. The third asks for five again, but of the 12 sections two are
  // left, so start stops at 12.
  for (uint64_t expected : {10u, 12u}) {
    const size_t before = screen->evaluatedScripts().size();
    screen->_loadMoreData();
    ASSERT_TRUE(scriptsReach(screen, before + 1));
    EXPECT_EQ(screen->pagination().start, expected);
  }
  const std::vector<StoreRequest> asked = storeRequests(*server, "store/index");
  // The starts are 0, 5 and 10. The limit stays 5 even for the last slice; it is not cut to the
  // two sections that remain.
  ASSERT_EQ(asked.size(), 3u);
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(asked[i].query, (std::map<std::string, std::string>{
                                  {"id", "10"}, {"start", std::to_string(i * 5)}, {"limit", "5"}}));
}

TEST_F(LXStoreCategoryIndexViewControllerTest, ATabletAsksTenAtATime) {
  // Set before the screen is made, so that both its making and its first request see a tablet.
  ScopedDeviceProfile pad("ipad");
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(scriptsReach(screen, 1));
  EXPECT_EQ(storeRequests(*server, "store/index").at(0).query.at("limit"), "10");
  EXPECT_EQ(screen->pagination().start, 10u);
}

// What a first slice's reply may look like: "total" a number or numeric
// string, "widget_list" an array; anything else is a failure.
TEST_F(LXStoreCategoryIndexViewControllerTest, RepliesTheFirstSliceAccepts) {
  struct Case {
    const char* what;
    const char* body;
    bool accepted;
    // The place after the reply, which follows the sections received and not the limit asked for:
    // a total of "12" with one section in the list gives 1, not 5.
    uint64_t start;
  } cases[] = {
      {"total as text", R"({"total": "12", "widget_list": [{"title": "A"}], "title": "T"})", true, 1},
      {"no title", R"({"total": 1, "widget_list": [{"title": "A"}]})", true, 1},
      {"empty", R"({"total": 0, "widget_list": []})", true, 0},
      {"no total", R"({"widget_list": [{"title": "A"}]})", false, 0},
      {"total not a number", R"({"total": "1e3", "widget_list": []})", false, 0},
      {"negative total", R"({"total": "-1", "widget_list": []})", false, 0},
      {"no sections", R"({"total": 3})", false, 0},
      {"not an object", R"([1, 2])", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before reloadData(), since it answers the next request for this path.
    server->scriptReply(scriptedGET("store/index", 200, c.body));
    auto screen = open("qor:///store_index/?id=10");
    ASSERT_NE(screen, nullptr);
    screen->reloadData();
    if (c.accepted) {
      ASSERT_TRUE(scriptsReach(screen, 1));
      EXPECT_EQ(screen->pagination().start, c.start);
      EXPECT_FALSE(screen->webView()->isShowingErrorView());
      // The title comes from the reply's top level. The search is for "T", so the section's own
      // title "A" does not match, and a reply without a title leaves the label empty.
      EXPECT_EQ(screen->titleLabel()->text(), std::string(c.body).find("\"title\": \"T\"") != std::string::npos ? "T" : "");
    } else {
      ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
      // A refused reply must not reach the page, not even in part.
      EXPECT_TRUE(screen->evaluatedScripts().empty());
      const auto& refresh = screen->pageErrorView()->refreshButton();
      EXPECT_FALSE(refresh->isHidden());
      EXPECT_EQ(refresh->titleForState(UIControlStateNormal), "Reload");
    }
    // Neither outcome uses the HUD here: a first load reports its failure in the error view alone.
    EXPECT_TRUE(screen->hudMessages().empty());
  }
}

// A first slice asked while a further slice is on its way silences it; a
// failed further slice says so once and keeps its place.
TEST_F(LXStoreCategoryIndexViewControllerTest, OnlyTheLatestRequestCounts) {
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(scriptsReach(screen, 1));
  // Both calls are made without running the main loop between them, so the further slice is still
  // unanswered when the first slice is asked for again.
  screen->_loadMoreData();
  screen->reloadData();
  // Waits for all three requests to reach the server, so the silenced one was really sent and its
  // reply can come in.
  ASSERT_TRUE(pumpMainUntil([&] { return storeRequests(*server, "store/index").size() == 3; }));
  ASSERT_TRUE(scriptsReach(screen, 3));
  // Gives a late reply the time to do harm before the checks below.
  pumpMainUntilIdle();
  // The first slice again, and nothing appended after it.
  EXPECT_EQ(screen->pagination().start, 5u);
  // Scripts that do not render sections are let through with a count of 0; those that do must hold
  // one slice of five.
  for (const std::string& script : screen->evaluatedScripts())
    EXPECT_EQ(renderedSections(script).count(), script.find("renderSections") == std::string::npos ? 0u : 5u);

  server->scriptReply(scriptedGET("store/index", 500, "{}"));
  screen->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->hudMessages().empty(); }));
  EXPECT_EQ(screen->hudMessages(), std::vector<std::string>{"Network failure"});
  // With the place unchanged, another try asks for the same slice and no sections are skipped.
  EXPECT_EQ(screen->pagination().start, 5u);
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
}

// A failed pull says so in the HUD; the error view is for a first load.
TEST_F(LXStoreCategoryIndexViewControllerTest, AFailedPullShowsTheHUDNotTheErrorView) {
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(scriptsReach(screen, 1));
  // Status 200, but without a total, so the reply is refused by the same rule as in the first
  // slice's table.
  server->scriptReply(scriptedGET("store/index", 200, R"({"widget_list": []})"));
  screen->lx_pullToRefresh();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->hudMessages().empty(); }));
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
  // A pull that succeeds renders the first slice again.
  const size_t before = screen->evaluatedScripts().size();
  screen->lx_pullToRefresh();
  ASSERT_TRUE(scriptsReach(screen, before + 1));
  // The scripted failure was used up by the first pull, so this one gets the publisher's own five
  // sections.
  EXPECT_EQ(renderedSections(screen->evaluatedScripts()[before]).count(), 5u);
  EXPECT_EQ(screen->pagination().start, 5u);
  // Still the one message from the failed pull; success adds none.
  EXPECT_EQ(screen->hudMessages().size(), 1u);
}

TEST_F(LXStoreCategoryIndexViewControllerTest, TheDarkThemeColoursTheBarAndThePage) {
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  // Chosen before the first load, so that the first script already has to carry the dark class to
  // the page.
  screen->setThemeStyle(ZKThemeStyleDark);
  screen->view()->layoutIfNeeded();
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  screen->reloadData();
  ASSERT_TRUE(scriptsReach(screen, 1));
  // layoutIfNeeded() does nothing unless a layout is pending, so one is asked for after the reply
  // has come.
  screen->view()->setNeedsLayout();
  screen->view()->layoutIfNeeded();
  EXPECT_TRUE(
      screen->titleLabel()->textColor()->isEqual(*UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1)));
  EXPECT_EQ(screen->titleBarOverlayView()->style(), 1);
  // A separator colour can be of more than one type. get_if gives null for another type, so the
  // assertion below checks both that pointer and the colour it leads to before they are used.
  const auto* line = std::get_if<Ref<UIColor>>(&screen->titleBarSeparatorView()->separatorColors().at(0));
  ASSERT_TRUE(line && *line);
  EXPECT_TRUE((*line)->isEqual(*UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1)));
  EXPECT_TRUE(screen->contentView()->backgroundColor()->isEqual(*zk_darkBackgroundColor()));
  EXPECT_NE(screen->evaluatedScripts()[0].find("classList.toggle('dark', true)"), std::string::npos);

  screen->setThemeStyle(ZKThemeStyleLight);
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleDefault);
  EXPECT_TRUE(screen->titleLabel()->textColor()->isEqual(*zk_blackColor()));
  EXPECT_EQ(screen->titleBarOverlayView()->style(), 0);
  // With the page already loaded, a change of theme sends a script of its own, which is therefore
  // the last one.
  EXPECT_NE(screen->evaluatedScripts().back().find("classList.toggle('dark', false)"), std::string::npos);
}

// The category picker hands its theme to the landing page it opens.
TEST_F(LXStoreCategoryIndexViewControllerTest, ThePickerCarriesItsThemeOver) {
  Ref<UIViewController> made;
  // Registers an initializer that keeps the screen in `made`. The picker does not return what it
  // opens, so this is how the test gets hold of it.
  LXRouteScreens::registerInitializer(LXStoreCategoryIndexViewController::kClassName,
                                      LXStoreCategoryIndexViewController::kInitializer,
                                      [&made](const Value& arguments) -> Ref<UIViewController> {
                                        made = LXStoreCategoryIndexViewController::initWithCategoryID(
                                            arguments["categoryID"].asUInt64());
                                        return made;
                                      });
  auto picker = LXStoreCategoryListViewController::create();
  picker->setThemeStyle(ZKThemeStyleDark);
  picker->setSelectedCategoryID(10);
  // The list of categories arrives later through the main loop, and categoryWithID() below needs
  // it.
  ASSERT_TRUE(pumpMainUntil([] { return LXStoreCategoryListManager::sharedManager()->categories().has_value(); }));
  // Calls the list view's delegate method directly, as a choice in the list would, so no window or
  // touch is needed.
  picker->storeCategoryListView_didSelectCategory(*picker->storeCategoryListView(),
                                                  LXStoreCategoryListManager::sharedManager()->categoryWithID(10));
  auto landing = std::dynamic_pointer_cast<LXStoreCategoryIndexViewController>(made);
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(landing->categoryID(), 10u);
  EXPECT_EQ(landing->themeStyle(), ZKThemeStyleDark);
}

// The page's own title bar on the devices whose spacing differs, with the
// server's title or a very long one, which is cut short between the buttons.
// The page fills the screen under the bar.
TEST_F(LXStoreCategoryIndexViewControllerTest, DrawsItsOwnTitleBar) {
  const std::string longTitle(20000, 'W');
  struct Case {
    const char* device;
    double width;
    // The gap in points between the search and category buttons: 24 on the smallest phone, 26 on
    // the others.
    double searchToCategory;
    std::string title;
  } cases[] = {{"iphone-4", 320, 24, "Fiction"},
               {"iphone-4.7", 375, 26, "Fiction"},
               {"ipad", 768, 26, "Fiction"},
               {"iphone-4.7", 375, 26, longTitle}};
  for (const Case& c : cases) {
    // The first ten characters are enough to tell the cases apart; the long title would put 20,000
    // into the trace.
    SCOPED_TRACE(std::string(c.device) + " " + c.title.substr(0, 10));
    // Has to come before open(), because the screen takes its size from the device in force.
    ScopedDeviceProfile device(c.device);
    // The publisher's own reply is already titled "Fiction", so a reply is scripted for the long
    // title alone.
    if (c.title != "Fiction")
      server->scriptReply(scriptedGET("store/index", 200,
                                      R"({"total": 1, "widget_list": [{"title": "A"}], "title": ")" + c.title + "\"}"));
    auto screen = open("qor:///store_index/?id=10");
    ASSERT_NE(screen, nullptr);
    screen->reloadData();
    ASSERT_TRUE(scriptsReach(screen, 1));
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(screen->view()->bounds().size.width, c.width);
    EXPECT_TRUE(CGRectEqualToRect(screen->webView()->frame(), screen->view()->bounds()));
    expectStoreTitleBar(*screen, c.width, c.searchToCategory);
    // The label keeps the full text; the shortening happens when it is drawn.
    EXPECT_EQ(screen->titleLabel()->text(), c.title);
    EXPECT_EQ(screen->alertBarTopBarView(), screen->titleBarOverlayView());
  }
}

// The bar's buttons under a finger: search presents the store search, the
// category button the category list on this category in the page's theme,
// and back pops the page.
TEST_F(LXStoreCategoryIndexViewControllerTest, TheBarsButtonsSearchPickACategoryAndGoBack) {
  ZKKitInstall();
  ScopedManualClock clock;
  // A plain screen at the root gives the back button something to return to, since a navigation
  // controller does not pop its root.
  auto below = std::make_shared<UIViewController>();
  auto navigation = UINavigationController::createWithRootViewController(below);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  screen->setThemeStyle(ZKThemeStyleDark);
  navigation->pushViewController(screen, false);
  // The finger is given the manual clock, so its waits are measured on that clock.
  UITouchDriver finger(window, clock.clock());
  finger.wait(0.5);
  window->layoutIfNeeded();
  ASSERT_EQ(navigation->topViewController(), screen);
  auto tapOn = [&](const Ref<LXScreenImageButton>& button) {
    // A null view means window coordinates, which is what the finger taps in. The button's own
    // bounds are converted, as its frame is relative to its superview.
    const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
    finger.tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    finger.wait(0.5);
  };
  // Clears the presented screen away, since it would cover the bar and take the next tap. The
  // assertion inside leaves just this lambda, not the test.
  auto dismiss = [&] {
    navigation->dismissViewControllerAnimated(false);
    finger.wait(0.5);
    ASSERT_EQ(navigation->presentedViewController(), nullptr);
  };

  tapOn(screen->searchButton());
  EXPECT_NE(std::dynamic_pointer_cast<LXStoreSearchViewController>(navigation->presentedViewController()), nullptr);
  dismiss();

  tapOn(screen->categoryButton());
  auto picker = std::dynamic_pointer_cast<LXStoreCategoryListViewController>(navigation->presentedViewController());
  ASSERT_NE(picker, nullptr);
  // Dark was set on the page alone, so the picker can have it from nowhere but the page.
  EXPECT_EQ(picker->themeStyle(), ZKThemeStyleDark);
  EXPECT_EQ(picker->selectedCategoryID(), 10u);
  dismiss();

  tapOn(screen->popButton());
  EXPECT_EQ(navigation->topViewController(), below);
  // Back is a pop, not a dismissal, and must leave nothing presented.
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

// A failed first slice shows the screen's own error view in the middle of the
// page: the mascot over "Reload", which loads the page again.
TEST_F(LXStoreCategoryIndexViewControllerTest, AFailedFirstSliceShowsItsOwnErrorViewWhoseButtonReloads) {
  ZKKitInstall();
  server->scriptReply(scriptedGET("store/index", 500, "{}"));
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
  const Ref<LXScreenErrorView>& error = screen->pageErrorView();
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->superview(), nullptr);
  EXPECT_EQ(error->superview(), screen->webView()->errorView());
  screen->view()->layoutIfNeeded();
  const CGRect page = screen->webView()->bounds();
  // The error view sits inside the web view's error view, so its bounds are converted to the web
  // view's coordinates before the centres are compared. Half a point is allowed for rounding to
  // pixels.
  const CGRect shown = error->convertRectToView(error->bounds(), screen->webView().get());
  EXPECT_NEAR(CGRectGetMidX(shown), CGRectGetMidX(page), 0.5);
  EXPECT_NEAR(CGRectGetMidY(shown), CGRectGetMidY(page), 0.5);
  EXPECT_GT(shown.size.height, error->refreshButton()->bounds().size.height) << "the mascot stands over the button";
  EXPECT_TRUE(screen->evaluatedScripts().empty());

  // Sent to the button directly, without a touch. The scripted 500 has been used up, so this
  // request gets the publisher's first slice and start becomes 5.
  error->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(scriptsReach(screen, 1));
  // Waited for separately, as a script handed to the page does not by itself show that the error
  // view has gone.
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->webView()->isShowingErrorView(); }));
  EXPECT_EQ(screen->pagination().start, 5u);
}

// The page's bottom follows the keyboard up and back down.
TEST_F(LXStoreCategoryIndexViewControllerTest, ThePageStandsOnTheKeyboard) {
  ZKKitInstall();
  Ref<UIWindow> window = UIWindow::create();
  auto screen = open("qor:///store_index/?id=10");
  ASSERT_NE(screen, nullptr);
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  const CGRect bounds = screen->view()->bounds();
  EXPECT_EQ(CGRectGetMaxY(screen->webView()->frame()), CGRectGetMaxY(bounds));

  // A field of the screen takes the keyboard, as the page's own fields do.
  auto field = UITextField::create(CGRectMake(10, 100, 200, 30));
  // The field has to be in a view on a window before it can become first responder.
  screen->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  // The keyboard's frame is in window coordinates and is brought into the view's own before it is
  // compared with the page.
  const CGRect keyboard = screen->view()->convertRectFromView(UIKeyboard::frame(), nullptr);
  // Proves that the keyboard covers part of the view; otherwise a page that had not moved could
  // pass the next check.
  ASSERT_LT(CGRectGetMinY(keyboard), CGRectGetMaxY(bounds));
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->webView()->frame()), CGRectGetMinY(keyboard));

  ASSERT_TRUE(field->resignFirstResponder());
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  EXPECT_EQ(CGRectGetMaxY(screen->webView()->frame()), CGRectGetMaxY(bounds));
  window->setRootViewController(nullptr);
}

}  // namespace
