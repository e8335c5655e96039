/*
 * Drives a real WKWebView through page loads, script evaluation, message handlers and navigation
 * decisions, and checks what comes back. The fixture gives each test a new view and a Navigator
 * delegate that records the view's callbacks; a Replier echoes posted messages. Results arrive
 * asynchronously, so tests start an action, pump the main loop until a recorded value changes or a
 * time cap passes, and only then assert. Handlers and user scripts are registered before the load
 * whose page relies on them. The later tests serve a main page and a frame from two loopback
 * servers to tell their messages and navigations apart.
 */
#include "platform/web/WKWebView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/web/WebEngine.h"
#include "tests/platform/web/FrameReport.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

// Records navigation callbacks in arrival order and answers policy questions through the
// replaceable policy function. With no policy set, each navigation is allowed.
struct Navigator : WKNavigationDelegate {
  std::vector<WKNavigationAction> actions;
  // nullopt: drop the handler unanswered.
  std::function<std::optional<WKNavigationActionPolicy>(const WKNavigationAction&)> policy;
  // Running totals over the view's life, not per load; no test resets them.
  int finished = 0;
  int committed = 0;
  std::vector<Ref<NSError>> provisionalFailures;

  void decidePolicyForNavigationAction(WKWebView&, const WKNavigationAction& action,
                                       std::function<void(WKNavigationActionPolicy)> decisionHandler) override {
    // Recorded before the policy is consulted, so cancelled and unanswered navigations show up in
    // actions too.
    actions.push_back(action);
    auto answer = policy ? policy(action) : std::optional(WKNavigationActionPolicy::Allow);
    if (!answer) return;
    decisionHandler(*answer);
    // Answers a second time with the opposite decision, so each test using this delegate also
    // relies on the first answer being the one that counts. After a Cancel this says Allow: were
    // the last answer honoured, the cancelled navigation would load.
    decisionHandler(*answer == WKNavigationActionPolicy::Allow ? WKNavigationActionPolicy::Cancel
                                                               : WKNavigationActionPolicy::Allow);
  }
  void didCommitNavigation(WKWebView&) override { ++committed; }
  void didFinishNavigation(WKWebView&) override { ++finished; }
  void didFailProvisionalNavigation(WKWebView&, const Ref<NSError>& error) override {
    provisionalFailures.push_back(error);
  }
};

// Keeps each body it receives and replies at once with that body under "echo": posting {n: 7}
// gives the page {echo: {n: 7}}, so r.echo.n is 7.
struct Replier : WKScriptMessageHandlerWithReply {
  std::vector<Value> bodies;
  void didReceiveScriptMessage(WKWebView&, const std::string&, const Value& body,
                               std::function<void(const Value&, const std::string&)> replyHandler) override {
    bodies.push_back(body);
    replyHandler(Value::dictionary({{"echo", body}}), "");
  }
};

class WKWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp makes gtest skip the test body, so no test runs with a null
    // webView.
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    webView = WKWebView::create({0, 0, 320, 480});
    navigator = std::make_shared<Navigator>();
    webView->setNavigationDelegate(navigator);
  }
  // The count is the total of finished loads since SetUp: a test's second load waits for 2, since
  // 1 would already be met. A provisional failure ends the wait early instead of using up the time
  // cap, and since failures are never cleared, it also makes later calls return false.
  bool waitForFinish(int count) {
    return pumpMainUntil([&] { return navigator->finished >= count || !navigator->provisionalFailures.empty(); },
                         kLoadCapSeconds) &&
           navigator->provisionalFailures.empty();
  }
  // Turns the callback API into a blocking call by pumping the main loop until the completion
  // runs. When given, error is overwritten on success as well, with whatever the callback passed.
  // The wait uses EXPECT because gtest's fatal ASSERT needs a function returning void; after a
  // timeout the caller gets a default Value.
  Value evaluate(const std::string& script, Ref<NSError>* error = nullptr) {
    bool done = false;
    Value result;
    webView->evaluateJavaScript(script, [&](const Value& value, const Ref<NSError>& failure) {
      result = value;
      if (error) *error = failure;
      done = true;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }, kLoadCapSeconds)) << script;
    return result;
  }

  Ref<WKWebView> webView;
  std::shared_ptr<Navigator> navigator;
};

