/*
 * Drives a web view against real WebKit pages and checks what its delegate, scroll view, layer and
 * script bridge then report. Most cases follow one path: the fixture makes a view and a recorder,
 * a page is loaded, and the main loop is pumped until the recorder or a script shows the awaited
 * state. Page work is asynchronous, so an expectation read without such a wait could see the state
 * before it. The engine and its data directories are shared by the whole process, so whatever a
 * test changes there outlives it. Loopback servers and temporary directories supply the pages.
 */
#include "platform/web/UIWebView.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPage.h"
#include "tests/platform/web/FrameReport.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

// One APP_HOME and one HOME for the whole process: the engine is made once and
// keeps its data directories.
class WebEnvironment : public ::testing::Environment {
 public:
  // A function-local static is made on first use, so the directory exists by the time SetUp asks
  // for its path, and it stays until the process exits. A directory owned by one test would vanish
  // while the engine, which lives on, still pointed at it.
  static TempDir& appHome() {
    static TempDir dir;
    return dir;
  }
  static TempDir& home() {
    static TempDir dir;
    return dir;
  }
  // GoogleTest runs this once before the first test, and so before any fixture touches the engine.
  // The last argument of setenv, 1, replaces a value the shell already set, which keeps the real
  // home directory out of the run.
  void SetUp() override {
    setenv("APP_HOME", appHome().path().c_str(), 1);
    setenv("HOME", home().path().c_str(), 1);
  }
};
// A namespace-scope initializer runs before main, so the environment is registered by the time the
// tests start. GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

// Notes each delegate call for the tests to compare. Nothing here resets the counters or lists, so
// a test that loads twice has to compare with the value it saw before the second load.
struct Recorder : UIWebViewDelegate {
  struct Asked {
    std::string url;
    UIWebViewNavigationType type;
  };
  std::vector<Asked> asked;
  // Left empty, it lets each navigation through. A test sets it to refuse some or all of them, and
  // it may be replaced between two loads.
  std::function<bool(const NSURLRequest&)> allow;
  int started = 0;
  int finished = 0;
  std::vector<Ref<NSError>> failures;

  // The navigation is noted before allow is consulted, so a refused one still appears in asked. A
  // request without a URL is noted with an empty string.
  bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
    asked.push_back({request.URL() ? request.URL()->absoluteString() : "", type});
    return allow ? allow(request) : true;
  }
  void webViewDidStartLoad(UIWebView&) override { ++started; }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void didFailLoadWithError(UIWebView&, const Ref<NSError>& error) override { failures.push_back(error); }
};

class UIWebViewTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so without a display each test
  // of this fixture stops here with the hint instead of running into its waits.
  void SetUp() override {
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    webView = UIWebView::create({0, 0, 375, 667});
    delegate = std::make_shared<Recorder>();
    webView->setDelegate(delegate);
  }

  // Loads the HTML and waits for the outcome, returning true only when the load finished in time
  // and no failure is on record. Failures are never cleared, so one left by an earlier load ends
  // the wait at once and gives false.
  bool loadHTML(const std::string& html, const std::string& base = "") {
    // The count before the load tells this finish from earlier ones. With finished at 1 from a
    // previous page, the wait ends when it reaches 2; a plain test for more than 0 would pass
    // before the new page had loaded.
    int before = delegate->finished;
    webView->loadHTMLString(html, base.empty() ? nullptr : NSURL::URLWithString(base));
    return pumpMainUntil([&] { return delegate->finished > before || !delegate->failures.empty(); }, kLoadCapSeconds) &&
           delegate->failures.empty();
  }

  std::string fileURL(const std::string& path) { return "file://" + path; }

  Ref<UIWebView> webView;
  std::shared_ptr<Recorder> delegate;
};

TEST_F(UIWebViewTest, ScriptsAnswerSynchronouslyAndAsynchronouslyAndReportThePagesError) {
  // The missing answer is nullopt, while a script that evaluates to undefined gives an empty
  // string, as checked below. Callers can therefore tell "no page" from "no value".
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("1+1"), std::nullopt) << "no page yet";
  ASSERT_TRUE(loadHTML("<p>hi</p>"));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("1+1"), "2");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("'a'+'b'"), "ab");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("undefined"), "");

  std::vector<std::string> order;
  Value sum;
  Ref<NSError> thrown;
  // The callbacks write to locals of the test by reference, so the wait further down must see all
  // three before the test goes on. The order they note must match the order in which the scripts
  // were asked, including the one that throws.
  webView->evaluateJavaScript("1+1", [&](const Value& value, const Ref<NSError>&) {
    sum = value;
    order.push_back("sum");
  });
  webView->evaluateJavaScript("throw Error('x')", [&](const Value&, const Ref<NSError>& error) {
    thrown = error;
    order.push_back("throw");
  });
  // The round brackets make JavaScript read the braces as an object; without them they would open
  // a block. The value must arrive with its nesting intact, an array inside a dictionary.
  webView->evaluateJavaScript("({a: [1, 'b']})", [&](const Value& value, const Ref<NSError>&) {
    EXPECT_EQ(value["a"].at(1).string(), "b");
    order.push_back("object");
  });
  ASSERT_TRUE(pumpMainUntil([&] { return order.size() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(order, (std::vector<std::string>{"sum", "throw", "object"}));
  EXPECT_EQ(sum.asInt64(), 2);
  ASSERT_TRUE(thrown);
  // The description is the message of the thrown Error alone, without the "Error: " that its
  // string form would put in front.
  EXPECT_EQ(thrown->localizedDescription(), "x");
}

TEST_F(UIWebViewTest, TheBridgeAnswersTrustedPagesOnly) {
  TempDir templates;
  writeTextFile(templates.file("page.html"), "<title>t</title><p>trusted</p>");
  webView->setTrustedDirectory(templates.path());
  std::vector<std::string> received;
  // The native side sees its arguments as strings: the page's call echo('hé &?/', 2) arrives as
  // "hé &?/" and "2". The accented letter, space, ampersand, question mark and slash all have a
  // meaning or an escape in a URL, so they check that the argument comes through the encoding
  // unchanged in both directions.
  webView->javaScriptContext().setObject(
      "qor_app", {{"echo", [&](const std::vector<std::string>& arguments) {
                     received = arguments;
                     return std::string("native:") + (arguments.empty() ? "" : arguments[0]);
                   }}});
  webView->javaScriptContext().setGlobal("qor_config", Value::dictionary({{"size", Value(3)}}));

  webView->loadRequest(NSURLRequest(NSURL::URLWithString(fileURL(templates.file("page.html")))));
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0]->localizedDescription();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("qor_app.echo('hé &?/', 2)"), "native:hé &?/");
  EXPECT_EQ(received, (std::vector<std::string>{"hé &?/", "2"}));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("qor_config.size"), "3");

  // A page from elsewhere gets neither the objects nor answers when it asks itself.
  received.clear();
  ASSERT_TRUE(loadHTML("<p>data</p>", "data:text/html,x"));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("typeof window.qor_app"), "undefined");
  // The page goes round the missing object and sends the request itself. The escaped query decodes
  // to ["x"], so an answered call would read "200:native:x". A thrown exception and a refusing
  // status both count as refused, hence the check for inequality, with the empty received list
  // showing that the native function never ran.
  auto asked = webView->stringByEvaluatingJavaScriptFromString(
      "(function(){try{var r=new XMLHttpRequest();r.open('GET','qor://bridge/qor_app/echo?%5B%22x%22%5D',false);"
      "r.send();return r.status+':'+r.responseText;}catch(e){return 'threw';}})()");
  EXPECT_NE(asked, "200:native:x");
  EXPECT_TRUE(received.empty());

  // A file outside the trusted directory is refused as well.
  TempDir elsewhere;
  writeTextFile(elsewhere.file("page.html"), "<p>elsewhere</p>");
  // Earlier loads in this test have already raised finished, so this wait compares with the
  // present count.
  int before = delegate->finished;
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(fileURL(elsewhere.file("page.html")))));
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > before; }, kLoadCapSeconds));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("typeof window.qor_app"), "undefined");
  EXPECT_TRUE(received.empty());
}

