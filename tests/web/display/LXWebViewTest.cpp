/*
 * Drives a web view wrapper through page loads in a real engine, with its timers on a
 * hand-advanced clock, and checks what its delegate hears and which view is on top. The fixture
 * supplies a window, a detached view, a recording delegate and two small pages on disk. A test
 * attaches the view, loads a page, pumps the main queue until the engine has answered, then moves
 * the clock to carry the loading or error view through its delays. Engine work takes real time and
 * fades take clock time, so the two waits are kept apart. A second fixture loads the app's
 * template pages in two languages and compares their texts.
 */
#include "web/base/LXWebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/support/LoadCap.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/ProcessAppHome.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebLoadingView.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

// Callbacks become short strings in one list, so a test can compare a whole sequence, order and
// repeats included. Policy questions go to a list of their own and do not disturb that sequence.
struct Recorder : LXWebViewDelegate {
  std::vector<std::string> events;
  std::vector<int64_t> navigationTypes;
  std::function<int64_t(const std::string& url)> policy;

  void lx_webViewDidReloadContentViews(LXWebView&) override { events.push_back("reload"); }
  void lx_webViewWillReleaseResources(LXWebView&) override { events.push_back("release"); }
  // The duration arrives in seconds and is recorded in whole milliseconds: 0.3 becomes "willShow
  // 300".
  void lx_webViewWillShowContentView(LXWebView&, double duration) override {
    events.push_back("willShow " + std::to_string(int(duration * 1000)));
  }
  void lx_webViewDidShowContentView(LXWebView&) override { events.push_back("didShow"); }
  void lx_webViewDidShowLoadingView(LXWebView&) override { events.push_back("loading"); }
  // The type is recorded before the policy is consulted, so a refused navigation leaves a trace
  // too. With no policy set the navigation is allowed; a request without a URL is put to the
  // policy as an empty string.
  int64_t lx_webViewActionPolicy(LXWebView&, const NSURLRequest& request, int64_t type) override {
    navigationTypes.push_back(type);
    std::string url = request.URL() ? request.URL()->absoluteString() : "";
    return policy ? policy(url) : LXWebViewActionPolicyAllow;
  }
  void lx_webViewDidStartLoad(LXWebView&) override { events.push_back("start"); }
  void lx_webViewDidFinishLoad(LXWebView&) override { events.push_back("finish"); }
  // The code is part of the event text, and a null error is written as "fail 0".
  void lx_webViewDidFailLoadWithError(LXWebView&, const Ref<NSError>& error) override {
    events.push_back("fail " + std::to_string(error ? error->code() : 0));
  }
  // Compares the whole event: saw("fail") would not match "fail -999".
  bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

// Members are destroyed in reverse order, so the fixture lets go of the view and window before the
// clock and the temporary directories go away.
class LXWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HOME is set before the first use of the engine in this method. The assertion below is fatal:
    // without a display SetUp stops there and gtest skips the test body, so no test meets a null
    // view.
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    window = UIWindow::create();
    window->makeKeyAndVisible();
    // The view is created outside the window. Tests that care about the time before the first
    // layout add it themselves; the others call putInWindow().
    webView = LXWebView::create({0, 0, 375, 667});
    delegate = std::make_shared<Recorder>();
    webView->setDelegate(delegate);
    writeTextFile(pages.file("page.html"), "<title>page</title><p>page</p>");
    writeTextFile(pages.file("other.html"), "<title>other</title><p>other</p>");
  }

  // Entering the window builds the inner view, which records "reload"; the layout then makes the
  // wrapper ready to load. After this call the event list already holds that one entry.
  void putInWindow() {
    window->addSubview(webView);
    webView->layoutIfNeeded();
  }

  NSURLRequest pageRequest(const std::string& name) {
    return NSURLRequest(NSURL::URLWithString("file://" + pages.file(name)));
  }

  // The loading view counts as showing while the wrapper is its direct parent, whatever its alpha.
  bool loadingViewShows() { return webView->loadingView()->superview().get() == webView.get(); }

  // The inner view is done with its page (the wrapper may still hold the loading view).
  bool waitForInnerLoad() {
    return pumpMainUntil([&] { return !webView->uiWebView()->isLoading(); }, kLoadCapSeconds);
  }

  // Timers fire from the clock's own thread onto the main queue: what is due
  // arrives after a few turns, so a test waits for what it expects to see.
  void passTime(double seconds) {
    // Suits checks that something has not happened yet: the queue is drained, but no particular
    // event is awaited.
    clock.advance(seconds);
    pumpMainUntilIdle();
  }
  // The clock moves once, before the wait, so the condition has to come from timers due within
  // these seconds. The 5 caps the pumping and does not advance the clock.
  bool passTimeUntil(double seconds, const std::function<bool()>& condition) {
    clock.advance(seconds);
    return pumpMainUntil(condition, 5);
  }

  ScopedAppHome appHome;
  TempDir home;
  TempDir pages;
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXWebView> webView;
  std::shared_ptr<Recorder> delegate;
};

