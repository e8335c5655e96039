/*
 * Drives the app from launch to termination: it builds the window, starts the services, restores
 * the session and passes system callbacks on to the managers that handle them. The launch steps
 * run in a fixed order, because later ones read what earlier ones set up. When the session
 * changes, the steps that depend on the user run again. Work that needs the first screen is held
 * back until the welcome screen has gone, and delayed callbacks that need the delegate hold it
 * weakly.
 */
#include "shell/app/LXAppDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXEnv.h"
#include "app/LXHTTPHeaderFields.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKOneShotObserver.h"
#include "net/kit/ZKAliyunHTTPDNSResolver.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/imageloading/ImageDownloader.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/WebAnalytics.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/continuity/LXShelfSearchIndexer.h"
#include "shell/continuity/LXShortcutItems.h"
#include "shell/continuity/LXUserActivities.h"
#include "shell/notifications/LXNotificationManager.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXWelcomeViewController.h"
#include "shell/root/LXWelcomeWait.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/LXStatusBarFrame.h"

namespace fs = std::filesystem;

namespace {

// atoi stops at the first character that is not a digit, so "9.3.1" gives 9; text without a
// leading number gives 0.
int systemMajorVersion() { return std::atoi(UIDevice::currentDevice()->systemVersion().c_str()); }

Ref<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

}  // namespace

// The observers registered under `this` include one that captures it, so they must go before the
// object does.
LXAppDelegate::~LXAppDelegate() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

bool LXAppDelegate::willFinishLaunchingWithOptions(UIApplication&, const Value& launchOptions) {
  _lx_prepareApplication(launchOptions);
  return true;
}

// The order matters here: the crash reporter starts first so that it covers the rest, the window
// exists before anything can be shown over it, and the session is restored before the steps that
// ask for its user, its shelf or its storage state.
void LXAppDelegate::_lx_prepareApplication(const Value& launchOptions) {
  WebAnalyticsClient::sharedInstance()->setTrackUncaughtExceptions(false);
  // The fatal-log hook below captures this reference, so the reporter stays alive as long as the
  // hook does.
  Ref<LXCrashReporter> reporter = LXNeighbours::shared<LXCrashReporter>(LXCrashReporter::kClassName);
  reporter->start();
  // A programming error stops the process with no crash caught on the way
  // down: its message joins the reporter's log and is kept as a report.
  ZKSetFatalLogHook([reporter](const std::string& message) {
    reporter->log(message);
    reporter->recordError(NSError::create("ZKFatal", 0, Value::dictionary({{NSLocalizedDescriptionKey, message}})),
                          Value::dictionary({{"fatal", true}}));
  });

  window_ = UIWindow::create(UIScreen::mainScreen()->bounds());
  window_->setBackgroundColor(zk_lightBackgroundColor());
  window_->setTintColor(zk_blueColor());
  Ref<LXRootViewController> root = LXRootViewController::create();
  window_->setRootViewController(root);
  window_->makeKeyAndVisible();

  // Must come before the services: it clears stored settings and caches, while _lx_setUpServices
  // installs a new URL cache and restores the session.
  _lx_cleanUpIfRequested();
  _lx_setUpServices();
  // Needs the session restored by the line above, since it reports on that session's storage.
  _lx_tellStorageProblems();

  // Measured once, here: nothing else in the system sets it.
  const Ref<UIView>& view = root->view();
  // The height is the distance from the top of the root view to the bottom of the status bar, in
  // the view's own coordinates: a bar ending at 20 in a view starting at 0 gives 20.
  lx_setStatusBarHeight(CGRectGetMaxY(lx_statusBarFrameInView(*view)) - CGRectGetMinY(view->bounds()));

  Ref<LXAppContext> context = LXAppContext::sharedContext();
  // Without a notification manager, the "launch" event is not logged, as both its values come from
  // there.
  if (const Ref<LXNotificationManager>& notifications = context->notificationManager()) {
    LXAnalytics::logWithEventName(
        "launch",
        Value::dictionary({{"is_apns_enabled_system_widely", notifications->isRemoteNotificationEnabled()},
                           {"is_apns_enabled_per_app", notifications->isRemoteNotificationPerAppEnabled()}}),
        context);
  }
  // Has to be set before _lx_checkForCouponGiveAway below, which returns at once while the flag is
  // false.
  shouldCheckForCouponGiveAway_ = _lx_isPlainLaunch(launchOptions);
  _lx_updateCrashReporterUser();
  // Comes after LXAnalytics::setup() in _lx_setUpServices, so that the tracker can already take
  // the ID.
  LXAnalytics::setUserID(context->user() ? context->user()->ID() : 0);
  _lx_observeLocalShelfManager();
  _lx_checkForCouponGiveAway();
  LXCreditManager::defaultManager();
  _lx_findOutcomesOfGiftPurchases();
  // The start has just done these steps itself; the observer repeats them at later session
  // changes. It listens to this context as sender.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>& note) { _lx_contextAPISessionDidChangeNotification(note); },
      LXAppContextDidChangeAPISessionNotification, context.get());
  // Said when it happens: the launch bar tells only what the start found.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [](const Ref<NSNotification>& note) {
        // The notification carries the problem as a plain number under "problem", turned back into
        // the enum here.
        const auto problem = static_cast<LXAPISessionStorageProblem>(note->userInfo()["problem"].asUInt64());
        const std::string text = lx_localizedString(describeUnsavedSignIn(problem));
        // The bar is put up from the main queue, whichever thread posted the notification; the
        // text is captured by value because the notification may be gone by then.
        DispatchQueue::main()->async([text] { LXStorageFaultBar::tell(text); });
      },
      LXAPISessionTokensNotSavedNotification);
}