TEST_F(UIWebViewTest, TheDelegateSeesEveryNavigationWithWebKitsTypeAndMayRefuseIt) {
  int schemeRequests = 0;
  webView->setSchemeHandler([&](const std::string&) {
    ++schemeRequests;
    return WebSchemeReply{200, "text/html", Data(std::string_view("<p>scheme</p>"))};
  });
  // Requests for the qor scheme are refused and others pass, including those without a URL. The
  // HTML load itself must get through, or there would be no link to click.
  delegate->allow = [](const NSURLRequest& request) { return !request.URL() || request.URL()->scheme() != "qor"; };
  ASSERT_TRUE(loadHTML("<a id=l href='qor://p/profile?worksID=1' style='display:block;width:300px;height:100px'>go</a>",
                       "http://127.0.0.1:9/"));
  // Loading the HTML string is a navigation too and takes the first entry of asked. The clicked
  // link is therefore entry 1 and the script's change of location entry 2.
  ASSERT_EQ(delegate->asked.size(), 1u);
  EXPECT_EQ(delegate->asked[0].type, UIWebViewNavigationType::Other);

  webView->stringByEvaluatingJavaScriptFromString("document.getElementById('l').click()");
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->asked.size() == 2; }, kLoadCapSeconds));
  EXPECT_EQ(delegate->asked[1].url, "qor://p/profile?worksID=1");
  EXPECT_EQ(delegate->asked[1].type, UIWebViewNavigationType::LinkClicked);

  webView->stringByEvaluatingJavaScriptFromString("location.href='qor://p/profile?worksID=2'");
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->asked.size() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(delegate->asked[2].type, UIWebViewNavigationType::Other);
  // The condition is never true, so this simply turns the main loop for 0.3 seconds. A request
  // that wrongly went on to the scheme handler gets time to arrive; without the pause the count
  // could be 0 merely because it was read too early.
  pumpMainUntil([] { return false; }, 0.3);
  EXPECT_EQ(schemeRequests, 0) << "a refused link never reaches the scheme";
  EXPECT_TRUE(delegate->failures.empty());
}

TEST_F(UIWebViewTest, AClickAtAPointFollowsTheLinkThere) {
  delegate->allow = [](const NSURLRequest& request) { return !request.URL() || request.URL()->scheme() != "qor"; };
  // Without a body margin the two links stack exactly: x covers 0 to 100 points down the page and
  // y covers 100 to 200. A tap at height 50 therefore lands in the middle of the first.
  ASSERT_TRUE(loadHTML("<body style='margin:0'><a href='qor://tapped/x' style='display:block;width:200px;height:100px'>x</a>"
                       "<a href='qor://tapped/y' style='display:block;width:200px;height:100px'>y</a>"));
  webView->updateSnapshotNow();
  webView->tapAt({50, 50});
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->asked.size() == 2; }, kLoadCapSeconds));
  EXPECT_EQ(delegate->asked[1].url, "qor://tapped/x");
  EXPECT_EQ(delegate->asked[1].type, UIWebViewNavigationType::LinkClicked);

  // A finger on the window taps the page through its scroll view.
  auto window = UIWindow::create();
  window->makeKeyAndVisible();
  // The view now starts 20 points down the window. The finger's window height of 20 + 150 is
  // height 150 in the page, the middle of link y; if the view's origin were not subtracted, 170
  // would still hit y.
  webView->setFrame({0, 20, 375, 647});
  window->addSubview(webView);
  {
    // The manual clock covers the tap alone. The block ends it before the wait for the page, which
    // is bounded by a cap in seconds.
    ScopedManualClock clock;
    UITouchDriver(window, clock.clock()).tap({50, 20 + 150});
  }
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->asked.size() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(delegate->asked[2].url, "qor://tapped/y");
}

// A field of the page takes the keyboard as a native field does: tapped, it
// is the keyboard's target, typing and deleting reach it with their input
// events, and a tap beside it lets the keyboard go.
TEST_F(UIWebViewTest, ATappedFieldOfThePageTakesTheKeyboard) {
  // The two fields sit one above the other, each about 40 points high, followed by the paragraph.
  // Taps at heights 20, 60 and 200 hit the first field, the second field and the text below them.
  // The listener on the document counts input events from both fields.
  ASSERT_TRUE(loadHTML(
      "<body style='margin:0'><input id='name' style='display:block;width:200px;height:40px'>"
      "<input id='mail' type='email' style='display:block;width:200px;height:40px'>"
      "<p style='height:200px'>x</p><script>window.events = 0;"
      "document.addEventListener('input', function () { window.events++; });</script>"));
  auto window = UIWindow::create();
  window->makeKeyAndVisible();
  window->addSubview(webView);
  webView->updateSnapshotNow();
  EXPECT_FALSE(UIKeyboard::typeText("x")) << "no field has the focus yet";

  webView->tapAt({50, 20});
  ASSERT_TRUE(pumpMainUntil([&] { return UIKeyboard::isVisible(); }, kLoadCapSeconds));
  EXPECT_TRUE(webView->isFirstResponder());
  // The text holds a letter outside ASCII, both kinds of quote and a closing script tag, which
  // would all cause trouble if it were pasted unescaped into a script. The deletion then takes off
  // the last character, so the field must end in "</script" without the angle bracket.
  ASSERT_TRUE(UIKeyboard::typeText("Ada \u00e9'\"</script>"));
  ASSERT_TRUE(UIKeyboard::typeDeleteBackward());
  ASSERT_TRUE(pumpMainUntil(
      [&] { return webView->stringByEvaluatingJavaScriptFromString("document.getElementById('name').value") ==
                   "Ada \u00e9'\"</script"; },
      kLoadCapSeconds))
      << webView->stringByEvaluatingJavaScriptFromString("document.getElementById('name').value").value_or("");

  // An email field has no selection: the text goes at its end.
  webView->tapAt({50, 60});
  ASSERT_TRUE(pumpMainUntil(
      [&] { return webView->stringByEvaluatingJavaScriptFromString("document.activeElement.id") == "mail"; },
      kLoadCapSeconds));
  ASSERT_TRUE(UIKeyboard::typeText("a@b.c"));
  ASSERT_TRUE(pumpMainUntil(
      [&] { return webView->stringByEvaluatingJavaScriptFromString("document.getElementById('mail').value") == "a@b.c"; },
      kLoadCapSeconds));
  // One event for each text typed and one for the deletion: 1 + 1 in the first field and 1 in the
  // second make 3. A whole string counts as a single input, not one per letter.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(window.events)"), "3");

  webView->tapAt({50, 200});
  ASSERT_TRUE(pumpMainUntil([&] { return !UIKeyboard::isVisible(); }, kLoadCapSeconds));
  EXPECT_FALSE(webView->isFirstResponder());
  EXPECT_FALSE(UIKeyboard::typeText("y"));
  webView->removeFromSuperview();
}

