/*
 * Checks a screen that shows a local template page and decides where each navigation goes: to the
 * screen as an action, to the opener, or on to the page if it is one of the template's files. The
 * policy is first asked directly with a table of addresses, then exercised by real pages, taps and
 * frames in a window. TemplateScreen records what reaches it, and its counters are the evidence in
 * most tests. Time in the window tests comes from a manual clock, so fades progress only when a
 * test advances it and then turns the main loop.
 */
#include "web/base/LXWebViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"
#include "ui/bars/LXBarView.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebLoadingView.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXAppRouter.h"

namespace {

// A screen that loads one template file and takes web links to its opener.
class TemplateScreen : public LXWebViewController {
 public:
  std::string page;
  Ref<NSURL> pageURL;  // in place of the page's path when set
  int reloads = 0;
  std::vector<std::string> actions;
  std::vector<std::string> offered;

  // With no page set there is no content to ask for, so a screen made only for policy questions
  // loads nothing when its view comes up.
  bool implementsReloadData() const override { return !page.empty(); }
  void reloadData() override {
    ++reloads;
    webView()->loadRequest(NSURLRequest(pageURL ? pageURL : NSURL::URLWithString("file://" + page)));
  }
  void handleWebViewActionWithURL(const Ref<NSURL>& url) override { actions.push_back(url->path()); }

