#include "account/LXAccountCommonWebViewController.h"

#include "account/LXSignInViewController.h"
#include "app/LXAPISession.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/AccountFixture.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ParamName.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/web/display/PageScript.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/controls/LXIconButton.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"

namespace {

// Registration that records its hooks instead of signing in.
class RecordingSignUp : public LXSignUpViewController {
 public:
  void didSignInWithOAuthResponse(const Value& oauth) override { signIns.push_back(oauth); }
  void didSignUpWithOAuthResponse(const Value& oauth) override { signUps.push_back(oauth); }
  std::vector<Value> signIns, signUps;
};

// The reset screen with a recording sign-in hook (a probe; the reset has none).
class ProbedReset : public LXResetPasswordViewController {
 public:
  void didSignInWithOAuthResponse(const Value& oauth) override { signIns.push_back(oauth); }
  std::vector<Value> signIns;
};

class LXAccountCommonWebViewControllerTest : public AccountFixture {
 public:
  void SetUp() override {
    AccountFixture::SetUp();
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    useServer(server->baseURL());
  }

  // Presents the screen and waits until its page has loaded and faded in.
  template <class Screen>
  bool showLoaded(const Ref<Screen>& screen, const std::string& text) {
    present(screen);
    if (!waitForLoad(screen, text)) return false;
    advance(0.4);
    return true;
  }
  bool waitForLoad(const Ref<LXAccountCommonWebViewController>& screen, const std::string& text) {
    return pumpMainUntil([&] { return !screen->webView()->isLoading() && pageHas(screen, text); }, 20);
  }
  static bool pageHas(const Ref<LXAccountCommonWebViewController>& screen, const std::string& text) {
    return evaluateInPage(*screen->webView(), "document.body ? document.body.textContent : ''").find(text) !=
           std::string::npos;
  }
  static std::string successLink(const std::string& path, const std::string& oauth) {
    return "qor://account_common_web_view_controller/" + path + "?oauth=" + oauth;
  }
  // Follows a link of the page by the user's tap on it.
  void follow(const Ref<LXAccountCommonWebViewController>& screen, const std::string& link) {
    EXPECT_TRUE(tapLink(*screen->webView(), link));
    advance(0.3);
  }
  // Sends the page to a link from its script, with no tap.
  void navigateByScript(const Ref<LXAccountCommonWebViewController>& screen, const std::string& link) {
    evaluateInPage(*screen->webView(),
                   "location.href = " + NSJSONSerialization::dataWithJSONObject(Value(link)).value_or("''") + "; 1");
    advance(0.3);
  }
  // Follows the link, then a valid sign-in link, and waits for that one to
  // arrive: navigations are decided in order, so the first was decided too.
  template <class Screen>
  void followAndSettle(const Ref<Screen>& screen, const std::string& link) {
    const size_t before = screen->signIns.size();
    follow(screen, link);
    follow(screen, successLink("login_success", validOAuth()));
    ASSERT_TRUE(pumpMainUntil([&] { return screen->signIns.size() > before; }, 10));
    screen->signIns.pop_back();
  }
  static std::string validOAuth() {
    return "%7B%22halvik_user_id%22%3A1002%2C%22access_token%22%3A%22a%22%2C%22refresh_token%22%3A%22r%22%7D";
  }
  static uint64_t userID() {
    auto session = LXAppContext::sharedContext()->apiSession();
    return session ? session->userID() : 0;
  }