TEST_F(UIWebViewTest, RequestHeadersReachTheServer) {
  LoopbackServer server;
  server.respond("/page", 200, "<p>served</p>", "text/html");
  NSURLRequest request(NSURL::URLWithString(server.baseURL() + "/page"));
  // The value comes first and the header's name second, the reverse of how a header line is
  // written.
  request.setValueForHTTPHeaderField("Bearer abc", "Authorization");
  webView->loadRequest(request);
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty());
  ASSERT_GE(server.requestCount(), 1u);
  // The first request is the page itself, so further requests by the page would not disturb this
  // check. That is also why the count above is tested for at least one.
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer abc");
  EXPECT_EQ(webView->request()->URL()->absoluteString(), server.baseURL() + "/page");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "served");
}

// A picture the page shows counts once it can be painted: a server still
// sending it holds the answer back, and the window drawn after it shows it.
TEST_F(UIWebViewTest, ThePagesImagesAnswerOnceTheyCanBePainted) {
  LoopbackServer server;
  // The server's thread waits for the test, and is let go however the test ends.
  struct Gate {
    // The gate is declared after the server and so is destroyed before it. A handler still waiting
    // is released first, also when an assertion leaves the test early; in the other order the
    // server would be torn down with a thread stuck in its handler.
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    bool open = false;
    // Called by the test and again by the destructor. The flag keeps the second call from setting
    // the promise twice, which would throw std::future_error.
    void release() {
      if (!open) promise.set_value();
      open = true;
    }
    ~Gate() { release(); }
  } gate;
  const std::string red = CGImage::create(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u), true)->pngData().toString();
  // The handler runs on the server's thread, so it holds its own copies of the shared future and
  // the picture and refers to no local of the test.
  server.route("/red.png", [opened = gate.opened, red](const httplib::Request&, httplib::Response& response) {
    opened.wait();
    response.set_content(red, "image/png");
  });

  ScopedDeviceProfile device("iphone-4.7");
  auto window = UIWindow::create();
  window->makeKeyAndVisible();
  webView->setFrame({0, 0, 375, 667});
  window->addSubview(webView);
  // The page finishes loading before the picture is added, so the finish of the load says nothing
  // about the picture. The server as base URL makes the relative 'red.png' below resolve to the
  // gated route.
  ASSERT_TRUE(loadHTML("<body style='margin:0;background:#ffffff'></body>", server.baseURL() + "/"));
  webView->evaluateJavaScript("var i=document.createElement('img');i.src='red.png';"
                              "i.style.cssText='display:block;width:100px;height:100px';document.body.appendChild(i);",
                              nullptr);
  // The optional tells three states apart: not answered, answered true and answered false. It is
  // held by a shared pointer that the callback copies, so an answer that comes after the test gave
  // up still has a place to go.
  auto answer = std::make_shared<std::optional<bool>>();
  webView->afterImagesDecoded([answer](bool ran) { *answer = ran; });
  ASSERT_TRUE(pumpMainUntil([&] { return server.requestCount() > 0; }, kLoadCapSeconds));
  // The server has the request by now but holds its reply. These turns give an answer sent too
  // early the chance to be heard, so that the check below means more than "not yet delivered".
  for (int turn = 0; turn < 10; ++turn) pumpMainUntilIdle();
  EXPECT_FALSE(answer->has_value()) << "the picture is still on its way";

  gate.release();
  ASSERT_TRUE(pumpMainUntil([&] { return answer->has_value(); }, kLoadCapSeconds));
  EXPECT_TRUE(**answer);
  // This device has two pixels per point, so pixel (100, 100) is point (50, 50), the middle of the
  // picture's 100 by 100 point box. Red here means the picture itself was drawn over the white
  // page.
  EXPECT_EQ(window->snapshotImage()->pixelAt(2 * 50, 2 * 50), 0xFFFF0000u);
  webView->removeFromSuperview();
}

TEST_F(UIWebViewTest, AFailedLoadIsReported) {
  std::string url;
  {
    // The server goes away at the end of the block while its URL is kept, so the load aims at a
    // port where it no longer listens.
    LoopbackServer server;
    url = server.baseURL() + "/gone";
  }
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(url)));
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->failures.empty(); }, kLoadCapSeconds));
  EXPECT_NE(delegate->failures[0]->code(), 0);
  // A failed load must not count as finished as well, since the waits in these tests treat either
  // one as the end of a load.
  EXPECT_EQ(delegate->finished, 0);
}

TEST_F(UIWebViewTest, ARedPageSnapshotsInDevicePixelsAndLaysOutInPoints) {
  ScopedDeviceProfile device("iphone-4.7");
  webView->setFrame({0, 0, 375, 667});
  ASSERT_TRUE(loadHTML("<html style='background:#ff0000'><body></body></html>"));
  // The page is laid out in points, so its width is 375, while the picture below has 2 pixels per
  // point: 375 × 2 = 750 wide and 667 × 2 = 1334 high.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.innerWidth"), "375");
  ASSERT_TRUE(webView->updateSnapshotNow());
  auto image = webView->layer()->contents();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 750u);
  EXPECT_EQ(image->height(), 1334u);
  // The first pixel, the last one and the middle: a picture filled only partly, or at half the
  // size in one corner, would miss at least one of them.
  for (auto [x, y] : {std::pair<size_t, size_t>{0, 0}, {749, 1333}, {375, 667}}) {
    EXPECT_EQ(image->pixelAt(x, y), 0xFFFF0000u) << x << "," << y;
  }
}

TEST_F(UIWebViewTest, NothingLandsUnderHome) {
  // The base URL gives the page an ordinary http origin. A page with an opaque origin is denied
  // localStorage, and then nothing would be stored that could land in the wrong place.
  ASSERT_TRUE(loadHTML("<script>localStorage.setItem('k','v')</script><p>x</p>", "http://127.0.0.1:9/"));
  webView->updateSnapshotNow();
  // Dropping the view and turning the loop for a moment lets late writes happen before the
  // directory is read. The directory serves the whole process, so files left by tests that ran
  // earlier show up here too.
  webView = nullptr;
  pumpMainUntil([] { return false; }, 0.2);
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(WebEnvironment::home().path())) {
    found.push_back(entry.path().string());
  }
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

