#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/LXKeychain.h"
#include "app/LXNeighbours.h"
#include "platform/uikit/WeiboClient.h"

// The app's binding to the user's Weibo account over the Weibo client: the
// authorisation, the token (in the key store), the account's user id and screen
// name (in the user defaults), and unbinding. Registered under
// LXWeiboShareManager::kClassName. Main thread only.
class LXWeiboBridge : public LXWeiboShareManager, public WeiboClientDelegate {
 public:
  static constexpr const char* kScope = "all";
  static constexpr const char* kRedirectURI = "https://api.weibo.com/oauth2/default.html";
  static constexpr const char* kTokenKey = "kLXWeiboToken";
  static constexpr const char* kUserIDKey = "kLXWeiboUserID";
  static constexpr const char* kScreenNameKey = "kLXWeiboUserScreenName";
  // An authorisation nobody answers ends unsuccessfully after this long.
  static constexpr double kAuthorizationTimeout = 120;

  explicit LXWeiboBridge(WeiboClient& client = WeiboClient::shared());

  void registerApp() override;
  bool handleOpenURL(const std::string& url) override;
  // Starts an authorisation; a pending one ends with NO at once. The
  // completion runs later on the main queue with whether a token arrived.
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override;
  bool isAuthorizing() const { return pending_.has_value(); }

  // The token, "" when none; read once from the key store, or moved there
  // from the user defaults where an older version kept it.
  std::string token() const override;
  std::string userID() const override;
  std::string screenName() const override;

  void registerToken(const std::string& token, const std::string& userID);
  // Stores the account's screen name and posts
  // "kLXDidReceiveWeiboScreenNameNotification", or forgets it when the lookup fails.
  void lx_requestWeiboNameWithToken(const std::string& token, const std::string& userID);
  // Logs out of Weibo when a token is held, forgets the binding and answers YES.
  void logoutWithCompletion(std::function<void(bool)> completion) override;

  void onWeiboResponse(const WeiboAuthorizeResponse& response) override;

 private:
  struct PendingAuthorization {
    std::string state;
    uint64_t generation = 0;
    std::function<void(bool)> completion;
  };
  void finishPending(bool succeeded);

  WeiboClient& client_;
  Ref<LXKeychain> keychain_;
  mutable std::optional<std::string> tokenCache_;
  std::optional<PendingAuthorization> pending_;
  uint64_t generation_ = 0;
};
