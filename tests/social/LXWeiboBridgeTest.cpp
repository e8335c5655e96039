/*
 * Drives the Weibo bridge from an authorisation request, through the reply URL given to
 * handleOpenURL, to the stored account and the completion. Each request carries its own state, and
 * a reply binds an account only when it matches the request still waiting. The token ends up in
 * the key store, while the user ID and screen name go to the user defaults. Completions and
 * timeouts reach the main queue, so a test has to pump it before it reads the answers. The clock
 * is manual, so two minutes pass without real waiting.
 */
#include "social/bridges/LXWeiboBridge.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "shell/settings/LXSettingsViewController.h"
#include "tests/support/TempDir.h"

namespace {

class LXWeiboBridgeTest : public ::testing::Test {
 protected:
  LXWeiboBridgeTest() {
    // The standard defaults are shared by the whole process, so they are emptied before the bridge
    // is built; a token left there would otherwise be taken over by the first read.
    NSUserDefaults::resetStandardUserDefaults();
    bridge = std::make_shared<LXWeiboBridge>(client);
    bridge->registerApp();
    observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kLXDidReceiveWeiboScreenNameNotification, nullptr, nullptr, [this](const Ref<NSNotification>&) { ++names; });
  }
  ~LXWeiboBridgeTest() override {
    // The order matters. The observer's block captures this fixture, so it goes first; the pump
    // then runs whatever is still queued while the members exist; the reset comes last so that
    // nothing queued can write to the defaults after it.
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
    pumpMainUntilIdle();
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Starts an authorisation whose answers land in `answers`.
  void authorize() {
    bridge->requestForAccessTokenWithCompletion([this](bool succeeded) { answers.push_back(succeeded); });
  }
  // Reads the key store without going through the bridge, so a test can tell a token that was
  // really saved from one the bridge merely holds. Nothing stored gives nullopt here, whereas the
  // bridge's token() gives an empty string.
  std::optional<std::string> storedToken() {
    std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
    return LXKeychain::initWithServiceName(bundleID, bundleID)->stringForKey(LXWeiboBridge::kTokenKey);
  }
  Ref<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
  // Binds "tok-1" for user "42", whose screen name is "Reader 42".
  void bind() {
    // The profile has to be known before the reply is handled, since the screen name is looked up
    // once the token arrives. Without it the binding still succeeds but has no name.
    client.setProfile("42", "tok-1", "Reader 42");
    authorize();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingAuthorization("tok-1", "42")));
    pumpMainUntilIdle();
  }

  ScopedAppHome home;
  ScopedManualClock clock;
  // Declared before the bridge, which is built on it, so it is destroyed after the fixture's own
  // reference to the bridge.
  WeiboClient client;
  Ref<LXWeiboBridge> bridge;
  Ref<NSObject> observer;
  std::vector<bool> answers;
  int names = 0;
};

TEST_F(LXWeiboBridgeTest, WithNothingStoredTheTokenIsEmptyNeverAbsent) {
  EXPECT_EQ(bridge->token(), "");
  EXPECT_FALSE(bridge->isAuthenticated());
  EXPECT_EQ(bridge->userID(), "");
  EXPECT_EQ(client.registeredAppKeys(), std::vector<std::string>{"6087315924"});
}

TEST_F(LXWeiboBridgeTest, TheRequestCarriesRedirectScopeAndAFreshRandomState) {
  authorize();
  authorize();
  ASSERT_EQ(client.authorizeRequests().size(), 2u);
  const WeiboAuthorizeRequest& request = client.authorizeRequests()[0];
  EXPECT_EQ(request.redirectURI, "https://api.weibo.com/oauth2/default.html");
  EXPECT_EQ(request.scope, "all");
  // The state is what ties a reply to its request, so two requests in a row must not share one.
  EXPECT_EQ(request.state.size(), 32u);
  EXPECT_NE(request.state, client.authorizeRequests()[1].state);
}