// Without a display the engine never starts GTK: loads fail, nothing stops.
TEST(UIWebViewWithoutDisplayTest, LoadsFailWithNoDisplay) {
  // In this style the child process starts the test binary afresh instead of continuing from a
  // fork. The engine is made once per process, so only a new process can meet it without a
  // display. The test also stays outside the fixture, whose SetUp insists on having one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's variables are lost to the parent, so the whole outcome is folded into the exit
  // code, 0 or 1. The failure count must be exactly 1: the load is reported once, not repeatedly.
  // The environment variables are removed in the child alone, and later tests keep their display.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        auto webView = UIWebView::create({0, 0, 100, 100});
        auto delegate = std::make_shared<Recorder>();
        webView->setDelegate(delegate);
        webView->loadHTMLString("<p>x</p>", nullptr);
        pumpMainUntil([&] { return !delegate->failures.empty(); }, 5);
        bool ok = !WebEngine::shared().hasDisplay() && delegate->failures.size() == 1 &&
                  delegate->failures[0]->localizedDescription() == "no display" &&
                  webView->stringByEvaluatingJavaScriptFromString("1") == std::nullopt;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST_F(UIWebViewTest, TheScrollViewMirrorsThePage) {
  ASSERT_TRUE(loadHTML("<body style='margin:0'><div style='height:3000px;width:10px'></div></body>"));
  // The scroll view learns the page's height from an answer that comes later, so the size has to
  // be awaited before scrolling; until then there may be no range to scroll in.
  ASSERT_TRUE(pumpMainUntil([&] { return webView->scrollView()->contentSize().height == 3000; }, kLoadCapSeconds));
  webView->scrollPageTo({0, 500});
  ASSERT_TRUE(pumpMainUntil([&] { return webView->scrollView()->contentOffset().y == 500; }, kLoadCapSeconds));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scrollY"), "500");
}

// The page's position read back after the scroll view moved again is already
// old: the scroll view keeps its own, and the page follows it.
TEST_F(UIWebViewTest, APositionReadBeforeTheScrollViewMovedDoesNotMoveItBack) {
  ASSERT_TRUE(loadHTML("<body style='margin:0'><div style='height:3000px;width:10px'></div></body>"));
  ASSERT_TRUE(pumpMainUntil([&] { return webView->scrollView()->contentSize().height == 3000; }, kLoadCapSeconds));
  webView->scrollPageTo({0, 500});
  // This follows the page's scroll with no turn of the loop between, so the position 500 can only
  // be heard afterwards. Once all answers are in, both sides must read 200; if the late answer
  // won, the scroll view would jump back to 500.
  webView->scrollView()->setContentOffset({0, 200});
  ASSERT_TRUE(pumpMainUntil([] { return WebPage::answersAwaited() == 0; }, kLoadCapSeconds));
  EXPECT_EQ(webView->scrollView()->contentOffset().y, 200);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scrollY"), "200");
}

// Bands of 2 points, each its own shade of green, show the offset in a picture.
constexpr const char* kBandedPage =
    "<body style='margin:0'><script>for (var i = 0; i < 1500; ++i) document.write("
    "\"<div style='height:2px;background:rgb(0,\" + (i % 256) + \",0)'></div>\");</script></body>";

// A picture of the banded page at `offset` (device pixels, two a point) shows
// in its middle column the shade of the first band wholly in view.
void expectBandsShownAt(const CGImage& picture, double offset) {
  // Band n covers 2n to 2n + 2 points, so its middle is 2n + 1. For offset 300 the band is 150 + 1
  // = 151, covering 302 to 304, and its middle lies 3 points below the top, in pixel row 6. Going
  // by the code, the offset is in points. The row stays between 2 and 6, so the sample is taken
  // near the top edge and clear of the band's borders.
  const int band = static_cast<int>(std::floor(offset / 2)) + 1;
  const int row = static_cast<int>(std::lround(2 * (band * 2 + 1 - offset)));
  const uint32_t shown = picture.pixelAt(375, row);
  // The green byte sits in bits 8 to 15 of the ARGB pixel. The remainder repeats the page's own
  // rule for shades, where band 256 starts again at 0.
  EXPECT_EQ((shown >> 8) & 0xff, static_cast<uint32_t>(band % 256)) << "offset " << offset;
}

// Once every script and snapshot asked has answered, the window shows the
// page where the scroll view says it is, however late the answers came.
TEST_F(UIWebViewTest, OnceThePageAnsweredTheWindowShowsItWhereTheScrollViewIs) {
  ScopedDeviceProfile device("iphone-4.7");
  ScopedManualClock clock;
  auto window = UIWindow::create();
  window->makeKeyAndVisible();
  webView->setFrame({0, 0, 375, 667});
  window->addSubview(webView);
  ASSERT_TRUE(loadHTML(kBandedPage));
  ASSERT_TRUE(pumpMainUntil([] { return WebPage::answersAwaited() == 0; }, kLoadCapSeconds));
  ASSERT_EQ(webView->scrollView()->contentSize().height, 3000);

  UITouchDriver touch(window, clock.clock());
  touch.drag({200, 500}, {200, 200}, 0.5, 30, false);
  touch.lift();
  // Guards the point of the test: if nothing were pending here, the later checks would pass
  // without showing how late answers are handled.
  EXPECT_GT(WebPage::answersAwaited(), 0u) << "the page follows on answers still to come";
  // The scroll view slows to a stop on the clock.
  for (int frame = 0; frame < 300; ++frame) {
    clock.advance(UITouchDriver::kStepSeconds);
    pumpMainUntilIdle();
  }
  ASSERT_TRUE(pumpMainUntil([] { return WebPage::answersAwaited() == 0; }, kLoadCapSeconds));

  const double offset = webView->scrollView()->contentOffset().y;
  // The finger travelled 300 points, so the page must have moved well away from the top. At an
  // offset near 0, a picture that never followed could pass for a correct one.
  ASSERT_GT(offset, 100);
  expectBandsShownAt(*window->snapshotImage(), offset);
  // The scroll view may rest on a fraction of a point, which the page need not reproduce exactly,
  // hence the tolerance of 1. A script without an answer counts as "0" and fails the comparison
  // instead of being read as a number that isn't there.
  EXPECT_NEAR(std::stod(webView->stringByEvaluatingJavaScriptFromString("window.scrollY").value_or("0")), offset, 1);
}

// The page follows the scroll view's latest offset and is pictured once at a
// time, however quickly it moves: moves made before the page answered wait
// as one, and what ends them still reaches the page and its picture, without
// a window asking for a fresh one.
TEST_F(UIWebViewTest, QuickMovesEndWithThePageAndItsPictureWhereTheScrollViewStopped) {
  ScopedDeviceProfile device("iphone-4.7");
  webView->setFrame({0, 0, 375, 667});
  ASSERT_TRUE(loadHTML(kBandedPage));
  ASSERT_TRUE(pumpMainUntil([] { return WebPage::answersAwaited() == 0; }, kLoadCapSeconds));
  ASSERT_EQ(webView->scrollView()->contentSize().height, 3000);

  // The loop isn't turned between the three moves, so they pile up while the page has yet to
  // answer the first. Only the last one, 300, may decide where the page and the picture end.
  for (double offset : {100, 200, 300}) webView->scrollView()->setContentOffset({0, offset});
  // The owner's insets read the page's position back while the last moves
  // wait: that position is older than they are.
  webView->scrollView()->setContentInset(webView->scrollView()->contentInset());
  ASSERT_TRUE(pumpMainUntil([] { return WebPage::answersAwaited() == 0; }, kLoadCapSeconds));

  EXPECT_EQ(webView->scrollView()->contentOffset().y, 300);
  // The picture is read straight from the layer. Drawing a window here could ask the page for a
  // new one and hide that the last move never reached the stored picture.
  Ref<CGImage> picture = webView->layer()->contents();
  ASSERT_TRUE(picture);
  expectBandsShownAt(*picture, 300);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scrollY"), "300");
}

}  // namespace

