// `qor app`: the whole app from its program entry, driven by a script of user
// actions, photographed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/LXAccountFormControls.h"
#include "account/avatar/LXEditAvatarController.h"
#include "feedback/LXFeedbackComposeViewController.h"
#include "net/kit/ZKNetworkReachability.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "net/stats/HVKMobileStatEventStorage.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/AppServerLines.h"
#include "tools/qor/AppSocialLines.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/security/SecSharedWebCredential.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserActivity.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/StoreKit.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIUserNotifications.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebPage.h"
#include "platform/web/WKWebView.h"
#include "reader/navigation/LXReaderNavigationRegistration.h"
#include "reader/pages/LXReaderPagesRegistration.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXReaderView.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXAppMain.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "tools/qor/AppDriver.h"
#include "tools/qor/AppRegistration.h"
#include "tools/qor/Command.h"
#include "tools/qor/UserScript.h"

namespace fs = std::filesystem;

namespace app_command {
namespace {

constexpr const char* kName = "app";
// An awaited text shows within this much clock time (the clock keeps pace with real time meanwhile).
constexpr double kAwaitClockSeconds = 30.0;
// A long press rests this long unless the script says.
constexpr double kPressSeconds = 1.0;
// The texts of the buttons that leave a screen, in the order a user looks for them.
constexpr const char* kWaysBack[] = {"Back", "Close", "Cancel"};

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// `qor app`'s session: the driver with the script's lines.
class AppSession : public QorAppDriver {
 public:
  AppSession(ScopedManualClock& clock, std::string shots) : QorAppDriver(clock), shots_(std::move(shots)) {}

  bool shot(const std::string& name, std::string& failure) {
    quiesce(kWaitWallCapSeconds);
    Ref<UIWindow> window = delegate()->window();
    window->layoutIfNeeded();
    Ref<CGImage> image = window->snapshotImage();
    const std::string path = (fs::path(shots_) / (name + ".png")).string();
    if (!image) return failure = "the window could not be drawn for " + path, false;
    errno = 0;
    if (!image->pngData().writeToFile(path)) return failure = qorCannotWrite(path, errno), false;
    const bool welcome = root()->selectedViewController() == root()->welcomeNavControllerIfMade();
    std::printf("%s.png: %s, user %llu\n", name.c_str(), welcome ? "welcome" : "tabs",
                static_cast<unsigned long long>(context()->userID()));
    return true;
  }

  static std::optional<Value> jsonArgument(const std::string& text) {
    return NSJSONSerialization::JSONObjectWithData(Data(text.data(), text.size()));
  }