 protected:
  bool promptAndOpenURL(const Ref<NSURL>& url) override {
    offered.push_back(url->absoluteString());
    return url->scheme() == "http" || url->scheme() == "https";
  }
};

Ref<TemplateScreen> makeScreen(const std::string& root) {
  auto screen = std::make_shared<TemplateScreen>();
  auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
  router->addValidScheme("qor");
  router->addValidScheme("app");
  screen->setRouter(router);
  screen->setTemplateRootPath(root);
  return screen;
}

TEST(LXWebViewControllerPolicy, ActionsStayInTheScreenLinksGoToTheOpenerAndThePageLoadsOnlyItsOwnFiles) {
  TempDir root;
  TempDir bundle;
  writeTextFile(root.file("index.html"), "<p>x</p>");
  writeTextFile(bundle.file("store.html"), "<p>built in</p>");
  // The built-in version's files are links into the app's own package.
  ASSERT_EQ(::symlink(bundle.file("store.html").c_str(), root.file("store.html").c_str()), 0);
  // This link lies inside the root by name but leads outside both the root and the bundle, so a
  // check of the address alone would let it through.
  ASSERT_EQ(::symlink("/etc/passwd", root.file("escape.html").c_str()), 0);
  auto screen = makeScreen(root.path());
  // With the bundle known, a link in the root may lead into it. The bundle's own address for the
  // same file is still cancelled in the table, because a page has to be addressed through the
  // root.
  screen->setTemplateBundlePath(bundle.path());
  screen->loadViewIfNeeded();
  struct Case {
    std::string url;
    int64_t policy;
    const char* action;  // "" none
    bool offered;
  };
  const Case cases[] = {
      {"qor://web_action/read", LXWebViewActionPolicyCancel, "/read", false},
      {"app://web_action/read?x=1", LXWebViewActionPolicyCancel, "/read", false},
      {"QOR://web_action/chapter_list", LXWebViewActionPolicyCancel, "/chapter_list", false},
      {"qor://WEB_ACTION/read", LXWebViewActionPolicyCancel, "", true},
      {"other://web_action/read", LXWebViewActionPolicyCancel, "", true},
      {"https://example.org/book", LXWebViewActionPolicyCancel, "", true},
      {"file://" + root.file("index.html"), LXWebViewActionPolicyAllow, "", true},
      {"file:///etc/passwd", LXWebViewActionPolicyCancel, "", true},
      {"file://" + root.path() + "/../outside.html", LXWebViewActionPolicyCancel, "", true},
      {"file://" + root.path() + "-sibling/index.html", LXWebViewActionPolicyCancel, "", true},
      {"file://" + root.path() + "/css/../index.html", LXWebViewActionPolicyAllow, "", true},
      {"file://" + root.path() + "/store.html", LXWebViewActionPolicyAllow, "", true},
      {"file://" + root.path() + "/escape.html", LXWebViewActionPolicyCancel, "", true},
      {"file://" + bundle.file("store.html"), LXWebViewActionPolicyCancel, "", true},
      {"file://" + root.path() + "/", LXWebViewActionPolicyCancel, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    screen->actions.clear();
    screen->offered.clear();
    auto url = NSURL::URLWithString(c.url);
    ASSERT_TRUE(url);
    EXPECT_EQ(screen->lx_webViewActionPolicy(*screen->webView(), NSURLRequest(url), 0), c.policy);
    // Each row ends in one place: an address handled as an action is not offered, and all the
    // others are offered once, even those the page may load.
    EXPECT_EQ(screen->actions, std::string(c.action).empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.action});
    EXPECT_EQ(screen->offered.size(), c.offered ? 1u : 0u);
  }
}

TEST(LXWebViewControllerEscape, BackslashesApostrophesAndLineSeparatorsAreEscapedAndNothingElse) {
  // The result is meant for a single-quoted script string, which is unescaped once before the JSON
  // parser unescapes it again. Two backslashes become four, the script string reduces them to two,
  // and the parser to the one intended.
  EXPECT_EQ(stringAsJSONParameter(R"({"a":"\\","b":"'"})"), R"({"a":"\\\\","b":"\'"})");
  EXPECT_EQ(stringAsJSONParameter(R"({"plain":"text \"quoted\" </script> é"})"),
            R"({"plain":"text \\"quoted\\" </script> é"})");
  // Both separators may stand raw in JSON, but script engines that treat them as line ends would
  // break the string there, so they turn into six-character escapes.
  EXPECT_EQ(stringAsJSONParameter("[\"\u2028\u2029\"]"), "[\"\\u2028\\u2029\"]");
  EXPECT_EQ(stringAsJSONParameter("{\"k\":1}"), "{\"k\":1}");
  EXPECT_EQ(stringAsJSONParameter(""), "");
}

// Each test starts with the index page requested and the screen in the window. The page loads
// asynchronously, so tests that read or tap it call waitForPage first.
class LXWebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    writeTextFile(root.file("index.html"), "<title>index</title><a id=a href='#'>a</a>");
    screen = makeScreen(root.path());
    // Has to be set before the window takes the screen, because the new inner view asks for its
    // content at that point and an empty page would answer that there is none.
    screen->page = root.file("index.html");
    screen->setBarTitle("Store");
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  // Answers at once from the inner view, so that view must exist; it is gone after a memory
  // warning off screen.
  std::optional<std::string> evalNow(const std::string& script) {
    return screen->webView()->uiWebView()->stringByEvaluatingJavaScriptFromString(script);
  }

  // Counts on eval answering for the loaded template: an answer from a blank page would bring
  // another title and fail the comparison.
  bool waitForPage() {
    std::optional<std::string> title;
    screen->webView()->eval("document.title", [&](const std::optional<std::string>& result) { title = result; });
    return pumpMainUntil([&] { return title.has_value(); }, kLoadCapSeconds) && title == "index";
  }

  // Members are built in this order and destroyed in reverse, so the home directories, the device
  // profile and the clock are there before the window and outlast both it and the screen.
  ScopedAppHome appHome;
  TempDir home;
  TempDir root;
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<TemplateScreen> screen;
};

TEST_F(LXWebViewControllerTest, TheTemplateLoadsUnderTheBarAndItsLinksLeaveThePageWhereItIs) {
  ASSERT_EQ(screen->reloads, 1) << "a new inner view asks the screen for its content";
  ASSERT_TRUE(waitForPage());
  EXPECT_EQ(screen->webView()->frame(), screen->contentView()->bounds());
  ASSERT_TRUE(screen->bar()->showsBottomLine());
  // With its bottom line shown, the bar overlaps the content by that half point: a bar 64 points
  // high would give an inset of 63.5.
  EXPECT_EQ(screen->webView()->scrollView()->contentInset().top, screen->bar()->frame().size.height - 0.5);

  // Once faded in, the page is what the window shows below the bar.
  clock.advance(0.5);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->webView()->isLoading(); }, 5));
  // The clock stands still unless advanced, so without this second step the fade would never reach
  // full opacity, however long the loop turned.
  clock.advance(0.3);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->reloads == 1 && screen->webView()->uiWebView()->alpha() == 1; }, 5));
  evalNow("document.body.style.background = 'red'");
  // The window's picture uses the web view's last snapshot, which has to be renewed after the
  // colour change.
  ASSERT_TRUE(screen->webView()->uiWebView()->updateSnapshotNow());
  // The mask keeps the three colour bytes, and 0xff0000 is the red just set.
  EXPECT_EQ(window->snapshotImage()->pixelAt(300, 800) & 0xffffff, 0xff0000u);

  EXPECT_EQ(screen->offered, (std::vector<std::string>{"file://" + screen->page})) << "refused, so the page loads it";
  screen->offered.clear();
  // The page's link under the user's finger leads out; its script alone does not.
  for (const std::string target : {"qor://web_action/read", "https://example.org/book"}) {
    evalNow("location.href = '" + target + "'");
    pumpMainUntilIdle();
  }
  EXPECT_TRUE(screen->actions.empty());
  EXPECT_TRUE(screen->offered.empty());
  // The link starts as "#" and gets its target just before the tap, so the same element serves
  // both the action and the web address.
  evalNow("document.getElementById('a').href = 'qor://web_action/read'");
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#a"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->actions.empty(); }, kLoadCapSeconds));
  EXPECT_EQ(screen->actions, (std::vector<std::string>{"/read"}));

  evalNow("document.getElementById('a').href = 'https://example.org/book'");
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#a"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->offered.empty(); }, kLoadCapSeconds));
  EXPECT_EQ(screen->offered, (std::vector<std::string>{"https://example.org/book"}));
  // Gives a navigation that was wrongly let through the time to replace the page before its title
  // is read.
  pumpMainUntilIdle();
  EXPECT_EQ(evalNow("document.title"), "index") << "the page stays";
}

