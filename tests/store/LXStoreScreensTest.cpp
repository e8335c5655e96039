/*
 * Opens store screens through the app's router, as a link would, and checks what they ask of the
 * publisher and what they hand to their pages. A test opens a route, calls for a reload, pumps the
 * main queue until a script or an error view appears, then decodes the script's arguments back
 * into JSON. Decoding them the way JavaScript would shows that outside text arrives as data and
 * cannot end the literal it sits in. The later tests cover the works list: its filter panels,
 * paging, pull to refresh, theme, sharing and title bar.
 */
#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "store/LXStoreNeighbours.h"
#include "store/home/LXStoreAgentViewController.h"
#include "store/home/LXStoreIndexViewController.h"
#include "store/home/LXStoreTagListViewController.h"
#include "store/works_list/LXStoreWorksListViewController.h"
#include "tests/store/StorePublisher.h"
#include "tests/store/StoreTitleBar.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/TempDir.h"
#include "ui/controls/LXIconButton.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKThemeStyle.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebView.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// The store's route screens as the app's router makes them, against the
// publisher; pages are not drawn here, so the tests read the scripts the
// screens hand their pages and the requests they send.
class LXStoreScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The neighbours and route screens live in tables that outlast a test, so they are emptied
    // here and again in TearDown. What the store and web code register must be in place before a
    // test opens a route.
    LXNeighbours::reset();
    LXRouteScreens::reset();
    LXWebRegisterNeighbours();
    LXStoreRegisterNeighbours();
    router->setupRoutes();
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
  }
  void TearDown() override {
    // Work still queued runs while the neighbours are registered; after the resets it would find
    // the tables empty.
    pumpMainUntilIdle();
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }

  template <class T>
  Ref<T> open(const std::string& uri) {
    // The cast gives null when no route matches and also when the route makes a screen of another
    // type. Both are recorded as a failure, but null is still returned, so callers check it before
    // use.
    auto screen = std::dynamic_pointer_cast<T>(router->matchURL(uri, Value(), nullptr));
    EXPECT_NE(screen, nullptr) << uri;
    if (screen) screen->loadViewIfNeeded();
    return screen;
  }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<LXAppRouter> router = std::make_shared<LXAppRouter>();
};

// The text a page function gets from a script's single-quoted argument, as
// JavaScript reads the literal.
std::string argumentOf(const std::string& script, const std::string& function) {
  // Takes the first call of the function in the script. The texts returned on failure are in angle
  // brackets and are not JSON, so a caller that parses the result fails too. U+2028 and U+2029
  // take three bytes each in UTF-8, which is why the raw check below compares three.
  size_t at = script.find(function + "('");
  if (at == std::string::npos) return "<no call>";
  std::string out;
  // Skips the name and the two characters of the opening. For renderList('[]') the name is 10
  // long, so reading starts at 12, on the bracket.
  for (size_t i = at + function.size() + 2; i < script.size(); ++i) {
    if (script[i] == '\'') return out;
    // An escaped character stands for itself, apart from the two line separators. A doubled
    // backslash becomes a single one, which leaves JSON's own escapes whole for the parser that
    // reads the result.
    if (script[i] == '\\' && i + 1 < script.size()) {
      char next = script[++i];
      // Here i is on the u; adding 4 puts it on the last hex digit, and the loop's own step moves
      // past it.
      if (next == 'u' && script.compare(i + 1, 4, "2028") == 0) out += "\u2028", i += 4;
      else if (next == 'u' && script.compare(i + 1, 4, "2029") == 0) out += "\u2029", i += 4;
      else out += next;
      continue;
    }
    // Raw line terminators end a literal in a script.
    if (script[i] == '\n' || script.compare(i, 3, "\u2028") == 0 || script.compare(i, 3, "\u2029") == 0)
      return "<broken literal>";
    out += script[i];
  }
  // The script ended before a closing quote was found.
  return "<unterminated>";
}

