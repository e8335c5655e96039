/*
 * Runs the gift list screen, one web view for received gifts and one for sent packs, against a
 * loopback server and the real web engine. push() opens the screen on a tab and returns once its
 * first load has ended, well or badly; tests then look at the paging state, the page's own
 * elements through script, and the server's request log. Two kinds of time are at work: the app's
 * manual clock, and the real time the server and web process take, and waitUntil() moves both.
 * Tests steer the server's answers through total and body, which its handler reads under the
 * mutex.
 */
#include "gifts/LXGiftListViewController.h"

#include <mutex>

#include "app/LXUser.h"
#include "gifts/LXGiftsNeighbours.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRefreshControl.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXRouteScreens.h"

namespace {

constexpr uint64_t kReader = 1001;

class LXGiftListViewControllerTest : public ShellTest {
 protected:
  // Runs once for the suite. The app home is chosen before the templates manager is first asked
  // for here, and the call is made for that effect alone.
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }

  void SetUp() override {
    // The routes are in place before the base set-up and the sign-in, so no early request can miss
    // them.
    for (const char* tab : {"received", "packs"}) {
      const bool received = std::string(tab) == "received";
      server.route(std::string("/api/v2/gifts/") + tab,
                   [this, received](const httplib::Request& request, httplib::Response& response) {
                     // Both parameters must be present and numeric: a missing one reads as an
                     // empty string, on which std::stoul throws.
                     const size_t start = std::stoul(request.get_param_value("start"));
                     const size_t limit = std::stoul(request.get_param_value("limit"));
                     // The handler runs on a server thread while the test may be changing body,
                     // hence the lock.
                     std::lock_guard lock(mutex);
                     // This answer carries no X-Count header, unlike a normal page.
                     if (!body.empty()) return response.set_content(body, "application/json");
                     // With total 30 and limit 12, start 24 gives min(12, 6) = 6 entries. The test
                     // for start >= total comes first because the unsigned total - start would
                     // otherwise wrap to a huge number.
                     const size_t count = start >= total ? 0 : std::min(limit, total - start);
                     response.set_header("X-Count", std::to_string(total));
                     Value list = Value::Array();
                     for (size_t i = start; i < start + count; ++i) {
                       const std::string n = std::to_string(i + 1);
                       // Numbers count from 1, so the page at start 12 begins with r13. The markup
                       // in the message is there to check that the page shows it as plain text.
                       list.append(received ? Value::dictionary({{"uuid", "r" + n},
                                                                 {"message", "Gift <b>" + n + "</b>"},
                                                                 {"giver", Value::dictionary({{"name", "Giver " + n}})},
                                                                 {"works", Value::dictionary({{"title", "Book " + n}})}})
                                            : Value::dictionary({{"hash_code", "p" + n},
                                                                 {"quantity", 3},
                                                                 {"works", Value::dictionary({{"title", "Pack " + n}})}}));
                     }
                     response.set_content(list.description(), "application/json");
                   });
    }
    ShellTest::SetUp();
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    LXGiftsRegisterNeighbours();
    signInAs(kReader);
    // The tests tap and measure real pages, so without a display they stop here.
    ASSERT_TRUE(WebEngine::shared().hasDisplay());
  }
  std::string serverURL() const override { return server.baseURL(); }

