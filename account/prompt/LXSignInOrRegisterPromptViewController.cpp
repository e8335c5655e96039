/*
 * Presents the sign-in prompt, runs the sign-ins started from it and closes it once somebody is
 * signed in. The prompt and the guard are joined by notifications: the prompt posts one after
 * closing for a sign-in and another after the user closes it, and the guard then runs or drops the
 * actions it holds. WeChat and Weibo differ in how they obtain a token, but both continue in
 * signInWithOpenID. The classes in the anonymous namespace are reached by class name, so
 * LXAccountPromptRegisterNeighbours has to run before they can be created that way.
 */
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"

#include <cstdlib>
#include <mutex>

#include "account/LXAccountCommonViewController.h"
#include "account/LXAccountCommonWebViewController.h"
#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXHTTPHeaderFields.h"
#include "platform/net/HTTPSessionManager.h"
#include "social/bridges/LXWeixinBridge.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXComposeViewController.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/profile/LXWorksProfileNeighbours.h"

namespace {

constexpr double kTitleBarHeight = 44;
// WeChat's codes are a few dozen characters and its token replies a few hundred bytes.
constexpr size_t kMaximumWeChatCodeLength = 1024;
// 1 << 20 is 1,048,576 bytes, which bounds the memory a reply may take while leaving ordinary ones
// ample room.
constexpr uint64_t kMaximumWeChatReplyLength = 1 << 20;

// The length must match exactly, and then each character is tested up to the first failure: "12a"
// with length 3 and isDigit fails at the "a".
bool allOf(std::string_view text, size_t length, bool (*allowed)(char)) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!allowed(c)) return false;
  return true;
}
// Capital letters are refused, so "AF" does not count as hex here. The explicit ranges also keep
// the result independent of the locale, unlike isxdigit.
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// No user at all reads as anonymous.
uint8_t currentUserType() {
  // The shared context is dereferenced unchecked, so it must exist before any sign-in check runs.
  // Callers treat type 0 as anonymous and everything else as signed in.
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  return user ? user->type() : 0;
}

// Through the root container; a screen outside one presents the prompt itself.
void presentPrompt(UIViewController& screen, const Ref<LXRootViewController>& root) {
  auto prompt = LXSignInOrRegisterPromptViewController::create();
  prompt->setThemeStyle(lx_signInPromptThemeStyle(screen));
  if (root)
    root->lx_presentViewController(prompt, true);
  else
    screen.presentViewController(prompt, true);
}

// Keeps the actions that wait for a sign-in: a prompt that closes itself after
// one runs each of them once; a prompt closed by hand drops them, so that a
// later, unrelated sign-in does not run what the user turned down.
class LXAccountSignInGuard : public LXSignInGuard {
 public:
  LXAccountSignInGuard() {
    Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this, [this](const Ref<NSNotification>&) { runPendingActions(); },
        LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification);
    center->addObserver(
        this, [this](const Ref<NSNotification>&) { dropPendingActions(); },
        LXSignInOrRegisterPromptViewControllerDidCancelNotification);
  }
  // The observers capture a bare this, so they must be gone before the object is.
  ~LXAccountSignInGuard() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }

  void ensureLoginWithAction(UIViewController& from, std::function<void()> action) override {
    // An empty function opens no prompt either. A caller that wants just the prompt passes a
    // function that does nothing, such as [] {}.
    if (!action) return;
    // For a signed-in user the action runs at once, before this call returns.
    if (currentUserType() != 0) return action();
    presentPrompt(from, lx_rootViewController(from));
    // From here the action waits for one of the two notifications observed in the constructor. The
    // prompt posts them from its dismissal completions.
    keepPendingAction(std::move(action));
  }
};