TEST_F(LXStoreScreensTest, NamedStorePageByRoute) {
  auto screen = open<LXStoreIndexViewController>("qor:///store_index/?name=abc");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->storeIndexName(), "abc");
  EXPECT_EQ(screen->lx_screenName(), "StoreIndex:abc");
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  auto asked = storeRequests(*server, "store/index");
  ASSERT_EQ(asked.size(), 1u);
  // A named page is asked for whole: the query holds the name and neither start nor limit.
  EXPECT_EQ(asked[0].query, (std::map<std::string, std::string>{{"name", "abc"}}));
  EXPECT_EQ(screen->barTitle(), "Store: abc");
  const std::string& script = screen->evaluatedScripts()[0];
  // Unlike the store home's first script, this one sets no category address before it renders.
  EXPECT_EQ(script.rfind("window.works_uri='qor:///profile/?title=works_title&worksID=works_id';renderSections('", 0), 0u)
      << script;
  auto sections = hvk_objectFromJSONString(argumentOf(script, "renderSections"));
  ASSERT_TRUE(sections && sections->isArray());
  EXPECT_EQ(sections->count(), 1u);
  EXPECT_FALSE(screen->webView()->isShowingErrorView());

  // Within 600 s the page comes from the session's cache.
  auto again = open<LXStoreIndexViewController>("qor:///store_index/?name=abc");
  // A second screen object gets its script although the request count stays at 1, so the kept page
  // does not belong to the first screen.
  again->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !again->evaluatedScripts().empty(); }));
  EXPECT_EQ(storeRequests(*server, "store/index").size(), 1u);
}

TEST_F(LXStoreScreensTest, NoStorePageNameShowsTheErrorAtOnce) {
  // A missing name and an empty one are treated alike.
  for (const char* uri : {"qor:///store_index/", "qor:///store_index/?name="}) {
    SCOPED_TRACE(uri);
    auto screen = open<LXStoreIndexViewController>(uri);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->lx_screenName(), "StoreIndex");
    screen->reloadData();
    // Nothing is pumped between the reload and this check, so the error view must be up by the
    // time reloadData returns.
    EXPECT_TRUE(screen->webView()->isShowingErrorView());
    EXPECT_TRUE(screen->evaluatedScripts().empty());
  }
  EXPECT_TRUE(storeRequests(*server, "store/index").empty());
}

TEST_F(LXStoreScreensTest, HostileTextsReachThePageAsData) {
  auto screen = open<LXStoreIndexViewController>("qor:///store_index/?name=hostile");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  // A quote left bare in the title would end the literal early, and the shortened text would no
  // longer parse as JSON.
  auto sections = hvk_objectFromJSONString(argumentOf(screen->evaluatedScripts()[0], "renderSections"));
  ASSERT_TRUE(sections && sections->isArray() && sections->count() == 1);
  std::string title = sections->arrayItems()[0]["title"].string();
  // The three searches cover a quote with a closing script tag, a line separator that JSON allows
  // raw, and a character that takes four bytes in UTF-8.
  EXPECT_NE(title.find("'</script>"), std::string::npos);
  EXPECT_NE(title.find("\u2028"), std::string::npos);
  EXPECT_NE(title.find("\U0001F4DA"), std::string::npos);
}

TEST_F(LXStoreScreensTest, SectionPagesAskTheirOwnNameWhateverTheRoute) {
  // The first route carries another page's name in its query, and the screen must still ask for
  // its own.
  struct Case {
    const char* uri;
    const char* name;
    const char* title;
  } cases[] = {{"qor:///column/?name=orvane", "column", "Column"}, {"qor:///orvane/", "orvane", "Orvane"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    server->clearRequests();
    auto screen = open<LXStoreTagListViewController>(c.uri);
    ASSERT_NE(screen, nullptr);
    // The bar's title is there before the reload, so it does not wait for a reply.
    EXPECT_EQ(screen->barTitle(), c.title);
    screen->reloadData();
    ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
    auto asked = storeRequests(*server, "page_meta");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, (std::map<std::string, std::string>{{"name", c.name}}));
    auto reply = hvk_objectFromJSONString(argumentOf(screen->evaluatedScripts()[0], "renderSections"));
    // These pages receive the whole reply object, where the named store pages receive a bare list
    // of sections.
    ASSERT_TRUE(reply && reply->isDictionary());
    EXPECT_EQ((*reply)["tags"].count(), 3u);
  }
}