std::string LXAppDelegate::staticContentHost() {
  // An empty result means there is no environment, and _lx_setUpServices then registers no
  // resolver for a host.
  const Ref<LXEnv>& env = LXAppContext::sharedContext()->env();
  return env ? env->imageHost() : std::string();
}

void LXAppDelegate::_lx_setUpServices() {
  Ref<ZKAliyunHTTPDNSResolver> resolver = ZKAliyunHTTPDNSResolver::sharedResolver();
  // The headers are set before the resolver is registered for a host, so lookups made through it
  // already carry them.
  resolver->setAdditionalHTTPHeaderFields(LXHTTPHeaderFields::allHTTPHeaderFields());
  if (const std::string host = staticContentHost(); !host.empty())
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(resolver, host);
  NSURLProtocol::registerClass(ZKCustomDNSResolverURLProtocol::protocolClass());
  // From here on events also reach the tracker, and timed events can be kept; a "launch" logged
  // earlier would miss it.
  LXAnalytics::setup();
  NSURLCache::setSharedURLCache(
      std::make_shared<NSURLCache>(kURLCacheMemoryCapacity, kURLCacheDiskCapacity, cachesDirectory() + "/NSURLCache"));
  HVKLogger::sharedLogger()->setLoggingMask(kLoggingMask);
  NetworkActivityIndicatorManager::sharedManager().setEnabled(true);
  LXWeiboShareManager::sharedManager()->registerApp();
  LXWeixinShareManager::sharedManager()->registerApp();
  // Kept last so that the resolver, the URL cache and analytics are in place before any request
  // the restored session may make.
  LXAppContext::sharedContext()->restorePreviousAPISession();
}

// Gathers up to four causes into one text: the user database, the preferences, a session that
// could not be saved and a damaged key store. Two causes "A" and "B" come out as "A; B" where the
// separator is not translated.
void LXAppDelegate::_lx_tellStorageProblems() {
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  std::string told = context->userDatabaseOpening().message([](std::string_view key) { return lx_localizedString(key); });
  // The causes join as the database's own clauses do.
  const std::string joint = lx_localizedString("; ");
  if (!context->preferencesDamage().empty()) {
    if (!told.empty()) told += joint;
    told += lx_localizedString(context->preferencesDamage());
  }
  // There may be no session, and the two checks on its storage are then skipped.
  Ref<LXAPISession> session = context->apiSession();
  const LXAPISessionStorageProblem unsaved =
      session ? session->storage()->unsavedBecause() : LXAPISessionStorageProblem::none;
  if (unsaved != LXAPISessionStorageProblem::none) {
    if (!told.empty()) told += joint;
    told += lx_localizedString(describeUnsavedSessionStorage(unsaved));
  }
  // Tested apart from the unsaved case, because storage reports the two through separate calls and
  // both sentences may be needed.
  if (session && session->storage()->problem() == LXAPISessionStorageProblem::keyStoreDamaged) {
    if (!told.empty()) told += joint;
    told += lx_localizedString(describeSessionStorageProblem(LXAPISessionStorageProblem::keyStoreDamaged));
  }
  if (told.empty()) return;
  // The text goes through "%s" as an argument, so a percent sign in it is not read as a format.
  HVKLogger::sharedLogger()->logWithLevel(3, "Storage: %s", told.c_str());
  // Once the intro has gone, over the first screen, until the user dismisses it.
  DispatchQueue::main()->async([told] { LXPerformAfterWelcome([told] { LXStorageFaultBar::tell(told); }); });
}