TEST_F(WKWebViewTest, ScriptsGiveTheirValueOrThePagesError) {
  webView->loadHTMLString("<title>Hello</title><p>x</p>", nullptr);
  ASSERT_TRUE(waitForFinish(1));
  EXPECT_EQ(evaluate("1+1").asInt64(), 2);
  Ref<NSError> error;
  // The returned value is ignored; only the error matters, and its description is the thrown
  // Error's message, without a prefix such as "Error: ".
  evaluate("throw Error('x')", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "x");
  EXPECT_EQ(webView->title(), "Hello");
  EXPECT_EQ(webView->valueForKey("title").string(), "Hello");
  EXPECT_DOUBLE_EQ(webView->estimatedProgress(), 1.0);
}

TEST_F(WKWebViewTest, MessageHandlersAnswerTrustedPagesWithPromisedReplies) {
  TempDir pages;
  writeTextFile(pages.file("page.html"), "<p>trusted</p>");
  webView->setTrustedDirectory(pages.path());
  auto replier = std::make_shared<Replier>();
  webView->addScriptMessageHandler(replier, "qor_app");
  // Registered before the load, because the flag can only become true if the script runs while the
  // document is still being parsed.
  webView->addUserScriptAtDocumentStart("window.startedEarly = (document.readyState === 'loading');");
  webView->loadRequest(NSURLRequest(NSURL::URLWithString("file://" + pages.file("page.html"))));
  ASSERT_TRUE(waitForFinish(1));
  EXPECT_TRUE(evaluate("window.startedEarly").boolValue());

  // The reply comes through a promise, so the page stores it on window and the test polls for it
  // there.
  evaluate("window.webkit.messageHandlers.qor_app.postMessage({n: 7}).then(r => window.answer = r.echo.n)");
  // The predicate calls evaluate, which pumps the main loop itself, so the pumping nests here; the
  // reply can be delivered during either level.
  ASSERT_TRUE(pumpMainUntil([&] { return evaluate("window.answer").asInt64() == 7; }, kLoadCapSeconds));
  ASSERT_EQ(replier->bodies.size(), 1u);
  EXPECT_EQ(replier->bodies[0]["n"].asInt64(), 7);

  // A page of elsewhere is refused and the handler never hears it.
  webView->loadHTMLString("<p>data</p>", NSURL::URLWithString("data:text/html,x"));
  ASSERT_TRUE(waitForFinish(2));
  // Both outcomes write a string, so the isString poll ends whether the promise resolves or
  // rejects, and a wrong outcome is reported as a value instead of a timeout.
  evaluate("window.webkit.messageHandlers.qor_app.postMessage(1).then(() => window.outcome = 'resolved', "
           "e => window.outcome = 'rejected')");
  ASSERT_TRUE(pumpMainUntil([&] { return evaluate("window.outcome").isString(); }, kLoadCapSeconds));
  EXPECT_EQ(evaluate("window.outcome").string(), "rejected");
  // Still the one body from the first page: the refused post did not reach the Replier.
  EXPECT_EQ(replier->bodies.size(), 1u);
}

