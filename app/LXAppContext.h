#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXConf.h"
#include "app/LXEnv.h"
#include "app/LXFileManager.h"
#include "app/LXKeychain.h"
#include "app/LXMigration.h"
#include "app/LXNeighbours.h"
#include "app/LXRouter.h"
#include "app/LXUnsentRows.h"
#include "app/LXUserRuntime.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"

class LXUser;

// Posted by the context around a session switch, the context as object. The user
// objects hold the incoming session (absent when none) and the outgoing one
// (absent when there was none).
inline constexpr const char* LXAppContextWillChangeAPISessionNotification = "LXAppContextWillChangeAPISessionNotification";
inline constexpr const char* LXAppContextDidChangeAPISessionNotification = "LXAppContextDidChangeAPISessionNotification";
inline constexpr const char* LXAppContextNewAPISessionUserInfoKey = "LXAppContextNewAPISessionUserInfoKey";
inline constexpr const char* LXAppContextOldAPISessionUserInfoKey = "LXAppContextOldAPISessionUserInfoKey";
// Posted by the app shell once a sign-in is settled; the key holds YES when the
// user declined moving the anonymous data.
inline constexpr const char* LXAppContextDidSignInNotification = "LXAppContextDidSignInNotification";
inline constexpr const char* LXAppContextMigrationDidCancelUserInfoKey = "LXAppContextMigrationDidCancelUserInfoKey";
// The user default naming the current session.
inline constexpr const char* LXAppContextSessionIDKey = "sessionID";

// The app's root object: the preferences, the environment, the keychain, the
// router, the current API session and the signed-in user's runtime (user
// object, file manager pointed at the user, the user's database in the layer's
// shared instance, the shelf, notification manager). Switching
// the session is announced before and after; a change of user id rebuilds the
// runtime; the current session's expiry cleans up and installs a fresh session
// without a user. Everything runs on the main thread.
class LXAppContext : public NSObject {
 public:
  static Ref<LXAppContext> sharedContext();
  // A context of its own (the shared one is made the same way): observes the
  // session expiry from the start.
  static Ref<LXAppContext> init();
  LXAppContext();
  ~LXAppContext() override;

  bool userHasTurnedOffLoginToast() const { return userHasTurnedOffLoginToast_; }
  void setUserHasTurnedOffLoginToast(bool value) { userHasTurnedOffLoginToast_ = value; }
  bool isRestoringPreviousAPISession() const { return restoringPreviousAPISession_; }

  const Ref<LXConf>& conf() const { return conf_; }
  const Ref<LXUser>& user() const { return user_; }
  void setUser(Ref<LXUser> user) { user_ = std::move(user); }
  // Read also by the user's background refresh, hence the lock.
  Ref<LXAPISession> apiSession() const;
  const Ref<LXFileManager>& fileManager() const { return fileManager_; }
  // Exist only while a user's runtime is set up, as the registered runtime
  // maker builds them; the sync manager starts on its own.
  Ref<LXLocalShelfManager> shelfManager() const;
  Ref<LXDownloadManager> downloadManager() const;
  Ref<LXSyncManager> syncManager() const;
  const Ref<LXUserRuntime>& userRuntime() const { return userRuntime_; }
  // How the signed-in user's database opened with the runtime: a storage that
  // refused its migration, or an old file kept aside, is the user's to hear of.
  const LXUserDatabaseOpening& userDatabaseOpening() const { return userDatabaseOpening_; }
  // The runtime put that many installed works back on a shelf made anew.
  void noteRestoredShelfItems(size_t count) { userDatabaseOpening_.restoredWorks = count; }
  const Ref<LXEnv>& env() const { return env_; }
  void setEnv(Ref<LXEnv> env) { env_ = std::move(env); }
  const Ref<LXNotificationManager>& notificationManager() const { return notificationManager_; }
  void setNotificationManager(Ref<LXNotificationManager> manager) { notificationManager_ = std::move(manager); }
  const Ref<LXRouter>& router() const { return router_; }
  // Replaces the router the context made (a test's own routes).
  void setRouter(Ref<LXRouter> router) { router_ = std::move(router); }
  const Ref<LXKeychain>& keychain() const { return keychain_; }
  void setKeychain(Ref<LXKeychain> keychain) { keychain_ = std::move(keychain); }