  // Pumps the main queue until the condition holds, moving the manual clock 0.05 on at each check;
  // otherwise anything timed by that clock would stand still while the server and web process
  // work. The closing half second lets what the condition set off settle. Running out of time is a
  // fatal failure, but it returns from this helper alone and the calling test goes on.
  void waitUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          clock.advance(0.05);
          return condition();
        },
        kLoadCapSeconds));
    advance(0.5);
  }
  // Keeps the query of each request for the tab, in order: "/api/v2/gifts/packs?limit=12&start=0"
  // gives "?limit=12&start=0". A target without "?" would make substr throw.
  std::vector<std::string> targets(const std::string& tab) const {
    std::vector<std::string> found;
    for (const auto& request : server.requests())
      if (request.path == "/api/v2/gifts/" + tab) found.push_back(request.target.substr(request.target.find('?')));
    return found;
  }
  std::string run(const _LXGiftListViewController_WebView& list, const std::string& script) {
    return list.webView()->stringByEvaluatingJavaScriptFromString(script).value_or("");
  }
  // The leading "0" turns an empty script result into 0 instead of an exception, and "12" into
  // "012", which std::stoul still reads as decimal 12.
  size_t entries(const _LXGiftListViewController_WebView& list) {
    return std::stoul("0" + run(list, "document.querySelectorAll('.entry').length"));
  }
  bool infiniteScrolling(const _LXGiftListViewController_WebView& list) {
    return showsInfiniteScrolling(*list.webView()->scrollView());
  }
  // The server well again, the error view's retry and the first page it brings.
  void retryBringsTheFirstPage(_LXGiftListViewController_WebView& list) {
    {
      // The lock ends with this block. Held through the wait below, it would block the handler
      // that has to answer the retry.
      std::lock_guard lock(mutex);
      body.clear();
    }
    list.errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // A hidden activity indicator alone could mean that the retry has not begun; start above 0
    // shows that a page has landed.
    waitUntil([&] { return !list.showsActivityIndicatorView() && list.pagination().start > 0; });
    EXPECT_FALSE(list.showsErrorView());
    EXPECT_EQ(entries(list), 12u);
  }
  Ref<LXGiftListViewController> push(uint64_t tab) {
    auto screen = LXGiftListViewController::initWithIndexOfSelectedItem(tab);
    root->lx_pushViewController(screen, false);
    settle();
    const auto& list = *screen->webViews()[screen->indexOfSelectedItem()];
    // Either outcome ends the wait, so tests of failing replies can use push() as well.
    waitUntil([&] { return list.showsErrorView() || !list.showsActivityIndicatorView(); });
    return screen;
  }

  // Declared before the server on purpose: members are destroyed in reverse order, so the server
  // goes first, while the mutex, total and body its handler uses still exist.
  std::mutex mutex;
  size_t total = 30;
  std::string body;  // replaces the list when set
  LoopbackServer server;
};

TEST_F(LXGiftListViewControllerTest, TheRouteChoosesTheTab) {
  struct Case {
    const char* name;
    Value arguments;
    uint64_t tab;
  };
  // An index with no tab of its own, such as 2, falls back to the received gifts, just like a
  // missing one.
  const Case cases[] = {
      {"tab 1 opens the sent packs", Value::dictionary({{"indexOfSelectedItem", 1}}), 1},
      {"tab 0 the received gifts", Value::dictionary({{"indexOfSelectedItem", 0}}), 0},
      {"tab 2 the received gifts", Value::dictionary({{"indexOfSelectedItem", 2}}), 0},
      {"no tab the received gifts", Value::Dictionary{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::dynamic_pointer_cast<LXGiftListViewController>(LXRouteScreens::make(
        LXGiftListViewController::kClassName, LXGiftListViewController::kInitializer, c.arguments));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->indexOfSelectedItem(), c.tab);
  }
  auto plain = std::dynamic_pointer_cast<LXGiftListViewController>(LXNeighbours::make<UIViewController>(
      LXGiftListViewController::kClassName));
  ASSERT_TRUE(plain) << "the plain screen is the real one";
  EXPECT_EQ(plain->indexOfSelectedItem(), 0u);
}

TEST_F(LXGiftListViewControllerTest, TabTitlesCountOnlyOnceBothCountsAreKnown) {
  auto screen = push(1);
  auto titles = [&] {
    return screen->tabSegmentedControl()->items()[0]->title() + " | " + screen->tabSegmentedControl()->items()[1]->title();
  };
  EXPECT_EQ(titles(), "Received | Sent");
  EXPECT_EQ(screen->webViews()[1]->pagination().start, 12u) << "the sent tab shows first";
  EXPECT_FALSE(screen->webViews()[0]->webView()->request()) << "a tab loads once it shows";

  // Setting the number changes no title by itself; the screen reads the counts when the
  // notification arrives.
  context->user()->numberOfReceivedGifts = 30;
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserUpdatedNotification, context->user());
  EXPECT_EQ(titles(), "Received | Sent") << "one count alone";
  context->user()->numberOfSentGifts = 5;
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserUpdatedNotification, context->user());
  EXPECT_EQ(titles(), "Received (30) | Sent (5)");
  EXPECT_EQ(targets("packs").size(), 1u) << "counts do not reload the lists";
}

