/*
 * Decides what happens to a link, from a screen inside the app to the platform's own opener.
 * zk_openURL refuses unusable links, packs application, options and calling screen into a Call,
 * and tries the steps in a fixed order: router screens, then app commands and social callbacks,
 * then the built-in browser, then the outside world with or without a prompt. A step that returns
 * false leaves the link to the next one. Commands that contain or produce another link call
 * zk_openURL again, which counts the nesting. Work that waits for a sign-in, a load or the welcome
 * screen holds the application and the calling screen weakly and checks them when it runs.
 */
#include "shell/url/LXOpenURL.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXRouter.h"
#include "app/LXScreenTracking.h"
#include "data/LXLocalShelfItem.h"
#include "data/LXLocalShelfManager.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/MFMailComposeViewController.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/SFSafariViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIWindow.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXWelcomeWait.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/widgets/LXURLUtilities.h"

namespace {

constexpr const char* kDefaultAppStoreID = "1062374955";
constexpr const char* kAppStoreHost = "itunes.apple.com";
// Links nest ("open_url" of "open_url" …); deeper than this is no real link.
constexpr int kMaximumNesting = 64;

std::string lowercased(std::string_view text) {
  std::string result(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for bytes above 127.
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// A boolean option: a boolean or a number; nullopt when absent or of another kind.
std::optional<bool> boolOption(const Value& options, const char* key) {
  // Callers rely on the third outcome: comparing the result with false holds only for an explicit
  // false, so a missing option is not mistaken for one that was switched off.
  const Value* value = options.find(key);
  if (!value) return std::nullopt;
  if (value->isBool() || value->isNumber()) return value->asBool();
  return std::nullopt;
}

std::string stringOption(const Value& options, const char* key) {
  // A missing option and one that is not a string both come back as "", which callers read as "not
  // given".
  const Value* value = options.find(key);
  const std::string* text = value ? value->stringIf() : nullptr;
  return text ? *text : std::string();
}

// A link as the opener reads it.
struct Link {
  std::string string;
  LXRouteURL parts;
  std::string scheme;  // lowercased; "" for none
  std::string host;    // lowercased; "" for none

  static std::optional<Link> parse(const std::string& string) {
    std::optional<LXRouteURL> parts = LXRouteURL::parse(string);
    if (!parts) return std::nullopt;
    // Only the copies used for comparing are lowercased; string keeps the spelling it came with,
    // since paths and query values can be case-sensitive.
    Link link{string, *parts, lowercased(parts->scheme.value_or("")), lowercased(parts->host.value_or(""))};
    return link;
  }
  bool isWeb() const { return scheme == "http" || scheme == "https"; }
  // The host with its port, as the environment names web hosts.
  std::string hostAndPort() const { return parts.port ? host + ":" + *parts.port : host; }
  // A name without a port matches the host on any port, while "name:8080" matches only a link that
  // carries port 8080. An empty name matches nothing, so an environment without a staging host
  // simply has no staging links.
  bool hasHost(const std::string& name) const {
    if (host.empty() || name.empty()) return false;
    const std::string wanted = lowercased(name);
    return host == wanted || hostAndPort() == wanted;
  }
  // Everything after "scheme:"; the whole text without a scheme.
  std::string resourceSpecifier() const { return parts.scheme ? string.substr(parts.scheme->size() + 1) : string; }
};

// One call of the opener and what it carries to the steps.
struct Call {
  // These are strong references meant for the running call. A closure that may run later takes
  // weak copies of application and from and builds a new Call when it fires.
  Ref<UIApplication> application;
  Value options;
  // Null when the caller gave no screen and the window has no root, so steps check it before use.
  Ref<UIViewController> from;
};

using Query = std::map<std::string, std::string>;

// A required parameter: present and not empty.
std::optional<std::string> parameter(const Query& query, const std::string& key) {
  auto found = query.find(key);
  if (found == query.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// A whole number: an unsigned decimal number that fits, not the all-ones "none".
std::optional<uint64_t> wholeNumber(const std::optional<std::string>& text) {
  uint64_t value = 0;
  // Zero is accepted here; callers for whom zero means "no book" test for it themselves. The
  // all-ones value is refused because it would look like a missing id further on.
  if (!text || !zk_scanUnsignedIntegerValue(*text, &value) || value == LXURLOpenerNoID) return std::nullopt;
  return value;
}

// The maker-word works id: after trimming, only digits.
std::optional<uint64_t> worksIDOfPackage(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = zk_stringByTrimmingWhitespaceAndNewlines(*text);
  // With the ends trimmed, " 42 " gives 42, while "42a", "-1" and a blank text are refused before
  // any number is read.
  if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return wholeNumber(std::string(trimmed));
}

// The screen of the app's router, else of the one registered since it was made.
Ref<UIViewController> matchRoute(std::string_view url, const Value& params, uint64_t* presentingType = nullptr) {
  const Ref<LXRouter>& appRouter = LXAppContext::sharedContext()->router();
  if (appRouter)
    if (Ref<UIViewController> screen = appRouter->matchURL(url, params, presentingType)) return screen;
  // The comparison below keeps the same router from being asked twice for one link. presentingType
  // is filled in by whichever router answers.
  Ref<LXRouter> registered = LXNeighbours::shared<LXRouter>(LXRouter::kClassName);
  return registered && registered != appRouter ? registered->matchURL(url, params, presentingType) : nullptr;
}

Ref<UIWindow> appWindow(UIApplication& application) {
  // The delegate's window wins; the key window serves only when the delegate is of another class
  // or has no window yet.
  if (auto delegate = std::dynamic_pointer_cast<LXAppDelegate>(application.delegate()))
    if (delegate->window()) return delegate->window();
  return application.keyWindow();
}

Ref<UIViewController> windowRootViewController(UIApplication& application) {
  Ref<UIWindow> window = appWindow(application);
  return window ? window->rootViewController() : nullptr;
}

// The screen the caller named by class, front-most first; else the window's root.
Ref<UIViewController> resolveFromViewController(UIApplication& application, const Value& options,
                                                const Ref<UIViewController>& given) {
  // A screen passed in directly beats the class name in the options, which is only a hint for
  // finding one.
  if (given) return given;
  Ref<UIViewController> root = windowRootViewController(application);
  const std::string name = stringOption(options, LXOpenURLFromViewControllerKey);
  if (!root || name.empty()) return root;
  // The visible screens, back to front: the root's, then each presented one's.
  Ref<UIViewController> found;
  auto visit = [&](UIViewController& controller) {
    // Each hit replaces the one before, and the screens are visited from back to front, so the
    // last hit is the front-most. If the named class sits both under the root and in a presented
    // sheet, the one in the sheet is returned.
    if (controller.className() == name) found = controller.selfAs<UIViewController>();
    zk_enumerateDescendantViewControllers(controller, [&](UIViewController& descendant, bool&) {
      if (descendant.className() == name) found = descendant.selfAs<UIViewController>();
    });
  };
  visit(*root);
  for (Ref<UIViewController> presented = root->presentedViewController(); presented;
       presented = presented->presentedViewController())
    visit(*presented);
  // A name that matches no visible screen is no error: the root stands in for it.
  return found ? found : root;
}

Ref<LXRootViewController> rootContainer(UIApplication& application, UIViewController* from) {
  // The container that holds the calling screen is preferred to the window's root. The result is
  // null when neither is an LXRootViewController, and callers must allow for that.
  if (from)
    if (Ref<LXRootViewController> root = lx_rootViewController(*from)) return root;
  return std::dynamic_pointer_cast<LXRootViewController>(windowRootViewController(application));
}

// Runs the block with the root container once the welcome screen is gone, as
// long as the application and the from-view-controller are still there.
void afterWelcome(const Call& call, std::function<void(LXRootViewController& root)> block) {
  Weak<UIApplication> weakApplication = call.application;
  Weak<UIViewController> weakFrom = call.from;
  // Remembered apart because a null weakFrom is ambiguous later: a call that never had a screen
  // may go on, while one whose screen has since gone away must stop.
  const bool hadFrom = call.from != nullptr;
  LXPerformAfterWelcome([weakApplication, weakFrom, hadFrom, block = std::move(block)] {
    Ref<UIApplication> application = weakApplication.lock();
    Ref<UIViewController> from = weakFrom.lock();
    if (!application || (hadFrom && !from)) return;
    // Without a root container the block is dropped silently, although the caller has already been
    // told that the link was taken.
    if (Ref<LXRootViewController> root = rootContainer(*application, from.get())) block(*root);
  });
}

// Where the link came from, into the screen's tracking information.
void updateAnalytics(UIViewController& screen, const Value& options) {
  // Runs before the screen is shown, so the information is in place when it appears. Without a
  // referrer the screen's tracking information is left as it was.
  const std::string referrer = stringOption(options, LXOpenURLReferrerKey);
  if (referrer.empty()) return;
  Value info;
  if (referrer == "URL") {
    const std::string source = stringOption(options, LXOpenURLSourceApplicationKey);
    info = Value::dictionary({{"referrer", "url"}, {"src_app", source.empty() ? std::string("N/A") : source}});
  } else if (referrer == "Notification") {
    // The id is passed on in whatever kind it arrived; a notification without one is recorded with
    // LXURLOpenerNoID.
    const Value* notificationID = options.find(LXOpenURLNotificationIDKey);
    info = Value::dictionary(
        {{"referrer", "notif"}, {"notif_id", notificationID ? *notificationID : Value(LXURLOpenerNoID)}});
  } else {
    info = Value::dictionary({{"referrer", referrer}});
  }
  lx_updateTrackingInfo(screen, info);
}

// Shows an alert or sheet from the screen, with the application as sender: a
// tablet's sheet points at the middle of the front window.
void presentAlert(const Call& call, const Ref<UIAlertController>& alert) {
  if (!call.from) return;
  if (Ref<UIPopoverPresentationController> popover = alert->popoverPresentationController()) {
    // The window of the calling screen is used if its view is already loaded; asking isViewLoaded
    // first avoids loading a view just to find its window.
    Ref<UIWindow> window = call.from->isViewLoaded() && call.from->view()->window()
                               ? call.from->view()->window()->selfAs<UIWindow>()
                               : appWindow(*call.application);
    if (window) {
      const CGRect bounds = window->bounds();
      popover->setSourceView(window);
      // The anchor is a one-point square around the centre: a window of 768 by 1024 at the origin
      // gives (383.5, 511.5, 1, 1).
      popover->setSourceRect(CGRectMake(bounds.origin.x + bounds.size.width / 2 - 0.5,
                                        bounds.origin.y + bounds.size.height / 2 - 0.5, 1, 1));
    }
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionAny);
  }
  // The root container is handed the alert directly; for any other screen the alert goes to the
  // end of its chain of presented screens, because UIKit does not present from a controller that
  // is already presenting.
  if (auto* root = dynamic_cast<LXRootViewController*>(call.from.get())) return root->presentViewController(alert, true);
  Ref<UIViewController> presenter = call.from;
  while (Ref<UIViewController> presented = presenter->presentedViewController()) presenter = presented;
  presenter->presentViewController(alert, true);
}

// --- Opening an outside link without asking

class _ZKGeneralSFSafariViewControllerDelegate : public NSObject, public SFSafariViewControllerDelegate {
 public:
  static Ref<_ZKGeneralSFSafariViewControllerDelegate> sharedDelegate() {
    // UIKit delegates are not kept alive by the controller they serve, so a static instance holds
    // this one. It has no state, which lets several browsers share it.
    static const Ref<_ZKGeneralSFSafariViewControllerDelegate> shared =
        std::make_shared<_ZKGeneralSFSafariViewControllerDelegate>();
    return shared;
  }
  void safariViewControllerDidFinish(SFSafariViewController& controller) override {
    // The check avoids a second dismissal when the browser has already been taken down by other
    // means.
    if (controller.presentingViewController()) controller.dismissViewControllerAnimated(true);
  }
};

class _ZKGeneralMFMailComposeViewControllerDelegate : public NSObject, public MFMailComposeViewControllerDelegate {
 public:
  static Ref<_ZKGeneralMFMailComposeViewControllerDelegate> sharedDelegate() {
    static const Ref<_ZKGeneralMFMailComposeViewControllerDelegate> shared =
        std::make_shared<_ZKGeneralMFMailComposeViewControllerDelegate>();
    return shared;
  }
  void didFinishWithResult(MFMailComposeViewController& controller, MFMailComposeResult, const Ref<NSError>&) override {
    // The result is not looked at: sent, saved, cancelled and failed mails all just close the
    // composer.
    if (controller.presentingViewController()) controller.dismissViewControllerAnimated(true);
  }
};

void presentFromRoot(const Call& call, const Ref<UIViewController>& screen) {
  // Presents at once, without waiting for the welcome screen as presentAfterWelcome does. The
  // calling screen is the fallback when there is no root container.
  if (Ref<LXRootViewController> root = rootContainer(*call.application, call.from.get()))
    root->lx_presentViewController(screen, true);
  else if (call.from)
    call.from->presentViewController(screen, true);
}

bool _zk_openURL(const Call& call, const Link& given) {
  Link link = given;
  if (link.scheme.empty()) {
    // "//host/path" becomes an http address.
    std::optional<Link> web = Link::parse("http:" + link.resourceSpecifier());
    if (!web) return false;
    link = *web;
  }
  if (link.isWeb()) {
    // SFSafariViewController first came with iOS 9, so older systems get the address through the
    // application instead.
    if (!zk_isSystemVersionAtLeast("9.0")) return call.application->openURL(link.string);
    Ref<SFSafariViewController> safari = SFSafariViewController::createWithURL(link.string);
    safari->setDelegate(_ZKGeneralSFSafariViewControllerDelegate::sharedDelegate());
    updateAnalytics(*safari, call.options);
    presentFromRoot(call, safari);
    return true;
  }
  // On a device that cannot send mail this branch is skipped and the address goes to the platform
  // at the end, where another app may take it.
  if (link.scheme == "mailto" && MFMailComposeViewController::canSendMail()) {
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::create();
    composer->setMailComposeDelegate(_ZKGeneralMFMailComposeViewControllerDelegate::sharedDelegate());
    composer->setToRecipients({link.resourceSpecifier()});
    updateAnalytics(*composer, call.options);
    presentFromRoot(call, composer);
    return true;
  }
  return call.application->openURL(link.string);
}

// --- The prompt sheet

bool _zk_promptAndOpenURL(const Call& call, const Link& link) {
  const bool mail = link.scheme == "mailto";
  if (!link.scheme.empty() && !link.isWeb() && !mail) return _zk_openURL(call, link);
  Ref<UIAlertController> sheet =
      UIAlertController::alertControllerWithTitle(link.string, "", UIAlertControllerStyleActionSheet);
  // Copied by value, as is everything the actions capture: the sheet outlives this call and the
  // link passed to it.
  const std::string address = link.string;
  sheet->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Copy the link"), UIAlertActionStyleDefault,
                                                  [address](UIAlertAction&) {
                                                    UIPasteboard::generalPasteboard()->setURL(address);
                                                  }));
  Weak<UIApplication> weakApplication = call.application;
  Weak<UIViewController> weakFrom = call.from;
  Value options = call.options;
  sheet->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString(mail ? "Send Email" : "Open in Safari"), UIAlertActionStyleDefault,
      [weakApplication, weakFrom, options, link](UIAlertAction&) {
        Ref<UIApplication> application = weakApplication.lock();
        if (!application) return;
        // Unlike the other delayed steps, this one goes on when the calling screen is gone: from
        // is then null and presentFromRoot finds the container through the window.
        _zk_openURL(Call{application, options, weakFrom.lock()}, link);
      }));
  sheet->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentAlert(call, sheet);
  // True says that the link was dealt with by offering it; the user may still cancel.
  return true;
}