  bool runLine(std::vector<std::string>& words, std::string& failure) {
    const std::string verb = words.front();
    words.erase(words.begin());
    std::vector<double> n;
    // Places may be given in "%" of the window's width (x) and height (y).
    auto numbers = [&](size_t least, size_t most) {
      std::vector<std::string> plain = words;
      std::vector<double> scale(words.size(), 1);
      const CGSize size = delegate()->window()->bounds().size;
      for (size_t i = 0; i < plain.size() && i < 4; ++i)
        if (plain[i].size() > 1 && plain[i].back() == '%') {
          plain[i].pop_back();
          scale[i] = (i % 2 == 0 ? size.width : size.height) / 100;
        }
      if (!userScriptNumbers(plain, 0, least, most, n)) return false;
      for (size_t i = 0; i < n.size(); ++i) n[i] *= scale[i];
      return true;
    };
    if (verb == "tap") {
      if (words.size() == 1 && !numbers(1, 1)) return tapText(words[0], failure);
      if (!numbers(2, 2)) return failure = "tap X Y | tap \"TEXT\" (X, Y in points or N%)", false;
      report("tap", {n[0], n[1]});
      touches().tap({n[0], n[1]});
      settle(kTouchSettleSeconds);
    } else if (verb == "press") {
      if (!numbers(2, 3) || (n.size() == 3 && (n[2] < 0 || n[2] > kWaitWallCapSeconds)))
        return failure = "press X Y [S]", false;
      report("press", {n[0], n[1]});
      touches().hold({n[0], n[1]}, n.size() == 3 ? n[2] : kPressSeconds);
      settle(kTouchSettleSeconds);
    } else if (verb == "drag") {
      if (!numbers(4, 5) || (n.size() == 5 && (n[4] <= 0 || n[4] > kWaitWallCapSeconds)))
        return failure = "drag X1 Y1 X2 Y2 [S]", false;
      report("drag", {n[0], n[1]});
      touches().drag({n[0], n[1]}, {n[2], n[3]}, n.size() == 5 ? n[4] : 0.25);
      settle(kTouchSettleSeconds);
    } else if (verb == "select") {
      // A passage selected on the reader screen on top, as in `qor read`.
      const bool hold = !words.empty() && words.back() == "hold";
      if (hold) words.pop_back();
      if (!numbers(4, 4)) return failure = "select X1 Y1 X2 Y2 [hold]", false;
      if (!readerScreenOnTop()) return failure = "no reader screen on top", false;
      report("select", {n[0], n[1]});
      userScriptSelect(touches(), n[0], n[1], n[2], n[3], hold);
      // A held finger rests while the script goes on; the clock does not.
      if (!hold) settle(kTouchSettleSeconds);
    } else if (verb == "pull") {
      // The reader screen on top pulled down to bookmark its page, as in `qor read`.
      if (!words.empty()) return failure = "pull", false;
      auto reader = topReaderScreen();
      if (!reader) return failure = "no reader screen on top", false;
      auto bookmarked = [&] {
        return reader->readerViewControllerHasBookmarkAtExternalLocation(*reader, reader->externalLocation());
      };
      const bool before = bookmarked();
      userScriptPull(touches(), delegate()->window()->bounds().size);
      settle(kTouchSettleSeconds);
      // The bookmark is written (or removed) on a global queue.
      if (!pumpMainUntil([&] { return bookmarked() != before; }, kWaitWallCapSeconds))
        return failure = before ? "pull: the bookmark stayed" : "pull: no bookmark was added", false;
      std::printf("pull: %s\n", before ? "bookmark removed" : "bookmarked");
    } else if (verb == "goto") {
      // The reader screen on top at a page of a chapter, as in `qor read`: pages
      // fall differently on each device, a chapter's first pages less so.
      if (!numbers(2, 2) || n[0] < 0 || n[1] < 0) return failure = "goto CHAPTER PAGE", false;
      auto reader = topReaderScreen();
      if (!reader) return failure = "no reader screen on top", false;
      const Ref<LXReaderView>& pages = reader->readerView();
      const auto chapter = static_cast<uint64_t>(n[0]), page = static_cast<uint64_t>(n[1]);
      if (!pages || chapter >= pages->numberOfChapters() || page >= pages->numberOfPagesInChapter(chapter))
        return failure = "no page " + words[1] + " in chapter " + words[0], false;
      pages->scrollToPageAtIndexPath(indexPathForPage(page, chapter), false);
      settle(kEventSettleSeconds);
    } else if (verb == "lift") {
      if (!words.empty() || touches().touches().empty()) return failure = "lift (after select … hold)", false;
      touches().lift();
      settle(kTouchSettleSeconds);
    } else if (verb == "scroll") {
      if (words.size() != 1 || (words[0] != "top" && words[0] != "end")) return failure = "scroll top|end", false;
      return scroll(words[0] == "end", failure);
    } else if (verb == "type") {
      if (words.size() != 1) return failure = "type \"TEXT\"", false;
      // A web page's field takes the keyboard once the page has answered the tap.
      pumpMainUntil([] { return UIKeyboard::isVisible(); }, kKeyboardWallSeconds);
      if (!UIKeyboard::typeText(words[0])) return failure = "no text input has the keyboard", false;
      std::printf("type: %zu bytes\n", words[0].size());
      settle(kEventSettleSeconds);
    } else if (verb == "open") {
      if (words.size() != 1) return failure = "open URL", false;
      // As another app hands it over: the delegate's URL callback, never the opener directly.
      const bool handled = application().deliverOpenURL(words[0], kOutsideApplication);
      std::printf("open: %s\n", handled ? "handled" : "not handled");
      settle(kEventSettleSeconds);
    } else if (verb == "push") {
      // A remote notification as the platform delivers it, in the state it finds the app in.
      const char* usage = "push JSON [active|inactive|background]";
      if (words.empty() || words.size() > 2) return failure = usage, false;
      const std::optional<Value> payload = jsonArgument(words[0]);
      if (!payload || !payload->isDictionary()) return failure = usage, false;
      UIApplicationState state = UIApplicationState::Background;
      if (words.size() == 2) {
        if (words[1] == "active") state = UIApplicationState::Active;
        else if (words[1] == "inactive") state = UIApplicationState::Inactive;
        else if (words[1] != "background") return failure = usage, false;
      }
      std::optional<UIBackgroundFetchResult> fetched;
      application().deliverRemoteNotification(*payload, state,
                                              [&fetched](UIBackgroundFetchResult result) { fetched = result; });
      settle(kEventSettleSeconds);
      if (fetched) std::printf("push: fetch result %lld\n", static_cast<long long>(*fetched));
      else std::printf("push: delivered\n");
    } else if (verb == "shortcut") {
      if (words.size() != 1) return failure = "shortcut SUFFIX (e.g. .open-shelf)", false;
      std::optional<bool> handled;
      application().deliverShortcutItem(
          UIApplicationShortcutItem::create(NSBundle::mainBundle()->bundleIdentifier() + words[0]),
          [&handled](bool answer) { handled = answer; });
      settle(kEventSettleSeconds);
      std::printf("shortcut: %s\n", !handled ? "no answer" : *handled ? "handled" : "not handled");
    } else if (verb == "activity") {
      // TYPE JSON: the user info; a "webpageURL" string in it becomes the activity's web page.
      const char* usage = "activity TYPE JSON";
      if (words.size() != 2) return failure = usage, false;
      std::optional<Value> info = jsonArgument(words[1]);
      if (!info || !info->isDictionary()) return failure = usage, false;
      Ref<NSUserActivity> activity = NSUserActivity::create(words[0]);
      if (const Value& page = (*info)["webpageURL"]; page.isString()) activity->setWebpageURL(page.string());
      activity->setUserInfo(std::move(*info));
      const bool handled = application().deliverUserActivity(activity);
      settle(kEventSettleSeconds);
      std::printf("activity: %s\n", handled ? "handled" : "not handled");
    } else if (verb == "wait") {
      if (!userScriptNumbers(words, 0, 1, 1, n) || n[0] < 0) return failure = "wait S", false;
      wait(n[0]);
    } else if (verb == "wait-cap") {
      // A transfer the server holds on purpose: the waits after it give up
      // sooner and do not wait on it once it stalled, until "wait-cap off".
      if (words.size() == 1 && words[0] == "off") {
        setWaitCap(std::nullopt);
      } else {
        if (!userScriptNumbers(words, 0, 1, 1, n) || !(n[0] > 0)) return failure = "wait-cap S|off", false;
        setWaitCap(n[0]);
      }
      std::printf("wait-cap: %g s\n", waitWallCap());
    } else if (verb == "sign-in") {
      return signIn(words, failure);
    } else if (verb == "credentials") {
      // What the platform's shared web credentials answer the next sign-in screen.
      if (words.size() != 2) return failure = "credentials USER PASSWORD", false;
      SecSharedWebCredentialStore::setAnswer(
          Value::array({Value::dictionary({{kSecAttrAccount, words[0]}, {kSecSharedPassword, words[1]}})}));
      std::printf("credentials: saved for %s\n", inQuotes(words[0]).c_str());
    } else if (verb == "password-manager") {
      // A password manager with one login, or none at all (for fields made from now on).
      auto& manager = LXPasswordManagerExtension::sharedExtension();
      if (words.size() == 1 && words[0] == "none") {
        manager.setAvailable(false);
        manager.setLogin(std::nullopt);
        std::printf("password-manager: none\n");
      } else if (words.size() == 2) {
        manager.setAvailable(true);
        manager.setLogin(std::make_pair(words[0], words[1]));
        std::printf("password-manager: a login for %s\n", inQuotes(words[0]).c_str());
      } else {
        return failure = "password-manager USER PASSWORD | password-manager none", false;
      }
    } else if (verb == "store") {
      // What the in-app purchase service answers the next payment; "hold"
      // keeps its answers back until "release", so the paying screen can be seen.
      if (words.size() == 1 && (words[0] == "hold" || words[0] == "release")) {
        SKStoreControls::setHoldsAnswers(words[0] == "hold");
        if (words[0] == "release") SKStoreControls::releaseHeldAnswers();
        std::printf("store: answers %s\n", words[0] == "hold" ? "held" : "released");
        return true;
      }
      SKStoreControls::Outcome outcome;
      auto code = words.size() == 2 ? unsignedArgument(words[1]) : std::optional<uint64_t>(0);
      if (words.empty() || words.size() > 2 || !SKStoreControls::outcomeFromName(words[0], &outcome) || !code)
        return failure = "store purchased|cancelled|failed|deferred|restored [CODE] | store hold|release", false;
      SKStoreControls::setNextOutcome(outcome, static_cast<int64_t>(*code));
      std::printf("store: the next payment is %s\n", words[0].c_str());
    } else if (verb == "photos" || verb == "camera") {
      // What the photo library's or the camera's permission answers: granted,
      // denied, or not asked yet (the user then allows when asked).
      const char* usage = verb == "photos" ? "photos granted|denied|ask" : "camera granted|denied|ask";
      if (words.size() != 1 || (words[0] != "granted" && words[0] != "denied" && words[0] != "ask"))
        return failure = usage, false;
      if (verb == "photos") {
        PHPhotoLibrary::setAuthorizationStatus(words[0] == "granted" ? PHAuthorizationStatusAuthorized
                                               : words[0] == "denied" ? PHAuthorizationStatusDenied
                                                                      : PHAuthorizationStatusNotDetermined);
      } else {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, words[0] == "granted" ? AVAuthorizationStatusAuthorized
                                                                  : words[0] == "denied" ? AVAuthorizationStatusDenied
                                                                                         : AVAuthorizationStatusNotDetermined);
      }
      std::printf("%s: %s\n", verb.c_str(), words[0].c_str());
    } else if (verb == "pick") {
      return pick(words, failure);
    } else if (verb == "network") {
      // The connection the reachability reports from now on.
      if (words.size() != 1 || (words[0] != "wifi" && words[0] != "cellular"))
        return failure = "network wifi|cellular", false;
      ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(
          kZKReachabilityFlagReachable | (words[0] == "cellular" ? kZKReachabilityFlagIsWWAN : 0));
      settle(kEventSettleSeconds);
      std::printf("network: %s\n", words[0].c_str());
    } else if (verb == "sign-out") {
      if (!words.empty()) return failure = "sign-out", false;
      const Ref<LXUser> user = context()->user();
      if (!user) return failure = "nobody is signed in", false;
      const uint64_t id = user->ID();
      if (StorageFault fault = user->logoutWithContext(context()); fault != StorageFault::none)
        return failure = std::string("sign-out refused: ") + describeStorageFault(fault) +
                         ": the notes not yet saved to the account cannot be kept",
               false;
      settle(kEventSettleSeconds);
      std::printf("sign-out: user %llu signed out\n", static_cast<unsigned long long>(id));
    } else if (verb == "active" || verb == "resign" || verb == "terminate") {
      if (!words.empty()) return failure = verb, false;
      if (verb == "active") application().becomeActive();
      else if (verb == "resign") application().resignActive();
      else application().terminate();
      settle(kEventSettleSeconds);
      std::printf("%s: the app is %s\n", verb.c_str(),
                  application().isTerminated() ? "terminated"
                  : application().applicationState() == UIApplicationState::Active ? "active"
                                                                                    : "inactive");
    } else if (verb == "shot") {
      if (words.size() != 1 || !isUserScriptShotName(words[0]))
        return failure = "shot NAME (a file name: no \"/\", \"..\" or NUL)", false;
      return shot(words[0], failure);
    } else if (verb == "expect") {
      if (words.size() != 1) return failure = "expect \"TEXT\"", false;
      quiesce(kWaitWallCapSeconds);
      const std::vector<Ref<UIView>> shown = visibleViewsReading(words[0]);
      if (shown.empty()) return failure = "nothing on screen reads " + inQuotes(words[0]), false;
      std::printf("expect %s: %s %s\n", inQuotes(words[0]).c_str(), shown.front()->className().c_str(),
                  NSStringFromCGRect(inWindow(*shown.front())).c_str());
    } else if (verb == "back") {
      // What a user looks for to leave the screen in front: its back, close or
      // cancel button.
      if (!words.empty()) return failure = "back", false;
      return tapWayBack(failure);
    } else if (verb == "screens") {
      if (!words.empty()) return failure = "screens", false;
      std::printf("screens: %s\n", screensText().c_str());
    } else if (verb == "await") {
      if (words.size() != 1) return failure = "await \"TEXT\"", false;
      const std::vector<Ref<UIView>> shown = awaitText(words[0]);
      if (shown.empty())
        return failure = "nothing on " + frontName() + " read " + inQuotes(words[0]) + gaveUpAfter(waitWallCap()), false;
      std::printf("await %s: %s %s\n", inQuotes(words[0]).c_str(), shown.front()->className().c_str(),
                  NSStringFromCGRect(inWindow(*shown.front())).c_str());
    } else if (verb == "page") {
      if (words.size() != 1) return failure = "page \"JS\"", false;
      return evaluateInPage(words[0], failure);
    } else if (verb == "tap-page") {
      if (words.size() != 1) return failure = "tap-page \"SELECTOR\"", false;
      return tapInPage(words[0], failure);
    } else if (verb == "await-page") {
      if (words.size() != 1) return failure = "await-page \"JS\"", false;
      return awaitInPage(words[0], failure);
    } else if (qorAppSocialLine(
                   verb, words,
                   [&](const std::string& url) { return application().deliverOpenURL(url, kOutsideApplication); },
                   failure)) {
      if (!failure.empty()) return false;
      settle(kEventSettleSeconds);
    } else if (qorAppServerLine(verb, words, failure)) {
      if (!failure.empty()) return false;
    } else {
      return failure = "unknown verb '" + verb + "'", false;
    }
    return true;
  }