TEST_F(WKWebViewTest, NavigationTypesAndTheFirstAnswerCount) {
  navigator->policy = [](const WKNavigationAction& action) -> std::optional<WKNavigationActionPolicy> {
    // The URL may be null, so it is tested before its scheme is read. Other schemes are allowed,
    // which lets the initial load through; of the qor URLs, host "unanswered" gets no answer and
    // the rest are cancelled.
    if (!action.request.URL() || action.request.URL()->scheme() != "qor") return WKNavigationActionPolicy::Allow;
    if (action.request.URL()->host() == "unanswered") return std::nullopt;
    return WKNavigationActionPolicy::Cancel;
  };
  int schemeRequests = 0;
  // Counts loads that get as far as the scheme handler; it has to stay at zero for both qor
  // navigations below.
  webView->setSchemeHandler([&](const std::string&) {
    ++schemeRequests;
    return WebSchemeReply{200, "text/html", Data(std::string_view("<p>reached</p>"))};
  });
  // The HTML comes from the string; the URL serves as its base and is what URL() reports at the
  // end.
  webView->loadHTMLString("<a id=l href='qor://p/x'>x</a>", NSURL::URLWithString("http://127.0.0.1:9/"));
  ASSERT_TRUE(waitForFinish(1));
  // Loading the string asks for a decision as well, so index 0 is the page itself and the click
  // below becomes index 1.
  ASSERT_EQ(navigator->actions.size(), 1u);
  EXPECT_EQ(navigator->actions[0].navigationType, WKNavigationType::Other);

  evaluate("document.getElementById('l').click()");
  ASSERT_TRUE(pumpMainUntil([&] { return navigator->actions.size() == 2; }, kLoadCapSeconds));
  EXPECT_EQ(navigator->actions[1].navigationType, WKNavigationType::LinkActivated);

  // A navigation started by script is typed Other, unlike the clicked link, even though both go to
  // a qor URL.
  evaluate("location.href = 'qor://unanswered/y'");
  ASSERT_TRUE(pumpMainUntil([&] { return navigator->actions.size() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(navigator->actions[2].navigationType, WKNavigationType::Other);
  // The predicate never holds, so this simply pumps for 0.3 seconds, giving an unwanted load time
  // to show before the counters are checked. The result is ignored because a timeout is expected.
  pumpMainUntil([] { return false; }, 0.3);
  EXPECT_EQ(schemeRequests, 0) << "neither the cancelled nor the unanswered navigation loads";
  EXPECT_EQ(navigator->committed, 1);
  EXPECT_EQ(webView->URL(), "http://127.0.0.1:9/");
}

TEST_F(WKWebViewTest, RequestHeadersReachTheServer) {
  LoopbackServer server;
  server.respond("/page", 200, "<title>served</title>", "text/html");
  NSURLRequest request(NSURL::URLWithString(server.baseURL() + "/page"));
  request.setValueForHTTPHeaderField("Bearer xyz", "Authorization");
  webView->loadRequest(request);
  ASSERT_TRUE(waitForFinish(1));
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer xyz");
  EXPECT_EQ(webView->URL(), server.baseURL() + "/page");
  // WebKit may announce the title after the load finished.
  ASSERT_TRUE(pumpMainUntil([&] { return webView->title() == "served"; }, kLoadCapSeconds)) << webView->title();
}

}  // namespace

namespace {

TEST_F(WKWebViewTest, OnlyTheTrustedDocumentItselfReachesMessageHandlers) {
  LoopbackServer site;
  LoopbackServer elsewhere;
  site.respond("/main.html", 200, "<p>main</p><iframe src='" + elsewhere.baseURL() + "/frame.html'></iframe>",
               "text/html");
  // The frame posts bare, posts a guessed secret, and reports what came back.
  elsewhere.respond("/frame.html", 200, R"(<script>
var h = window.webkit.messageHandlers.qor_app, out = [];
function settle(p) { return p.then(function () { return 'resolved'; }, function () { return 'rejected'; }); }
Promise.all([settle(h.postMessage({from: 'frame'})),
             settle(h.postMessage({'qor-bridge-secret': '00', body: {from: 'forged'}}))])
  .then(function (r) { new Image().src = '/done?' + r.join('|'); });
</script>)",
                    "text/html");
  elsewhere.respond("/done", 200, "", "text/plain");
  std::string trusted = site.baseURL() + "/main.html";
  // Compares the whole URL, so the frame's address does not match although the page embedding it
  // does.
  webView->setBridgeTrust([trusted](const std::string& url) { return url == trusted; });
  auto replier = std::make_shared<Replier>();
  webView->addScriptMessageHandler(replier, "qor_app");
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(trusted)));
  // The frame's final image request to /done is the signal that both of its posts have settled.
  std::string report = waitForFrameReport(elsewhere, kLoadCapSeconds);
  ASSERT_FALSE(report.empty()) << "the frame ran";
  // Promise.all keeps the order of its inputs: the first word is the bare post, the second the one
  // carrying a made-up secret.
  EXPECT_EQ(report, "/done?rejected|rejected");
  EXPECT_TRUE(replier->bodies.empty());

  ASSERT_TRUE(waitForFinish(1));
  // The same handler then answers the main document, which shows that the rejections above came
  // from who was asking and not from a handler that never worked.
  evaluate("window.webkit.messageHandlers.qor_app.postMessage({from: 'main'}).then(r => window.answer = r.echo.from)");
  ASSERT_TRUE(pumpMainUntil([&] { return evaluate("window.answer").isString(); }, kLoadCapSeconds));
  EXPECT_EQ(evaluate("window.answer").string(), "main");
  ASSERT_EQ(replier->bodies.size(), 1u);
  EXPECT_EQ(replier->bodies[0]["from"].string(), "main");
}

}  // namespace

