/*
 * Keeps the device's push registration in step with the signed-in user and handles the pushes that
 * arrive. Session notices drive the registration: a new session asks the system for a token, and
 * the answer ends in setAPNsDeviceToken, which stores it and tells the server. A session that ends
 * or is replaced goes through the same method with no token, so the stored default is what says
 * which token is still to be withdrawn. An incoming push is parsed, logged and counted, then
 * filtered by app state and user, and ends as an alert, an opened address or nothing.
 */
#include "shell/notifications/LXNotificationManager.h"

#include <cctype>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXRouter.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXHexify.h"
#include "ui/LXLocalizedString.h"

namespace {

Ref<NSUserDefaults> standardDefaults() { return NSUserDefaults::standardUserDefaults(); }

// Gives nullptr for a state outside the three. Both receive methods take that as a sign to stop
// after logging, so an unknown state is neither counted nor shown.
const char* stateName(UIApplicationState state) {
  switch (state) {
    case UIApplicationState::Active:
      return "active";
    case UIApplicationState::Inactive:
      return "inactive";
    case UIApplicationState::Background:
      return "background";
  }
  return nullptr;
}

// What a push may open: the app's own routes and web pages. Anything else
// (script, data or file addresses) is not followed.
bool isOpenableURI(const std::string& value) {
  // An address that doesn't parse, or that parses without a scheme, is refused here, so the
  // comparison below always has a scheme to work on.
  std::optional<LXRouteURL> url = LXRouteURL::parse(value);
  if (!url || !url->scheme) return false;
  std::string scheme;
  // Schemes are compared in lower case, so "HTTPS" passes as "https". The cast to unsigned char is
  // needed because std::tolower is undefined for negative char values, which non-ASCII bytes can
  // be.
  for (char c : *url->scheme) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "qor" || scheme == "app" || scheme == "http" || scheme == "https";
}

// The single gate for opening a push's address: the delayed opening after a tap and the View
// button both end here, so the scheme check covers both. A notification without a value opens
// nothing.
void openURI(const Ref<LXRemoteNotification>& notification) {
  if (!notification->value() || !isOpenableURI(*notification->value())) return;
  LXURLOpener::sharedOpener()->zk_openURL(
      *notification->value(), Value::dictionary({{LXOpenURLReferrerKey, "Notification"},
                                                 {LXOpenURLNotificationIDKey, notification->notificationID()}}));
}

// Over whatever the app shows; nothing when no window is up.
void presentAlert(const Ref<UIAlertController>& alert) {
  auto window = UIApplication::sharedApplication()->keyWindow();
  Ref<UIViewController> top = window ? window->rootViewController() : nullptr;
  // The app's own root controller is handed the alert directly. For another kind of root, the loop
  // below climbs to the topmost presented controller, because UIKit doesn't let a controller that
  // is already presenting present a second one.
  if (auto root = std::dynamic_pointer_cast<LXRootViewController>(top)) return root->presentViewController(alert, true);
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (top) top->presentViewController(alert, true);
}

Ref<UIAlertController> newNotificationAlert(const Ref<LXRemoteNotification>& notification) {
  // A payload without an aps part or without alert text still gives an alert, with the title and
  // an empty message.
  std::string message = notification->aps && notification->aps->alert ? *notification->aps->alert : std::string();
  return UIAlertController::alertControllerWithTitle(lx_localizedString("New notification"), message,
                                                     UIAlertControllerStyleAlert);
}

}  // namespace

LXPushNotificationManager::LXPushNotificationManager() {
  // The observers capture a bare this and are filed under it, so the manager must stay at one
  // address and the destructor must remove them. Otherwise the center would call into a destroyed
  // object.
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      this, [this](const Ref<NSNotification>& note) { lx_apiSessionWillChange(note); },
      LXAppContextWillChangeAPISessionNotification);
  center->addObserver(
      this, [this](const Ref<NSNotification>& note) { lx_apiSessionDidChange(note); },
      LXAppContextDidChangeAPISessionNotification);
  center->addObserver(
      this, [this](const Ref<NSNotification>& note) { lx_apiSessionWillExpire(note); },
      LXAPISessionWillExpireNotification);
}

LXPushNotificationManager::~LXPushNotificationManager() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::string LXPushNotificationManager::redactedToken(const std::string& token) {
  constexpr size_t kShown = 8;
  // The size test also protects the subtraction: it is unsigned and would wrap for a shorter
  // token, making substr throw. A token of 64 digits gives "..." and its last 8.
  return token.size() <= kShown ? token : "..." + token.substr(token.size() - kShown);
}

// Tells whether the system lets the app show at least one notification type. It looks at neither
// the session nor the configuration, and missing settings count as not enabled.
bool LXPushNotificationManager::isRemoteNotificationEnabled() const {
  Ref<UIApplication> application = UIApplication::sharedApplication();
  if (application->respondsToRegisterUserNotificationSettings()) {
    Ref<UIUserNotificationSettings> settings = application->currentUserNotificationSettings();
    return settings && settings->types() != UIUserNotificationTypeNone;
  }
  return application->enabledRemoteNotificationTypes() != UIUserNotificationTypeNone;
}