// --- Router screens

void openScreen(const Call& call, const Ref<UIViewController>& screen, uint64_t presentingType) {
  // presentingType comes from the router's match and is carried unchanged to the container, so the
  // route and not this code settles how the screen appears.
  afterWelcome(call, [screen, presentingType](LXRootViewController& root) {
    root.lx_openViewController(screen, presentingType, true);
  });
}

LXNotesScreen::ExternalLocationHandler notesLocationHandler(const Call& call, uint64_t worksID) {
  // The notes screen stores the returned handler, possibly for as long as it lives. Weak copies
  // keep the handler from holding the calling screen or the application.
  Weak<UIApplication> weakApplication = call.application;
  Weak<UIViewController> weakFrom = call.from;
  Value options = call.options;
  return [weakApplication, weakFrom, options, worksID](const LXReaderExternalLocation& location,
                                                        const Value& annotation) {
    Ref<UIApplication> application = weakApplication.lock();
    Ref<UIViewController> from = weakFrom.lock();
    if (!application || !from) return;
    // The reader is made before anything is dismissed, so if no route answers the notes stay on
    // screen untouched.
    Ref<UIViewController> reader = matchRoute("/reader/", LXNotesReaderRouteParams(worksID, location, annotation));
    if (!reader) return;
    updateAnalytics(*reader, options);
    afterWelcome(Call{application, options, from}, [reader](LXRootViewController& root) {
      Weak<LXRootViewController> weakRoot = root.weakSelfAs<LXRootViewController>();
      // The reader is presented in the completion, because UIKit cannot reliably present from a
      // controller whose dismissal is still running. The root is captured weakly for the time of
      // the animation.
      root.dismissViewControllerAnimated(true, [weakRoot, reader] {
        if (Ref<LXRootViewController> root = weakRoot.lock()) root->lx_presentViewController(reader, true);
      });
    });
  };
}