TEST_F(LXStoreScreensTest, ASectionPageThatFailsShowsTheError) {
  // The reply is scripted before the reload, so that this screen's first request meets it.
  server->scriptReply(scriptedGET("page_meta", 500, "{}"));
  auto screen = open<LXStoreColumnHomeViewController>("qor:///column/");
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
  EXPECT_TRUE(screen->evaluatedScripts().empty());
}

// How a section page fails to come, a test each: each opens the page afresh.
class LXStoreSectionPageFailedTest : public LXStoreScreensTest, public ::testing::WithParamInterface<FailedReply> {};

// However the page fails, it shows the error with its refresh button, which
// asks again and draws the page once the server is well.
TEST_P(LXStoreSectionPageFailedTest, ShowsTheErrorWithARetry) {
  // Some cases draw the page once in another screen first, so that the failure is also met after a
  // success. The bad reply is scripted only afterwards, or that first screen would use it up.
  if (GetParam().afterAGoodReply) {
    auto first = open<LXStoreColumnHomeViewController>("qor:///column/");
    first->reloadData();
    ASSERT_TRUE(pumpMainUntil([&] { return !first->evaluatedScripts().empty(); }));
  }
  server->scriptReply(scriptedGET("page_meta", GetParam().status, GetParam().body));
  auto screen = open<LXStoreColumnHomeViewController>("qor:///column/");
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
  EXPECT_TRUE(screen->evaluatedScripts().empty());
  const Ref<LXWebErrorView>& error = screen->webView()->defaultErrorView();
  ASSERT_FALSE(error->refreshButton()->isHidden()) << "the only way back must not be leaving the screen";

  // Removes any scripted reply still waiting, so that the retry meets the publisher's normal page.
  server->clearScripts();
  // Sends the button's own event, as a tap would, so the path from the button to the reload is
  // covered as well.
  error->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  // A good retry must also take the error view away, not just draw beneath it.
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
  auto reply = hvk_objectFromJSONString(argumentOf(screen->evaluatedScripts()[0], "renderSections"));
  ASSERT_TRUE(reply && reply->isDictionary());
  EXPECT_EQ((*reply)["tags"].count(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    AFailedSectionPage, LXStoreSectionPageFailedTest,
    ::testing::ValuesIn(failedReplies({
        {"truncated JSON", 200, R"({"name": "column", "tags": [{"id": 1, "title": "Ong)"},
        {"sections of the wrong types", 200, R"({"name": "column", "tags": [null, 5, "Ongoing"]})"},
        {"a reply of another shape", 200, R"("column")"},
    })),
    failedReplyTestName);

// Sections that are all there yet none of which could be drawn, in a page of them.
std::vector<FailedReply> unreadableSections() {
  std::vector<FailedReply> replies = unreadableRows(Value::dictionary(
      {{"id", 1}, {"title", "Ongoing"}, {"works", Value::array({Value::dictionary({{"id", 1}, {"title", "T"}})})}}));
  // Each body starts as a bare list of rows and becomes the tags of a page that is complete
  // otherwise, so the failure can come only from the rows.
  for (FailedReply& reply : replies) reply.body = R"({"name": "column", "title": "Column", "tags": )" + reply.body + "}";
  return replies;
}
// A second set of cases for the same test; its own prefix keeps the names apart from the first
// set's.
INSTANTIATE_TEST_SUITE_P(UnreadableSections, LXStoreSectionPageFailedTest, ::testing::ValuesIn(unreadableSections()),
                         failedReplyTestName);

TEST_F(LXStoreScreensTest, AuthorPageWithItsDisplay) {
  auto screen = open<LXStoreAgentViewController>("qor:///agent/?id=7&display=grid");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->lx_screenName(), "WorksList:agent");
  screen->reloadData();
  // An author page comes in two scripts, the author's details first and then the works, so the
  // wait is for both.
  ASSERT_TRUE(pumpMainUntil([&] { return screen->evaluatedScripts().size() >= 2; }));
  EXPECT_EQ(storeRequests(*server, "agents/7").size(), 1u);
  auto works = storeRequests(*server, "works");
  ASSERT_EQ(works.size(), 1u);
  EXPECT_EQ(works[0].query.at("id"), "7");
  EXPECT_EQ(works[0].query.at("type"), "agent");
  EXPECT_EQ(works[0].query.at("start"), "0");
  // No limit is sent, so the publisher sets the page size. The 20 works it returns become the
  // offset of the next page.
  EXPECT_EQ(works[0].query.count("limit"), 0u);
  const auto& scripts = screen->evaluatedScripts();
  // The display value travels as the only item of a JSON array and is taken out with [0], so
  // whatever text the route held reaches the page as a string.
  EXPECT_EQ(scripts[0].rfind("window.list_display=JSON.parse('[\"grid\"]')[0];window.works_uri='", 0), 0u) << scripts[0];
  auto info = hvk_objectFromJSONString(argumentOf(scripts[0], "renderAuthorInfo"));
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["name"].string(), "Sample House");
  EXPECT_NE(scripts[1].find("', 'append');"), std::string::npos);
  auto list = hvk_objectFromJSONString(argumentOf(scripts[1], "renderList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), 20u);
  EXPECT_EQ(screen->manager()->offset(), 20u);
}

TEST_F(LXStoreScreensTest, AuthorDisplayIsTextNotScript) {
  // Decoded, the display value holds quotes, a call and a newline. If it were pasted into the
  // script as it stands, the first quote would end the literal and the call would run.
  auto screen = open<LXStoreAgentViewController>("qor:///agent/?id=7&display=x%27%3Balert(1)%3B%27%0A");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->listDisplay(), "x';alert(1);'\n");
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  // The display global comes first in the script, so the first JSON.parse found is the one that
  // holds it.
  auto display = hvk_objectFromJSONString(argumentOf(screen->evaluatedScripts()[0], "JSON.parse"));
  ASSERT_TRUE(display && display->isArray());
  EXPECT_EQ(display->arrayItems()[0].string(), "x';alert(1);'\n");
}

TEST_F(LXStoreScreensTest, AuthorFailures) {
  {
    SCOPED_TRACE("no such author");
    auto screen = open<LXStoreAgentViewController>("qor:///agent/?id=999");
    screen->reloadData();
    ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
    // The works are not asked for when the author cannot be found.
    EXPECT_TRUE(storeRequests(*server, "works").empty());
  }
  {
    SCOPED_TRACE("the first page of works fails");
    // Only the works are scripted to fail; the author's details come as usual. The screen then
    // shows both a message and the error view.
    server->scriptReply(scriptedGET("works", 500, "{}"));
    auto screen = open<LXStoreAgentViewController>("qor:///agent/?id=7");
    screen->reloadData();
    ASSERT_TRUE(pumpMainUntil([&] { return !screen->hudMessages().empty(); }));
    EXPECT_EQ(screen->hudMessages(), std::vector<std::string>{"Network failure"});
    EXPECT_TRUE(screen->webView()->isShowingErrorView());
  }
}

}  // namespace