TEST_F(LXWebViewTest, AScriptAskedForBeforeTheFirstLayoutRunsOnceThePageLoadedBeforeTheLoadingViewGoes) {
  // putInWindow() is avoided here because it would lay the view out at once, and this test needs
  // the gap between entering the window and the first layout.
  window->addSubview(webView);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"reload"})) << "the inner view is built on entering a window";
  EXPECT_FALSE(webView->isReadyToLoad());

  webView->loadRequest(pageRequest("page.html"));
  std::optional<std::string> title;
  int calls = 0;
  // The callback checks the loading view itself, because by the time the pump returns the order of
  // the two could no longer be told.
  webView->eval("document.title", [&](const std::optional<std::string>& result) {
    title = result;
    ++calls;
    EXPECT_TRUE(loadingViewShows()) << "scripts run before the page is shown";
  });
  EXPECT_TRUE(loadingViewShows());
  EXPECT_FALSE(webView->uiWebView()->request()) << "nothing loads before the first layout";

  // The first layout releases the held request; the queued script follows once the page has
  // loaded.
  webView->layoutIfNeeded();
  EXPECT_TRUE(webView->isReadyToLoad());
  ASSERT_TRUE(pumpMainUntil([&] { return calls > 0; }, kLoadCapSeconds));
  EXPECT_EQ(title, "page");
  EXPECT_EQ(delegate->navigationTypes, (std::vector<int64_t>{-1})) << "the web view's 'other' reaches the delegate as -1";

  // The manual clock stood still during the load, so the grace time has yet to run: 0.49 leaves
  // the loading view up, and 0.01 more reaches 0.5 and removes it. The fade takes another 0.3.
  passTime(0.49);
  EXPECT_TRUE(loadingViewShows()) << "the loading view stays its grace time";
  EXPECT_FALSE(delegate->saw("finish"));
  ASSERT_TRUE(passTimeUntil(0.01, [&] { return !loadingViewShows(); }));
  EXPECT_EQ(webView->uiWebView()->alpha(), 1) << "the fade-in's end state";
  ASSERT_TRUE(passTimeUntil(0.3, [&] { return delegate->saw("didShow"); }));
  // "finish" comes after the grace time along with "willShow", not when the inner view is done
  // loading; "didShow" follows when the 300 ms fade ends.
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"reload", "loading", "start", "willShow 300", "finish", "didShow"}));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(webView->isLoading());

  // With no load open a script runs at once.
  std::optional<std::string> now;
  // The result is read on the next line without pumping, so the callback has to run inside eval().
  webView->eval("'a' + 'b'", [&](const std::optional<std::string>& result) { now = result; });
  EXPECT_EQ(now, "ab");
}

TEST_F(LXWebViewTest, QueuedScriptsRunInOrderEachWithItsOwnResult) {
  putInWindow();
  webView->loadRequest(pageRequest("page.html"));
  std::vector<std::string> results;
  for (const char* script : {"1", "window.x = 'b'", "x + 2", "throw Error('no')"}) {
    webView->eval(script, [&](const std::optional<std::string>& result) { results.push_back(result.value_or("<none>")); });
  }
  ASSERT_TRUE(pumpMainUntil([&] { return results.size() == 4; }, kLoadCapSeconds));
  EXPECT_EQ(results, (std::vector<std::string>{"1", "b", "b2", ""}));
}