 private:
  // Says what a touch at the point lands on.
  void report(const char* verb, CGPoint point) {
    UIView* hit = delegate()->window()->hitTest(point, nullptr);
    std::printf("%s %g %g: %s %s\n", verb, point.x, point.y, hit ? hit->className().c_str() : "nothing",
                hit ? NSStringFromCGRect(inWindow(*hit)).c_str() : "");
  }

  // Sends the scroll view under the window's middle to its top or end, as a
  // long fling would, and says how many cells the list keeps.
  bool scroll(bool toEnd, std::string& failure) {
    quiesce(kWaitWallCapSeconds);
    UIWindow& window = *delegate()->window();
    UIView* hit = window.hitTest({CGRectGetMidX(window.bounds()), CGRectGetMidY(window.bounds())}, nullptr);
    UIScrollView* scrollView = dynamic_cast<UIScrollView*>(hit);
    for (Ref<UIView> view = hit ? hit->superview() : nullptr; view && !scrollView; view = view->superview())
      scrollView = dynamic_cast<UIScrollView*>(view.get());
    if (!scrollView) return failure = "nothing scrolls in the middle of the window", false;
    const UIEdgeInsets inset = scrollView->contentInset();
    const double end = scrollView->contentSize().height + inset.bottom - scrollView->bounds().size.height;
    scrollView->setContentOffset({scrollView->contentOffset().x, toEnd ? std::max(end, -inset.top) : -inset.top});
    window.layoutIfNeeded();
    settle(kTouchSettleSeconds);
    std::printf("scroll %s: %s at %s", toEnd ? "end" : "top", scrollView->className().c_str(),
                NSStringFromCGPoint(scrollView->contentOffset()).c_str());
    if (auto* grid = dynamic_cast<UICollectionView*>(scrollView))
      std::printf(", cells: %zu on screen, %zu pooled", grid->visibleCells().size(), grid->pooledViewCount());
    else if (auto* table = dynamic_cast<UITableView*>(scrollView))
      std::printf(", cells: %zu on screen, %zu pooled", table->visibleCells().size(), table->pooledCellCount());
    std::printf("\n");
    return true;
  }