void offerDownload(const Call& call, uint64_t worksID) {
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("Need download"), lx_localizedString("Download now?"), UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Download now"), UIAlertActionStyleDefault,
                                                  [worksID](UIAlertAction&) {
                                                    // The shelf is looked up when the button is tapped,
                                                    // not when the alert is built, so the book goes to
                                                    // the shelf in use at that moment.
                                                    Ref<LXLocalShelfManager> shelf =
                                                        LXAppContext::sharedContext()->shelfManager();
                                                    // When the shelf refuses the book, no message claims
                                                    // that a download started.
                                                    if (!shelf || !shelf->addItemWithPublicationID(worksID)) return;
                                                    LXSimpleProgressHUD::showSuccessWithStatus(
                                                        lx_localizedString("Download Started"), ZKThemeStyleLight);
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentAlert(call, alert);
}

// Runs the step with the same application and from-view-controller once the
// user has signed in, as long as both are still there.
void afterSignIn(const Call& call, std::function<void(const Call&)> step) {
  Weak<UIApplication> weakApplication = call.application;
  Weak<UIViewController> weakFrom = call.from;
  Value options = call.options;
  // The calling screen is dereferenced here, so it must not be null; both callers test call.from
  // first.
  LXSignInGuard::shared()->ensureLoginWithAction(*call.from, [weakApplication, weakFrom, options, step] {
    Ref<UIApplication> application = weakApplication.lock();
    Ref<UIViewController> from = weakFrom.lock();
    if (application && from) step(Call{application, options, from});
  });
}

// The notes of a book on the shelf open; for a book still downloading they
// say why not; for any other the download is offered.
void openNotes(const Call& call, const Ref<UIViewController>& screen, uint64_t presentingType) {
  // The cast is used unchecked: the caller must have made sure that the screen is an
  // LXNotesScreen.
  auto* notes = dynamic_cast<LXNotesScreen*>(screen.get());
  const uint64_t worksID = notes->worksID();
  // Fetched here and not passed in, since this may run after a sign-in that changed the shelf.
  // Without a shelf the item is null and the download is offered.
  Ref<LXLocalShelfManager> shelf = LXAppContext::sharedContext()->shelfManager();
  Ref<LXLocalShelfItem> item = shelf ? shelf->itemWithPublicationID(worksID) : nullptr;
  if (!item) return offerDownload(call, worksID);
  // Every state other than downloaded ends here, so the handler is set and the notes are shown
  // only for a complete book.
  if (item->state() != LXLocalShelfItemStateDownloaded) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Note list is not available during downloading"),
                                             ZKThemeStyleLight);
    return;
  }
  // Set before the screen opens, so a tap on a note already finds its way to the reader.
  notes->setDidSelectExternalLocation(notesLocationHandler(call, worksID));
  openScreen(call, screen, presentingType);
}