// A frame in the template loads another host's page, by itself and again
// under the user's finger on it: neither reaches the opener (the "Open in
// browser" sheet); the template's own link under a tap does.
TEST_F(LXWebViewControllerTest, AFramesWebLoadsOfferNothingWithoutATapInThePage) {
  LoopbackServer stranger;
  stranger.respond("/frame.html", 200, "<body>frame</body>", "text/html");
  ASSERT_TRUE(waitForPage());
  screen->offered.clear();
  evalNow("document.body.insertAdjacentHTML('afterbegin', \"<iframe id=f src='" + stranger.baseURL() +
          "/frame.html' style='display:block;border:0;width:300px;height:80px'></iframe>\")");
  pumpMainUntilIdle();
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#f"));
  // The added query makes this a different address, so the frame really navigates a second time.
  evalNow("document.getElementById('f').src = '" + stranger.baseURL() + "/frame.html?again'");
  pumpMainUntilIdle();
  // Nothing marks the end of a refusal here, so the silence is watched for a full second.
  EXPECT_FALSE(pumpMainUntil([&] { return !screen->offered.empty(); }, 1)) << testing::PrintToString(screen->offered);
  // The frame's loads are stopped before they reach the network, not just kept from the opener.
  EXPECT_EQ(stranger.requestCount(), 0u);

  // The counter-check: the same opener still hears a tapped link of the template, so the silence
  // above was not a dead connection.
  evalNow("document.getElementById('a').href = 'https://example.org/own'");
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#a"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->offered.empty(); }, kLoadCapSeconds));
  EXPECT_EQ(screen->offered, (std::vector<std::string>{"https://example.org/own"}));
}