TEST_F(LXGiftListViewControllerTest, PagesComeTwelveAtATimeUntilTheCount) {
  auto screen = push(0);
  const auto& list = screen->webViews()[0];
  ASSERT_FALSE(list->showsErrorView());
  EXPECT_EQ(list->pagination().start, 12u);
  // The page holds 12 entries, so 30 can only have come from the X-Count header.
  EXPECT_EQ(list->pagination().total, 30u);
  EXPECT_TRUE(infiniteScrolling(*list));
  // Each page's height reaches the scroll view, or a finger could not reach the next.
  UIScrollView& scroll = *list->webView()->scrollView();
  waitUntil([&] { return scroll.contentSize().height > scroll.bounds().size.height; });
  const double firstHeight = scroll.contentSize().height;
  screen->_loadMoreDataForWebView(list);
  waitUntil([&] { return list->pagination().start > 12; });
  EXPECT_TRUE(infiniteScrolling(*list));
  waitUntil([&] { return scroll.contentSize().height > firstHeight; });
  screen->_loadMoreDataForWebView(list);
  waitUntil([&] { return list->pagination().start > 24; });
  // 12 + 12 + 6 = 30 reaches the total, which turns infinite scrolling off.
  EXPECT_EQ(list->pagination().start, 30u);
  EXPECT_FALSE(infiniteScrolling(*list));
  EXPECT_EQ(targets("received"), (std::vector<std::string>{"?limit=12&start=0", "?limit=12&start=12", "?limit=12&start=24"}));
  EXPECT_EQ(entries(*list), 30u);
  // User text is text, never markup.
  EXPECT_EQ(run(*list, "document.querySelectorAll('.entry b').length"), "0");
  EXPECT_EQ(run(*list, "document.querySelector('.message').textContent"), "Gift <b>1</b>");
}

TEST_F(LXGiftListViewControllerTest, AnEmptyListEndsPaging) {
  // An empty array is a good reply: the page shows its empty note and not the error view.
  total = 0;
  auto screen = push(0);
  const auto& list = screen->webViews()[0];
  EXPECT_FALSE(list->showsErrorView());
  EXPECT_EQ(list->pagination().start, 0u);
  EXPECT_FALSE(infiniteScrolling(*list));
  EXPECT_EQ(entries(*list), 0u);
  EXPECT_EQ(run(*list, "document.getElementById('empty').hidden"), "false");
}

TEST_F(LXGiftListViewControllerTest, APullDuringALoadMoreDropsItsReply) {
  auto screen = push(0);
  const auto& list = screen->webViews()[0];
  screen->_loadMoreDataForWebView(list);
  // Follows the load-more call with no pumping in between, so that request is still unanswered
  // when the pull starts.
  lx_triggerPullToRefresh(*list->webView()->scrollView());
  // The further page's request went out before the pull; its reply must not land.
  waitUntil([&] { return targets("received").size() >= 2; });
  // Leaves time for the outdated reply to arrive. Had it been accepted, the list would hold more
  // than the 12 entries of the first page.
  advance(2);
  // A busy machine may hand the pull's own reply over later still.
  waitUntil([&] { return list->pagination().start > 0; });
  EXPECT_EQ(list->pagination().start, 12u);
  EXPECT_EQ(entries(*list), 12u);
  EXPECT_TRUE(infiniteScrolling(*list));
}

TEST_F(LXGiftListViewControllerTest, AReplyThatIsNoListShowsTheErrorViewAndRetryLoadsAgain) {
  // Valid JSON, but an object where the list should be an array.
  body = R"({"uuid": "r1"})";
  auto screen = push(0);
  const auto& list = screen->webViews()[0];
  EXPECT_TRUE(list->showsErrorView());
  EXPECT_EQ(entries(*list), 0u);
  retryBringsTheFirstPage(*list);
}