bool _zk_openMatchedURL(const Call& call, const Link& link) {
  uint64_t presentingType = 0;
  Ref<UIViewController> screen = matchRoute(link.string, Value(), &presentingType);
  // No route is not a failure: the link goes on to the app's commands and the later steps.
  if (!screen) return false;
  updateAnalytics(*screen, call.options);
  if (auto* notes = dynamic_cast<LXNotesScreen*>(screen.get())) {
    // Works 0 is nobody's: the link named no book the screen could read.
    if (notes->worksID() == 0) return false;
    // Signed out there is no shelf to take the book: the sign-in comes first,
    // then the notes of the shelf of whoever signed in.
    if (!LXAppContext::sharedContext()->user() && call.from) {
      afterSignIn(call, [screen, presentingType](const Call& signedIn) { openNotes(signedIn, screen, presentingType); });
      // True while the sign-in is still pending; otherwise zk_openURL would go on and open the
      // same link a second way.
      return true;
    }
    openNotes(call, screen, presentingType);
    return true;
  }
  if (lx_requiresSignInToOpen(*screen) && call.from) {
    afterSignIn(call, [screen, presentingType](const Call& signedIn) { openScreen(signedIn, screen, presentingType); });
    return true;
  }
  // Reached by screens that need no sign-in, or when there is no calling screen to sign in from.
  openScreen(call, screen, presentingType);
  return true;
}