TEST_F(LXWeiboBridgeTest, AnAuthorisedAnswerBindsTheAccountInTheKeyStore) {
  bind();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(bridge->token(), "tok-1");
  EXPECT_TRUE(bridge->isAuthenticated());
  EXPECT_EQ(storedToken(), "tok-1");
  // The token must not be readable from the plain defaults; the two entries checked next are not
  // secret and stay there.
  EXPECT_FALSE(defaults()->stringForKey("kLXWeiboToken"));
  EXPECT_EQ(defaults()->stringForKey("kLXWeiboUserID"), "42");
  EXPECT_EQ(defaults()->stringForKey("kLXWeiboUserScreenName"), "Reader 42");
  EXPECT_EQ(bridge->screenName(), "Reader 42");
  EXPECT_EQ(names, 1);
}

TEST_F(LXWeiboBridgeTest, TheCompletionArrivesLaterOnMainNotInsideTheCallback) {
  client.setProfile("42", "tok-1", "Reader 42");
  authorize();
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingAuthorization("tok-1", "42")));
  // handleOpenURL has already accepted the reply at this point, yet the completion is only queued.
  // Callers may rely on it not running inside their URL callback.
  EXPECT_TRUE(answers.empty());
  pumpMainUntilIdle();
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(LXWeiboBridgeTest, ARefusalAnswersNoAndKeepsAnEarlierBinding) {
  bind();
  authorize();
  ASSERT_TRUE(bridge->handleOpenURL(client.cancelURLForPendingAuthorization()));
  pumpMainUntilIdle();
  // The first answer comes from bind(), the second from the refusal.
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(bridge->token(), "tok-1");
  EXPECT_EQ(defaults()->stringForKey("kLXWeiboUserID"), "42");
}