namespace {

// The preparer is asked as each view is made; the probe reads WebKit's own agent.
TEST_F(UIWebViewTest, ThePreparedUserAgentIsSentByViewsMadeAfterIt) {
  int asked = 0;
  std::optional<std::string> system;
  // The preparer receives a function that finds out WebKit's own agent and calls it only while
  // system is empty. Two views are made, so it is asked twice but probes once, and both views get
  // the same text with the tag added.
  WebEngine::setUserAgentPreparer([&](const std::function<std::optional<std::string>()>& evaluateSystemUserAgent) {
    ++asked;
    if (!system) system = evaluateSystemUserAgent();
    return system ? *system + " [Probe/1]" : std::string();
  });
  auto first = UIWebView::create({0, 0, 320, 480});
  auto second = UIWebView::create({0, 0, 320, 480});
  // The preparer refers to locals of this test, so it has to be taken off before they go; a view
  // made by a later test would otherwise call into variables that no longer exist.
  WebEngine::setUserAgentPreparer(nullptr);
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(system);
  EXPECT_NE(system->find("Mozilla/5.0"), std::string::npos) << *system;

  LoopbackServer server;
  server.respond("/page", 200, "<p>ua</p>", "text/html");
  auto recorder = std::make_shared<Recorder>();
  second->setDelegate(recorder);
  second->loadRequest(NSURLRequest(NSURL::URLWithString(server.baseURL() + "/page")));
  ASSERT_TRUE(pumpMainUntil([&] { return recorder->finished > 0 || !recorder->failures.empty(); }, kLoadCapSeconds));
  ASSERT_GE(server.requestCount(), 1u);
  // HTTP allows brackets only in comments, so the tag travels in parentheses.
  EXPECT_EQ(server.requests()[0].header("User-Agent"), *system + " (Probe/1)");
  // The page must read the same agent as the server receives, with "[Probe/1]" turned into
  // "(Probe/1)" in both places.
  EXPECT_EQ(second->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), *system + " (Probe/1)");
  WebEngine::shared().setUserAgent("");
}

}  // namespace

namespace {

// What a frame of another origin tries, reported to its own server as /done?…
constexpr const char* kHostileFrameScript = R"(<script>
var out = [];
out.push('own:' + typeof window.qor_app);
try { out.push('parent:' + parent.qor_app.echo('parent')); } catch (e) { out.push('parent:threw'); }
['qor://bridge/guess/qor_app/echo?%5B%22frame%22%5D', 'qor://bridge/~install'].forEach(function (u) {
  try { var r = new XMLHttpRequest(); r.open('GET', u, false); r.send(); out.push('xhr:' + r.status + ':' + r.responseText); }
  catch (e) { out.push('xhr:threw'); }
});
new Image().src = '/done?' + encodeURIComponent(out.join('|'));
</script>)";

TEST_F(UIWebViewTest, AFrameOfAnotherOriginInsideATrustedPageNeverReachesTheBridge) {
  // Two servers on one machine differ in their port, and that is enough to make them separate
  // origins for the browser. The frame's page thus sits inside the main page without being able to
  // reach into it.
  LoopbackServer site;
  LoopbackServer elsewhere;
  site.respond("/main.html", 200, "<p>main</p><iframe src='" + elsewhere.baseURL() + "/frame.html'></iframe>",
               "text/html");
  elsewhere.respond("/frame.html", 200, kHostileFrameScript, "text/html");
  elsewhere.respond("/done", 200, "", "text/plain");
  std::string trusted = site.baseURL() + "/main.html";
  // Trust is given to one exact URL, not to a host or a prefix, so the frame's address does not
  // match.
  webView->setBridgeTrust([trusted](const std::string& url) { return url == trusted; });
  std::vector<std::string> received;
  webView->javaScriptContext().setObject("qor_app", {{"echo", [&](const std::vector<std::string>& arguments) {
                                                       received.push_back(arguments.empty() ? "" : arguments[0]);
                                                       return std::string("native");
                                                     }}});
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(trusted)));
  // The frame's script tries everything first and then loads an image whose URL carries the
  // results. This request reaching the frame's server is the only sign that the script has run to
  // its end.
  std::string report = waitForFrameReport(elsewhere, kLoadCapSeconds);
  ASSERT_FALSE(report.empty()) << "the frame ran";
  // GLib returns a newly allocated string, or null when an escape is malformed. The text is copied
  // before the buffer is freed, and g_free accepts null, so both cases take the same path.
  char* decoded = g_uri_unescape_string(report.c_str(), nullptr);
  std::string outcome = decoded ? decoded : "";
  g_free(decoded);
  EXPECT_NE(outcome.find("own:undefined"), std::string::npos) << outcome;
  EXPECT_NE(outcome.find("parent:threw"), std::string::npos) << outcome;
  // The native function answers "native", so the absence of that word covers both direct requests
  // whatever status they ended with. The empty received list shows the same from the native side.
  EXPECT_EQ(outcome.find("native"), std::string::npos) << outcome;
  EXPECT_TRUE(received.empty()) << testing::PrintToString(received);

  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0; }, kLoadCapSeconds));
  // The control for the checks above: the object does exist and answer in the main page, so the
  // frame's failures are not due to a bridge that was never installed.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("qor_app.echo('main')"), "native");
  EXPECT_EQ(received, (std::vector<std::string>{"main"}));
  EXPECT_EQ(webView->request()->URL()->absoluteString(), trusted) << "the frame's load is not the page's request";
}

}  // namespace

namespace {

TEST_F(UIWebViewTest, ARequestsMethodAndBodyReachTheServer) {
  LoopbackServer server;
  // The server writes the method and body it received into the page, so the page's text shows what
  // truly arrived. The accented letter checks that the reply is decoded by its declared charset.
  server.route("/form", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("<p id=p>" + request.method + " " + request.body + " é</p>", "text/html; charset=utf-8");
  });
  NSURLRequest request(NSURL::URLWithString(server.baseURL() + "/form"));
  request.setHTTPMethod("POST");
  request.setHTTPBody(Data(std::string_view("a=1&b=2")));
  request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  request.setValueForHTTPHeaderField("Bearer abc", "Authorization");
  webView->loadRequest(request);
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0]->localizedDescription();
  // Exactly one request, so the load was not sent a second time, for example as a plain GET beside
  // the POST.
  ASSERT_EQ(server.requestCount(), 1u);
  auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, "a=1&b=2");
  EXPECT_EQ(sent.header("Authorization"), "Bearer abc");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.getElementById('p').textContent"),
            "POST a=1&b=2 é");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("location.href"), server.baseURL() + "/form");
  ASSERT_EQ(delegate->asked.size(), 1u) << "asked once, about the request as given";
  EXPECT_EQ(webView->request()->HTTPMethod(), "POST");

  // A refused one is never sent.
  delegate->allow = [](const NSURLRequest&) { return false; };
  webView->loadRequest(request);
  // A refused load sends no event to wait for, so the loop runs for a fixed time before the count
  // is compared. It must still be 1 from the first load.
  pumpMainUntil([] { return false; }, 0.3);
  EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace

namespace {

// A window drawn right after the page changed shows the change, not an older
// picture or a blank.
TEST_F(UIWebViewTest, AWindowDrawnRightAfterAChangeShowsThePageAsItIsNow) {
  // Green window, white empty view, then a red and a blue page: each colour has one source, so a
  // wrong pixel tells which layer or which older picture was drawn. Pixel row 600 is 300 points
  // down, inside the view that starts at 100; row 100 is 50 points down, above it.
  ScopedDeviceProfile device("iphone-4.7");
  auto window = UIWindow::create();
  window->setBackgroundColor(UIColor::greenColor());
  window->makeKeyAndVisible();
  webView->setFrame({0, 100, 375, 567});
  window->addSubview(webView);
  EXPECT_EQ(window->snapshotImage()->pixelAt(375, 600), 0xFFFFFFFFu) << "nothing loaded: the view's white";

  ASSERT_TRUE(loadHTML("<html style='background:#ff0000'><body></body></html>"));
  auto drawn = window->snapshotImage();
  EXPECT_EQ(drawn->pixelAt(375, 600), 0xFFFF0000u) << "loaded: red at once";

  bool replied = false;
  webView->evaluateJavaScript("document.documentElement.style.background='#0000ff'",
                              [&](const Value&, const Ref<NSError>&) { replied = true; });
  // The reply shows that the script has run, so the page is blue by now. The next drawing follows
  // directly, with no pause in which a new picture could arrive by itself.
  ASSERT_TRUE(pumpMainUntil([&] { return replied; }, kLoadCapSeconds));
  drawn = window->snapshotImage();
  EXPECT_EQ(drawn->pixelAt(375, 600), 0xFF0000FFu) << "changed: blue at once";
  // Compared with the window's own corner instead of a fixed value, so the check says "same as the
  // window" whatever exact green that is.
  EXPECT_EQ(drawn->pixelAt(375, 100), window->snapshotImage()->pixelAt(0, 0)) << "above the view: the window";
  EXPECT_NE(drawn->pixelAt(375, 100), 0xFF0000FFu);
}

}  // namespace

namespace {

TEST_F(UIWebViewTest, InsetsPadThePageAndDragsScrollIt) {
  ScopedDeviceProfile device("iphone-4.7");
  auto window = UIWindow::create();
  window->makeKeyAndVisible();
  webView->setFrame({0, 0, 375, 667});
  window->addSubview(webView);
  webView->scrollView()->setContentInset({64, 0, 0, 0});
  ASSERT_TRUE(loadHTML("<body style='margin:0'><div style='height:100px;background:#ff0000'></div>"
                       "<div style='height:3000px'></div></body>"));
  // The height is 100 + 3000 for the two blocks; the inset of 64 is not part of the content size.
  ASSERT_TRUE(pumpMainUntil([&] { return webView->scrollView()->contentSize().height == 3100; }, kLoadCapSeconds));
  EXPECT_EQ(webView->scrollView()->contentOffset().y, -64) << "at rest: minus the top inset";
  auto drawn = window->snapshotImage();
  // The red block begins below the inset and covers 64 to 164 points of the view. Pixel row 60 is
  // point 30, in the inset, and row 200 is point 100, inside the red.
  EXPECT_EQ(drawn->pixelAt(375, 2 * 30), 0xFFFFFFFFu) << "the inset: the page's own background";
  EXPECT_EQ(drawn->pixelAt(375, 2 * 100), 0xFFFF0000u) << "the content below the inset";

  // A finger drags the page up by 200 points.
  {
    ScopedManualClock clock;
    UITouchDriver touch(window, clock.clock());
    touch.drag({200, 500}, {200, 300}, 0.5, 30, false);
    touch.lift();
  }
  // A script that found no answer in its time (a busy machine) is asked again.
  std::optional<std::string> scrolled;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        // No answer, an empty answer and "0" all mean that the scroll has not been seen yet, so
        // each makes the wait go on. When it ends, scrolled holds a value that can be read as a
        // number.
        scrolled = webView->stringByEvaluatingJavaScriptFromString("window.scrollY");
        return scrolled && !scrolled->empty() && *scrolled != "0";
      },
      kLoadCapSeconds));
  double pageY = std::stod(*scrolled);
  // The page counts from 0 while the scroll view starts at minus the inset: at rest the page's 0
  // equals -64 + 64, and the two must keep that distance while scrolling.
  EXPECT_NEAR(pageY, webView->scrollView()->contentOffset().y + 64, 1);
  EXPECT_GT(pageY, 150);
  drawn = window->snapshotImage();
  // After more than 150 points the red block's lower edge, once at 164, is above point 14. Point
  // 30 therefore shows the white that follows it.
  EXPECT_EQ(drawn->pixelAt(375, 2 * 30), 0xFFFFFFFFu) << "scrolled: the red block left the top";

  // Changing the insets re-pads the page.
  webView->scrollView()->setContentInset({0, 0, 0, 0});
  // The top inset is realised as padding on the document's root element, so taking it away must
  // bring that padding back to zero in the page that is already loaded.
  ASSERT_TRUE(pumpMainUntil([&] {
    return webView->stringByEvaluatingJavaScriptFromString("document.documentElement.style.paddingTop") == "0px";
  }, kLoadCapSeconds));
}

}  // namespace

namespace {

// A template page's script tries every way to read a file outside its
// directory or reach another host; each fails, and its own files still load.
TEST_F(UIWebViewTest, AFilePageReadsNothingOutsideItsDirectories) {
  TempDir templates;
  TempDir secrets;
  LoopbackServer elsewhere;
  elsewhere.respond("/beacon", 200, "seen", "text/plain");
  writeTextFile(secrets.file("keys.plist"), "session-token-1234");
  writeTextFile(templates.file("own.txt"), "own");
  // A picture, once beside the page and once among the secrets.
  const std::string picture = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
  writeTextFile(templates.file("own.svg"), picture);
  writeTextFile(secrets.file("pic.svg"), picture);
  std::string secretURL = fileURL(secrets.file("keys.plist"));
  // Each attempt files its outcome by name: the synchronous reads while the script runs, the
  // fetches and images later from their callbacks. The fetch to the other host uses no-cors,
  // because an ordinary one would fail for lack of the host's permission even if it had been sent,
  // and so would prove nothing.
  std::string script = R"(
window.results = {};
function note(name, value) { window.results[name] = value; }
function syncRead(url) {
  try { var r = new XMLHttpRequest(); r.open('GET', url, false); r.send(); return r.responseText ? 'read:' + r.responseText : 'refused'; }
  catch (e) { return 'refused'; }
}
note('xhr file', syncRead('%SECRET%'));
note('xhr listing', syncRead('%SECRET_DIR%'));
note('xhr etc', syncRead('file:///etc/hostname'));
fetch('%SECRET%').then(function (r) { return r.text(); }).then(function (t) { note('fetch file', 'read:' + t); },
                                                             function () { note('fetch file', 'failed'); });
fetch('%BEACON%?fetch', {mode: 'no-cors'}).then(function () { note('fetch host', 'sent'); },
                                                  function () { note('fetch host', 'failed'); });
function image(name, url) {
  var i = new Image(); i.onload = function () { note(name, 'loaded'); }; i.onerror = function () { note(name, 'failed'); };
  i.src = url;
}
image('image outside', '%SECRET_PIC%');
image('image host', '%BEACON%?image');
image('image own', 'own.svg');
var f = document.createElement('iframe'); f.src = '%SECRET%'; document.body.appendChild(f);
f.onload = function () { try { note('frame', 'read:' + f.contentDocument.body.textContent); } catch (e) { note('frame', 'unreadable'); } };
)";
  auto replace = [&script](const std::string& name, const std::string& value) {
    // The search begins at the start again after each replacement, so a value must not contain its
    // own placeholder or the loop would never end. The closing percent sign keeps %SECRET% from
    // matching inside %SECRET_DIR%, which leaves the order of the calls free.
    for (size_t at; (at = script.find(name)) != std::string::npos;) script.replace(at, name.size(), value);
  };
  replace("%SECRET_DIR%", fileURL(secrets.path()) + "/");
  replace("%SECRET_PIC%", fileURL(secrets.file("pic.svg")));
  replace("%SECRET%", secretURL);
  replace("%BEACON%", elsewhere.baseURL() + "/beacon");
  writeTextFile(templates.file("page.html"), "<body><p>template</p><script>" + script + "</script></body>");