// --- Commands of the app's scheme

bool openURLCommand(const Call& call, const Query& query) {
  std::optional<std::string> address = parameter(query, "url");
  if (!address) return false;
  std::string target = *address;
  const std::string base = stringOption(call.options, LXOpenURLBaseURLKey);
  // With a base ending in "/a/", the relative address "b" becomes "/a/b" on the same host. Without
  // a usable base the address is taken as it stands.
  if (Ref<NSURL> baseURL = base.empty() ? nullptr : NSURL::URLWithString(base)) {
    Ref<NSURL> resolved = NSURL::URLWithString(*address, *baseURL);
    if (!resolved) return false;
    target = resolved->absoluteString();
  }
  if (!LXRouteURL::parse(target)) return false;
  // A link that another app handed in keeps its prompt, whatever it asks for:
  // otherwise any app could open any address or scheme through us unasked.
  const bool fromOtherApp = stringOption(call.options, LXOpenURLReferrerKey) == "URL";
  // The options are copied key by key to leave out the one that refuses web links. It concerns the
  // outer link; passed on, it would make every web address inside an open_url command fail.
  Value options = Value(Value::Dictionary{});
  if (const Value::Dictionary* given = call.options.dictionaryIf())
    for (const auto& [key, value] : *given)
      if (key != LXOpenURLShouldIgnoreHTTPKey) options.set(key, value);
  if (!fromOtherApp) {
    // Set after the copy, so it replaces a prompt option that came with the outer link.
    options.set(LXOpenURLShouldPromptKey, false);
    // Only links from inside the app may rename their referrer. For one from another app "URL"
    // must survive, because an open_url nested in this one reads it again to decide about the
    // prompt.
    if (std::optional<std::string> referrer = parameter(query, "referrer")) options.set(LXOpenURLReferrerKey, *referrer);
  }
  // Starts over with the inner link, so it can match a screen or be another command; zk_openURL's
  // counter bounds the depth.
  return zk_openURL(*call.application, target, options, call.from);
}