namespace {

// The value a script gives the page global: JSON.parse('[…]')[0].
Value globalArgument(const std::string& script, const std::string& global) {
  // The script is cut at this global's assignment, because argumentOf takes the first JSON.parse
  // it meets and several globals are set the same way. For list_display it then reads that value
  // and not the one of list_type.
  size_t at = script.find("window." + global + "=JSON.parse('");
  if (at == std::string::npos) return Value("<no global>");
  auto array = hvk_objectFromJSONString(argumentOf(script.substr(at), "JSON.parse"));
  return array ? array->at(0) : Value("<not JSON>");
}

// The tab bar's owner, as the root container is.
class TabBarRoot : public UIViewController, public ZKTabBarOwner {
 public:
  // The bar and guide are made with the controller and stay the same objects, so the test can
  // watch the bar's alpha directly.
  Ref<ZKTabBar> zk_tabBar() const override { return bar; }
  Ref<ZKLayoutGuide> zk_tabBarLayoutGuide() const override { return guide; }
  Ref<ZKTabBar> bar = ZKTabBar::create();
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
};

// A works list keeps the kit tab bar, but not under an open filter panel:
// the bar fades out with the first panel, back in with the last one gone,
// out again when the list reappears with a panel open, and in as it goes.
TEST_F(LXStoreScreensTest, AnOpenFilterPanelFadesTheTabBar) {
  ZKKitInstall();
  auto window = UIWindow::create();
  auto root = std::make_shared<TabBarRoot>();
  // The bar is put into a real window under its owner, and the list is presented from that owner.
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->view()->addSubview(root->bar);
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21");
  ASSERT_NE(screen, nullptr);
  root->presentViewController(screen, false);
  pumpMainUntilIdle();
  ASSERT_DOUBLE_EQ(root->bar->alpha(), 1);
  LXStoreWorksListFilterView& filter = *screen->filterView();
  // Calls the filter view's delegate methods directly, so no panel has to be opened on screen.
  screen->storeWorksListFilterViewWillShowPanel(filter);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 0);
  // A second panel replacing the first: one shown more, one hidden, the bar stays away.
  screen->storeWorksListFilterViewWillShowPanel(filter);
  // The screen counts panels: one, then two, then one again. The bar may return only at zero, so a
  // hide that still leaves a panel open must not bring it back.
  screen->storeWorksListFilterViewWillHidePanel(filter);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 0);
  EXPECT_EQ(screen->numberOfPresentedFilterPanels(), 1u);
  // Leaving the screen brings the bar back but does not close the panel. The count stays at 1,
  // which is why the bar fades out again on return.
  screen->viewWillDisappear(false);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 1);
  screen->viewWillAppear(false);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 0);
  screen->storeWorksListFilterViewWillHidePanel(filter);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 1);
  EXPECT_EQ(screen->numberOfPresentedFilterPanels(), 0u);
  // Ends the presentation and lets its remaining work run before the window goes.
  root->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
}