  // `pick FILE` hands the image picker on screen a file the user chose;
  // `pick cancel` closes it. A file the avatar editor refuses closes the
  // picker with its message.
  bool pick(const std::vector<std::string>& words, std::string& failure) {
    if (words.size() != 1) return failure = "pick FILE | pick cancel", false;
    Ref<UIViewController> top = root() ? root()->lx_topViewControlller() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    Ref<UIImagePickerController> picker = std::dynamic_pointer_cast<UIImagePickerController>(top);
    if (!picker) return failure = "no image picker on screen", false;
    if (words[0] == "cancel") {
      picker->cancel();
      settle(kEventSettleSeconds);
      std::printf("pick: cancelled\n");
      return true;
    }
    std::error_code error;
    const uintmax_t size = fs::file_size(words[0], error);
    if (error) return failure = "cannot read " + words[0], false;
    // An oversized file is handed over empty, unread: the editor refuses it all the same.
    const Data data = size <= LXEditAvatarController::kMaximumPickedFileSize ? Data::contentsOfFile(words[0]) : Data();
    if (auto editor = std::dynamic_pointer_cast<LXEditAvatarController>(picker->delegate())) {
      editor->didPickFileData(*picker, data);
    } else if (auto sheet = std::dynamic_pointer_cast<LXFeedbackComposeViewController>(picker->delegate())) {
      sheet->didPickFileData(*picker, data);
    } else if (Ref<UIImage> image = LXEditAvatarController::imageWithPickedFileData(data)) {
      picker->pickImage(image);
    } else {
      return failure = words[0] + " is not a picture", false;
    }
    settle(kEventSettleSeconds);
    std::printf("pick: %s\n", inQuotes(fs::path(words[0]).filename().string()).c_str());
    return true;
  }