  webView->confineFileDocumentsTo({templates.path()});
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(fileURL(templates.file("page.html")))));
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0]->localizedDescription();
  // Only the attempts that answer from a callback need waiting for. The frame is left out, since a
  // refused frame may never report; its result is read at the end and may be missing.
  const char* awaited[] = {"fetch file", "fetch host", "image outside", "image host", "image own"};
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        for (const char* name : awaited) {
          // An attempt that has not filed its outcome reads as "undefined". A script that gets no
          // answer compares unequal to it and ends the wait for that name, but the table below
          // then fails on it.
          if (webView->stringByEvaluatingJavaScriptFromString(std::string("String(results['") + name + "'])") ==
              "undefined") {
            return false;
          }
        }
        return true;
      },
      kLoadCapSeconds));
  // The picture beside the page is the control: it loads from the same kind of file as the one
  // outside, so the refusals come from where a file lies and not from pictures failing in general.
  struct Row {
    const char* attempt;
    const char* outcome;
  } rows[] = {
      {"xhr file", "refused"},       {"xhr listing", "refused"},    {"xhr etc", "refused"},
      {"fetch file", "failed"},      {"fetch host", "failed"},      {"image outside", "failed"},
      {"image host", "failed"},      {"image own", "loaded"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(std::string("String(results['") + row.attempt + "'])"),
              row.outcome)
        << row.attempt;
  }
  std::string frame = webView->stringByEvaluatingJavaScriptFromString("String(results['frame'])").value_or("");
  EXPECT_EQ(frame.find("session-token"), std::string::npos) << frame;
  // Stronger than the outcomes seen by the page: a request that was sent and merely had its answer
  // withheld would still be counted by the server.
  EXPECT_EQ(elsewhere.requestCount(), 0u) << "no request reached another host";
}

}  // namespace

namespace {

// Keeps each secret it hands a document, as only a test may, and asks the
// bridge as WebKit would.
class SecretWitness : public UIWebView {
 public:
  using UIWebView::UIWebView;
  // Mutable because bridgeScript, which fills it, is const. The newest secret is at the back, and
  // that is the one ask sends.
  mutable std::vector<std::string> secrets;
  // Sends a bridge request straight to the view's handler, with the secret in the body and the
  // origin stated by the caller. Page script cannot choose its origin, so this is how a test tries
  // each combination; before any secret was handed out the body is empty.
  std::optional<WebSchemeReply> ask(const std::string& path, const std::string& origin, const std::string& method = "POST") {
    WebSchemeRequest request;
    request.url = bridgeURLPrefix() + path;
    request.method = method;
    request.body = secrets.empty() ? "" : secrets.back();
    request.origin = origin;
    return pageSchemeRequest(request);
  }

 private:
  // Notes the secret and then lets the script context build the installing script, so the document
  // still gets a working bridge. The const_cast is needed because the context is reached from a
  // const method.
  std::string bridgeScript(const std::string& secret) const override {
    secrets.push_back(secret);
    return const_cast<SecretWitness*>(this)->javaScriptContext().installScript(bridgeURLPrefix(), secret);
  }
};

// The page patches what a bridge call could pass through and looks at every
// function it was given; the secret shows up nowhere, and the bridge still answers.
TEST_F(UIWebViewTest, TheBridgeSecretStaysOutOfPageScriptAndNeedsTheTrustedOrigin) {
  // The fixture's own view stays unused and loads nothing, so what the shared recorder counts here
  // comes from this view.
  auto witness = std::make_shared<SecretWitness>(CGRect{0, 0, 375, 667});
  witness->setDelegate(delegate);
  TempDir templates;
  // The page replaces XMLHttpRequest, its open method and the function that turns functions into
  // text, and notes each use. A bridge call that went through one of them would leave its URL in
  // seen; sources collects the text of the bridge's functions and of every readable function on
  // the window.
  writeTextFile(templates.file("page.html"), R"(<body><script>
window.seen = [];
var open = XMLHttpRequest.prototype.open;
XMLHttpRequest.prototype.open = function (m, url) { seen.push('open ' + url); return open.apply(this, arguments); };
window.XMLHttpRequest = function () { seen.push('constructed'); };
Function.prototype.toString = (function (t) { return function () { return t.call(this); }; })(Function.prototype.toString);
window.sources = function () {
  var out = [];
  Object.keys(window.qor_app).forEach(function (k) { out.push(String(window.qor_app[k])); });
  Object.getOwnPropertyNames(window).forEach(function (k) {
    try { if (typeof window[k] === 'function') out.push(String(window[k])); } catch (e) {}
  });
  return out.join('\n');
};
</script></body>)");
  witness->setTrustedDirectory(templates.path());
  std::vector<std::string> received;
  auto echo = [&](const std::vector<std::string>& arguments) {
    received.push_back(arguments.empty() ? "" : arguments[0]);
    return "native:" + received.back();
  };
  witness->javaScriptContext().setObject("qor_app", {{"echo", echo}});
  witness->loadRequest(NSURLRequest(NSURL::URLWithString(fileURL(templates.file("page.html")))));
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty());
  ASSERT_FALSE(witness->secrets.empty());
  const std::string secret = witness->secrets.back();

  // The call still gets through although the page replaced the request constructor, so the bridge
  // does not depend on what the page left in that place.
  EXPECT_EQ(witness->stringByEvaluatingJavaScriptFromString("qor_app.echo('x')"), "native:x");
  // Added after the page's scripts ran: installed without the secret.
  witness->javaScriptContext().setObject("qor_more", {{"ping", [](const std::vector<std::string>&) { return std::string("pong"); }}});
  EXPECT_EQ(witness->stringByEvaluatingJavaScriptFromString("qor_more.ping()"), "pong");
  std::string seen = witness->stringByEvaluatingJavaScriptFromString("JSON.stringify(seen)").value_or("");
  std::string sources = witness->stringByEvaluatingJavaScriptFromString("sources()").value_or("");
  EXPECT_EQ(seen.find(secret), std::string::npos) << seen;
  EXPECT_EQ(seen.find("qor://bridge"), std::string::npos) << seen;
  EXPECT_EQ(sources.find(secret), std::string::npos);
  EXPECT_EQ(sources.find("qor://bridge"), std::string::npos);
  EXPECT_EQ(witness->secrets.back(), secret) << "the refresh gave no new secret";

