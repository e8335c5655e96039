/*
 * Runs one Weibo authorisation at a time and keeps the account binding that comes of it. A request
 * stores a random state, a generation number and its completion; a matching answer, the timeout, a
 * refused send or a newer request ends it through finishPending. A received token goes to the key
 * store and an in-memory cache, the user id and screen name to the user defaults. Logging out
 * clears all of these before the base class gets the completion.
 */
#include "social/bridges/LXWeiboBridge.h"

#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/SocialCallbackURL.h"
#include "shell/settings/LXSettingsViewController.h"

namespace {

// The completion is posted, never called in place, so that a caller on any
// thread (or one still inside its own request) sees it arrive on main later.
void postWeiboCompletion(std::function<void(bool)> completion, bool succeeded) {
  if (!completion) return;
  DispatchQueue::main()->async([completion = std::move(completion), succeeded] { completion(succeeded); });
}

}  // namespace

LXWeiboBridge::LXWeiboBridge(WeiboClient& client) : client_(client) {
  std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
  keychain_ = LXKeychain::initWithServiceName(bundleID, bundleID);
}

void LXWeiboBridge::registerApp() {
  LXWeiboShareManager::registerApp();
  client_.registerApp(kLXWeiboAppKey);
}

bool LXWeiboBridge::handleOpenURL(const std::string& url) { return client_.handleOpenURL(url, *this); }

void LXWeiboBridge::requestForAccessTokenWithCompletion(std::function<void(bool)> completion) {
  // The older request must end before pending_ is overwritten, or its completion would be lost. It
  // ends even when the new one then fails to start.
  if (pending_) finishPending(false);
  std::string state = SocialCallbackURL::makeState();
  if (state.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Weibo authorisation not started: no randomness for its state");
    // Nothing is pending yet at this point, so finishPending would drop the completion; it is
    // posted directly.
    postWeiboCompletion(std::move(completion), false);
    return;
  }
  // The number tells a timer whose request it was. If request 1 was answered and request 2 waits
  // when the first timer fires, 2 != 1 and the timer leaves it alone.
  uint64_t generation = ++generation_;
  pending_ = PendingAuthorization{state, generation, std::move(completion)};
  if (!client_.sendAuthorizeRequest({kRedirectURI, kScope, Value(Value::Dictionary{}), state})) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Weibo authorisation not started: the client is not registered");
    finishPending(false);
    return;
  }
  // Held weakly, so that the timer does not keep the bridge alive for the 120 seconds.
  Weak<LXWeiboBridge> weak = selfAs<LXWeiboBridge>();
  // The user may switch away and never come back through Weibo: the waiting share
  // sheet must not stay under its HUD for ever.
  DispatchQueue::main()->after(kAuthorizationTimeout, [weak, generation] {
    auto self = weak.lock();
    if (!self || !self->pending_ || self->pending_->generation != generation) return;
    HVKLogger::sharedLogger()->logWithLevel(4, "Weibo authorisation unanswered after %g s", kAuthorizationTimeout);
    self->finishPending(false);
  });
}

void LXWeiboBridge::finishPending(bool succeeded) {
  if (!pending_) return;
  // The completion is moved out first because reset() destroys it. With pending_ empty, a second
  // call returns early, so a completion is posted at most once.
  std::function<void(bool)> completion = std::move(pending_->completion);
  pending_.reset();
  postWeiboCompletion(std::move(completion), succeeded);
}

void LXWeiboBridge::onWeiboResponse(const WeiboAuthorizeResponse& response) {
  // Any app can open our scheme: only the answer to our own pending request binds.
  if (!pending_ || response.state.empty() || response.state != pending_->state) {
    // The pending request stays as it is: a stray link neither completes nor cancels it.
    HVKLogger::sharedLogger()->logWithLevel(4, "Weibo answer ignored: no authorisation waits for its state");
    return;
  }
  // A matching answer without a token still ends the request, with false, and leaves the stored
  // binding untouched.
  bool received = !response.accessToken.empty();
  if (received) {
    registerToken(response.accessToken, response.userID);
    lx_requestWeiboNameWithToken(response.accessToken, response.userID);
  }
  finishPending(received);
}

std::string LXWeiboBridge::token() const {
  if (tokenCache_) return *tokenCache_;
  std::optional<std::string> stored = keychain_->stringForKey(kTokenKey);
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (!stored) {
    // An older version kept the token in the user defaults, readable by anyone with the file.
    std::optional<std::string> old = defaults->stringForKey(kTokenKey);
    if (old && !old->empty()) {
      keychain_->setString(*old, kTokenKey);
      stored = old;
    }
  }
  defaults->removeObjectForKey(kTokenKey);
  // A missing token is cached too, so later calls skip the key store. registerToken and
  // logoutWithCompletion must therefore update the cache themselves.
  tokenCache_ = stored.value_or("");
  return *tokenCache_;
}

std::string LXWeiboBridge::userID() const {
  return NSUserDefaults::standardUserDefaults()->stringForKey(kUserIDKey).value_or("");
}

std::string LXWeiboBridge::screenName() const {
  return NSUserDefaults::standardUserDefaults()->stringForKey(kScreenNameKey).value_or("");
}

void LXWeiboBridge::registerToken(const std::string& token, const std::string& userID) {
  keychain_->setString(token, kTokenKey);
  NSUserDefaults::standardUserDefaults()->setObject(Value(userID), kUserIDKey);
  tokenCache_ = token;
}

void LXWeiboBridge::lx_requestWeiboNameWithToken(const std::string& token, const std::string& userID) {
  client_.requestUserProfile(userID, token, [](std::optional<WeiboUser> user, Ref<NSError> error) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (!user || error) {
      // The stored name may belong to an earlier account, so a failed lookup removes it.
      defaults->removeObjectForKey(kScreenNameKey);
      return;
    }
    defaults->setObject(Value(user->screenName), kScreenNameKey);
    // Posted after the name is stored, so that observers can read it through screenName().
    NSNotificationCenter::defaultCenter()->postNotificationName(kLXDidReceiveWeiboScreenNameNotification);
  });
}

void LXWeiboBridge::logoutWithCompletion(std::function<void(bool)> completion) {
  // Read before anything is removed; this also picks up a token still lying in the user defaults.
  std::string held = token();
  if (!held.empty()) client_.logOut(held);
  keychain_->removeStringForKey(kTokenKey);
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->removeObjectForKey(kTokenKey);
  defaults->removeObjectForKey(kUserIDKey);
  defaults->removeObjectForKey(kScreenNameKey);
  tokenCache_ = "";
  LXWeiboShareManager::logoutWithCompletion(std::move(completion));
}