void LXPushNotificationManager::registerApplicationNotifications() {
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  // With no user (ID 0) or with push switched off, a call to register turns into a withdrawal, so
  // callers can use this method to bring the device in line after either has changed.
  if (context->userID() == 0 || context->conf()->isPushNotificationDisabled()) {
    unregisterApplicationNotifications();
    return;
  }
  Ref<UIApplication> application = UIApplication::sharedApplication();
  // Systems with user notification settings need two requests, one for the types and one for the
  // token; older ones take both in one call. The token arrives later, through the didRegister or
  // didFail method.
  if (application->respondsToRegisterUserNotificationSettings()) {
    application->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(kNotificationTypes));
    application->registerForRemoteNotifications();
  } else {
    application->registerForRemoteNotificationTypes(kNotificationTypes);
  }
}

void LXPushNotificationManager::unregisterApplicationNotifications() {
  // Goes before the check below, so that a stored token is withdrawn from the server even when the
  // system says the app isn't registered and the method returns early.
  setAPNsDeviceToken(std::nullopt);
  Ref<UIApplication> application = UIApplication::sharedApplication();
  if (application->respondsToIsRegisteredForRemoteNotifications() && !application->isRegisteredForRemoteNotifications())
    return;
  application->unregisterForRemoteNotifications();
}

// Moves from the stored token to the new one. With "aa" stored, "bb" is stored and sent, then "aa"
// is withdrawn; "aa" again is sent again and nothing is withdrawn; nullopt clears the default and
// withdraws "aa". A second nullopt finds nothing stored and sends nothing, so repeated withdrawals
// do no harm. Without a session only the default changes.
void LXPushNotificationManager::setAPNsDeviceToken(const std::optional<std::string>& token) {
  // Must be read before the default is overwritten or removed below, or the old token would be
  // lost and could not be withdrawn. A stored value that isn't a string counts as none.
  const Value stored = standardDefaults()->objectForKey(LXPreviousAPNsDeviceTokenKey);
  std::optional<std::string> previous = stored.isString() ? std::optional(stored.string()) : std::nullopt;
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (token) {
    standardDefaults()->setObject(*token, LXPreviousAPNsDeviceTokenKey);
    if (session) {
      // Asked again here because the token comes some time after the request, and push may have
      // been switched off in between.
      if (LXAppContext::sharedContext()->conf()->isPushNotificationDisabled())
        Teleport::unregisterPushServiceWithToken(session, *token);
      else
        Teleport::registerPushServiceWithToken(session, *token);
    }
  } else {
    standardDefaults()->removeObjectForKey(LXPreviousAPNsDeviceTokenKey);
  }
  // Compares two optionals, so a cleared token also differs from the previous one. An unchanged
  // token is left alone, as this call would undo the registration just made.
  if (previous && previous != token && session) Teleport::unregisterPushServiceWithToken(session, *previous);
}

void LXPushNotificationManager::didRegisterUserNotificationSettings(UIApplication&,
                                                                    const Ref<UIUserNotificationSettings>&) {}

void LXPushNotificationManager::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                                 const Data& deviceToken) {
  const std::string token = lx_hexifiedString(deviceToken);
  HVKLogger::sharedLogger()->logWithLevel(7, "Did register remote notification with token %s",
                                          redactedToken(token).c_str());
  setAPNsDeviceToken(token);
}

void LXPushNotificationManager::didFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                                 const Ref<NSError>& error) {
  HVKLogger::sharedLogger()->logWithLevel(6, "Did fail to register remote notification with error %s",
                                          error ? error->description().c_str() : "(null)");
  // A failed registration is treated like a cleared token: the one stored earlier is forgotten and
  // withdrawn too.
  setAPNsDeviceToken(std::nullopt);
}

// Local notifications are only logged and counted; no alert is shown and nothing is opened.
void LXPushNotificationManager::didReceiveLocalNotification(UIApplication&, const Ref<UILocalNotification>& notification,
                                                            UIApplicationState state) {
  HVKLogger::sharedLogger()->logWithLevel(6, "Did receive local notification %s",
                                          notification ? notification->description().c_str() : "(null)");
  const char* name = stateName(state);
  if (!name) return;
  LXAnalytics::logWithEventName("notif", Value::dictionary({{"notif_type", "local"}, {"state", name}}),
                                LXAppContext::sharedContext());
}

void LXPushNotificationManager::didReceiveRemoteNotification(
    UIApplication& application, const Value& userInfo,
    const std::function<void(UIBackgroundFetchResult)>& completionHandler, UIApplicationState state) {
  lx_handleRemoteNotification(application, userInfo, state);
  // Called here rather than in the handling, which has many early returns, so that the system gets
  // its answer on each of them. It doesn't wait for an alert to be answered or for a delayed
  // address to open.
  if (completionHandler) completionHandler(UIBackgroundFetchResult::NoData);
}

