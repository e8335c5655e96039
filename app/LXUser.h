#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/LXAPISession.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/StorageFault.h"

class LXAppContext;

// Session-store keys of the user model.
inline constexpr const char* LXUserObjectSessionKey = "LXUserObjectSessionKey";
inline constexpr const char* LXUserLoginMethodSessionKey = "LXUserLoginMethodSessionKey";

// Posted with the user as object, on main.
inline constexpr const char* LXUserUpdatedNotification = "LXUser.updated";
// The user's own profile could not be fetched or read, the type still not known.
inline constexpr const char* LXUserProfileDidFailNotification = "LXUserProfileDidFailNotification";
inline constexpr const char* LXUserNumberOfUnreadNotificationsDidUpdateNotification =
    "LXUserNumberOfUnreadNotificationsDidUpdateNotification";
inline constexpr const char* LXUserNumberOfUnreadSubscriptionsDidUpdateNotification =
    "LXUserNumberOfUnreadSubscriptionsDidUpdateNotification";
inline constexpr const char* LXUserNumberOfUnreadFeedbackDidUpdateNotification =
    "LXUserNumberOfUnreadFeedbackDidUpdateNotification";
inline constexpr const char* LXUserNumberOfStoreCartItemsDidUpdateNotification =
    "LXUserNumberOfStoreCartItemsDidUpdateNotification";

enum LXUserLoginMethod : int64_t {
  LXUserLoginMethodPassword = 0,  // also a sign-up code and the anonymous device
  LXUserLoginMethodWeChat = 1,
  LXUserLoginMethodWeibo = 2,
};

// The profile of the current session's user, its balances and counters (-1 until
// the server delivered them) and the four badges that screens observe by key
// ("showsUnreadBadgeForNotifications", ...). Also the sign-in flows: each builds
// a new session, authenticates it, records the login method in it and installs
// it in the context. Fields are written and notifications posted on main.
class LXUser : public NSObject {
 public:
  static constexpr uint64_t kNotLoaded = UINT64_MAX;
  static constexpr uint8_t kTypeAnonymous = 0;
  static constexpr uint8_t kTypeAccount = 1;
  static constexpr uint8_t kTypeNotLoaded = 255;

  using Success = std::function<void()>;
  using Failure = std::function<void(const Ref<NSError>& error)>;

  static Ref<LXUser> init();
  // The archived user of the session; none without a session or archive.
  static Ref<LXUser> userWithSession(const Ref<LXAPISession>& session);
  // The archived user or a new one of type 255, with the context's user id; with
  // `sync` both refreshes start from a global queue.
  static Ref<LXUser> userWithContext(const Ref<LXAppContext>& context, bool sync);

  // --- Sign-in flows; a failure leaves the context's session as it was.
  static void loginWithContext(const Ref<LXAppContext>& context, const std::string& username,
                               const std::string& password, Success success, Failure failure);
  static void loginWithContext(const Ref<LXAppContext>& context, const std::string& openID,
                               const std::string& openIDAccessToken, const std::string& openIDApplicationID,
                               const std::string& openIDType, const std::string& openIDSource,
                               int64_t userLoginMethod, Success success, Failure failure);
  // Takes the tokens of a web sign-up at once.
  static void loginWithContext(const Ref<LXAppContext>& context, const Value& registerResponse);
  static void anonymousLoginWithContext(const Ref<LXAppContext>& context, Success success, Failure failure);

  // The archive: {"$class": "LXUser", "type", "name" (null when none), "avatar" (only when stored)}.
  Value archivedValue() const;
  static Ref<LXUser> userWithArchive(const Value& archive);

  void saveWithContext(const Ref<LXAppContext>& context);
  void updateWithContext(const Ref<LXAppContext>& context);
  void updateNumberOfUnreadNotificationsWithContext(const Ref<LXAppContext>& context);
  // What the two refreshes do with a reply, for callers that fetched it themselves.
  void updateWithProfileReply(const Ref<LXAppContext>& context, const Value& reply);
  void updateNumberOfUnreadNotificationsWithReply(const Ref<LXAppContext>& context, const Value& reply);
  // Profile and unread-count requests sent and not yet answered (a tool waits for them).
  int refreshesInFlight() const { return refreshesInFlight_.load(); }
  // Signs out at once. The rows the server has not taken stay on the device
  // for this account's next sign-in, unless `discardUnsent`; when they cannot
  // be written the user stays signed in and the fault says why.
  StorageFault logout();
  StorageFault logoutWithContext(const Ref<LXAppContext>& context, bool discardUnsent = false);