// The built-in version links its files to the app's own package; its page
// loads under the bar all the same.
TEST_F(LXWebViewControllerTest, TheInstalledTemplateLoadsUnderTheBar) {
  LXWebTemplatesConfiguration configuration = LXWebTemplatesManager::defaultConfiguration();
  configuration.checkURL = nullptr;
  auto templates = LXWebTemplatesManager::create(configuration);
  auto url = templates->URLForResource("store-index", "html");
  auto installed = makeScreen(templates->rootPath());
  // The installed files are links into the bundle. Without this path they would be treated as
  // leading out of the template, and the page would be cancelled.
  installed->setTemplateBundlePath(templates->bundlePath());
  installed->page = url->path();
  // Only makes the screen report that it has content; the request itself uses pageURL.
  installed->pageURL = url;
  installed->setBarTitle("Store");
  window->setRootViewController(installed);
  window->layoutIfNeeded();
  std::optional<std::string> kind;
  // typeof answers even for a name that does not exist, so a script that failed to load shows as
  // "undefined" and not as a wait that runs out.
  installed->webView()->eval("typeof renderSections", [&](const std::optional<std::string>& result) { kind = result; });
  ASSERT_TRUE(pumpMainUntil([&] { return kind.has_value(); }, kLoadCapSeconds));
  EXPECT_EQ(kind, "function");
  EXPECT_TRUE(installed->offered.empty() || installed->offered.back().rfind("file://", 0) == 0);
  EXPECT_FALSE(installed->webView()->isShowingErrorView());
  EXPECT_EQ(installed->webView()->scrollView()->contentInset().top, installed->bar()->frame().size.height - 0.5);
}

TEST_F(LXWebViewControllerTest, EscapedJSONRoundTripsThroughThePagesParser) {
  ASSERT_TRUE(waitForPage());
  std::string json = "{\"backslash\":\"\\\\\",\"apostrophe\":\"'\",\"script\":\"</script>\",\"separators\":\"\u2028\u2029\","
                     "\"nul\":\"\\u0000\",\"emoji\":\"\U0001F600\"}";
  auto checked = evalNow(
      "(function(){var o = JSON.parse('" + stringAsJSONParameter(json) +
      "'); return [o.backslash === String.fromCharCode(92), o.apostrophe === \"'\", o.script === '<' + '/script>',"
      " o.separators === String.fromCharCode(0x2028, 0x2029), o.nul === String.fromCharCode(0),"
      " o.emoji === String.fromCodePoint(0x1F600)].join(' ');})()");
  EXPECT_EQ(checked, "true true true true true true");
}

TEST_F(LXWebViewControllerTest, ReappearingOverTheErrorViewReloadsOnce) {
  ASSERT_TRUE(waitForPage());
  // Called by hand in place of leaving the screen and coming back.
  screen->viewWillAppear(false);
  EXPECT_EQ(screen->reloads, 1) << "no error view, no reload";
  screen->webView()->showErrorView();
  ASSERT_TRUE(screen->webView()->isShowingErrorView());
  screen->viewWillAppear(false);
  EXPECT_EQ(screen->reloads, 2);
}

TEST_F(LXWebViewControllerTest, TheScreensStyleColoursThePageAndItsViews) {
  // The views take the style over during layout, so the layout is requested and run before they
  // are read. Going back to 0 afterwards shows that they follow each change and not just the
  // first.
  set_lx_style(*screen, 1);
  screen->view()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(screen->webView()->defaultLoadingView()->style(), 1u);
  EXPECT_EQ(screen->webView()->defaultErrorView()->style(), 1u);
  set_lx_style(*screen, 0);
  screen->view()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(screen->webView()->defaultErrorView()->style(), 0u);
}

TEST_F(LXWebViewControllerTest, AMemoryWarningOffScreenDropsThePageAndItReloadsOnReturn) {
  ASSERT_TRUE(waitForPage());
  screen->didReceiveMemoryWarning();
  EXPECT_TRUE(screen->webView()->uiWebView()) << "on screen the page stays";
  // The fixture's own reference keeps the screen alive while no window holds it.
  window->setRootViewController(nullptr);
  screen->didReceiveMemoryWarning();
  // Only the inner view goes. The outer one stays, so it can create a new inner view when the
  // screen returns.
  EXPECT_FALSE(screen->webView()->uiWebView());
  window->setRootViewController(screen);
  window->layoutIfNeeded();
  EXPECT_TRUE(screen->webView()->uiWebView());
  // The new inner view asks for its content as the first did, which makes one reload from SetUp
  // and one from the return.
  EXPECT_EQ(screen->reloads, 2);
}

}  // namespace