TEST_F(LXWebViewTest, ASecondLoadDropsTheScriptsOfTheFirst) {
  putInWindow();
  webView->loadRequest(pageRequest("page.html"));
  bool droppedRan = false;
  webView->eval("'first'", [&](const std::optional<std::string>&) { droppedRan = true; });
  // Issued without pumping in between, so the first script is still queued when the second load
  // replaces its page.
  webView->loadRequest(pageRequest("other.html"));
  std::optional<std::string> title;
  webView->eval("document.title", [&](const std::optional<std::string>& result) { title = result; });
  ASSERT_TRUE(pumpMainUntil([&] { return title.has_value(); }, kLoadCapSeconds));
  EXPECT_EQ(title, "other");
  ASSERT_TRUE(passTimeUntil(0.5, [&] { return !loadingViewShows(); }));
  ASSERT_TRUE(passTimeUntil(0.3, [&] { return delegate->saw("didShow"); }));
  // Checked only after the second page is fully shown, which gives a late callback from the first
  // load time to turn up.
  EXPECT_FALSE(droppedRan);
  EXPECT_FALSE(delegate->saw("fail -999")) << "a load replaced by a newer one is no failure";
  EXPECT_FALSE(webView->isShowingErrorView());
}

TEST_F(LXWebViewTest, ACancelledNavigationDropsQueuedScriptsAndLaterOnesRunAtOnce) {
  // blocked.html is never written to disk. The refusal comes from this policy, and the missing
  // file never surfaces as an error.
  delegate->policy = [](const std::string& url) {
    return url.ends_with("blocked.html") ? LXWebViewActionPolicyCancel : LXWebViewActionPolicyAllow;
  };
  putInWindow();
  webView->loadRequest(pageRequest("blocked.html"));
  bool droppedRan = false;
  webView->eval("'dropped'", [&](const std::optional<std::string>&) { droppedRan = true; });
  // The recorded type is the signal to wait for, as a refused navigation brings no page whose end
  // could be awaited.
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->navigationTypes.empty(); }, kLoadCapSeconds));

  std::optional<std::string> now;
  // Were the refused load still counted as open, this script would be queued and the check below,
  // made without pumping, would find no value.
  webView->eval("'now'", [&](const std::optional<std::string>& result) { now = result; });
  EXPECT_EQ(now, "now");
  EXPECT_FALSE(webView->isShowingErrorView()) << "a refused navigation is no failure";

  // The next page runs only what was asked for after it opened.
  webView->loadRequest(pageRequest("page.html"));
  std::optional<std::string> title;
  webView->eval("document.title", [&](const std::optional<std::string>& result) { title = result; });
  ASSERT_TRUE(pumpMainUntil([&] { return title.has_value(); }, kLoadCapSeconds));
  EXPECT_EQ(title, "page");
  EXPECT_FALSE(droppedRan);
}

TEST_F(LXWebViewTest, AFailedLoadShowsTheErrorViewAndKeepsItsScriptsForTheNextPage) {
  putInWindow();
  // No test writes missing.html, so this navigation is allowed, starts and then fails.
  webView->loadRequest(pageRequest("missing.html"));
  std::optional<std::string> kept;
  webView->eval("document.title", [&](const std::optional<std::string>& result) { kept = result; });
  // isLoading() is also false before the load begins, so "start" has to be seen first for the
  // other two conditions to mean that the load has failed.
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->saw("start") && !webView->uiWebView()->isLoading() &&
                                         webView->isShowingErrorView(); },
                            kLoadCapSeconds));
  // rfind with position 0 tests for a prefix: any error code is accepted, but the failure must be
  // the latest event.
  ASSERT_EQ(delegate->events.back().rfind("fail ", 0), 0u) << delegate->events.back();
  EXPECT_TRUE(loadingViewShows()) << "the error view fades in under the loading view";
  EXPECT_TRUE(webView->uiWebView()->isHidden());
  EXPECT_EQ(webView->errorView()->alpha(), 0);
  // The failure goes through the same grace time as a success. After 0.5 the loading view leaves,
  // and within two further steps of 0.3 the error view is opaque and the inner view is unhidden
  // beneath it.
  ASSERT_TRUE(passTimeUntil(0.5, [&] { return !loadingViewShows(); }));
  passTime(0.3);
  ASSERT_TRUE(passTimeUntil(0.3, [&] { return !webView->uiWebView()->isHidden(); }))
      << "shown again, still under the error view";
  EXPECT_EQ(webView->errorView()->alpha(), 1);
  EXPECT_TRUE(webView->isShowingErrorView());
  EXPECT_FALSE(delegate->saw("finish")) << "no page was shown";
  EXPECT_FALSE(kept);

  // The page navigates on its own: the scripts wait for it and run there.
  webView->uiWebView()->loadRequest(pageRequest("other.html"));
  ASSERT_TRUE(pumpMainUntil([&] { return kept.has_value(); }, kLoadCapSeconds));
  EXPECT_EQ(kept, "other");
}