// A tab's page whose entries are all there yet none can be drawn.
using UnreadableGifts = FailedReplyOfKind<uint64_t>;

std::vector<UnreadableGifts> unreadableGifts() {
  const Value received = Value::dictionary({{"uuid", "r1"},
                                            {"message", "Happy reading"},
                                            {"giver", Value::dictionary({{"name", "Giver"}})},
                                            {"works", Value::dictionary({{"title", "Book"}})}});
  const Value pack = Value::dictionary(
      {{"hash_code", "p1"}, {"quantity", 3}, {"taken_count", 1}, {"works", Value::dictionary({{"title", "Pack"}})}});
  // The kinds 0 and 1 are the tab indexes, which the test reads back through GetParam().kind. The
  // good rows serve as patterns from which the unreadable ones are made.
  std::vector<UnreadableGifts> cases = unreadableRowsOfKinds<uint64_t>({{0, "received", received}, {1, "packs", pack}});
  // A received gift shows no number to send as text.
  std::erase_if(cases, [](const UnreadableGifts& c) { return c.reply.name == "received numbers as strings"; });
  return cases;
}

class LXGiftListUnreadableTest : public LXGiftListViewControllerTest,
                                 public ::testing::WithParamInterface<UnreadableGifts> {};

// Entries none of which could be drawn are a failed load: the error view, not
// blank rows; its retry brings the list.
TEST_P(LXGiftListUnreadableTest, ShowTheErrorViewAndItsRetryBringsTheList) {
  const uint64_t tab = GetParam().kind;
  // Some cases need a good load first, to show that an earlier success does not hide the later
  // failure. That screen is popped, and the one under test is pushed anew.
  if (GetParam().reply.afterAGoodReply) {
    auto first = push(tab);
    ASSERT_EQ(entries(*first->webViews()[tab]), 12u);
    if (auto* navigation = first->navigationController()) navigation->popViewControllerAnimated(false);
    settle();
  }
  {
    std::lock_guard lock(mutex);
    body = GetParam().reply.body;
  }
  auto screen = push(tab);
  const auto& list = screen->webViews()[tab];
  EXPECT_TRUE(list->showsErrorView());
  EXPECT_EQ(entries(*list), 0u);
  retryBringsTheFirstPage(*list);
}

INSTANTIATE_TEST_SUITE_P(UnreadableEntries, LXGiftListUnreadableTest, ::testing::ValuesIn(unreadableGifts()),
                         failedReplyOfKindTestName<uint64_t>);

TEST_F(LXGiftListViewControllerTest, LinksAreTheGiftAndPackRoutesAndTheRestIsRefused) {
  // The values are percent-encoded: left bare, the "&" in "x/&y" would end the identifier and
  // start another parameter.
  EXPECT_EQ(LXGiftListViewController::gift_uri("a b"), "qor://p/gift?uuid=a%20b");
  EXPECT_EQ(LXGiftListViewController::gift_pack_uri("x/&y"), "qor://p/gift-pack?identifier=x%2F%26y");
  auto screen = push(0);
  const auto& list = *screen->webViews()[0];
  EXPECT_EQ(run(list, "qor_app.gift_uri('a b')"), "qor://p/gift?uuid=a%20b");
  auto opener = LXURLOpener::sharedOpener();

  struct Case {
    const char* name;
    std::string script;
    std::string opened;  // "" when refused
    bool ignoresHTTP;
    const char* tapped = nullptr;  // the element the user's finger taps after the script
  };
  // A gift route opens for a finger's tap but not for a click made by script, and setting location
  // from script opens nothing, be it a command, a web page or another screen. A web link clicked
  // by script does open. The ignore-HTTP option is true for the gift and false for the web link.
  const Case cases[] = {
      {"a tapped gift", "", "qor://p/gift?uuid=r1", true, ".entry"},
      {"a gift clicked by script", "document.querySelector('.entry').click()", "", false},
      {"a scripted opener command", "location.href = 'qor://open_url?url=https://x'", "", false},
      {"a scripted web page", "location.href = 'https://example.com/s'", "", false},
      {"another screen", "location.href = 'qor://p/profile?worksID=1'", "", false},
      {"a clicked web link",
       "var a = document.createElement('a'); a.href = 'https://example.com/c'; document.body.appendChild(a); a.click()",
       "https://example.com/c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = opener->requests().size();
    if (!c.script.empty()) run(list, c.script);
    if (c.tapped) {
      ASSERT_TRUE(tapElement(*list.webView(), c.tapped));
    }
    if (c.opened.empty()) {
      // A refusal leaves nothing to wait for, so half a second passes before the count is
      // compared.
      advance(0.5);
      EXPECT_EQ(opener->requests().size(), before);
      continue;
    }
    // The web process decides the navigation in its own time.
    waitUntil([&] { return opener->requests().size() > before; });
    ASSERT_EQ(opener->requests().size(), before + 1);
    EXPECT_EQ(opener->requests().back().url, c.opened);
    EXPECT_EQ(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].asBool(), c.ignoresHTTP);
  }
  EXPECT_EQ(entries(list), 12u) << "the list stays";
}