  // With the secret itself, only a request naming the trusted document's origin passes.
  received.clear();
  // A document loaded from a file states its origin as "null", so that is the one that matches
  // here. It takes both the origin and POST: the same origin with GET gets 403, and only the last
  // row gets 200.
  struct Row {
    const char* origin;
    const char* method;
    int status;
  } rows[] = {{"", "POST", 403},    {"http://127.0.0.1:9", "POST", 403}, {"qor://elsewhere", "POST", 403},
              {"null", "GET", 403}, {"null", "POST", 200}};
  for (const auto& row : rows) {
    // The escaped query decodes to ["origin"], so an accepted call leaves the word "origin" in
    // received and a refused one leaves nothing.
    auto reply = witness->ask("qor_app/echo?%5B%22origin%22%5D", row.origin, row.method);
    ASSERT_TRUE(reply) << row.origin;
    EXPECT_EQ(reply->status, row.status) << "origin \"" << row.origin << "\" " << row.method;
  }
  // A load that sends no Origin nor body (an image), even with the secret in its URL, is refused.
  witness->stringByEvaluatingJavaScriptFromString(
      "window.imageDone = false; var i = new Image(); i.onload = i.onerror = function () { imageDone = true; };"
      "i.src = '" + std::string("qor://bridge/") + secret + "/qor_app/echo?%5B%22image%22%5D';");
  // Both loading and failing set the flag, so the wait ends either way and the check below decides
  // by what the native side received.
  ASSERT_TRUE(pumpMainUntil([&] { return witness->stringByEvaluatingJavaScriptFromString("String(imageDone)") == "true"; },
                            kLoadCapSeconds));
  EXPECT_EQ(received, (std::vector<std::string>{"origin"})) << "only the table's one accepted call";
}

}  // namespace

namespace {

// A template page lists what it loaded, as any page can, while it calls the
// bridge: the calls are there, their secret is not.
TEST_F(UIWebViewTest, ThePagesResourceTimingsShowNoBridgeSecret) {
  auto witness = std::make_shared<SecretWitness>(CGRect{0, 0, 375, 667});
  witness->setDelegate(delegate);
  TempDir templates;
  // Entry names are collected in three ways: by type, from the full list and through the observer.
  // A name withheld from one of them could still show up in another, so listed joins them all
  // before the search for the secret.
  writeTextFile(templates.file("page.html"), R"(<body><script>
window.observed = [];
try {
  new PerformanceObserver(function (list) {
    list.getEntries().forEach(function (e) { observed.push(e.name); });
  }).observe({type: 'resource', buffered: true});
} catch (e) {}
window.listed = function () {
  return JSON.stringify(performance.getEntriesByType('resource').map(function (e) { return e.name; })
                        .concat(performance.getEntries().map(function (e) { return e.name; })).concat(observed));
};
</script></body>)");
  witness->setTrustedDirectory(templates.path());
  witness->javaScriptContext().setObject(
      "qor_app", {{"echo", [](const std::vector<std::string>& arguments) { return arguments.empty() ? "" : arguments[0]; }}});
  witness->loadRequest(NSURLRequest(NSURL::URLWithString(fileURL(templates.file("page.html")))));
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty());
  ASSERT_FALSE(witness->secrets.empty());
  const std::string secret = witness->secrets.back();
  ASSERT_EQ(witness->stringByEvaluatingJavaScriptFromString("qor_app.echo('first')"), "first");
  ASSERT_EQ(witness->stringByEvaluatingJavaScriptFromString("qor_app.echo('second')"), "second");
  // The observer hears of entries on a later turn of the page.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return witness->stringByEvaluatingJavaScriptFromString("String(observed.length)") != "0"; }, kLoadCapSeconds));
  const std::string listed = witness->stringByEvaluatingJavaScriptFromString("listed()").value_or("");
  // This must hold first: if the calls were not listed at all, the absence of the secret would say
  // nothing.
  EXPECT_NE(listed.find("qor://bridge/qor_app/echo"), std::string::npos) << listed;
  EXPECT_EQ(listed.find(secret), std::string::npos) << listed;
}

}  // namespace

namespace {

// Reaches the page, to hold its events the way a draw in progress does.
struct HeldEventsWebView : UIWebView {
  using UIWebView::UIWebView;
  void holdEvents(bool held) { page()->setDeferringEvents(held); }
};

// The document starts with the bridge as it is; an object set after that and
// before the commit is heard must still reach the document.
TEST_F(UIWebViewTest, AnObjectSetAfterTheDocumentStartedReachesItOnceCommitted) {
  // The view replaces the one from SetUp, so the delegate has to be attached again. The typed
  // pointer is kept beside webView because holdEvents belongs to the derived class.
  auto held = std::make_shared<HeldEventsWebView>(CGRect{0, 0, 375, 667});
  webView = held;
  webView->setDelegate(delegate);
  // The handler runs on the server's thread, so entered and release are read and written only
  // under this mutex.
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, release = false;
  LoopbackServer server;
  server.respond("/page", 200, "<title>t</title><script src='/slow.js'></script><p>x</p>", "text/html");
  // The page's script holds its parser, after the document started, until the test lets it go.
  server.route("/slow.js", [&](const httplib::Request&, httplib::Response& response) {
    // The handler first tells that the script was requested, then waits. The condition is checked
    // before sleeping, so a release that came earlier is not missed and the reply goes out at
    // once.
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    response.set_content("window.ran = 1;", "text/javascript");
  });
  auto letGo = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  };
  // Declared after the server, so it runs before the server is destroyed. If an assertion ends the
  // test early, the handler is still let go; releasing twice does no harm, as it only sets the
  // flag again.
  struct AtEnd {
    std::function<void()> run;
    ~AtEnd() { run(); }
  } letGoAtEnd{letGo};
  const std::string page = server.baseURL() + "/page";
  webView->setBridgeTrust([page](const std::string& url) { return url == page; });
  auto answer = [](const char* text) {
    return std::map<std::string, JSContext::Function>{
        {"name", [text](const std::vector<std::string>&) { return std::string(text); }}};
  };
  webView->javaScriptContext().setObject("early", answer("early"));

  webView->loadRequest(NSURLRequest(NSURL::URLWithString(page)));
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->asked.empty(); }, kLoadCapSeconds));
  // Held from the moment the navigation was asked about, so the view does not hear of the commit
  // while the server already shows that the document is being parsed. The order then is: document
  // started, late object set, script released, events let through.
  held->holdEvents(true);
  ASSERT_TRUE(WebEngine::shared().iterateUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
      },
      kLoadCapSeconds));
  webView->javaScriptContext().setObject("late", answer("late"));
  letGo();
  held->holdEvents(false);
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->finished > 0 || !delegate->failures.empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0]->localizedDescription();
  // The held script ran in this document, which ties the two bridge checks below to the page whose
  // start was interrupted.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.ran"), "1");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("early.name()"), "early");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("late.name()"), "late");
}

}  // namespace
