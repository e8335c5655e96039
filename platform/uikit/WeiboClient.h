#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

struct WeiboAuthorizeRequest {
  std::string redirectURI;
  std::string scope;
  Value userInfo;
  std::string state;
};

// An authorisation's answer: a token and the account's user id, or neither
// (cancelled or refused), with the state the request carried.
struct WeiboAuthorizeResponse {
  std::string accessToken;
  std::string userID;
  std::string state;
};

struct WeiboUser {
  std::string userID;
  std::string screenName;
};

class WeiboClientDelegate {
 public:
  virtual ~WeiboClientDelegate() = default;
  virtual void onWeiboResponse(const WeiboAuthorizeResponse& response) = 0;
};

// The Weibo app or its web page as ours sees it: it takes the app's
// registration and authorisation requests and answers by opening a link of
// the app's own scheme ("wb" and the key). Profiles come from a table the test
// or script fills; nothing leaves the machine and every call is recorded.
// Main thread only.
class WeiboClient {
 public:
  static WeiboClient& shared();

  bool registerApp(const std::string& appKey);
  const std::vector<std::string>& registeredAppKeys() const { return registered_; }

  // Reads a link Weibo opened in the app and gives the delegate the
  // authorisation it answers; NO for a link of another scheme or another kind.
  bool handleOpenURL(const std::string& url, WeiboClientDelegate& delegate);
  bool sendAuthorizeRequest(const WeiboAuthorizeRequest& request);
  const std::vector<WeiboAuthorizeRequest>& authorizeRequests() const { return authorizeRequests_; }

  // The profile of `userID`, delivered on the main queue: the user, or an
  // error for an unknown user or a token that is not the one it was given.
  void requestUserProfile(const std::string& userID, const std::string& accessToken,
                          std::function<void(std::optional<WeiboUser>, Ref<NSError>)> completion);
  void setProfile(const std::string& userID, const std::string& accessToken, const std::string& screenName);

  void logOut(const std::string& accessToken);
  const std::vector<std::string>& loggedOutTokens() const { return loggedOut_; }

  // The link Weibo opens to answer the last authorisation with a token, or
  // as cancelled, carrying that request's state; "" when nothing waits.
  std::string replyURLForPendingAuthorization(const std::string& accessToken, const std::string& userID);
  std::string cancelURLForPendingAuthorization();

  // Forgets everything (tests).
  void reset();

 private:
  std::vector<std::string> registered_;
  std::vector<WeiboAuthorizeRequest> authorizeRequests_;
  bool authorizationPending_ = false;
  struct Profile {
    std::string accessToken;
    std::string screenName;
  };
  std::map<std::string, Profile> profiles_;
  std::vector<std::string> loggedOut_;
};