bool showAlertCommand(const Call& call, const Query& query) {
  std::optional<std::string> title = parameter(query, "title");
  std::optional<std::string> message = parameter(query, "message");
  std::optional<std::string> acknowledge = parameter(query, "acknowledgeButtonTitle");
  // All three texts are required, since an alert without a button title could not be closed
  // sensibly. The single button does nothing but close it.
  if (!title || !message || !acknowledge) return false;
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(*title, *message, UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(*acknowledge, UIAlertActionStyleCancel, nullptr));
  presentAlert(call, alert);
  return true;
}

bool showToastCommand(const Query& query) {
  std::optional<std::string> message = parameter(query, "message");
  std::optional<std::string> level = parameter(query, "level");
  if (!message || !level) return false;
  // The level is compared without regard to case, so "INFO" works. "info" appears as a success
  // message, "error" and "fatal" look the same, and an unknown level makes the command fail
  // without showing anything.
  const std::string kind = lowercased(*level);
  if (kind == "info") LXSimpleProgressHUD::showSuccessWithStatus(*message, ZKThemeStyleLight);
  else if (kind == "error" || kind == "fatal") LXSimpleProgressHUD::showErrorWithStatus(*message, ZKThemeStyleLight);
  else return false;
  return true;
}

void presentAfterWelcome(const Call& call, const Ref<UIViewController>& screen) {
  // The tracking information is set right away, while the presentation may wait for the welcome
  // screen.
  updateAnalytics(*screen, call.options);
  afterWelcome(call, [screen](LXRootViewController& root) { root.lx_presentViewController(screen, true); });
}

bool compositeWebReaderCommand(const Call& call, const Query& query) {
  uint64_t worksID = LXURLOpenerNoID, columnID = LXURLOpenerNoID;
  // A valid worksID wins and columnID is then not read: worksID=7, columnID=9 and chapterID=3 ask
  // for (7, none, 3). If worksID is missing or malformed, columnID is tried.
  if (std::optional<uint64_t> works = wholeNumber(parameter(query, "worksID"))) {
    worksID = *works;
  } else if (std::optional<uint64_t> column = wholeNumber(parameter(query, "columnID"))) {
    columnID = *column;
  } else {
    return false;
  }
  std::optional<uint64_t> chapterID = wholeNumber(parameter(query, "chapterID"));
  if (!chapterID) return false;
  Ref<UIViewController> reader = LXWebScreenMaker::shared()->compositeWebReader(worksID, columnID, *chapterID);
  if (!reader) return false;
  presentAfterWelcome(call, reader);
  return true;
}

bool purchaseCommand(const Call& call, const Query& query, bool chapter) {
  // For a whole book only publicationID is filled in and chapterID keeps its default; for a
  // chapter both are required.
  LXPurchasablePlaceholder purchasable;
  std::optional<uint64_t> worksID = wholeNumber(parameter(query, "worksID"));
  if (!worksID) return false;
  purchasable.publicationID = *worksID;
  if (chapter) {
    std::optional<uint64_t> chapterID = wholeNumber(parameter(query, "chapterID"));
    if (!chapterID) return false;
    purchasable.chapterID = *chapterID;
  }
  Ref<UIViewController> sheet = LXPurchaseScreenMaker::shared()->purchaseSheet(purchasable);
  if (!sheet) return false;
  presentAfterWelcome(call, sheet);
  return true;
}

bool qorCommand(const Call& call, const Link& link) {
  // The host is the command's name and was lowercased by Link::parse, so commands match in any
  // case. They are reached only if no router screen took the link.
  const Query query = lx_dictionaryRepresentationOfURLQuery(link.string);
  if (link.host == "open_url") return openURLCommand(call, query);
  if (link.host == "show_alert") return showAlertCommand(call, query);
  if (link.host == "show_toast") return showToastCommand(query);
  if (link.host == "open_composite_web_reader") return compositeWebReaderCommand(call, query);
  if (link.host == "purchase_works") return purchaseCommand(call, query, false);
  if (link.host == "purchase_chapter") return purchaseCommand(call, query, true);
  // The store address has a scheme of its own, so the steps for web links pass it by and, unless
  // an earlier step takes it, it ends at the platform's opener.
  if (link.host == "app_store") return zk_openURL(*call.application, LXOpenURLAppStoreURL(), call.options, call.from);
  return false;
}

// --- Maker-word links