// Tells a start by the user from one caused by a link, a remote notification, a shortcut or an
// activity; the result decides whether the coupon question may be asked. Other keys, such as a
// local notification's, leave the launch plain, and so do options that are not a dictionary.
bool LXAppDelegate::_lx_isPlainLaunch(const Value& launchOptions) {
  if (!launchOptions.isDictionary()) return true;
  if (launchOptions.find(UIApplicationLaunchOptionsURLKey) ||
      launchOptions.find(UIApplicationLaunchOptionsRemoteNotificationKey))
    return false;
  // Home screen shortcuts came with iOS 9 and user activities with iOS 8, so each key is looked at
  // from its version on. On 8.4 the activity key is tested and the shortcut key is not.
  const int version = systemMajorVersion();
  if (version >= 9 && launchOptions.find(UIApplicationLaunchOptionsShortcutItemKey)) return false;
  if (version >= 8 && launchOptions.find(UIApplicationLaunchOptionsUserActivityTypeKey)) return false;
  return true;
}

// Runs at launch and at each session change. Without a user both fields are overwritten rather
// than left, so later reports do not carry the name of the account that signed out.
void LXAppDelegate::_lx_updateCrashReporterUser() {
  Ref<LXCrashReporter> reporter = LXNeighbours::shared<LXCrashReporter>(LXCrashReporter::kClassName);
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  reporter->setUserIdentifier(user ? std::to_string(user->ID()) : std::string());
  reporter->setUserName(user ? user->storedName().value_or("") : std::string());
}

void LXAppDelegate::_lx_observeLocalShelfManager() {
  Ref<LXLocalShelfManager> previous = localShelfManager_;
  Ref<LXLocalShelfManager> current = LXAppContext::sharedContext()->shelfManager();
  // A session change may leave the shelf manager as it was; returning here keeps the indexer from
  // being told to follow the same one twice.
  if (previous == current) return;
  if (!searchIndexer_) searchIndexer_ = std::make_shared<LXShelfSearchIndexer>();
  localShelfManager_ = current;
  // Passes both managers so that the indexer can move from one to the other; `previous` is null
  // the first time, and `current` is null when the context has no shelf.
  searchIndexer_->follow(previous, current);
}

// Asks the server about a coupon when a plain launch, a user and a session come together. If the
// user or session is missing the flag stays set, so a sign-in later in the same run can still lead
// to the question.
void LXAppDelegate::_lx_checkForCouponGiveAway() {
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  const Ref<LXUser>& user = context->user();
  Ref<LXAPISession> session = context->apiSession();
  if (!user || !shouldCheckForCouponGiveAway_ || !session) return;
  // The profile or the reply may arrive after the delegate has gone; a weak reference lets the
  // callbacks do nothing then.
  Weak<LXAppDelegate> weakSelf = weakSelfAs<LXAppDelegate>();
  if (user->type() == LXUser::kTypeNotLoaded) {
    // Just signed in: the profile that says whether this is an account is on its
    // way, and the question waits for it rather than being lost for the run.
    zk_addOneShotObserverForName(NSNotificationCenter::defaultCenter(), LXUserUpdatedNotification, user.get(),
                                 NSOperationQueue::mainQueue(), [weakSelf](const Ref<NSNotification>&) {
                                   // Starts the check from the top, since the user or session may
                                   // have changed during the wait. If several waits were
                                   // registered, the first to send clears the flag and the others
                                   // stop at it.
                                   if (Ref<LXAppDelegate> self = weakSelf.lock()) self->_lx_checkForCouponGiveAway();
                                 });
    return;
  }
  // A loaded user who is not authorized ends the check with the flag still set, leaving the
  // question open for a later sign-in.
  if (!user->isAuthorized()) return;
  session->POST(
      "popup_coupon", Value(),
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (Ref<LXAppDelegate> self = weakSelf.lock()) self->_lx_handleCouponGiveAwayReply(reply);
      },
      nullptr);
  // Cleared when sent, not when answered: the question is asked once per run.
  shouldCheckForCouponGiveAway_ = false;
}