TEST_F(LXStoreScreensTest, ACategoryListShowsItsHeaderAndPages) {
  // The sort is given in capitals; it must still select the newest order below and go out to the
  // server in lower case.
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21&display=grid&sort=NEW");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->lx_screenName(), "WorksList:kind");
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  const std::string& script = screen->evaluatedScripts()[0];
  // A list's first script holds the globals, the header and the first page of works together, so
  // all three are read from the same text.
  EXPECT_EQ(globalArgument(script, "list_type"), Value("kind"));
  EXPECT_EQ(globalArgument(script, "list_display"), Value("grid"));
  auto info = hvk_objectFromJSONString(argumentOf(script, "renderListInfo"));
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["need_filter"], Value(1));
  // The page's heading names the subcategory; the bar names its parent.
  EXPECT_EQ((*info)["title"], Value("Ancient"));
  auto list = hvk_objectFromJSONString(argumentOf(script, "renderList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), 20u);
  // The bar has the parent's name, while the filter keeps the subcategory that the route asked
  // for, 21.
  EXPECT_EQ(screen->titleLabel()->text(), "History");
  EXPECT_FALSE(screen->filterView()->isHidden());
  EXPECT_EQ(screen->filterView()->sortCriteria(), LXStoreWorksListSortCriteriaNewest);
  ASSERT_TRUE(screen->filterView()->category());
  EXPECT_EQ(screen->filterView()->category()->categoryID(), 21u);

  // The next page starts at 20, after the works already shown, and brings the last 5 of 25. It
  // goes out as an append, so the page adds to its list and does not replace it.
  screen->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->evaluatedScripts().size() == 2; }));
  EXPECT_NE(screen->evaluatedScripts()[1].find("', 'append');"), std::string::npos);
  auto rest = hvk_objectFromJSONString(argumentOf(screen->evaluatedScripts()[1], "renderList"));
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->count(), 5u);
  auto works = storeRequests(*server, "works");
  ASSERT_EQ(works.size(), 2u);
  EXPECT_EQ(works[1].query.at("start"), "20");
  // The sort is sent with the further page too; otherwise the two pages could come from
  // differently ordered lists.
  EXPECT_EQ(works[1].query.at("sort"), "new");
}