// The prompt before an anonymous user's post to the publisher's network,
// over whatever is on top of the app's root container.
class LXAccountShareSignInPrompter : public LXShareSignInPrompter {
 public:
  // Gives the root container itself when it has no descendant to offer, and null when the key
  // window's root is not an LXRootViewController.
  Ref<UIViewController> topScreen() override {
    Ref<LXRootViewController> root = appRoot();
    if (!root) return nullptr;
    Ref<UIViewController> top = zk_farthestDescendantViewController(*root);
    return top ? top : root;
  }
  // The given screen decides just the style; the presenting is left to the root container, which
  // is looked up afresh because the key window may have changed since topScreen().
  void presentPromptOver(UIViewController& top) override {
    Ref<LXRootViewController> root = appRoot();
    if (!root) return;
    auto prompt = LXSignInOrRegisterPromptViewController::create();
    prompt->setThemeStyle(lx_signInPromptThemeStyle(top));
    root->lx_presentViewController(prompt, true);
  }

 private:
  static Ref<LXRootViewController> appRoot() {
    Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
    // The cast yields null for a window whose root is some other controller, which both callers
    // treat as nowhere to present.
    return window ? std::dynamic_pointer_cast<LXRootViewController>(window->rootViewController()) : nullptr;
  }
};

class LXAccountSignInOffer : public LXSignInOffer {
 public:
  void detectUserType(UIViewController& from, const std::string& actionTitle, std::function<void()> action) override {
    // The two parameters change places here: the function takes the action first and the title
    // second.
    lx_detectUserTypeWithSkipAction(from, std::move(action), actionTitle);
  }
};