bool readCommand(const Call& call, const std::optional<std::string>& package) {
  std::optional<uint64_t> worksID = worksIDOfPackage(package);
  if (!worksID) return false;
  // The works are loaded before the reader is made. The command answers true as soon as the load
  // starts, so a load that fails later shows nothing and is not reported.
  Ref<LXWorksProfileLoader> loader = LXWorksProfileLoader::loaderWithWorksID(*worksID);
  Weak<UIApplication> weakApplication = call.application;
  Weak<UIViewController> weakFrom = call.from;
  Value options = call.options;
  // The completion keeps the loader until the load ends, failed or not.
  loader->loadWorksMetaWithCompletion([weakApplication, weakFrom, options, loader](const Value&) {
    Ref<UIApplication> application = weakApplication.lock();
    Ref<UIViewController> from = weakFrom.lock();
    // The id is read back from the loader after the load, and 0 there means that there is no book
    // to open.
    if (!application || !from || loader->worksID() == 0) return;
    Ref<UIViewController> reader = matchRoute("/reader/", Value::dictionary({{"worksID", loader->worksID()}}));
    if (reader) presentAfterWelcome(Call{application, options, from}, reader);
  });
  return true;
}

bool storeCommand(const Call& call, const std::optional<std::string>& package) {
  std::optional<uint64_t> worksID = worksIDOfPackage(package);
  if (!worksID) return false;
  // No load is needed here: the profile route takes the bare id, and the screen is pushed onto the
  // container instead of being presented over it.
  Ref<UIViewController> profile = matchRoute("/profile/", Value::dictionary({{"worksID", *worksID}}));
  if (!profile) return false;
  updateAnalytics(*profile, call.options);
  afterWelcome(call, [profile](LXRootViewController& root) { root.lx_pushViewController(profile, true); });
  return true;
}