TEST_F(LXWebViewTest, TheLoadingViewStaysItsGraceTimeOrATenthMoreOnceItHas) {
  putInWindow();
  // The wait counts from the dismissal. Shown for less than 0.5, the view stays another 0.5; from
  // 0.5 on it stays 0.1. Shown for 0.2, it is still up 0.49 after the dismissal and gone at 0.5,
  // so 0.7 in all. The 0.5 case pins the boundary to the short wait.
  struct Case {
    double shownFor;
    double wait;
  };
  for (Case c : {Case{0.2, 0.5}, Case{2, 0.1}, Case{0.5, 0.1}}) {
    SCOPED_TRACE(c.shownFor);
    webView->showLoadingView();
    ASSERT_TRUE(loadingViewShows());
    passTime(c.shownFor);
    webView->dismissLoadingView();
    passTime(c.wait - 0.01);
    EXPECT_TRUE(loadingViewShows());
    EXPECT_TRUE(passTimeUntil(0.01, [&] { return !loadingViewShows(); }));
    // Lets the 0.3 fade run out, so that none of its timers fires during the next case.
    passTime(0.3);
  }
  // Showing twice puts one loading view up and tells the delegate once.
  delegate->events.clear();
  webView->showLoadingView();
  webView->showLoadingView();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"loading"}));

  // Without loading views nothing covers the page and nothing is told.
  webView->dismissLoadingView();
  ASSERT_TRUE(passTimeUntil(0.5, [&] { return !loadingViewShows(); }));
  delegate->events.clear();
  webView->setShowsLoading(false);
  webView->showLoadingView();
  EXPECT_FALSE(loadingViewShows());
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(LXWebViewTest, WithoutAutomaticDismissalTheLoadingViewStaysUntilTheScreenDismissesIt) {
  putInWindow();
  webView->setDismissLoadingViewAutomatically(false);
  webView->loadRequest(pageRequest("page.html"));
  bool ran = false;
  // The callback shows that the page has loaded, so from here on only the missing dismissal keeps
  // the loading view up.
  webView->eval("1", [&](const std::optional<std::string>&) { ran = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return ran; }, kLoadCapSeconds));
  passTime(5);
  EXPECT_TRUE(loadingViewShows());
  webView->dismissLoadingView();
  // By now the view has been up for 5, past its grace time, so 0.1 is enough. "finish" was held
  // back as well and arrives after the dismissal.
  ASSERT_TRUE(passTimeUntil(0.1, [&] { return !loadingViewShows(); }));
  EXPECT_TRUE(passTimeUntil(0.3, [&] { return delegate->saw("finish"); }));
}