// The prompt's sign-in and registration screens, in the prompt's style, and
// the sign-ins through WeChat and Weibo.
class LXAccountPromptActions : public LXSignInOrRegisterPromptActions {
 public:
  LXAccountPromptActions() {
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>& note) { weChatDidAnswer(*note); },
        LXWeChatManagerDidReceiveAuthenticationTokenNotification);
  }
  ~LXAccountPromptActions() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }

  bool isAvailable(Action action) const override {
    // Sign-in and registration need no configuration and stay available; just the two outside
    // services can turn this false.
    bool valid = true;
    if (action == WeChat) valid = lx_weChatSignInConfigurationIsValid(kLXWeixinAppID, LXWeChatAppSecret());
    if (action == Weibo) valid = lx_weiboAppKeyIsValid(kLXWeiboAppKey);
    // A build without the secret is a normal state, not a fault: a notice, once a launch.
    static std::once_flag toldWeChat, toldWeibo;
    // Each service has its own flag, so asking about WeChat ten times logs one line and still
    // leaves Weibo its own. The line names the service but not the key or secret.
    if (!valid)
      std::call_once(action == WeChat ? toldWeChat : toldWeibo, [action] {
        HVKLogger::sharedLogger()->logWithLevel(
            5, "The %s sign-in is off: its application id, key or secret is malformed.",
            action == WeChat ? "WeChat" : "Weibo");
      });
    return valid;
  }

  void perform(Action action, LXCommonSignInOrRegisterPromptViewController& prompt) override {
    if (action == Weibo) {
      if (isAvailable(Weibo)) signInWithWeibo(prompt);
      return;
    }
    if (action == WeChat) {
      // Checked again here, so a call for a service that is switched off does nothing and leaves
      // weChatAsker_ as it was.
      if (!isAvailable(WeChat)) return;
      // Only the prompt that asked acts on WeChat's answer.
      weChatAsker_ = prompt.weakSelfAs<LXCommonSignInOrRegisterPromptViewController>();
      // No result comes back from this call. The answer arrives as a notification and is taken up
      // in weChatDidAnswer.
      LXWeixinShareManager::sharedManager()->sendAuthenticationRequestFromViewController(&prompt);
      return;
    }
    Ref<LXAccountCommonViewController> screen;
    if (action == SignIn)
      screen = LXNeighbours::make<LXAccountCommonViewController>("LXSignInViewController");
    else if (action == SignUp)
      screen = LXNeighbours::make<LXAccountCommonViewController>("LXSignUpViewController");
    // Null for an action none of the branches above handles; nothing is presented then.
    if (!screen) return;
    screen->setThemeStyle(prompt.themeStyle());
    // From the prompt itself, so that the prompt's closing takes the screen along.
    prompt.presentViewController(screen, true);
  }

 private:
  void weChatDidAnswer(const NSNotification& note) {
    Ref<LXCommonSignInOrRegisterPromptViewController> prompt = weChatAsker_.lock();
    // Cleared whether or not the answer is usable, so one request accepts one answer: a second
    // notification finds no asker and is ignored.
    weChatAsker_.reset();
    const Value& code = note.userInfo()[LXWeChatManagerAuthenticationTokenUserInfoKey];
    // Without a prompt or a usable code the answer is dropped without a message. A code of 1024
    // bytes still passes, one of 1025 does not.
    if (!prompt || !code.isString() || code.string().empty() || code.string().size() > kMaximumWeChatCodeLength)
      return;
    Weak<LXCommonSignInOrRegisterPromptViewController> weak = prompt;
    LXSimpleProgressHUD::showWithThemeStyle(prompt->themeStyle());
    // The exchange carries the app secret and the one-time code and answers
    // with a token: it ends at the API's deadline and nothing of it is cached.
    Ref<HTTPSessionManager> manager = LXAPISession::sessionManager();
    // The reply handler reads fields out of a dictionary, so the body has to be parsed as JSON
    // first.
    manager->setResponseSerializer(JSONResponseSerializer::serializer());
    manager->setMaximumResponseLength(kMaximumWeChatReplyLength);
    const Ref<HTTPRequestSerializer> request = manager->requestSerializer();
    for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
      request->setValueForHTTPHeaderField(value, name);
    // Set after the app's common headers, so that a Cache-Control among those cannot replace it.
    request->setValueForHTTPHeaderField("no-store", "Cache-Control");
    Value::Dictionary query;
    query["appid"] = kLXWeixinAppID;
    query["secret"] = LXWeChatAppSecret();
    query["grant_type"] = "authorization_code";
    query["code"] = code.string();
    // Shared by a failed request and a reply without the expected fields. The weak reference makes
    // it do nothing once the prompt is gone.
    auto failed = [weak] {
      auto self = weak.lock();
      if (!self) return;
      LXSimpleProgressHUD::dismiss();
      LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Failed to retrieve WeChat account information."),
                                               self->themeStyle());
    };
    manager->GET(
        LXWeChatAccessTokenURLString(), Value(std::move(query)),
        [weak, failed](const Ref<NSURLSessionDataTask>&, const Value& reply) {
          // With the prompt closed the token is dropped, and no sign-in starts that the user has
          // walked away from.
          if (!weak.lock()) return;
          // A reply can be valid JSON and still carry no token, so both fields are tested before
          // they are read as strings.
          if (!reply.isDictionary() || !reply["access_token"].isString() || !reply["openid"].isString())
            return failed();
          signInWithOpenID(weak, reply["openid"].string(), reply["access_token"].string(), kLXWeixinAppID, "110", 1,
                           "Failed to sign in via WeChat.");
        },
        [failed](const Ref<NSURLSessionDataTask>&, const Ref<NSError>&, const Value&) { failed(); });
  }

  // The server sign-in with an outside account, under the progress display;
  // success closes the prompt, failure shows `failureKey`.
  static void signInWithOpenID(const Weak<LXCommonSignInOrRegisterPromptViewController>& weak,
                               const std::string& openID, const std::string& token, const char* applicationID,
                               const char* type, int64_t method, const char* failureKey) {
    // The failure handler keeps failureKey as a bare pointer until the reply comes, so it must
    // point to a string that lives that long. Both callers pass literals.
    LXUser::loginWithContext(
        LXAppContext::sharedContext(), openID, token, applicationID, type, "qor", method,
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          LXSimpleProgressHUD::dismiss();
          self->dismissAfterOwnSignIn();
        },
        [weak, failureKey](const Ref<NSError>& error) {
          auto self = weak.lock();
          if (!self) return;
          LXSimpleProgressHUD::dismiss();
          // A non-empty cause replaces the caller's general message. It goes through
          // lx_localizedString as well, so it serves as a text key.
          const std::string unsaved = LXAPISessionUnsavedSignInCause(error);
          LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(unsaved.empty() ? failureKey : unsaved),
                                                   self->themeStyle());
        });
  }

  static void signInWithWeibo(LXCommonSignInOrRegisterPromptViewController& prompt) {
    Weak<LXCommonSignInOrRegisterPromptViewController> weak =
        prompt.weakSelfAs<LXCommonSignInOrRegisterPromptViewController>();
    // The completion takes a weak reference, since the user may close the prompt while the
    // authorization is still under way.
    LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion([weak](bool authorized) {
      auto self = weak.lock();
      if (!self) return;
      Ref<LXWeiboShareManager> weibo = LXWeiboShareManager::sharedManager();
      // A refused authorization yields empty strings, so the single test below covers it together
      // with a missing token or user id. The manager's stored values are not read in that case.
      const std::string token = authorized ? weibo->token() : "";
      const std::string userID = authorized ? weibo->userID() : "";
      if (token.empty() || userID.empty()) {
        LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Failed to retrieve Weibo account information."),
                                                 self->themeStyle());
        return;
      }
      // The progress display starts only now, when there is a server request to wait for; the
      // error path above has none to dismiss.
      LXSimpleProgressHUD::showWithThemeStyle(self->themeStyle());
      signInWithOpenID(weak, userID, token, kLXWeiboAppKey, "104", 2, "Failed to sign in via Weibo.");
    });
  }

  // Set when a prompt sends the WeChat request and emptied by the next answer. Being weak, it does
  // not keep a closed prompt alive.
  Weak<LXCommonSignInOrRegisterPromptViewController> weChatAsker_;
};

}  // namespace