void LXAppDelegate::_lx_handleCouponGiveAwayReply(const Value& reply) {
  // Each step gives null for input it cannot use: a reply that is not a dictionary, a missing or
  // non-text "image_url", or text that makes no URL. The test below then ends without a popup.
  const std::string* address = reply.isDictionary() ? reply["image_url"].stringIf() : nullptr;
  Ref<NSURL> url = address ? NSURL::URLWithString(*address) : nullptr;
  // The reply names an image to show: only a web address is fetched, never a local file or inline data.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return;
  Weak<LXAppDelegate> weakSelf = weakSelfAs<LXAppDelegate>();
  ImageDownloader::sharedDownloader()->loadImageWithURL(
      url, ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies,
      [weakSelf](const Ref<UIImage>& image, const Ref<NSError>&, ImageCacheType, bool finished, const Ref<NSURL>&) {
        // A refresh may hand a cached image first: the popup shows once, with the last.
        if (!finished || !image) return;
        // A failed download has no image and has already returned above, so the popup is built
        // with a picture in hand.
        if (Ref<LXAppDelegate> self = weakSelf.lock()) self->_lx_presentCouponGiveAway(image);
      });
}

// Shows the popup at once, or after the intro if that is still on screen.
void LXAppDelegate::_lx_presentCouponGiveAway(const Ref<UIImage>& image) {
  // Gives null when there is no window or its root is of another class, and the image is then
  // dropped.
  auto root = std::dynamic_pointer_cast<LXRootViewController>(window_ ? window_->rootViewController() : nullptr);
  if (!root) return;
  // Captures the root and the image by strong reference, because the call may have to wait for the
  // welcome screen to close.
  auto present = [root, image] {
    root->lx_presentViewController(LXCouponGiveAwayViewController::create(image), true, nullptr);
  };
  Ref<UINavigationController> selected = root->selectedViewController();
  // Looks at the top of the selected navigation stack: a welcome screen there means the popup
  // would be presented over a screen about to leave.
  if (selected && std::dynamic_pointer_cast<LXWelcomeViewController>(selected->topViewController())) {
    zk_addOneShotObserverForName(NSNotificationCenter::defaultCenter(),
                                 LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification,
                                 root.get(), NSOperationQueue::mainQueue(),
                                 [present](const Ref<NSNotification>&) { present(); });
    return;
  }
  present();
}

// Repeats the launch steps that depend on the account, in the same order. The crash reporter and
// analytics learn the new user first, so that what the later steps log is put down to the right
// account.
void LXAppDelegate::_lx_contextAPISessionDidChangeNotification(const Ref<NSNotification>&) {
  _lx_updateCrashReporterUser();
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  LXAnalytics::setUserID(context->user() ? context->user()->ID() : 0);
  _lx_observeLocalShelfManager();
  _lx_checkForCouponGiveAway();
  LXCreditManager::defaultManager();
  _lx_findOutcomesOfGiftPurchases();
}

// Called at launch, at each session change and each time the app becomes active, so a purchase
// whose outcome was still open gets asked about again.
void LXAppDelegate::_lx_findOutcomesOfGiftPurchases() {
  Weak<LXAppDelegate> weakSelf = weakSelfAs<LXAppDelegate>();
  Teleport::findOutcomesOfGiftPurchases(LXAppContext::sharedContext()->apiSession(), [weakSelf](const Value& pack) {
    // A pack without a title still gets its message, with nothing between the quotation marks; a
    // title "Dune" gives a gift of “Dune”.
    const std::string* title = pack["works"]["title"].stringIf();
    const std::string text = lx_filledFormat(
        lx_localizedString("A gift of “%@” bought as the app closed went through: it is in My Gifts"),
        {title ? *title : std::string()});
    // Not on the welcome screen, which leaves as the app starts and would take
    // the news along; a bar that stays until tapped, and the tap opens the
    // sent gifts, where the pack is.
    LXPerformAfterWelcome([weakSelf, text] {
      LXSimpleProgressHUD::showActivityWithStatus(text, ZKThemeStyleLight, UIImage::imageNamed("ic_happy"), [weakSelf] {
        auto self = weakSelf.lock();
        // The bar may stay up for long, so the delegate and its window are checked again when it
        // is tapped.
        if (!self || !self->window_) return;
        zk_openURL(*UIApplication::sharedApplication(), "qor://p/gift-list?tab=1", self->window_->rootViewController());
      });
    });
  });
}