TEST_F(LXGiftListViewControllerTest, TheControlCollapsesWhileAListScrollsDown) {
  auto screen = push(0);
  // A list scrolls once its twelve entries' height reached the scroll view.
  UIScrollView& list = *screen->webViews()[0]->webView()->scrollView();
  waitUntil([&] { return list.contentSize().height > list.bounds().size.height; });
  const auto& control = *screen->tabSegmentedControl();
  const double h = control.frame().size.height;
  ASSERT_GT(h, 0);
  UITouchDriver touches(window, clock.clock());
  const CGRect bounds = window->bounds();
  const double x = CGRectGetMidX(bounds);
  const double y = CGRectGetMidY(bounds);

  struct Step {
    const char* name;
    double from, to;
    double rest;  // seconds held still before lifting
    bool shown;
  };
  // A finger moving up scrolls the list down. The second step pulls 0.7 of the control's height
  // into view, say 31 of 44 points, and holds still for half a second, so the shown part decides
  // and not the speed. The last moves just 20 points but lifts at once, so there the speed counts.
  // Each step starts from the state the one before left.
  const Step steps[] = {
      {"down past its height hides it", y + 100, y - 100, 0, false},
      {"a slow release with over half shown brings it back", y, y + h * 0.7, 0.5, true},
      {"down again hides it", y + 100, y - 100, 0, false},
      {"a flick toward the top shows it", y, y + 20, 0, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // The last argument leaves the finger down, so that wait() can hold it still before lift().
    touches.drag({x, s.from}, {x, s.to}, 0.2, 12, false);
    touches.wait(s.rest);
    touches.lift();
    advance(1);
    EXPECT_EQ(control.isHidden(), !s.shown);
    // The top constant is 0 when the control is shown and minus its full height when it is hidden;
    // it must not rest in between.
    EXPECT_EQ(screen->tabSegmentedControlTopConstant(), s.shown ? 0 : -h);
  }
  // Tapping the selected tab brings its list to the top.
  UIScrollView& scroll = list;
  scroll.setContentOffset({0, 300}, false);
  screen->segmentedControlDidSelectCurrentItem(*screen->tabSegmentedControl(),
                                               *screen->tabSegmentedControl()->items()[0], 0, nullptr);
  advance(1);
  // The top of the list is minus the top inset, not 0, because the inset lies above the content.
  EXPECT_EQ(scroll.contentOffset().y, -scroll.contentInset().top);
}

TEST_F(LXGiftListViewControllerTest, AListOfAnotherScreenIsAProgrammingError) {
  auto screen = push(0);
  auto other = LXGiftListViewController::initWithIndexOfSelectedItem(0);
  // The other screen's web views are needed, so its view is loaded first. The failing call runs in
  // a child process, so the abort does not end the test run; the message must match as well.
  other->loadViewIfNeeded();
  EXPECT_DEATH(screen->_reloadDataForWebView(other->webViews()[0]), "Unrecognized web view");
}

}  // namespace