  bool readerScreenOnTop() const { return topReaderScreen() != nullptr; }

  // The screen in front, as a wait that gave up names it.
  std::string frontName() const {
    Ref<UIViewController> front = frontController();
    return front ? front->className() : "no screen";
  }
  static std::string gaveUpAfter(double wallSeconds) {
    char text[48];
    std::snprintf(text, sizeof text, " after %g s of real time", wallSeconds);
    return text;
  }

  // The web view of the screen on top, front-most first: not hidden (a page
  // fading in or out while it loads still counts) and inside the window.
  Ref<WebPageView> frontWebPageView() const {
    Ref<UIViewController> top = root() ? root()->lx_topViewControlller() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    UIWindow& window = *delegate()->window();
    UIView* start = top && top->isViewLoaded() ? top->view().get() : &window;
    std::function<WebPageView*(UIView&)> find = [&](UIView& view) -> WebPageView* {
      if (view.isHidden()) return nullptr;
      const auto& subviews = view.subviews();
      for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (WebPageView* found = find(**it)) return found;
      auto* web = dynamic_cast<WebPageView*>(&view);
      return web && CGRectIntersectsRect(inWindow(view), window.bounds()) ? web : nullptr;
    };
    for (UIView* v = start; v; v = v->superview().get())
      if (v->isHidden()) return nullptr;
    WebPageView* found = find(*start);
    return found ? found->selfAs<WebPageView>() : nullptr;
  }

  // Runs a script in the page on screen once it has loaded, as a user would
  // look at it, and prints its answer as JSON.
  bool evaluateInPage(const std::string& script, std::string& failure) {
    Value value;
    if (!pageAnswer(script, value, failure)) return false;
    std::printf("page: %s\n", NSJSONSerialization::dataWithJSONObject(value).value_or("null").c_str());
    return true;
  }

  // A finger on the middle of the first element of the front page that the
  // selector finds, as the user taps it.
  bool tapInPage(const std::string& selector, std::string& failure) {
    Value centre;
    const std::string quoted = NSJSONSerialization::dataWithJSONObject(Value(selector)).value_or("\"\"");
    if (!pageAnswer("(function(){var e=document.querySelector(" + quoted +
                        ");if(!e)return null;var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()",
                    centre, failure))
      return false;
    if (!centre.isArray() || centre.count() != 2) return failure = "nothing in the page matches " + inQuotes(selector), false;
    Ref<WebPageView> web = frontWebPageView();
    const CGPoint point = web->convertPointToView({centre.arrayItems()[0].asDouble(), centre.arrayItems()[1].asDouble()}, nullptr);
    report("tap-page", {point.x, point.y});
    touches().tap(point);
    // A link's script starts its navigation on a later task of the page, and
    // the app hears of it later still: once the page ran its scheduled tasks,
    // the navigation is asked of the app, which counts as busy until the
    // screen was handed it (the screen may have left for another meanwhile).
    auto answered = std::make_shared<bool>(false);
    web->afterScheduledTasks([answered](bool) { *answered = true; });
    pumpMainUntil([&] { return *answered; }, waitWallCap());
    settle(kTouchSettleSeconds);
    return true;
  }