void LXPushNotificationManager::lx_handleRemoteNotification(UIApplication& application, const Value& userInfo,
                                                            UIApplicationState state) {
  Ref<NSError> error;
  Ref<LXRemoteNotification> notification = LXRemoteNotification::initWithDictionary(userInfo, &error);
  if (!notification) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Parse remote notification failed: %s",
                                            error ? error->description().c_str() : "(null)");
    return;
  }
  // The payload's texts stay out of the log: the id and type say which one it was.
  HVKLogger::sharedLogger()->logWithLevel(6, "Did receive remote notification %llu of type %llu",
                                          static_cast<unsigned long long>(notification->notificationID()),
                                          static_cast<unsigned long long>(notification->type()));
  const char* name = stateName(state);
  if (!name) return;
  // Comes before the user check, so a push meant for another user clears the badge too when the
  // app is active.
  if (state == UIApplicationState::Active) application.setApplicationIconBadgeNumber(0);
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  // Counted before the filters below, so pushes received in the background or meant for another
  // user are in the figures as well.
  LXAnalytics::logWithEventName(
      "notif", Value::dictionary({{"notif_type", "remote"}, {"notif_id", notification->notificationID()}, {"state", name}}),
      context);
  if (state == UIApplicationState::Background) return;
  const uint64_t currentUser = context->userID();
  // A push with user ID 0 names no user and goes to whoever is here. One for user 7 is dropped
  // while user 5 is current, and also while nobody is signed in, since the current ID is then 0.
  if (notification->userID() != 0 && notification->userID() != currentUser) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Receive remote notification for user %lu, but current active user is %lu",
                                            static_cast<unsigned long>(notification->userID()),
                                            static_cast<unsigned long>(currentUser));
    return;
  }
  // Any type other than the URI one is handled as a message, so a new type shows a plain alert
  // until it gets a branch here.
  if (notification->type() == LXRemoteNotification::kTypeOpenURI)
    lx_handleURITypeRemoteNotification(notification, state);
  else
    lx_handleMessageTypeRemoteNotification(notification, state);
}

void LXPushNotificationManager::lx_handleURITypeRemoteNotification(const Ref<LXRemoteNotification>& notification,
                                                                   UIApplicationState state) {
  if (state == UIApplicationState::Inactive) {
    // The block holds the notification and not the manager, so it can still run if the manager is
    // destroyed during the delay. The common modes let it fire while the user is scrolling.
    RunLoop::main()->performAfterDelay(kOpenDelay, [notification] { openURI(notification); }, {kRunLoopCommonModes});
    return;
  }
  if (state != UIApplicationState::Active) return;
  // The app is in use at this point, so the user is asked first instead of being taken away from
  // the current screen.
  Ref<UIAlertController> alert = newNotificationAlert(notification);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Ignore"), UIAlertActionStyleCancel, nullptr));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("View"), UIAlertActionStyleDefault,
                                                  [notification](UIAlertAction&) { openURI(notification); }));
  presentAlert(alert);
}

void LXPushNotificationManager::lx_handleMessageTypeRemoteNotification(const Ref<LXRemoteNotification>& notification,
                                                                       UIApplicationState state) {
  // A message has nothing to open, so outside the active state there is nothing left to do.
  if (state != UIApplicationState::Active) return;
  Ref<UIAlertController> alert = newNotificationAlert(notification);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("OK"), UIAlertActionStyleCancel, nullptr));
  presentAlert(alert);
}

void LXPushNotificationManager::lx_apiSessionWillChange(const Ref<NSNotification>& notification) {
  // No old session means a user is signing in from the signed-out state, and there is no
  // registration to withdraw.
  if (!notification->userObject(LXAppContextOldAPISessionUserInfoKey)) return;
  // With a new session following, only the token is withdrawn and the system registration stays,
  // as lx_apiSessionDidChange registers again straight after. With none following, the device is
  // unregistered altogether.
  if (notification->userObject(LXAppContextNewAPISessionUserInfoKey))
    setAPNsDeviceToken(std::nullopt);
  else
    unregisterApplicationNotifications();
}

void LXPushNotificationManager::lx_apiSessionWillExpire(const Ref<NSNotification>& notification) {
  // Signing out expires the session, and the runtime (this manager with it) is
  // gone before the session change is announced: the device is withdrawn now,
  // while the session still speaks for the user.
  Ref<LXAPISession> current = LXAppContext::sharedContext()->apiSession();
  // Expiry of a session other than the current one leaves the device registered. The test for null
  // keeps a notice without an object from matching when there is no session.
  if (current && notification->object().get() == current.get()) unregisterApplicationNotifications();
}

void LXPushNotificationManager::lx_apiSessionDidChange(const Ref<NSNotification>& notification) {
  // After a sign-out there is no new session, and the device stays unregistered.
  if (notification->userObject(LXAppContextNewAPISessionUserInfoKey)) registerApplicationNotifications();
}

void LXNotificationManagerInstall() {
  // Only the factory is stored here. A manager starts to observe sessions when the factory makes
  // it, since its constructor subscribes.
  LXNeighbours::registerClass(LXNotificationManager::kClassName,
                              [] { return std::make_shared<LXPushNotificationManager>(); });
}