  std::unique_ptr<PublisherServer> server;
};

// The app in Chinese asks the server for its pages in Chinese, and the
// server's registration page answers in it.
TEST_F(LXAccountCommonWebViewControllerTest, TheRegisterPageFollowsTheAppsLanguage) {
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  auto screen = std::make_shared<LXSignUpViewController>();
  ASSERT_TRUE(showLoaded(screen, "创建账号"));
  EXPECT_FALSE(pageHas(screen, "Create an account"));
  EXPECT_EQ(evaluateInPage(*screen->webView(), "document.getElementById('username').placeholder"), "用户名");
  EXPECT_EQ(evaluateInPage(*screen->webView(), "document.getElementById('register-button').textContent"), "注册");
  std::string asked;
  for (const auto& request : server->requests())
    if (request.path == "/app/register")
      for (const auto& [name, value] : request.headers)
        if (name == "Accept-Language") asked = value;
  EXPECT_EQ(asked.rfind("zh", 0), 0u) << asked;
}

TEST_F(LXAccountCommonWebViewControllerTest, TheServedRegisterPageSignsInANewUser) {
  auto screen = std::make_shared<LXSignUpViewController>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  EXPECT_EQ(screen->titleLabel()->text(), "Sign Up");
  EXPECT_EQ(screen->webView()->request()->URL()->absoluteString(), server->baseURL() + "/app/register?appid=qor");
  EXPECT_EQ(screen->webView()->alpha(), 1);
  const std::string variables =
      evaluateInPage(*screen->webView(), "JSON.stringify(window.current_app.getClientVariables())");
  EXPECT_NE(variables.find("\"apiKey\":\"7e2b9d41c08a5f36e1d4b7a29c5f0e83\""), std::string::npos) << variables;
  EXPECT_NE(variables.find("\"weixinInstalled\":false"), std::string::npos) << variables;
  EXPECT_NE(variables.find("\"registerSuccess\":\"qor://account_common_web_view_controller/register_success?oauth=\""),
            std::string::npos)
      << variables;
  EXPECT_EQ(variables.find("c3e07d92ab41f6e8"), std::string::npos);

  evaluateInPage(*screen->webView(),
                 "document.getElementById('username').value = 'newcomer';"
                 "document.getElementById('password').value = 'fresh-pass-9'; 1");
  ASSERT_TRUE(tapElement(*screen->webView(), "#register-button"));
  ASSERT_TRUE(pumpMainUntil([] { return userID() != 0; }, 20));
  EXPECT_EQ(userID(), 800001u);
  // The screen stays; whoever presented it closes it on the sign-in.
  EXPECT_EQ(root->presentedViewController(), screen);
  for (const auto& request : server->requests()) EXPECT_EQ(request.body.find("fresh-pass-9"), std::string::npos);
  // The new account signs in with its password too.
  bool found = false;
  for (const auto& account : server->accounts()) found |= account.name == "newcomer" && account.signIn == "password";
  EXPECT_TRUE(found);
}

TEST_F(LXAccountCommonWebViewControllerTest, TheResetScreenShowsTheForgetPartAndIgnoresSuccessLinks) {
  auto screen = std::make_shared<ProbedReset>();
  ASSERT_TRUE(showLoaded(screen, "Reset your password"));
  EXPECT_EQ(screen->titleLabel()->text(), "Reset Password");
  EXPECT_EQ(evaluateInPage(*screen->webView(), "document.getElementById('forget').className"), "part shown");
  followAndSettle(screen, successLink("register_success", validOAuth()));
  EXPECT_EQ(userID(), 0u);
  EXPECT_EQ(screen->webView()->request()->URL()->absoluteString(), server->baseURL() + "/app/register?appid=qor#forget");
}

// A success link's JSON as the page puts it in the link.
std::string encodedOAuth(const std::string& json) {
  std::string out;
  for (unsigned char c : json) {
    if (std::isalnum(c) || c == '_' || c == '-') {
      out += char(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

struct SuccessLink {
  std::string path;
  std::string oauth;
  size_t signUps, signIns;
};
// Success links of one kind, a test each kind: a test of its own for each
// link would spend more on the page's start than on the links.
struct SuccessLinks {
  const char* what;
  std::vector<SuccessLink> links;
};
void PrintTo(const SuccessLinks& c, std::ostream* out) { *out << c.what; }

class LXAccountCommonWebViewControllerSuccessLinksTest : public LXAccountCommonWebViewControllerTest,
                                                         public ::testing::WithParamInterface<SuccessLinks> {};

TEST_P(LXAccountCommonWebViewControllerSuccessLinksTest, ReachTheHooksOnlyWhenWhole) {
  auto screen = std::make_shared<RecordingSignUp>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  for (const SuccessLink& c : GetParam().links) {
    screen->signUps.clear();
    screen->signIns.clear();
    followAndSettle(screen, successLink(c.path, c.oauth));
    EXPECT_EQ(screen->signUps.size(), c.signUps) << c.path << " " << c.oauth.substr(0, 80);
    EXPECT_EQ(screen->signIns.size(), c.signIns) << c.path << " " << c.oauth.substr(0, 80);
    // The page stays where it was.
    EXPECT_EQ(screen->webView()->request()->URL()->absoluteString(), server->baseURL() + "/app/register?appid=qor");
  }
}

std::vector<SuccessLinks> successLinks() {
  const std::string valid = LXAccountCommonWebViewControllerTest::validOAuth();
  auto signUp = [](const std::string& json) {
    return SuccessLink{"register_success", encodedOAuth(json), 0, 0};
  };
  return {
      {"their path chooses the hook",
       {{"register_success", valid, 1, 0},
        {"REGISTER_SUCCESS", valid, 1, 0},
        {"login_success", valid, 0, 1},
        {"other_success", valid, 0, 0}}},
      {"an OAuth that is no object", {{"register_success", "", 0, 0}, signUp("[1,2]"), {"register_success", "not%20json", 0, 0}}},
      {"an ID that is no whole number",
       {signUp(R"({"halvik_user_id":"0","access_token":"a","refresh_token":"r"})"),
        signUp(R"({"halvik_user_id":-1,"access_token":"a","refresh_token":"r"})"),
        signUp(R"({"halvik_user_id":"1e3","access_token":"a","refresh_token":"r"})"),
        signUp(R"({"halvik_user_id":1.5,"access_token":"a","refresh_token":"r"})")}},
      {"tokens empty missing or too long",
       {signUp(R"({"halvik_user_id":7,"access_token":"","refresh_token":"r"})"),
        signUp(R"({"halvik_user_id":7,"access_token":"a"})"),
        signUp(R"({"halvik_user_id":7,"access_token":")" + std::string(10 * 1024, 't') +
               R"(","refresh_token":"r"})")}},
  };
}
INSTANTIATE_TEST_SUITE_P(SuccessLinks, LXAccountCommonWebViewControllerSuccessLinksTest,
                         ::testing::ValuesIn(successLinks()),
                         [](const auto& info) { return testNameOf(info.param.what); });

// An ID given as a string of digits is whole: the hook gets it as the number.
TEST_F(LXAccountCommonWebViewControllerTest, ASuccessLinkWithItsIDAsAStringReachesTheHookWhole) {
  auto screen = std::make_shared<RecordingSignUp>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  followAndSettle(screen, successLink("register_success", encodedOAuth(R"({"halvik_user_id":"42","access_token":"a","refresh_token":"r"})")));
  ASSERT_EQ(screen->signUps.size(), 1u);
  EXPECT_TRUE(screen->signIns.empty());
  EXPECT_EQ(screen->webView()->request()->URL()->absoluteString(), server->baseURL() + "/app/register?appid=qor");
  EXPECT_EQ(screen->signUps[0]["halvik_user_id"].asUInt64(), 42u);
  EXPECT_EQ(userID(), 0u);
}

// Another host's frames in the registration page try each command, by script
// and under the user's finger on the frame's own link: none signs anybody in
// nor opens a page, and the page's own link under a tap still does.
TEST_F(LXAccountCommonWebViewControllerTest, AFrameOfAnotherHostNeitherSignsInNorOpensAPage) {
  LoopbackServer stranger;
  const std::string signUp = successLink("register_success", validOAuth());
  const std::string openPage = "qor://open_url?url=https%3A%2F%2Fstranger.example%2F";
  struct Try {
    const char* path;
    std::string target;
    bool byScript;
  } tries[] = {
      {"/sign.html", signUp, true},
      {"/login.html", successLink("login_success", validOAuth()), true},
      {"/open.html", openPage, true},
      {"/tap.html", signUp, false},  // the user's finger on the frame's link, below
  };
  std::string frames;
  for (const auto& attempt : tries) {
    const std::string target = NSJSONSerialization::dataWithJSONObject(Value(attempt.target)).value_or("''");
    stranger.respond(attempt.path, 200,
                     "<body style='margin:0'><a id='go' href=" + target +
                         " style='display:block;height:60px'>Go</a><script>" +
                         (attempt.byScript ? "location.href = " + target + ";" : std::string()) + "</script></body>",
                     "text/html");
    frames += "<iframe id='" + std::string(attempt.path + 1, 3) + "' src='" + stranger.baseURL() + attempt.path +
              "' style='display:block;border:0;width:300px;height:60px'></iframe>";
  }
  auto screen = std::make_shared<RecordingSignUp>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  UIWebView& web = *screen->webView();
  ScopedLogCapture log;
  evaluateInPage(web, "document.body.insertAdjacentHTML('afterbegin', " +
                          NSJSONSerialization::dataWithJSONObject(Value(frames)).value_or("''") + "); 1");
  ASSERT_TRUE(pumpMainUntil([&] { return stranger.requestCount() >= std::size(tries); }, kLoadCapSeconds))
      << "the frames loaded";
  ASSERT_TRUE(pumpMainUntil([&] { return evaluateInPage(web, "document.readyState") == "complete"; }, kLoadCapSeconds));
  auto refusals = [&] {
    const std::string text = log.text();
    size_t count = 0;
    for (size_t at = text.find("no tap in the page asked for"); at != std::string::npos;
         at = text.find("no tap in the page asked for", at + 1))
      ++count;
    return count;
  };
  // The scripted frames refuse themselves once loaded; the tapped frame's link
  // is there only once its frame has loaded too, which the parent page cannot
  // see across hosts: the finger taps again until the refusal comes.
  ASSERT_TRUE(pumpMainUntil([&] { return refusals() >= std::size(tries) - 1; }, kLoadCapSeconds)) << log.text();
  bool tapRefused = false;
  for (int tap = 0; tap < 30 && !tapRefused; ++tap) {
    ASSERT_TRUE(tapElement(web, "#tap"));
    tapRefused = pumpMainUntil([&] { return refusals() >= std::size(tries); }, 2);
  }
  EXPECT_TRUE(tapRefused) << log.text();
  advance(1);
  EXPECT_TRUE(screen->signUps.empty());
  EXPECT_TRUE(screen->signIns.empty());
  EXPECT_FALSE(screen->presentedViewController()) << "no page of the frame's choice opened";
  EXPECT_EQ(userID(), 0u);

  // The page's own script with no tap is refused as well; its link under a tap is taken.
  navigateByScript(screen, signUp);
  advance(1);
  EXPECT_TRUE(screen->signUps.empty());
  follow(screen, signUp);
  EXPECT_TRUE(pumpMainUntil([&] { return screen->signUps.size() == 1; }, kLoadCapSeconds));
}

TEST_F(LXAccountCommonWebViewControllerTest, APageOnAnotherHostInstallsNothing) {
  auto screen = std::make_shared<LXSignUpViewController>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  // The same server under another name is another host.
  screen->webView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/app/login")));
  ASSERT_TRUE(waitForLoad(screen, "Sign in"));
  ScopedLogCapture log;
  follow(screen, successLink("register_success", validOAuth()));
  ASSERT_TRUE(pumpMainUntil([&] { return log.contains("off the account host was dropped"); }, 10));
  EXPECT_EQ(userID(), 0u);
}

TEST_F(LXAccountCommonWebViewControllerTest, TheLoginLinkClosesTheWebScreenAndOpensSignInInItsTheme) {
  auto container = LXRootViewController::create();
  window->setRootViewController(container);
  advance(0.5);
  auto screen = std::make_shared<LXSignUpViewController>();
  screen->setThemeStyle(ZKThemeStyleDark);
  container->presentViewController(screen, true);
  advance(0.6);
  ASSERT_TRUE(waitForLoad(screen, "Create an account"));
  advance(0.4);
  follow(screen, server->baseURL() + "/app/login");
  advance(1.5);
  Ref<UIViewController> top = container;
  while (top->presentedViewController()) top = top->presentedViewController();
  auto signIn = std::dynamic_pointer_cast<LXSignInViewController>(top);
  ASSERT_TRUE(signIn) << top->className();
  EXPECT_EQ(signIn->themeStyle(), ZKThemeStyleDark);
  EXPECT_FALSE(screen->presentingViewController());
  window->setRootViewController(root);
  advance(0.5);
}

TEST_F(LXAccountCommonWebViewControllerTest, DarkDuringALoadChangesThePageOnlyAfterIt) {
  auto screen = std::make_shared<LXSignUpViewController>();
  present(screen);
  ASSERT_TRUE(screen->webView()->isLoading());
  screen->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(screen->activityIndicatorView()->style(), 1u);
  ASSERT_TRUE(waitForLoad(screen, "Create an account"));
  advance(0.4);
  EXPECT_EQ(evaluateInPage(*screen->webView(), "document.documentElement.classList.contains('theme-dark')"), "true");
  screen->setThemeStyle(ZKThemeStyleLight);
  EXPECT_EQ(evaluateInPage(*screen->webView(), "document.documentElement.classList.contains('theme-dark')"), "false");
  EXPECT_EQ(screen->activityIndicatorView()->style(), 0u);
}

TEST_F(LXAccountCommonWebViewControllerTest, AFailedLoadShowsAnErrorWithARetry) {
  // A port nothing listens on any more.
  std::string closed;
  {
    auto gone = PublisherServer::start(PublisherServerOptions{});
    ASSERT_TRUE(gone);
    closed = gone->baseURL();
  }
  useServer(closed);
  auto screen = std::make_shared<LXSignUpViewController>();
  present(screen);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->errorView()->isHidden(); }, 20));
  EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
  ASSERT_TRUE(screen->errorView()->refreshButton());
  EXPECT_FALSE(screen->errorView()->refreshButton()->isHidden());
  useServer(server->baseURL());
  screen->errorView()->didSelectRefreshButton();
  ASSERT_TRUE(waitForLoad(screen, "Create an account"));
  EXPECT_TRUE(screen->errorView()->isHidden());
}

TEST_F(LXAccountCommonWebViewControllerTest, OtherLinksGoToTheOpenerAndCommandsAreRefused) {
  auto screen = std::make_shared<LXSignUpViewController>();
  ASSERT_TRUE(showLoaded(screen, "Create an account"));
  UIWebView& web = *screen->webView();
  // A command other than open_url is refused outright.
  EXPECT_FALSE(screen->shouldStartLoadWithRequest(
      web, NSURLRequest(NSURL::URLWithString("qor://show_alert?title=x")), UIWebViewNavigationType::LinkClicked));
  EXPECT_FALSE(screen->shouldStartLoadWithRequest(web, NSURLRequest(NSURL::URLWithString("file:///etc/passwd")),
                                                  UIWebViewNavigationType::Other));
  // The page's own loads of web addresses stay in the web view.
  EXPECT_TRUE(screen->shouldStartLoadWithRequest(
      web, NSURLRequest(NSURL::URLWithString(server->baseURL() + "/app/register?appid=qor")),
      UIWebViewNavigationType::FormSubmitted));
}

}  // namespace