// A screen whose data came before the view's first layout (from a cache, or a
// screen drawn late) has its page shown once it loads; the next load waits for
// a dismissal of its own.
TEST_F(LXWebViewTest, ADismissalAskedForBeforeTheFirstLayoutHoldsForThatLoadOnly) {
  window->addSubview(webView);
  webView->setDismissLoadingViewAutomatically(false);
  webView->loadRequest(pageRequest("page.html"));
  // Nothing has loaded at this point. The wrapper has to remember the request through the layout
  // and the load, then apply it when the page is there.
  webView->dismissLoadingView();
  webView->layoutIfNeeded();
  ASSERT_TRUE(waitForInnerLoad());
  ASSERT_TRUE(passTimeUntil(0.5, [&] { return !loadingViewShows(); }));
  ASSERT_TRUE(passTimeUntil(0.3, [&] { return delegate->saw("didShow"); }));

  webView->loadRequest(pageRequest("other.html"));
  bool ran = false;
  webView->eval("1", [&](const std::optional<std::string>&) { ran = true; });
  // Proves that the second page has loaded. The loading view that is still up after 5 more seconds
  // shows that the earlier dismissal was used up by the first load.
  ASSERT_TRUE(pumpMainUntil([&] { return ran; }, kLoadCapSeconds));
  passTime(5);
  EXPECT_TRUE(loadingViewShows());
}

TEST_F(LXWebViewTest, ResourcesAreReleasedOnlyOffScreenAndTheContentReloadsOnReturn) {
  putInWindow();
  EXPECT_FALSE(webView->releaseResources()) << "in a window";
  // The fixture's own reference keeps the view alive while it has no parent.
  webView->removeFromSuperview();
  EXPECT_TRUE(webView->releaseResources());
  EXPECT_FALSE(webView->uiWebView());
  EXPECT_FALSE(webView->releaseResources()) << "nothing left to drop";
  // The preset value tells a callback that ran with no result from one that never ran, which would
  // leave "unset" in place.
  std::optional<std::string> lost = "unset";
  webView->eval("1", [&](const std::optional<std::string>& result) { lost = result; });
  EXPECT_EQ(lost, std::nullopt) << "without an inner view a script is lost";

  // Entering a window is enough to rebuild the inner view; no layout is needed, and the delegate
  // hears a second "reload" so that it can load its content again.
  window->addSubview(webView);
  ASSERT_TRUE(webView->uiWebView());
  EXPECT_EQ(webView->uiWebView()->superview().get(), webView.get());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"reload", "release", "reload"}));

  // The flag overrules the off-screen condition: the same call succeeded earlier in this test with
  // the view detached.
  webView->setResourceReleasable(false);
  webView->removeFromSuperview();
  EXPECT_FALSE(webView->releaseResources());

  // A forced refresh drops and rebuilds at once, wherever the view is.
  auto before = webView->uiWebView();
  // At this point the view is detached and marked as not releasable. The forced refresh passes
  // over both and still reports "release" before "reload".
  webView->lx_forcedRefresh();
  EXPECT_NE(webView->uiWebView(), before);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"reload", "release", "reload", "release", "reload"}));
}

TEST_F(LXWebViewTest, ANewDelegateOfAViewWithAnInnerViewIsAskedToLoad) {
  auto other = std::make_shared<Recorder>();
  // Replaces the fixture's delegate before the inner view exists, so that one has recorded nothing
  // when it is set again below.
  webView->setDelegate(other);
  EXPECT_TRUE(other->events.empty()) << "no inner view yet";
  putInWindow();
  webView->setDelegate(delegate);
  // Setting the same delegate again must not ask for a second load, hence the single "reload"
  // expected.
  webView->setDelegate(delegate);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"reload"}));
}

TEST_F(LXWebViewTest, TheBackgroundColourReachesTheInnerViewAndLeavesThePageVisible) {
  // Set before there is an inner view, so the colour has to be kept and applied when that view is
  // built. The second colour takes the other path, to an inner view already in place.
  webView->setBackgroundColor(UIColor::redColor());
  putInWindow();
  EXPECT_TRUE(webView->uiWebView()->backgroundColor()->isEqual(*UIColor::redColor()));
  webView->setBackgroundColor(UIColor::blueColor());
  EXPECT_TRUE(webView->uiWebView()->backgroundColor()->isEqual(*UIColor::blueColor()));
  EXPECT_FALSE(webView->scrollView()->backgroundColor()) << "the page shows through the scroll view";
  EXPECT_FALSE(webView->uiWebView()->isOpaque());
}