Ref<LXSignInOrRegisterPromptViewController> LXSignInOrRegisterPromptViewController::create() {
  // The prompt has to be owned by a shared pointer, because viewDidLoad takes a weak reference to
  // it.
  return std::make_shared<LXSignInOrRegisterPromptViewController>();
}

LXSignInOrRegisterPromptViewController::LXSignInOrRegisterPromptViewController() {
  // Two notifications can report the same sign-in. Both lead to closeAfterSignIn, where closing_
  // turns the second into a no-op. Both observers listen to the shared context alone.
  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      this, [this](const Ref<NSNotification>&) { closeAfterSignIn(); }, LXAppContextDidSignInNotification,
      LXAppContext::sharedContext().get());
  // The app announces a sign-in once an anonymous user's data has found its
  // way; a sign-in with nobody signed in before has none to move, and no
  // announcement: its new session is the sign.
  center->addObserver(
      this,
      [this](const Ref<NSNotification>& note) {
        auto before = std::dynamic_pointer_cast<LXAPISession>(note->userObject(LXAppContextOldAPISessionUserInfoKey));
        auto after = std::dynamic_pointer_cast<LXAPISession>(note->userObject(LXAppContextNewAPISessionUserInfoKey));
        // A user id of 0 means nobody is signed in. From no session to user 42 closes the prompt;
        // from user 7 to user 9, or from user 7 to no session, does not.
        if ((!before || before->userID() == 0) && after && after->userID() != 0) closeAfterSignIn();
      },
      LXAppContextDidChangeAPISessionNotification, LXAppContext::sharedContext().get());
}