// A pull while a further page is on its way drops that page; a failed pull
// says so in the HUD, keeps the error view away and leaves the list on the
// page as it was, so that the next pull fills it again.
TEST_F(LXStoreScreensTest, AWorksListPulledToRefresh) {
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->evaluatedScripts().size() == 1; }));
  // The two calls follow each other with no pumping between them, so the pull starts before the
  // main queue can handle an answer to the further page.
  screen->_loadMoreData();
  screen->lx_pullToRefresh();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->evaluatedScripts().size() == 2; }));
  // Gives the dropped page time to turn up. The count must still be 2, and the second script must
  // be a full redraw with its header, not an append.
  pumpMainUntilIdle();
  ASSERT_EQ(screen->evaluatedScripts().size(), 2u);
  EXPECT_EQ(screen->evaluatedScripts()[1].find("'append'"), std::string::npos);
  EXPECT_NE(screen->evaluatedScripts()[1].find("renderListInfo("), std::string::npos);

  // Pages are not drawn here: the list's page counts as shown once its
  // loading view is gone.
  screen->webView()->loadingView()->removeFromSuperview();
  // Fails the header request of the next pull, after a list has already been shown. That is what
  // sets it apart from a failed first load, which brings up the error view.
  server->scriptReply(scriptedGET("works/list_meta", 500, "{}"));
  screen->lx_pullToRefresh();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->hudMessages().empty(); }));
  EXPECT_EQ(screen->hudMessages(), std::vector<std::string>{"Network failure"});
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
  // No new page, no loading view over the old one: the list stays.
  EXPECT_EQ(screen->webView()->loadingView()->superview(), nullptr);
  EXPECT_EQ(screen->evaluatedScripts().size(), 2u);

  // The scripted failure is used up, so this pull gets a normal answer and draws the list a third
  // time.
  screen->lx_pullToRefresh();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->evaluatedScripts().size() == 3; }));
  EXPECT_NE(screen->evaluatedScripts()[2].find("renderList("), std::string::npos);
  EXPECT_EQ(screen->webView()->loadingView()->superview(), nullptr);
}

TEST_F(LXStoreScreensTest, AWorksListInTheDarkTheme) {
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21");
  ASSERT_NE(screen, nullptr);
  // The theme is set before the reload, so that the first script already switches the page to
  // dark.
  screen->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  EXPECT_NE(screen->evaluatedScripts()[0].find("classList.toggle('dark', true)"), std::string::npos);
  // The title (the category's parent, once the tree is in) in the bar's dark grey.
  screen->view()->setNeedsLayout();
  screen->view()->layoutIfNeeded();
  EXPECT_TRUE(screen->titleLabel()->textColor()->isEqual(*UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1)));
  EXPECT_EQ(screen->titleBarOverlayView()->style(), 1);
  // A separator colour is held in a variant. get_if gives null for another kind of value, and the
  // reference inside may be null too, so both are checked before the colour is compared.
  ASSERT_EQ(screen->titleBarSeparatorView()->separatorColors().size(), 1u);
  const auto* line = std::get_if<Ref<UIColor>>(&screen->titleBarSeparatorView()->separatorColors()[0]);
  ASSERT_TRUE(line && *line);
  EXPECT_TRUE((*line)->isEqual(*UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1)));
  // The screen's view must carry the style as well, not only the controls set above.
  EXPECT_EQ(zk_themeStyle(*screen->view()), ZKThemeStyleDark);
}