  // The user default "sessionID"; writing none removes it. Saved at once:
  // why the preferences did not take it (none when they did).
  std::optional<std::string> sessionIdentifier() const;
  StorageFault setSessionIdentifier(const std::optional<std::string>& identifier);
  std::string UDID() const;
  // The current session's user id; 0 without a session or user.
  uint64_t userID() const;

  // Installs the session stored under "sessionID", unless it is current already.
  // Preferences found damaged name none: the session whose store and tokens
  // are on the device is found again.
  void restorePreviousAPISession();
  // What the user is told of damaged preferences ("" when they were sound).
  const std::string& preferencesDamage() const { return preferencesDamage_; }
  // A session over a persistent storage in the session root; none makes a new identifier.
  Ref<LXAPISession> apiSessionWithIdentifier(const std::optional<std::string>& identifier);
  void setApiSession(Ref<LXAPISession> session);
  // Expires the current session, or one built from the stored identifier.
  void purgeGlobalData();

  // --- The per-user runtime.
  void setupUserRuntime();
  void clearUserRuntime();
  void updateUserRuntimeWithCompletion(const std::function<void()>& completion);
  // Deletes the signed-in user's local data and builds an empty runtime again,
  // with the rows the server has not taken put back unless `discardUnsent`.
  // Why those could not be kept (then nothing is deleted); none otherwise.
  StorageFault purgeUserData(bool discardUnsent = false);

  // --- Signing out.
  // The signed-in user's rows the server has not taken.
  LXUnsentRowCounts unsentRows() const;
  // Readies the current session's sign-out: the sync stops, so that no upload
  // races the copy, and the unsent rows are kept outside the user's home (or,
  // with `discardUnsent`, any kept earlier are dropped). On a fault the user
  // stays as they were, sync running, and the sign-out must not go on.
  StorageFault prepareSignOut(bool discardUnsent);

  // {"user_id", "user_type"} while a user is signed in, none otherwise.
  std::optional<Value> trackingInfoWithCurrentContext() const;

 private:
  void apiSessionDidExpire(const Ref<NSNotification>& notification);
  // The identifier of the session on the device with a store and an access
  // token (the last used of several), nullopt when there is none.
  std::optional<std::string> soleStoredSession() const;
  // Takes every works off the shelf (before the user's directories go).
  void removeEveryShelfItem();
  // Writes the signed-in user's unsent rows to their kept file (none to write: nothing).
  StorageFault keepUnsentRows() const;
  // Stops the sync, then keeps the unsent rows or drops those kept earlier; on
  // a fault the sync runs again.
  StorageFault stopSyncAndSetAsideUnsentRows(bool discard);
  std::optional<std::string> unsentRowsPath() const;

  bool userHasTurnedOffLoginToast_ = false;
  bool restoringPreviousAPISession_ = false;
  Ref<LXConf> conf_;
  Ref<LXUser> user_;
  mutable std::mutex apiSessionMutex_;
  Ref<LXAPISession> apiSession_;
  Ref<LXFileManager> fileManager_;
  Ref<LXUserRuntime> userRuntime_;
  LXUserDatabaseOpening userDatabaseOpening_;
  Ref<LXEnv> env_;
  Ref<LXNotificationManager> notificationManager_;
  Ref<LXRouter> router_;
  Ref<LXKeychain> keychain_;
  std::string preferencesDamage_;
  // The session prepareSignOut readied; its expiry keeps nothing more.
  Weak<LXAPISession> signOutPrepared_;
};