  // Asks the page on screen again and again, the clock keeping pace with real
  // time, until the script answers something true (not false, 0, "" or null):
  // what a tap in the page starts reaches the app through navigation
  // decisions the page makes in its own time, after it took the tap.
  bool awaitInPage(const std::string& script, std::string& failure) {
    Value ignored;
    // The first question only waits for the page: one replaced by the next
    // load while it was asked answers with an error, and that next load is
    // what the script waits for.
    constexpr int kProbes = 3;
    for (int probe = 1; !pageAnswer("0", ignored, failure); ++probe)
      if (probe == kProbes || !frontWebPageView()) return false;
    failure.clear();
    Ref<WebPageView> web = frontWebPageView();
    auto truthy = [](const Value& value) {
      if (value.isNull()) return false;
      if (value.isBool()) return value.asBool();
      if (value.isNumber()) return value.asDouble() != 0;
      if (value.isString()) return !value.stringIf()->empty();
      return true;
    };
    struct Asked {
      bool pending = false;
      std::optional<Value> answer;
    };
    auto asked = std::make_shared<Asked>();
    const auto start = std::chrono::steady_clock::now();
    double advanced = 0;
    bool met = false;
    pumpMainUntil(
        [&] {
          const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          const double step = std::min(elapsed, kAwaitClockSeconds) - advanced;
          if (step > 0) {
            clock().advance(step);
            advanced += step;
          }
          if (asked->pending) return false;
          if (asked->answer && truthy(*asked->answer)) return met = true;
          asked->pending = true;
          web->evaluateJavaScript(script, [asked](const Value& value, const Ref<NSError>&) {
            asked->answer = value;
            asked->pending = false;
          });
          return false;
        },
        kWaitWallCapSeconds);
    if (!met)
      return failure = "the page of " + frontName() + " did not answer " + inQuotes(script) + " with something true" +
                       gaveUpAfter(kWaitWallCapSeconds),
             false;
    std::printf("await-page: %s\n", NSJSONSerialization::dataWithJSONObject(*asked->answer).value_or("null").c_str());
    settle(kTouchSettleSeconds);
    return true;
  }

  bool pageAnswer(const std::string& script, Value& out, std::string& failure) {
    quiesce(kWaitWallCapSeconds);
    // Screens and web views start their loads at their first layout, as the
    // screen is drawn; what that asked of the server comes in first.
    delegate()->window()->layoutIfNeeded();
    quiesce(kWaitWallCapSeconds);
    Ref<WebPageView> web = frontWebPageView();
    if (!web) return failure = "no web page on screen", false;
    auto loading = [&web] {
      if (auto* ui = dynamic_cast<UIWebView*>(web.get())) return ui->isLoading();
      if (auto* wk = dynamic_cast<WKWebView*>(web.get())) return wk->isLoading();
      return false;
    };
    pumpMainUntil([&] { return !loading(); }, waitWallCap());
    // The screen's own scripts for the finished page go first.
    quiesce(kWaitWallCapSeconds);
    // Shared with the callback, which may come after a wait that gave up.
    auto answer = std::make_shared<std::optional<std::pair<Value, Ref<NSError>>>>();
    web->evaluateJavaScript(script, [answer](const Value& value, const Ref<NSError>& error) {
      answer->emplace(value, error);
    });
    if (!pumpMainUntil([&] { return answer->has_value(); }, waitWallCap()))
      return failure = "no answer from the page of " + frontName() + gaveUpAfter(waitWallCap()), false;
    const auto& [value, error] = **answer;
    if (error) return failure = "the page's script failed: " + error->localizedDescription(), false;
    out = value;
    return true;
  }

  bool signIn(const std::vector<std::string>& words, std::string& failure) {
    const bool anonymous = words.size() == 1 && words[0] == "--anonymous";
    if (!anonymous && words.size() != 2) return failure = "sign-in USER PASSWORD | sign-in --anonymous", false;
    bool done = false;
    Ref<NSError> error;
    auto onSuccess = [&] { done = true; };
    auto onFailure = [&](const Ref<NSError>& e) {
      error = e ? e : NSError::create("LXAppSignIn", 0);
      done = true;
    };
    if (anonymous) LXUser::anonymousLoginWithContext(context(), onSuccess, onFailure);
    else LXUser::loginWithContext(context(), words[0], words[1], onSuccess, onFailure);
    if (!pumpMainUntil([&] { return done; }, kWaitWallCapSeconds)) return failure = "no answer from the server", false;
    if (error) return failure = "sign-in failed: " + error->localizedDescription(), false;
    settleUser();
    settle(kEventSettleSeconds);
    std::printf("sign-in: user %llu\n", static_cast<unsigned long long>(context()->userID()));
    return true;
  }

