#pragma once

#include <set>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/LXRouter.h"
#include "app/LXScreenTracking.h"
#include "app/LXUser.h"
#include "data/LXLocalUserRuntime.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/uikit/MFMailComposeViewController.h"
#include "platform/uikit/SFSafariViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "shell/url/LXOpenURL.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/widgets/LXURLUtilities.h"

// A screen the test router makes: the class it stands for and its route's parameters.
class RoutedScreen : public UIViewController {
 public:
  RoutedScreen(std::string className, Value params) : name(std::move(className)), params(std::move(params)) {}
  std::string className() const override { return name; }
  std::string name;
  Value params;
};

class NotesScreen : public RoutedScreen, public LXNotesScreen {
 public:
  using RoutedScreen::RoutedScreen;
  uint64_t worksID() const override {
    const Value& id = params["worksID"];
    return id.isString() ? std::stoull(id.string()) : id.asUInt64();
  }
  void setDidSelectExternalLocation(ExternalLocationHandler handler) override { didSelect = std::move(handler); }
  ExternalLocationHandler didSelect;
};

class ReviewScreen : public RoutedScreen, public LXRequiresSignInToOpen {
 public:
  using RoutedScreen::RoutedScreen;
};

// Routes of the app's schemes ("qor", "app") by path, and one web rule: the
// publisher's "/ebook/<id>/" pages become the works profile.
class TestRouter : public LXRouter {
 public:
  Ref<UIViewController> matchURL(std::string_view url, const Value& extra, uint64_t* presentingType) override {
    std::optional<LXRouteURL> parts = LXRouteURL::parse(url);
    if (!parts) return nullptr;
    std::string scheme = parts->scheme.value_or("qor");
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Value params = Value(Value::Dictionary{});
    if (parts->query)
      for (const auto& [key, value] : lx_dictionaryRepresentationOfQuery(*parts->query)) params.set(key, value);
    if (const Value::Dictionary* more = extra.dictionaryIf())
      for (const auto& [key, value] : *more) params.set(key, value);
    std::string path = parts->path;
    if (scheme == "http" || scheme == "https") {
      const std::string prefix = "/ebook/";
      if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size()) return nullptr;
      params.set("worksID", path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()));
      path = "/profile/";
    } else if (scheme != "qor" && scheme != "app") {
      return nullptr;
    }
    if (path.empty() || path.back() != '/') path += "/";
    Ref<UIViewController> screen;
    if (path == "/reader/") screen = std::make_shared<RoutedScreen>("LXExtendedReaderViewController", params);
    else if (path == "/profile/") screen = std::make_shared<RoutedScreen>("LXWorksProfileViewController", params);
    else if (path == "/settings/") screen = std::make_shared<RoutedScreen>("LXSettingsViewController", params);
    else if (path == "/notes/") screen = std::make_shared<NotesScreen>("LXNotesViewController", params);
    else if (path == "/write-review/") screen = std::make_shared<ReviewScreen>("LXWriteReviewViewController", params);
    // Stands for the gift note by name only, as a placeholder of a later layer does.
    else if (path == "/gift-note/") screen = std::make_shared<RoutedScreen>("LXGiftNoteViewController", params);
    if (!screen) return nullptr;
    if (presentingType) *presentingType = parts->host && *parts->host == "modal" ? 1 : 0;
    return screen;
  }

};