// --- Reset on request -------------------------------------------------------------

void LXAppDelegate::_lx_cleanUpIfRequested() {
  // The request is a flag in the user defaults, left by an earlier run. The loop over the defaults
  // removes it with the other keys, so the reset does not repeat; as that comes last, a process
  // that dies before it starts the reset over at the next launch.
  if (!defaults()->boolForKey(LXRestoreNextTimeKey)) return;
  LXAppContext::sharedContext()->purgeGlobalData();
  ImageCache::sharedImageCache()->cleanDisk();
  HVKLogger::sharedLogger()->clearLogs();
  NSURLCache::sharedURLCache()->removeAllCachedResponses();
  deleteTemporaryFiles();
  for (const auto& [key, value] : defaults()->dictionaryRepresentation()) defaults()->removeObjectForKey(key);
  // Writes the removals out now rather than at some later moment, so that the flag does not come
  // back if the process ends early.
  defaults()->synchronize();
}

// Looks at the directory's direct entries and removes those with the extension ".tmp": "a.tmp"
// goes, while "a.tmp.txt" stays. A file named just ".tmp" stays too, as the standard library sees
// no extension in it.
void LXAppDelegate::deleteTemporaryFiles() {
  const fs::path directory = NSTemporaryDirectory();
  // The error-code forms are used throughout, so a directory that is missing or cannot be read
  // ends the clean-up instead of throwing during launch.
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const fs::path name = it->path().filename();
    if (name.extension() != ".tmp" || name.stem().empty()) continue;
    // The entry itself goes: a link loses only itself, and a directory is
    // emptied without following any link inside, so nothing outside the
    // temporary directory is touched.
    std::error_code removal;
    // Has an error code of its own: an entry that cannot be removed is reported, and the loop goes
    // on to the next.
    fs::remove_all(directory / name, removal);
    if (removal) {
      const std::string line = "Error: cannot remove temporary file: " + NSError::posix(removal.value(), (directory / name).string())->localizedDescription();
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }
}

// --- Lifecycle ------------------------------------------------------------------------

void LXAppDelegate::applicationDidBecomeActive(UIApplication& application) {
  application.setApplicationIconBadgeNumber(0);
  LXAnalytics::logWithEventName("activate", LXAppContext::sharedContext());
  // The app may have been away while a purchase was settled, so the outcomes are asked for on each
  // return.
  _lx_findOutcomesOfGiftPurchases();
}

void LXAppDelegate::applicationWillResignActive(UIApplication&) {
  // Saved at this point because the system may end an app in the background without calling it
  // again.
  defaults()->synchronize();
  LXAnalytics::logWithEventName("deactivate", LXAppContext::sharedContext());
}

// Observers of the first notification run while the database is still open and can make their last
// writes. Only then is it closed and the defaults saved, which includes what those observers
// changed; the second notification tells that both are done.
void LXAppDelegate::applicationWillTerminate(UIApplication& application) {
  auto center = NSNotificationCenter::defaultCenter();
  center->postNotificationNameFromSender(LXApplicationWillScavengeNotification, &application);
  if (DBDatabase::shared().isOpen()) DBDatabase::shared().close();
  defaults()->synchronize();
  center->postNotificationNameFromSender(LXApplicationDidScavengeNotification, &application);
}

// On an iPad both upright positions are allowed, on other devices the normal one alone.
uint64_t LXAppDelegate::supportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) {
  if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
    return UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskPortraitUpsideDown;
  return UIInterfaceOrientationMaskPortrait;
}

bool LXAppDelegate::openURL(UIApplication&, const std::string& url, const std::optional<std::string>& sourceApplication,
                            const Value&) {
  // The opener gets the origin of the link with it: the referrer is "URL", and the source
  // application is "N/A" when the system names none. Its answer is handed back as the result.
  return LXURLOpener::sharedOpener()->zk_openURL(
      url, Value::dictionary({{LXOpenURLReferrerKey, "URL"}, {LXOpenURLSourceApplicationKey, sourceApplication.value_or("N/A")}}));
}