  // A way back that is not there yet (a screen still rising, a sheet over
  // it) is waited for as an awaited text is.
  bool tapWayBack(std::string& failure) {
    quiesce(kWaitWallCapSeconds);
    Ref<UIViewController> front;
    Ref<UIView> button;
    const char* said = nullptr;
    const bool found = awaitOnScreen([&] {
      front = frontController();
      if (!front || !front->isViewLoaded()) return false;
      for (const char* text : kWaysBack) {
        for (const Ref<UIView>& view : touchableViewsReading(text)) {
          if (!view->isDescendantOfView(front->view().get())) continue;
          button = view;
          said = text;
          return true;
        }
      }
      return false;
    });
    if (!found) {
      if (!front || !front->isViewLoaded()) return failure = "back: no screen in front", false;
      return failure = "back: " + front->className() + " shows no Back, Close or Cancel" +
                       gaveUpAfter(waitWallCap()) + "; busy: " + qorLookAppBusy().text(),
             false;
    }
    const CGRect frame = inWindow(*button);
    std::printf("back: \"%s\" %s %s\n", said, button->className().c_str(), NSStringFromCGRect(frame).c_str());
    touches().tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
    settle(kTouchSettleSeconds);
    return true;
  }

  // The selected tab's stack, bottom first, then what is presented over it:
  // "LXStoreHomeViewController > LXWorksProfileViewController | LXNotesViewController".
  std::string screensText() const {
    auto name = [](const Ref<UIViewController>& screen) {
      auto* stack = dynamic_cast<UINavigationController*>(screen.get());
      return stack && stack->topViewController() ? stack->topViewController()->className() : screen->className();
    };
    auto selected = root() ? root()->selectedViewController() : nullptr;
    if (!selected) return "none";
    std::string text;
    for (const auto& screen : selected->viewControllers()) text += (text.empty() ? "" : " > ") + screen->className();
    for (auto shown = selected->presentedViewController(); shown; shown = shown->presentedViewController())
      text += " | " + name(shown);
    return text;
  }

  // Waits until `shows` holds, for work that no count sees (a web page's own
  // requests): the clock keeps pace with real time meanwhile, for at most
  // kAwaitClockSeconds.
  bool awaitOnScreen(const std::function<bool()>& shows) {
    const auto start = std::chrono::steady_clock::now();
    double advanced = 0;
    return pumpMainUntil(
        [&] {
          const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          const double step = std::min(elapsed, kAwaitClockSeconds) - advanced;
          if (step > 0) {
            clock().advance(step);
            advanced += step;
          }
          return shows();
        },
        waitWallCap());
  }

  // A view that reads `text`, once the app has settled after it showed.
  std::vector<Ref<UIView>> awaitText(const std::string& text) {
    std::vector<Ref<UIView>> shown;
    if (!awaitOnScreen([&] {
          shown = visibleViewsReading(text);
          return !shown.empty();
        }))
      return {};
    settle(kTouchSettleSeconds);
    return visibleViewsReading(text);
  }

  // Runs the clock for `seconds` in frames, then waits for the app to be
  // quiet; never longer than the wall cap, after which it says what was busy.
  // The clock does not run ahead of the server, the web engine and the
  // typesetter: while a reply, a page or a page of the book is on its way, it
  // stands still (for a while of real time in all, so that a held reply leaves
  // the rest of the wait to the clock), as it would on a device whose network
  // and processor are quick next to the script's pauses, however busy this
  // machine is.
  void wait(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const double cap = waitWallCap();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double advanced = 0;
    double nextWholeLook = 0;
    while (advanced + 1e-9 < seconds && elapsed() < cap) {
      const double step = std::min(UITouchDriver::kStepSeconds, seconds - advanced);
      clock().advance(step);
      advanced += step;
      pumpMainUntilIdle();
      const double catchUp = std::min(kServerWallSeconds, cap) - elapsed();
      if (catchUp <= 0) continue;
      // Work is looked at every frame: a chain of requests hands over between
      // the network, the web engine and the background jobs (a reply read on
      // a job asks the next), and a machine that runs the hand-over slowly
      // must not see the clock run on in the gap.
      const bool wholeLook = advanced + 1e-9 >= nextWholeLook;
      if (wholeLook) nextWholeLook = advanced + kWholeLookSeconds;
      if (workUnderWay(wholeLook)) quiesce(catchUp);
    }
    const QorAppBusy busy = quiesce(std::max(0.0, cap - elapsed()));
    if (advanced + 1e-9 < seconds || busy.any())
      std::printf("wait %g: capped after %.1f s of real time at %g s of clock; still busy: %s\n", seconds, cap,
                  advanced, busy.text().c_str());
    else
      std::printf("wait %g: quiet\n", seconds);
  }