TEST_F(LXStoreScreensTest, AWorksListShowsOutsideTextAsText) {
  server->scriptReply(scriptedGET("works", 200, R"([{"id":1,"title":"'</script>\u2028x"}])", {{"X-Count", "1"}}));
  // The id is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. The list
  // must load all the same, with the type and display text passed through as data.
  auto screen = open<LXStoreWorksListViewController>(
      "qor:///works_list/?type=x%27%3Balert(1)%3B%27&display=%3C%2Fscript%3E%E2%80%A8&id=18446744073709551616");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  const std::string& script = screen->evaluatedScripts()[0];
  EXPECT_EQ(globalArgument(script, "list_type"), Value("x';alert(1);'"));
  EXPECT_EQ(globalArgument(script, "list_display"), Value("</script>\u2028"));
  auto list = hvk_objectFromJSONString(argumentOf(script, "renderList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->at(0)["title"].string(), "'</script>\u2028x");
  // A type the list does not know gets no filter strip.
  EXPECT_TRUE(screen->filterView()->isHidden());
}

TEST_F(LXStoreScreensTest, AWorksListWhoseHeaderFailsShowsTheErrorView) {
  // Only the header is scripted to fail. Without it nothing is drawn, whatever becomes of the
  // works.
  server->scriptReply(scriptedGET("works/list_meta", 500, "{}"));
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=topic&id=42");
  ASSERT_NE(screen, nullptr);
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }));
  EXPECT_TRUE(screen->evaluatedScripts().empty());
}

}  // namespace

namespace {

TEST_F(LXStoreScreensTest, ATopicListSharesItsPageWithItsOwnTitle) {
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=topic&id=42&title=Old%20%26%20%23name");
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->shareButton());
  // There is nothing to share before the list has loaded, so the button starts hidden.
  EXPECT_TRUE(screen->shareButton()->isHidden());
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  EXPECT_FALSE(screen->shareButton()->isHidden());
  // A topic list shows the share button in place of search and category; the category list further
  // down has it the other way round.
  EXPECT_TRUE(screen->searchButton()->isHidden() && screen->categoryButton()->isHidden());
  auto item = screen->topicActivityItemSource();
  ASSERT_TRUE(item);
  const std::string url = item->topicURL();
  // Only the last 10 characters are compared, the length of /topic/42/, so the test does not
  // depend on the server's address.
  EXPECT_EQ(url.substr(url.size() - 10), "/topic/42/");
  // The title shared is the one from the server's header, not the old one in the route.
  EXPECT_EQ(item->topicTitle(), "Topic: Long summer reads");
  EXPECT_EQ(item->topicDescription(), std::optional<std::string>("Books for the long days"));

  auto category = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21&title=X");
  category->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !category->evaluatedScripts().empty(); }));
  EXPECT_TRUE(category->shareButton()->isHidden());
  // A category list has nothing to share, even when its route gives a title.
  EXPECT_FALSE(category->topicActivityItemSource());
  EXPECT_FALSE(category->searchButton()->isHidden() || category->categoryButton()->isHidden());
}

}  // namespace

namespace {

// The list's own bar: a blurred band from the screen's top to the bar's
// bottom, the 44-point bar, the hairline under both, the title centred between
// back and search, and the strip and the page below the hairline. The shared
// bar stays hidden.
TEST_F(LXStoreScreensTest, AWorksListDrawsItsOwnTitleBar) {
  // The profile is set before the screen is made, and the inset further down is read from the same
  // profile.
  ScopedDeviceProfile device("iphone-4.7");
  auto screen = open<LXStoreWorksListViewController>("qor:///works_list/?type=kind&id=21");
  ASSERT_NE(screen, nullptr);
  screen->view()->setFrame(CGRectMake(0, 0, 375, 667));
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->evaluatedScripts().empty(); }));
  // Forces a fresh layout after the load, so the frames read below belong to the loaded title and
  // not to the empty bar.
  screen->view()->setNeedsLayout();
  screen->view()->layoutIfNeeded();
  expectStoreTitleBar(*screen, 375, 26);
  // The filter strip must begin exactly where the hairline ends, with no gap or overlap.
  EXPECT_EQ(screen->filterView()->frame().origin.y, CGRectGetMaxY(screen->titleBarSeparatorView()->frame()));
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  EXPECT_EQ(screen->titleLabel()->text(), "History");
  // The share button is hidden on a category list but is still laid out, its right edge one page
  // inset from the screen's edge.
  EXPECT_EQ(CGRectGetMaxX(screen->shareButton()->frame()), 375 - inset);
}

}  // namespace
