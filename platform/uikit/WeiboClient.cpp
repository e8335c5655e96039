/*
 * Stands in for Weibo within the process. An authorisation request is recorded and marked pending,
 * then answered once, either with a token or as cancelled, by a link that handleOpenURL turns into
 * a delegate call. Profile look-ups use a local table and answer through the main queue.
 */
#include "platform/uikit/WeiboClient.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/uikit/SocialCallbackURL.h"

WeiboClient& WeiboClient::shared() {
  static WeiboClient* client = new WeiboClient();
  return *client;
}

bool WeiboClient::registerApp(const std::string& appKey) {
  if (appKey.empty()) return false;
  registered_.push_back(appKey);
  return true;
}

bool WeiboClient::handleOpenURL(const std::string& url, WeiboClientDelegate& delegate) {
  std::optional<SocialCallbackURL> link = SocialCallbackURL::parse(url);
  if (!link || registered_.empty()) return false;
  // The latest key decides the scheme: with "123" registered, only links whose scheme is "wb123"
  // and whose host is "response" are taken.
  if (link->scheme != SocialCallbackURL::lowercased("wb" + registered_.back()) || link->host != "response")
    return false;
  // The delegate is called for a cancelled link as well, since that differs only in the values it
  // carries.
  delegate.onWeiboResponse({link->value("access_token"), link->value("uid"), link->value("state")});
  return true;
}

bool WeiboClient::sendAuthorizeRequest(const WeiboAuthorizeRequest& request) {
  if (registered_.empty()) return false;
  authorizeRequests_.push_back(request);
  authorizationPending_ = true;
  return true;
}

void WeiboClient::requestUserProfile(const std::string& userID, const std::string& accessToken,
                                     std::function<void(std::optional<WeiboUser>, Ref<NSError>)> completion) {
  // Stays empty for an unknown user and for a wrong token alike, so both end in the same error.
  std::optional<WeiboUser> user;
  auto found = profiles_.find(userID);
  if (found != profiles_.end() && found->second.accessToken == accessToken) {
    user = WeiboUser{userID, found->second.screenName};
  }
  // The result is captured by value, so later changes to the table do not affect it. The
  // completion runs from the queue, on success and on failure, and must not be an empty function.
  DispatchQueue::main()->async([user, completion = std::move(completion)] {
    if (user) {
      completion(user, nullptr);
    } else {
      completion(std::nullopt, NSError::withDescription("WeiboSDKErrorDomain", 21332, "invalid access token"));
    }
  });
}

void WeiboClient::setProfile(const std::string& userID, const std::string& accessToken,
                             const std::string& screenName) {
  // Replaces an earlier profile of the same user, after which the old token no longer matches.
  profiles_[userID] = {accessToken, screenName};
}

// Only records the token; the profile table is untouched, so a look-up with that token still
// succeeds.
void WeiboClient::logOut(const std::string& accessToken) { loggedOut_.push_back(accessToken); }

std::string WeiboClient::replyURLForPendingAuthorization(const std::string& accessToken, const std::string& userID) {
  if (!authorizationPending_ || registered_.empty()) return {};
  // This flag is shared with the cancel link, so one authorisation gets one answer, whichever is
  // asked for first.
  authorizationPending_ = false;
  return "wb" + registered_.back() + "://response?access_token=" + percentEncodedURLComponent(accessToken) +
         "&uid=" + percentEncodedURLComponent(userID) +
         "&state=" + percentEncodedURLComponent(authorizeRequests_.back().state);
}

std::string WeiboClient::cancelURLForPendingAuthorization() {
  if (!authorizationPending_ || registered_.empty()) return {};
  authorizationPending_ = false;
  // Carries no token or user id, only the error and the state of the last request.
  return "wb" + registered_.back() + "://response?error=cancelled&state=" +
         percentEncodedURLComponent(authorizeRequests_.back().state);
}

void WeiboClient::reset() { *this = WeiboClient(); }