  const std::string shots_;
};

int run(const QorArguments& args);

const QorCommand kCommand{
    "app",
    "--shots DIR [--script FILE] [--device PROFILE] [--reset] [--launch-url URL] [--launch-push JSON] [--seed N] "
    "[--date 2016-05-01T12:00:00+0000] | "
    "--check-neighbours",
    "Run the app from its program entry against QOR_SERVER with `qor login`'s session; without a script write "
    "DIR/launch.png once the intro ended, with one play its lines (tap, press, drag, select, lift and goto CHAPTER PAGE on the reader screen, scroll, type, open, push, shortcut, "
    "activity, wait, screens (the tab's stack and what is presented over it), back (taps the front screen's Back, Close or Cancel), wait-cap S|off (later waits give up after S seconds, for a held transfer), await-page \"JS\" (until the page answers something true), await \"TEXT\" (until it shows, for a page's own requests), sign-in, server fail|hold|clear (faults on "
    "the qor serve at QOR_SERVER) and server balance USER (the credits on it of USER, an id or a sign-in name), "
    "sign-out, credentials USER PASSWORD, password-manager USER PASSWORD|none, store OUTCOME [CODE]|hold|release (the store signs its receipts with QOR_STORE_RECEIPT_KEY, which the server's must match; both default alike), photos granted|denied|ask, camera granted|denied|ask, pick FILE|cancel (the image picker on screen), network wifi|cellular, active, resign, terminate, shot, expect, page \"JS\": the script's answer in the web page of the "
    "screen on top, once loaded, as JSON; a TEXT is written in English and found in the app's language too); --reset asks for the reset at launch, --launch-url launches "
    "with a URL from another app, --launch-push hands a remote notification the user opened over during the intro, "
    "--seed fixes what the app draws by chance (the store's first tab); --date starts the app's calendar (the "
    "dates reading positions, notes and marks carry; without it they are the real ones) at that time, running on with the script's clock; "
    "--check-neighbours lists every class the app asks for by name with what answers it, failing when a "
    "placeholder answers for any of them",
    run, "--shots --device --script --launch-url --launch-push --seed --date", "--reset --check-neighbours"};

// The calendar of --date: its start, then as far on as the app's clock ran.
double appCalendarStart = 0;
double appClockStart = 0;
double appCalendar() { return appCalendarStart + (Clock::currentTime() - appClockStart); }

int run(const QorArguments& args) {
  if (args.hasFlag("--check-neighbours")) {
    if (!args.empty() || !args.options.empty()) return qorUsageError(kCommand);
    qorRegisterApp();
    const int unexpected = qorPrintNeighbourTable();
    if (unexpected > 0) return qorFailure(kName, std::to_string(unexpected) + " names answered by a stand-in");
    return 0;
  }
  auto shots = args.options.find("--shots");
  if (!args.empty() || shots == args.options.end()) return qorUsageError(kCommand);
  std::optional<ScopedDeviceProfile> profile;
  if (auto device = args.options.find("--device"); device != args.options.end()) {
    if (!DeviceProfile::named(device->second)) return qorFailure(kName, "unknown device profile '" + device->second + "'");
    profile.emplace(device->second);
  }
  std::ifstream script;
  if (auto file = args.options.find("--script"); file != args.options.end()) {
    script.open(file->second);
    if (!script) return qorFailure(kName, "cannot read " + file->second);
  }
  std::optional<std::string> launchURL;
  if (auto url = args.options.find("--launch-url"); url != args.options.end()) launchURL = url->second;
  std::optional<Value> launchPush;
  if (auto push = args.options.find("--launch-push"); push != args.options.end()) {
    launchPush = AppSession::jsonArgument(push->second);
    if (!launchPush || !launchPush->isDictionary()) return qorFailure(kName, "--launch-push takes a JSON dictionary");
  }
  std::optional<uint64_t> seed;
  if (auto given = args.options.find("--seed"); given != args.options.end()) {
    // The usage took a whole number.
    seed = unsignedArgument(given->second);
  }
  std::optional<Date> calendarStart;
  if (auto date = args.options.find("--date"); date != args.options.end()) {
    calendarStart = zk_dateByParsingISO8601Representation(date->second);
    if (!calendarStart) return qorFailure(kName, "--date takes a time as 2016-05-01T12:00:00+0000, not '" + date->second + "'");
  }
  if (int status = qorMakeFolder(kName, shots->second)) return status;

  // A session store another process holds would start the app as nobody:
  // say so, as every command does, and leave the session as it is.
  if (std::string problem = sessionStoreProblem(args); !problem.empty())
    return qorFailure(kName, problem + "; the session is kept");
  // The clock starts at the real time; what the devices compare (positions,
  // marks, sync times) is stamped by the calendar, which a script's waits do
  // not move: without --date those are their real dates for the whole run.
  ScopedManualClock clock(Clock::currentTime());
  if (calendarStart) {
    appCalendarStart = calendarStart->timeIntervalSince1970();
    appClockStart = Clock::currentTime();
    date_calendar::set(appCalendar);
  }
  qorPrepareAppEntry(seed);
  // Nothing in the app asks for a reset: this is how a user's request reaches the next launch.
  if (args.hasFlag("--reset")) {
    NSUserDefaults::standardUserDefaults()->setBool(true, LXRestoreNextTimeKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
  }
  AppSession session(clock, shots->second);
  session.launch(launchURL, launchPush);
  std::string failure;
  bool done = true;
  if (script.is_open()) {
    done = runUserScript(
        script, [&](std::vector<std::string>& words, std::string& f) { return session.runLine(words, f); }, failure);
  } else {
    done = session.shot("launch", failure);
  }
  session.finish();
  qorAppServerLinesFinish();
  date_calendar::set(nullptr);
  if (!done) return qorFailure(kName, failure);
  return 0;
}

QorCommandRegistration registration(kCommand);

}  // namespace
}  // namespace app_command