LXSignInOrRegisterPromptViewController::~LXSignInOrRegisterPromptViewController() {
  // Both observers capture a bare this and must not outlive the prompt.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LXSignInOrRegisterPromptViewController::viewDidLoad() {
  LXCommonSignInOrRegisterPromptViewController::viewDidLoad();
  // The button belongs to the view the base class provides; this prompt does not offer it.
  signInOrRegisterPromptView()->setSignInAnonymouslyButtonHidden(true);
  UIView& root = *view();
  dismissalButton_ = std::make_shared<LXAccountCommonCancellationButton>();
  dismissalButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  Weak<LXSignInOrRegisterPromptViewController> weak = weakSelfAs<LXSignInOrRegisterPromptViewController>();
  dismissalButton_->addTarget(selfAs<UIResponder>(), "_didClickDismissalButton:withEvent:",
                              UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                auto self = weak.lock();
                                // A second tap, or a tap while the prompt is already closing after
                                // a sign-in, must not start another dismissal. It would also post
                                // the cancel notification and drop actions that are about to run.
                                if (!self || self->closing_) return;
                                self->closing_ = true;
                                // The cancellation is announced from the completion, so the
                                // waiting actions are dropped once the prompt has gone.
                                self->dismissViewControllerAnimated(true, [] {
                                  NSNotificationCenter::defaultCenter()->postNotificationName(
                                      LXSignInOrRegisterPromptViewControllerDidCancelNotification);
                                });
                              });
  root.addSubview(dismissalButton_);
  // Where an account screen's left button sits: the title bar's height under
  // the status bar, the page inset from the leading edge.
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  zk_activateConstraints({
      zk_topAnchor(*dismissalButton_)->constraintEqualToAnchor(zk_topLayoutGuide(*this)->bottomAnchor()),
      zk_heightAnchor(*dismissalButton_)->constraintEqualToConstant(kTitleBarHeight),
      zk_leadingAnchor(*dismissalButton_)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
  });
}

// Does nothing while the prompt is not presented, or when it is already closing by hand or for an
// earlier notification.
void LXSignInOrRegisterPromptViewController::closeAfterSignIn() {
  Ref<UIViewController> presenter = presentingViewController();
  if (!presenter || closing_) return;
  closing_ = true;
  // Sent to the presenter, not to the prompt: a controller that has a screen over it dismisses
  // that screen and stays itself. This way a sign-in screen opened from the prompt goes together
  // with it.
  presenter->dismissViewControllerAnimated(true, [] {
    // Posted after the animation, so a waiting action that presents a screen does not meet the
    // prompt still on its way out.
    NSNotificationCenter::defaultCenter()->postNotificationName(
        LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification);
  });
}

// An id is two lower-case letters and sixteen lower-case hex digits, as in "ab0123456789abcdef", 2
// + 16 = 18 characters. The size test comes first because appID[0] and appID[1] may be read only
// after it. The secret must be exactly 32 hex digits.
bool lx_weChatSignInConfigurationIsValid(std::string_view appID, std::string_view secret) {
  return appID.size() == 18 && appID[0] >= 'a' && appID[0] <= 'z' && appID[1] >= 'a' && appID[1] <= 'z' &&
         allOf(appID.substr(2), 16, isLowerHex) && allOf(secret, 32, isLowerHex);
}

// Exactly ten digits: "0123456789" passes, "123456789" has nine and fails.
bool lx_weiboAppKeyIsValid(std::string_view appKey) { return allOf(appKey, 10, isDigit); }

std::string LXWeChatAppSecret() {
  // The environment variable wins whenever it is set, even to an empty value; the bundle settings
  // are read only when it is absent.
  if (const char* secret = std::getenv("QOR_WECHAT_SECRET")) return secret;
  const Value settings = LXEnvProduction::mainBundleSettings();
  const Value& secret = settings["WeChatAppSecret"];
  // A setting that is missing or not a string gives an empty secret. That fails the 32-character
  // test, so isAvailable reports WeChat as off.
  return secret.isString() ? secret.string() : std::string();
}