namespace {

// The trusted page watches every place the message could pass: a setter on
// Object.prototype for the secret's key, a replaced bind and apply. It sees
// nothing, finds no secret in the function it posts through, and is answered.
TEST_F(WKWebViewTest, ThePageNeverSeesTheMessageSecret) {
  LoopbackServer site;
  // The watchers are installed while the page is parsed, so they are in place before the test
  // posts anything. Each one adds to stolen when touched, and an empty list at the end means none
  // was used.
  site.respond("/main.html", 200, R"(<script>
window.stolen = [];
Object.defineProperty(Object.prototype, 'qor-bridge-secret',
                      {set: function (v) { stolen.push(v); }, get: function () { return undefined; }, configurable: true});
Function.prototype.bind = function () { stolen.push('bind'); };
Reflect.apply = function () { stolen.push('apply'); };
window.posted = String(window.webkit.messageHandlers.qor_app.postMessage);
</script>)",
               "text/html");
  std::string trusted = site.baseURL() + "/main.html";
  webView->setBridgeTrust([trusted](const std::string& url) { return url == trusted; });
  auto replier = std::make_shared<Replier>();
  // Must precede the load: the page's script reads messageHandlers.qor_app.postMessage as it runs,
  // and would throw there if the handler did not exist yet.
  webView->addScriptMessageHandler(replier, "qor_app");
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(trusted)));
  ASSERT_TRUE(waitForFinish(1));
  evaluate("window.webkit.messageHandlers.qor_app.postMessage({from: 'main'}).then(r => window.answer = r.echo.from)");
  ASSERT_TRUE(pumpMainUntil([&] { return evaluate("window.answer").isString(); }, kLoadCapSeconds));
  EXPECT_EQ(evaluate("window.answer").string(), "main");
  EXPECT_EQ(evaluate("JSON.stringify(stolen)").string(), "[]");
  std::string posted = evaluate("posted").string();
  // Looks for 32 lowercase hex digits in a row in the source text of postMessage, as the page
  // itself can print it.
  EXPECT_FALSE(evaluate("/[0-9a-f]{32}/.test(posted)").asBool()) << posted;
  // A handler added once the page runs is wrapped without the secret in sight.
  auto later = std::make_shared<Replier>();
  webView->addScriptMessageHandler(later, "qor_later");
  evaluate("window.webkit.messageHandlers.qor_later.postMessage({from: 'later'}).then(r => window.later = r.echo.from)");
  ASSERT_TRUE(pumpMainUntil([&] { return evaluate("window.later").isString(); }, kLoadCapSeconds));
  EXPECT_EQ(evaluate("JSON.stringify(stolen)").string(), "[]");
}