bool makerWordCommand(const Call& call, const Link& link) {
  if (link.host.empty()) return false;
  const Query query = lx_dictionaryRepresentationOfURLQuery(link.string);
  // Gives the value as written, even if blank; trimming and refusing blanks is left to
  // worksIDOfPackage.
  auto raw = [&](const char* key) -> std::optional<std::string> {
    auto found = query.find(key);
    return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  if (link.host == "read") return readCommand(call, raw("package"));
  if (link.host == "open-column") return readCommand(call, raw("column"));
  if (link.host == "store") return storeCommand(call, raw("package"));
  return false;
}

// --- Gift-pack pages

bool giftPackPage(const Call& call, const Link& link) {
  // A page that fails one of these tests is not an error. False lets it go on and open like any
  // other web page.
  if (!link.hasHost(LXOpenURLWebHost()) && !link.hasHost(LXOpenURLStagingHost())) return false;
  if (link.parts.path != "/gift/pack" && link.parts.path != "/gift/pack/") return false;
  if (!link.parts.query) return false;
  const Query query = lx_dictionaryRepresentationOfQuery(*link.parts.query);
  auto raw = [&](const char* key) -> std::optional<std::string> {
    auto found = query.find(key);
    return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  std::optional<uint64_t> worksID = wholeNumber(raw("works_id"));
  if (!worksID) return false;
  // The page is rewritten as a link of the app's own: works_id=12 and event_id=5 become
  // publicationID=12 and eventID=5. A missing or malformed event id is left out and the book's id
  // alone is enough.
  std::string pairs = "publicationID=" + zk_stringByAddingPercentEncoding(std::to_string(*worksID));
  if (std::optional<uint64_t> eventID = wholeNumber(raw("event_id")))
    pairs += "&eventID=" + zk_stringByAddingPercentEncoding(std::to_string(*eventID));
  return zk_openURL(*call.application, "qor://modal/gift-note?" + pairs, call.options, call.from);
}

bool _zk_openExternalURL(const Call& call, const Link& link) {
  if (link.scheme.empty()) return false;
  Ref<LXSocialCallbackHandler> social = LXSocialCallbackHandler::shared();
  // The app id and key are lowercased because link.scheme is; a callback in mixed case would not
  // be recognised otherwise. The handler's answer is returned as it is, so false lets the later
  // steps try.
  if (link.scheme == lowercased(social->weixinAppID())) return social->handleWeixinOpenURL(link.string);
  if (link.scheme == "wb" + lowercased(social->weiboAppKey())) return social->handleWeiboOpenURL(link.string);
  if (link.scheme == "halvik-read" || link.scheme == "halvik-read-iphone") return makerWordCommand(call, link);
  // Any other host of the app's scheme falls through, to be refused below.
  if (link.scheme == "qor") return qorCommand(call, link);
  if (link.isWeb()) return giftPackPage(call, link);
  return false;
}

}  // namespace

bool zk_openURL(UIApplication& application, const std::string& url, const Value& options,
                const Ref<UIViewController>& fromViewController) {
  // Everything below touches views and controllers, which UIKit allows only on the main thread.
  requireMainThread("zk_openURL");
  // Counts calls that are open at the same time on this thread. The outermost sees 0, so 64 levels
  // run and the 65th is refused; links opened later from a closure start counting afresh.
  static thread_local int nesting = 0;
  if (nesting >= kMaximumNesting) return false;
  struct Nest {
    // The destructor takes the count back on every way out, including the many early returns. A
    // refused call never gets this far and leaves the count as it is.
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
  } nest;

  if (url.empty()) return false;
  std::optional<Link> link = Link::parse(url);
  if (!link) return false;
  // Files are not links; script and inline-data addresses run or show content
  // the caller never chose.
  if (link->scheme == "file" || link->scheme == "javascript" || link->scheme == "data") return false;
  // Options that are not a dictionary count as none, so the steps can look keys up without
  // checking the kind again.
  const Value givenOptions = options.isDictionary() ? options : Value();
  // Refuses web links before any route is asked, so not even a web address with a screen of its
  // own opens under this option.
  if (boolOption(givenOptions, LXOpenURLShouldIgnoreHTTPKey).value_or(false) && link->isWeb()) return false;

  // The calling screen is settled once here, so all steps work from the same one.
  Call call{application.selfAs<UIApplication>(), givenOptions,
            resolveFromViewController(application, givenOptions, fromViewController)};
  // Routes come first: a link of the app's scheme that names a screen opens it and is never read
  // as a command.
  if (_zk_openMatchedURL(call, *link)) return true;
  if (_zk_openExternalURL(call, *link)) return true;
  // The app's own links that nothing took end here: handed to the platform they
  // would only come back to the delegate.
  if (link->scheme == "qor" || link->scheme == "app" || link->scheme == "halvik-read" ||
      link->scheme == "halvik-read-iphone")
    return false;
  if (link->scheme.empty() || link->isWeb()) {
    // Pages on the app's own web host stay in the built-in browser without a prompt; other hosts
    // do so only when the option asks for it.
    if (link->hasHost(LXOpenURLWebHost()) ||
        boolOption(givenOptions, LXOpenURLAlwaysBuiltinWebBrowserKey).value_or(false)) {
      // Sharing is on unless the option is explicitly false; an absent option leaves it on.
      const bool sharable = !(givenOptions.isDictionary() && boolOption(givenOptions, LXOpenURLSharableKey) == false);
      Ref<UIViewController> browser = LXWebScreenMaker::shared()->webBrowser(link->string, sharable);
      if (!browser) return false;
      updateAnalytics(*browser, givenOptions);
      if (Ref<LXRootViewController> root = rootContainer(application, call.from.get()))
        root->lx_pushViewController(browser, true);
      return true;
    }
  }
  // Only an explicit false skips the prompt; an absent option leads to the sheet.
  if (boolOption(givenOptions, LXOpenURLShouldPromptKey) == false) return _zk_openURL(call, *link);
  return _zk_promptAndOpenURL(call, *link);
}

bool zk_openURL(UIApplication& application, const std::string& url, const Ref<UIViewController>& fromViewController) {
  if (url.empty() || !fromViewController) return false;
  // Passing the prompt option as false is the whole difference from zk_promptAndOpenURL, which
  // leaves it out and so gets the sheet.
  return zk_openURL(application, url,
                    Value::dictionary({{LXOpenURLShouldPromptKey, false},
                                       {LXOpenURLFromViewControllerKey, fromViewController->className()}}),
                    fromViewController);
}

bool zk_promptAndOpenURL(UIApplication& application, const std::string& url,
                         const Ref<UIViewController>& fromViewController) {
  if (url.empty() || !fromViewController) return false;
  return zk_openURL(application, url,
                    Value::dictionary({{LXOpenURLFromViewControllerKey, fromViewController->className()}}),
                    fromViewController);
}

std::string LXOpenURLWebHost() {
  // An environment of another class, or none at all, falls back to the production host, so the
  // result can be used for matching without a check.
  if (auto env = std::dynamic_pointer_cast<LXEnvProduction>(LXAppContext::sharedContext()->env())) return env->mainHost();
  return LXEnvProduction::kDefaultMainHost;
}

std::string LXOpenURLStagingHost() {
  if (auto env = std::dynamic_pointer_cast<LXEnvProduction>(LXAppContext::sharedContext()->env()))
    return env->stagingHost();
  // Empty when the environment knows no staging host; hasHost treats an empty name as matching
  // nothing.
  return {};
}

std::string LXOpenURLAppStoreURL() {
  std::string identifier = kDefaultAppStoreID;
  const Value settings = LXEnvProduction::mainBundleSettings();
  // The setting may be text or a number. Text must consist of digits only: "123" is used, while
  // "12a" or an empty text leaves the default in place.
  const Value& configured = settings["AppStoreID"];
  if (const std::string* text = configured.stringIf(); text && !text->empty() &&
                                                       text->find_first_not_of("0123456789") == std::string::npos)
    identifier = *text;
  else if (configured.isNumber())
    identifier = std::to_string(configured.asUInt64());
  return std::string("itms-apps://") + kAppStoreHost + "/app/id" + identifier;
}