// The app in tabs, signed in with an account, the test router registered, and
// a log of what the opener did on screen and beyond.
class URLOpenerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    LXLocalUserRuntime::registerWithAppContext();
    // Offline: books put on the shelf stay pending.
    ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x4 | (977u << 20));
    LXNeighbours::registerClass(LXRouter::kClassName, [router = router] { return router; });
    context->setEnv(std::make_shared<LXEnvProduction>(Value::dictionary({{"StagingHost", "beta.halvik.com"}}),
                                                      serverURL()));
    application()->outsideWorld().reset();
    UIPasteboard::generalPasteboard()->setURLs({});
    // Bars that earlier tests left behind are not this test's.
    LXSimpleProgressHUD::dismiss();
    advance(1);
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) barsBefore.insert(bar.get());
    MFMailComposeViewController::setCanSendMail(true);
  }
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    advance(1);
    MFMailComposeViewController::setCanSendMail(true);
    application()->outsideWorld().reset();
    ShellTest::TearDown();
    LXUserRuntime::registerMaker(nullptr);
    ZKNetworkReachability::sharedReachability()->_resetReachabilityFlags();
  }

  static Ref<UIApplication> application() { return UIApplication::sharedApplication(); }

  // Signed in with an account; the welcome screen gone.
  void enterTabs() {
    signInAs(7);
    context->user()->setType(LXUser::kTypeAccount);
    advance(0.5);
    pushedBefore = root->selectedViewController()->viewControllers().size();
  }

  bool open(const std::string& url, const Value& options = Value()) {
    const bool handled = zk_openURL(*application(), url, options);
    settle();
    return handled;
  }

  static std::string describe(UIViewController& screen) {
    std::string text = screen.className();
    const Value tracking = lx_trackingInfo(screen);
    if (tracking.isDictionary()) text += " " + tracking.description();
    if (auto* routed = dynamic_cast<RoutedScreen*>(&screen); routed && routed->params.count())
      text += " " + routed->params.description();
    if (auto* placeholder = dynamic_cast<LXURLOpenerPlaceholderScreen*>(&screen)) {
      text += " " + placeholder->arguments().description();
      if (!placeholder->isSharable()) text += " unsharable";
    }
    return text;
  }

  // What the opener did, in a fixed order: pushed screens, presented ones
  // (alerts with their actions), the status bar, the outside world, the pasteboard.
  std::vector<std::string> actions() {
    std::vector<std::string> log;
    const auto& stack = root->selectedViewController()->viewControllers();
    for (size_t i = pushedBefore; i < stack.size(); ++i) log.push_back("push " + describe(*stack[i]));
    for (Ref<UIViewController> c = root->presentedViewController(); c; c = c->presentedViewController()) {
      if (auto* alert = dynamic_cast<UIAlertController*>(c.get())) {
        std::string text = alert->preferredStyle() == UIAlertControllerStyleAlert ? "alert " : "sheet ";
        text += alert->title();
        if (!alert->message().empty()) text += " / " + alert->message();
        for (const auto& action : alert->actions()) text += " [" + action->title() + "]";
        log.push_back(text);
      } else if (auto* safari = dynamic_cast<SFSafariViewController*>(c.get())) {
        log.push_back("safari " + safari->URL() + tracked(*safari));
      } else if (auto* mail = dynamic_cast<MFMailComposeViewController*>(c.get())) {
        log.push_back("mail " + (mail->toRecipients().empty() ? std::string() : mail->toRecipients()[0]));
      } else {
        log.push_back("present " + describe(*c));
      }
    }
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (!barsBefore.count(bar.get())) log.push_back("status " + bar->title());
    for (const auto& url : application()->outsideWorld().openedURLs()) log.push_back("outside " + url);
    if (UIPasteboard::generalPasteboard()->hasURLs())
      log.push_back("pasteboard " + UIPasteboard::generalPasteboard()->URL());
    return log;
  }
  static std::string tracked(UIViewController& screen) {
    const Value tracking = lx_trackingInfo(screen);
    return tracking.isDictionary() ? " " + tracking.description() : "";
  }

  // Chooses the action of the alert or sheet on top.
  void choose(const std::string& title) {
    Ref<UIViewController> top = root->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(top);
    ASSERT_TRUE(alert) << "no alert for " << title;
    ASSERT_TRUE(alert->selectActionWithTitle(title)) << title;
    // The handler runs once the alert has gone.
    advance(0.5);
  }
  // Everything presented goes, without animation.
  void dismissAll() {
    root->dismissViewControllerAnimated(false);
    advance(0.5);
  }

  Ref<TestRouter> router = std::make_shared<TestRouter>();
  size_t pushedBefore = 0;
  std::set<const void*> barsBefore;
};