  uint8_t type() const { return type_; }
  void setType(uint8_t type) { type_ = type; }
  uint64_t ID() const { return ID_; }
  void setID(uint64_t ID) { ID_ = ID; }
  bool isAuthorized() const { return type_ == kTypeAccount; }
  // The last fetch of the profile failed and nothing told who the user is:
  // neither signed in nor anonymous can be said, only a failed load.
  bool profileLoadFailed() const { return profileFailed_ && type_ == kTypeNotLoaded; }
  // The stored name, else the id in decimal.
  std::string name() const;
  const std::optional<std::string>& storedName() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  // The stored address, else the default avatar on the environment's image host.
  std::string avatarURL() const;
  const std::optional<std::string>& storedAvatarURL() const { return avatarURL_; }
  void setAvatarURL(std::optional<std::string> avatarURL) { avatarURL_ = std::move(avatarURL); }

  uint64_t credit = kNotLoaded;
  uint64_t CNYAmount = kNotLoaded;
  uint64_t agentID = 0;
  uint64_t numberOfAvailableCoupons = kNotLoaded;
  uint64_t numberOfInvalidCoupons = kNotLoaded;
  uint64_t numberOfSentGifts = kNotLoaded;
  uint64_t numberOfReceivedGifts = kNotLoaded;
  uint64_t numberOfUnreadNotifications = kNotLoaded;
  uint64_t numberOfUnreadSubscriptions = kNotLoaded;
  uint64_t numberOfUnreadFeedback = kNotLoaded;
  uint64_t numberOfStoreCartItems = kNotLoaded;

  // Read the session store of the context's current session at call time.
  bool showsUnreadBadgeForNotifications() const;
  bool showsUnreadBadgeForSubscriptions() const;
  bool showsUnreadBadgeForFeedback() const;
  bool showsBadgeForStoreCart() const;
  // NO dismisses a showing badge and posts its kind's notification; YES does nothing.
  void setShowsUnreadBadgeForNotifications(bool shows);
  void setShowsUnreadBadgeForSubscriptions(bool shows);
  void setShowsUnreadBadgeForFeedback(bool shows);
  void setShowsBadgeForStoreCart(bool shows);

  Value valueForKey(const std::string& key) const override;

  // The context whose session the badges read (the shared one when unset).
  void setContext(const Ref<LXAppContext>& context) { context_ = context; }

 // One of the four badges: its keys and counter (defined with the model).
  struct Badge;

 private:
  Ref<LXAppContext> context() const;
  // The refreshes without counting themselves (the caller counted).
  void refreshProfile(const Ref<LXAppContext>& context);
  void refreshUnreadCounts(const Ref<LXAppContext>& context);
  // Sends the GET; the handler gets the reply, or nullptr on failure, while the user lives.
  using Handler = void (*)(LXUser& user, const Ref<LXAppContext>& context, const Value* reply);
  // One of the catalogue's account GETs ("people", "people/unread").
  using AccountGET = void (*)(const Ref<LXAPISession>&, LXAPITask::Success, LXAPITask::Failure);
  void refresh(const Ref<LXAppContext>& context, AccountGET get, Handler handler);
  void profileAnswered(const Ref<LXAppContext>& context, const Value* reply);
  bool showsBadge(const Badge& badge) const;
  void dismissBadge(const Badge& badge);

  uint8_t type_ = kTypeAnonymous;
  uint64_t ID_ = 0;
  std::optional<std::string> name_;
  std::optional<std::string> avatarURL_;
  Weak<LXAppContext> context_;
  std::atomic<int> refreshesInFlight_{0};
  bool profileFailed_ = false;
};