TEST(LXWebViewNavigationType, TheWebViewsOwnOtherBecomesMinusOne) {
  struct Case {
    UIWebViewNavigationType type;
    int64_t seen;
  };
  // The first five types keep their numbers 0 to 4; only Other is mapped, to -1.
  for (Case c : {Case{UIWebViewNavigationType::LinkClicked, 0}, Case{UIWebViewNavigationType::FormSubmitted, 1},
                 Case{UIWebViewNavigationType::BackForward, 2}, Case{UIWebViewNavigationType::Reload, 3},
                 Case{UIWebViewNavigationType::FormResubmitted, 4}, Case{UIWebViewNavigationType::Other, -1}}) {
    EXPECT_EQ(LXWebView::lx_navigationType(c.type), c.seen);
  }
}

// The installed template package of the whole run, made from the app's own
// bundle, not from a copy that goes with its language.
class LXTemplatePageTextsTest : public ::testing::Test {
 protected:
  // Runs once before the tests of this suite. The home directory is put in place first, and the
  // manager is then fetched for the effect of creating it, its return value being unused.
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }
  void SetUp() override {
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    window->makeKeyAndVisible();
  }

  Ref<UIWindow> window = UIWindow::create();
};

// A template page reads its texts in the app's language: its marked
// elements and what its scripts write.
TEST_F(LXTemplatePageTextsTest, ATemplatePageShowsTheTextsOfTheAppsLanguage) {
  struct Case {
    const char* locale;
    const char* written;  // by the page's script
    const char* marked;   // in its markup
    const char* balance;  // the balance page's links
    const char* amounts;  // a top-up's and a purchase's, as the native screens write them
  } const cases[] = {
      {"zh_CN.UTF-8", "全部分类 暂无内容", "余额 优惠券 已购作品", "充值 棠币常见问题", "+30.00 棠币 12.99 棠币"},
      {"en_US.UTF-8", "All categories Nothing here yet", "Balance Coupons My Library", "Top up Questions about credits",
       "+30.00 credits 12.99 credits"},
  };
  for (const Case& c : cases) {
    // Covers the four pages of one locale and ends with the loop pass, before the next locale is
    // set.
    ScopedMainBundleLanguage language(c.locale);
    // The value of a script's last expression is what gets compared. An empty list makes
    // store-index show its empty text. In deposit-history the price '30.00' becomes "+30.00
    // credits", and amount(1299) gives "12.99 credits", so that function takes hundredths.
    for (const auto& [page, script, expected] :
         {std::tuple{"store-index", "window.category_uri = 'qor://p/categories'; renderSections('[]');"
                                    "[document.getElementById('category-link').textContent,"
                                    " document.querySelector('.empty').textContent].join(' ')",
                     c.written},
          std::tuple{"mine", "[document.getElementById('balance-link').lastChild.textContent,"
                             " document.getElementById('coupon-link').lastChild.textContent,"
                             " document.querySelector('#purchased-link .title').textContent].join(' ')",
                     c.marked},
          std::tuple{"balance", "[document.getElementById('deposit-link').textContent,"
                                " document.getElementById('faq-link').textContent].join(' ')",
                     c.balance},
          std::tuple{"deposit-history", "renderSections(JSON.stringify([{amount: 3000, price: '30.00'}]));"
                                        "document.querySelector('.record .title').textContent + ' ' +"
                                        "qorCredits.amount(1299)",
                     c.amounts}}) {
      // A new view for every page keeps globals such as category_uri from reaching the next one.
      Ref<LXWebView> shown = LXWebView::create({0, 0, 375, 667});
      window->addSubview(shown);
      shown->layoutIfNeeded();
      shown->loadTemplateWithResource(page, "html");
      ASSERT_TRUE(pumpMainUntil([&] { return shown->uiWebView() && !shown->uiWebView()->isLoading(); },
                                kLoadCapSeconds));
      // Asks the inner view directly and gets the text back at once, without the wrapper's script
      // queue; the loading view may still cover the page.
      EXPECT_EQ(shown->uiWebView()->stringByEvaluatingJavaScriptFromString(script), std::optional<std::string>(expected))
          << c.locale << " " << page;
      shown->removeFromSuperview();
    }
  }
}

}  // namespace