std::string LXWeChatAccessTokenURLString() {
  // A QOR_SERVER or test server (plain http) answers for the open platform too.
  const std::string& account = LXAccountEnvironment().accountBaseURL();
  // rfind with position 0 can match only at the start, so this is a prefix test. An https base
  // fails it at its fifth character and goes on to the configured host.
  if (account.rfind("http://", 0) == 0) return account + "/sns/oauth2/access_token";
  const Value settings = LXEnvProduction::mainBundleSettings();
  const Value& host = settings["WeChatHost"];
  // The scheme is added here, so the setting must be a bare host name. An empty or non-string
  // setting falls back to the default host.
  return "https://" + (host.isString() && !host.string().empty() ? host.string() : std::string(kWeChatDefaultHost)) +
         "/sns/oauth2/access_token";
}

// Tries the screens that keep a theme of their own first; whatever matches none of the casts is
// judged by its general style.
uint64_t lx_signInPromptThemeStyle(UIViewController& screen) {
  if (auto* sheet = dynamic_cast<ZKActivityViewController*>(&screen))
    return sheet->themeStyle() == ZKThemeStyleDark ? ZKThemeStyleDark : ZKThemeStyleLight;
  if (auto* compose = dynamic_cast<LXComposeViewController*>(&screen)) return compose->themeStyle();
  if (auto* reader = dynamic_cast<LXExtendedReaderViewController*>(&screen)) {
    Ref<LXReaderContext> context = reader->context();
    // A dark reader gives 2. Any other theme, and a reader that has no context, gives 1.
    return context && context->themeStyleType() == LXReaderStyleThemeStyleTypeDark ? 2 : 1;
  }
  // The numbers differ between the two scales: an lx_style of 1 becomes 2, and every other value
  // becomes 1.
  return lx_style(screen) == 1 ? 2 : 1;
}

// All screens share one guard, so their waiting actions are run or dropped together when a prompt
// closes.
void lx_ensureLoginWithAction(UIViewController& screen, std::function<void()> action) {
  LXSignInGuard::shared()->ensureLoginWithAction(screen, std::move(action));
}

// Unlike lx_ensureLoginWithAction, this does not remember the action: choosing to sign in only
// opens the prompt, and skip is not run afterwards. A signed-in user gets no alert, and skip runs
// at once.
void lx_detectUserTypeWithSkipAction(UIViewController& screen, std::function<void()> skip,
                                     const std::string& actionString) {
  if (currentUserType() != 0) {
    if (skip) skip();
    return;
  }
  Weak<UIViewController> weak = screen.weakSelfAs<UIViewController>();
  // Looked up while the screen is known to be in place and kept by the alert's handler. The screen
  // itself is held weakly, and if it has gone by the time of the tap no prompt opens.
  Ref<LXRootViewController> root = lx_rootViewController(screen);
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedFormat("Login and %@", actionString), lx_localizedString("Would you like to sign in first"),
      UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Sign in"), UIAlertActionStyleCancel,
                                                  [weak, root](UIAlertAction&) {
                                                    if (auto self = weak.lock()) presentPrompt(*self, root);
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedFormat("Skip%@", actionString),
                                                  UIAlertActionStyleDefault, [skip](UIAlertAction&) {
                                                    // The function was copied into the handler and may
                                                    // be empty, in which case the tap just closes the
                                                    // alert.
                                                    if (skip) skip();
                                                  }));
  screen.presentViewController(alert, true);
}

// Hands over factories, not finished objects: the guard and the prompt actions start observing
// notifications when they are constructed. The names come from the base classes, so code that asks
// for one needs no knowledge of the types above.
void LXAccountPromptRegisterNeighbours() {
  LXNeighbours::registerClass(LXSignInGuard::kClassName, [] { return std::make_shared<LXAccountSignInGuard>(); });
  LXNeighbours::registerClass(LXSignInOffer::kClassName, [] { return std::make_shared<LXAccountSignInOffer>(); });
  LXNeighbours::registerClass(LXShareSignInPrompter::kClassName,
                              [] { return std::make_shared<LXAccountShareSignInPrompter>(); });
  LXNeighbours::registerClass(LXSignInOrRegisterPromptActions::kClassName,
                              [] { return std::make_shared<LXAccountPromptActions>(); });
}