// Takes the source application out of the options and goes on through the overload above; a
// missing or non-text entry becomes nullopt and so ends up as "N/A".
bool LXAppDelegate::openURL(UIApplication& application, const std::string& url, const Value& options) {
  const std::string* source = options[UIApplicationOpenURLOptionsSourceApplicationKey].stringIf();
  return openURL(application, url, source ? std::optional<std::string>(*source) : std::nullopt, Value());
}

// --- Notifications, shortcuts and activities ----------------------------------------------

Ref<LXRootViewController> LXAppDelegate::rootViewController() const {
  // Null when there is no window yet or its root is of another class, so callers must allow for
  // that.
  return std::dynamic_pointer_cast<LXRootViewController>(window_ ? window_->rootViewController() : nullptr);
}

// The context holds the manager under a more general type. The cast gives null for none or for
// another kind, and the registration callbacks below then do nothing.
Ref<LXPushNotificationManager> LXAppDelegate::notificationManager() {
  return std::dynamic_pointer_cast<LXPushNotificationManager>(LXAppContext::sharedContext()->notificationManager());
}

void LXAppDelegate::didRegisterUserNotificationSettings(UIApplication& application,
                                                        const Ref<UIUserNotificationSettings>& settings) {
  if (auto manager = notificationManager()) manager->didRegisterUserNotificationSettings(application, settings);
}

void LXAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                     const Data& deviceToken) {
  if (auto manager = notificationManager()) manager->didRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
}

void LXAppDelegate::didFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                     const Ref<NSError>& error) {
  if (auto manager = notificationManager()) manager->didFailToRegisterForRemoteNotificationsWithError(application, error);
}

void LXAppDelegate::didReceiveLocalNotification(UIApplication& application,
                                                const Ref<UILocalNotification>& notification) {
  // The state is read on arrival, because the handling may wait for the welcome screen: a
  // notification that came while the app was inactive is still treated so if the app is active by
  // then.
  const UIApplicationState state = application.applicationState();
  // The closure can outlive this call, so it holds a counted reference instead of the parameter.
  Ref<UIApplication> app = application.selfAs<UIApplication>();
  LXPerformAfterWelcome([app, notification, state] {
    // The manager is looked up when the closure runs, so a change of manager during the wait is
    // taken into account.
    if (auto manager = notificationManager()) manager->didReceiveLocalNotification(*app, notification, state);
  });
}

void LXAppDelegate::didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                                 std::function<void(UIBackgroundFetchResult)> completionHandler) {
  const UIApplicationState state = application.applicationState();
  Ref<UIApplication> app = application.selfAs<UIApplication>();
  // The completion handler moves into the closure and waits with it. Each path then deals with it
  // once: the manager takes it over, or the branch below calls it.
  LXPerformAfterWelcome([app, userInfo, completionHandler = std::move(completionHandler), state] {
    if (auto manager = notificationManager()) {
      manager->didReceiveRemoteNotification(*app, userInfo, completionHandler, state);
    } else if (completionHandler) {
      // With no manager to take the notification, the system still has to hear that the work is
      // over.
      completionHandler(UIBackgroundFetchResult::NoData);
    }
  });
}

void LXAppDelegate::handleActionWithIdentifier(UIApplication&, const std::string&, const Value&,
                                               std::function<void()> completionHandler) {
  // The action itself is not acted on; the system expects the handler to be called in any case.
  if (completionHandler) completionHandler();
}

void LXAppDelegate::performActionForShortcutItem(UIApplication&, const Ref<UIApplicationShortcutItem>& shortcutItem,
                                                 std::function<void(bool)> completionHandler) {
  // Ownership of the handler passes on with the call, and the root may be null here.
  LXPerformShortcutItem(shortcutItem, rootViewController(), std::move(completionHandler));
}

bool LXAppDelegate::continueUserActivity(UIApplication&, const Ref<NSUserActivity>& userActivity, RestorationHandler) {
  // The shelf manager is the one _lx_observeLocalShelfManager stored last, so activities are
  // resolved against the same shelf the search indexer follows.
  return LXContinueUserActivity(userActivity, rootViewController(), localShelfManager_);
}