TEST_F(LXWeiboBridgeTest, AReplacedAuthorisationAnswersNoAtOnce) {
  std::vector<bool> first;
  bridge->requestForAccessTokenWithCompletion([&](bool succeeded) { first.push_back(succeeded); });
  authorize();
  pumpMainUntilIdle();
  // No clock time has passed, so this answer comes from the replacement and not from the timeout.
  // One slot is pending at a time, and its former owner is told no rather than left waiting.
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingAuthorization("tok-2", "7")));
  pumpMainUntilIdle();
  // The reply goes to the second request alone; the first completion is not called again.
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(LXWeiboBridgeTest, AnUnansweredAuthorisationAnswersNoAfterTwoMinutes) {
  authorize();
  // One second short of the limit: 119 of 120 seconds have passed, so the request must still be
  // waiting.
  clock.advance(119);
  pumpMainUntilIdle();
  EXPECT_TRUE(answers.empty());
  clock.advance(1);
  // The clock's timers fire on a thread of their own, then reach main.
  ASSERT_TRUE(pumpMainUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{false});
  // A late answer binds nothing: nobody waits for it any more.
  bridge->handleOpenURL("wb6087315924://response?access_token=late&uid=1&state=" +
                        client.authorizeRequests().back().state);
  pumpMainUntilIdle();
  EXPECT_EQ(bridge->token(), "");
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(LXWeiboBridgeTest, ATimeoutOfAnEarlierRequestDoesNotEndTheNextOne) {
  authorize();
  clock.advance(100);
  authorize();
  // The first request starts at 0 and would expire at 120; the second starts at 100 and expires at
  // 220. The clock now stands at 130, past the first deadline, and the only answer is the one for
  // the first request.
  clock.advance(30);
  ASSERT_TRUE(pumpMainUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_TRUE(bridge->isAuthorizing());
  // This brings the clock to 220, exactly 120 seconds after the second request began.
  clock.advance(90);
  ASSERT_TRUE(pumpMainUntil([&] { return answers.size() == 2; }));
  EXPECT_FALSE(bridge->isAuthorizing());
}

TEST_F(LXWeiboBridgeTest, CallbacksNotAnsweringThePendingRequestBindNothing) {
  struct Case {
    const char* what;
    // Whether a request is waiting when the URL arrives. If so, the bad reply must leave it
    // waiting, neither answered nor dropped.
    bool pending;
    std::string url;
  };
  const Case cases[] = {
      {"an unsolicited token", false, "wb6087315924://response?access_token=x&uid=1"},
      {"an unsolicited token with a made-up state", false,
       "wb6087315924://response?access_token=x&uid=1&state=00000000000000000000000000000000"},
      {"a token with a wrong state", true,
       "wb6087315924://response?access_token=x&uid=1&state=00000000000000000000000000000000"},
      {"a token without a state", true, "WB6087315924://response?access_token=x&uid=1"},
      {"a token with an empty state", true, "wb6087315924://response?access_token=x&uid=1&state="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bridge has no pending request, so one case cannot leave its state behind for the next.
    bridge = std::make_shared<LXWeiboBridge>(client);
    answers.clear();
    if (c.pending) authorize();
    bridge->handleOpenURL(c.url);
    pumpMainUntilIdle();
    EXPECT_EQ(bridge->token(), "");
    // The store and the defaults are checked besides token(), since a rejected reply must leave no
    // trace in either.
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(defaults()->stringForKey("kLXWeiboUserID"));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(bridge->isAuthorizing(), c.pending);
  }
}

TEST_F(LXWeiboBridgeTest, ATokenTheUserDefaultsKeptMovesToTheKeyStoreOnFirstRead) {
  defaults()->setObject(Value("old-token"), "kLXWeiboToken");
  defaults()->setObject(Value("9"), "kLXWeiboUserID");
  auto fresh = std::make_shared<LXWeiboBridge>(client);
  // The read itself does the move, so the checks below depend on this call coming first.
  EXPECT_EQ(fresh->token(), "old-token");
  EXPECT_FALSE(defaults()->stringForKey("kLXWeiboToken"));
  EXPECT_EQ(storedToken(), "old-token");
  EXPECT_EQ(fresh->userID(), "9");
  // The defaults no longer hold the token, so a further bridge can only have found it in the key
  // store.
  EXPECT_EQ(std::make_shared<LXWeiboBridge>(client)->token(), "old-token");
}

TEST_F(LXWeiboBridgeTest, AFailedScreenNameLookupForgetsTheNameWithoutNotice) {
  defaults()->setObject(Value("Someone else"), "kLXWeiboUserScreenName");
  authorize();
  // No profile was set for this user, which makes the name lookup fail while the token itself is
  // good.
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingAuthorization("tok-3", "unknown")));
  pumpMainUntilIdle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The old name belonged to another account and must not be shown beside the new one.
  EXPECT_FALSE(defaults()->stringForKey("kLXWeiboUserScreenName"));
  EXPECT_EQ(names, 0);
}

TEST_F(LXWeiboBridgeTest, LogoutClearsEverythingAndAnswersYes) {
  bind();
  std::vector<bool> logout;
  bridge->logoutWithCompletion([&](bool done) { logout.push_back(done); });
  // Read without pumping: unlike authorisation, logout has answered by the time the call returns.
  EXPECT_EQ(logout, std::vector<bool>{true});
  // The client needs the token to end the session, so it is handed over before the local copy is
  // cleared.
  EXPECT_EQ(client.loggedOutTokens(), std::vector<std::string>{"tok-1"});
  EXPECT_FALSE(bridge->isAuthenticated());
  EXPECT_FALSE(storedToken());
  EXPECT_FALSE(defaults()->stringForKey("kLXWeiboUserID"));
  EXPECT_FALSE(defaults()->stringForKey("kLXWeiboUserScreenName"));
  EXPECT_EQ(std::make_shared<LXWeiboBridge>(client)->token(), "");
}

TEST_F(LXWeiboBridgeTest, LogoutWithoutATokenDoesNotAskWeibo) {
  // An empty completion is allowed and must not be called.
  bridge->logoutWithCompletion(nullptr);
  EXPECT_TRUE(client.loggedOutTokens().empty());
}

}  // namespace