// WebKit does not say which frame navigates; a tap the main document itself
// saw is what lets an acting command through. A frame inside the page tries
// every way it has, by script and by a tap of its own, and is never heard.
TEST_F(WKWebViewTest, ActingCommandsComeOnlyFromATapInTheMainDocument) {
  LoopbackServer site;
  LoopbackServer elsewhere;
  // The layout fixes the tap targets used below: the main link covers y 0 to 100, the frame 100 to
  // 300 and the text 300 to 400. All of it fits the 320 by 480 view without scrolling, so changing
  // a height or margin means changing the tapAt points.
  site.respond("/main.html", 200,
               "<body style='margin:0'><a id='main' href='qor://show_alert?title=main-tap' "
               "style='display:block;height:100px'>main</a><iframe src='" + elsewhere.baseURL() +
                   "/frame.html' style='display:block;border:0;width:300px;height:200px'></iframe>"
                   "<p style='height:100px;margin:0'>text</p></body>",
               "text/html");
  // The link fills the frame's full 200 pixels, so a tap anywhere in the frame hits it. The script
  // tries its own location, the top location and a synthetic click, then reports from a timeout,
  // after all three were attempted.
  elsewhere.respond("/frame.html", 200, R"(<body style='margin:0'>
<a href='qor://show_alert?title=frame-tap' style='display:block;height:200px'>frame</a>
<script>
location.href = 'qor://show_alert?title=frame-script';
try { top.location.href = 'qor://open_url?url=frame-top'; } catch (e) {}
var a = document.createElement('a'); a.href = 'qor://purchase_works?worksID=frame-click'; document.body.appendChild(a); a.click();
setTimeout(function () { new Image().src = '/done?tried'; }, 0);
</script></body>)",
                    "text/html");
  elsewhere.respond("/done", 200, "", "text/plain");
  webView->setMainFrameTapRequired([](const std::string& url) { return url.starts_with("qor://"); });
  // Cancels every command so the main page stays loaded for the next row; Navigator has recorded
  // the action by then.
  navigator->policy = [](const WKNavigationAction& action) -> std::optional<WKNavigationActionPolicy> {
    bool command = action.request.URL() && action.request.URL()->scheme() == "qor";
    return command ? WKNavigationActionPolicy::Cancel : WKNavigationActionPolicy::Allow;
  };
  // Filters the recorded actions down to qor URLs, leaving out the ordinary loads of the main page
  // and the frame.
  auto commands = [&] {
    std::vector<std::string> heard;
    for (const auto& action : navigator->actions) {
      std::string url = action.request.URL() ? action.request.URL()->absoluteString() : "";
      if (url.starts_with("qor://")) heard.push_back(url);
    }
    return heard;
  };
  webView->loadRequest(NSURLRequest(NSURL::URLWithString(site.baseURL() + "/main.html")));
  ASSERT_FALSE(waitForFrameReport(elsewhere, kLoadCapSeconds).empty()) << "the frame ran";
  ASSERT_TRUE(waitForFinish(1));

  // Each attempt is followed by a tap on the main document's link, which is
  // heard: decisions come in order, so anything the attempt let through
  // would be heard before it.
  // The web engine writes the empty path as "/".
  const std::string mainTap = "qor://show_alert/?title=main-tap";
  // Each row's attempt must leave no command behind. The first is empty because the frame made its
  // attempts during the load, and actions has not been cleared since.
  struct Row {
    const char* what;
    std::function<void()> attempt;
  } rows[] = {
      {"the frame's script as it loaded", [] {}},
      {"a tap on the frame's link", [&] { webView->tapAt({150, 200}); }},
      {"the main document's own script", [&] { evaluate("location.href = 'qor://show_alert?title=main-script'"); }},
      {"a tap on the frame's link after one on the main document's text", [&] {
         // A tap in the main document that activates nothing must not let the following tap in the
         // frame through.
         webView->tapAt({150, 350});
         webView->tapAt({150, 200});
       }},
  };
  for (const auto& row : rows) {
    row.attempt();
    webView->tapAt({150, 50});
    ASSERT_TRUE(pumpMainUntil([&] { return !commands().empty(); }, kLoadCapSeconds)) << row.what;
    // Compares the entire list, so one extra command fails the row and is printed next to the
    // expected tap.
    EXPECT_EQ(commands(), (std::vector<std::string>{mainTap})) << row.what;
    // Without this the next row would start with the previous main tap: its wait would end at once
    // and the list could hold two entries.
    navigator->actions.clear();
  }
}

}  // namespace
