/*
 * Connects the web layer to the registries that other layers ask for screens and services.
 * Services and real screens are registered first, then placeholders fill the route screens that
 * still have no maker. Screens made with the plain initialiser go through LXNeighbours by class
 * name, those with a dedicated one through LXRouteScreens by class name and initialiser. The
 * makers are stored as closures and build nothing until they are called.
 */
#include "web/router/LXWebNeighbours.h"

#include <utility>

#include "app/LXHTTPHeaderFields.h"
#include "app/LXNeighbours.h"
#include "platform/uikit/UIApplication.h"
#include "platform/web/WebEngine.h"
#include "shell/url/LXOpenURL.h"
#include "web/base/LXWebAboutNeighbours.h"
#include "web/base/LXWebViewController.h"
#include "web/browser/LXSimpleWebBrowserViewController.h"
#include "ui/share/LXShareItemMaker.h"
#include "web/chapters/LXChapterListViewController.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"
#include "web/reader/LXCompositeWebReaderViewController.h"
#include "web/profile/LXWorksProfileViewController.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

// Route screens made with the plain initialiser.
constexpr const char* kPlainScreens[] = {
    "LXWelcomeViewController",          "LXSettingsViewController",
    "LXNotificationListViewController", "LXAccountBalanceViewController",
    "LXExtendedReaderViewController",   "LXWorksProfileViewController",
    "LXFeedbackViewController",
    "LXFeedbackFollowupViewController",
    "LXCouponListViewController",
    "LXCouponRedeemViewController",     "LXCouponFAQViewController",
    "LXAnnotationViewController",       "LXWriteAnnotationViewController",
    "LXErratumViewController",
};

// Route screens made with a dedicated initialiser.
constexpr std::pair<const char*, const char*> kInitializedScreens[] = {
    {"LXStoreWorksListViewController", "initWithParameters:"},
    {"LXStoreCategoryIndexViewController", "initWithCategoryID:"},
    {"LXCompositeWebReaderViewController", "initWithColumnID:chapterID:"},
    {"LXCouponListViewController", "initWithCouponListKind:"},
    {"LXPurchaseViewController", "initWithPurchasable:"},
};

// The share items of a column chapter and of a works, for the reader.
class LXWebShareItemMaker : public LXShareItemMaker {
 public:
  // Each call makes a new item source from the share data handed in; the maker itself holds no
  // state.
  Ref<LXActivityItemSource> compositeChapterItem(const LXCompositeChapterShare& chapter) override {
    return std::make_shared<LXCompositeWebReaderActivityItemSource>(chapter);
  }
  Ref<LXActivityItemSource> worksItem(const LXWorksShare& works, const std::optional<std::string>& abstract) override {
    return std::make_shared<LXWorksProfileActivityItemSource>(works, abstract);
  }
};

}  // namespace

// The order matters: the placeholder loops at the end skip what is already registered, so the real
// screens have to be in place before them.
void LXWebRegisterNeighbours() {
  WebEngine::setUserAgentPreparer(LXWebViewUserAgentPrepare);
  // The router and the share item maker are registered without an isRegistered check, unlike the
  // screens further down, so this call does not give way to an earlier registration.
  LXNeighbours::registerClass(LXRouter::kClassName, [] { return std::make_shared<LXAppRouter>(); });
  LXNeighbours::registerClass(LXShareItemMaker::kClassName, [] { return std::make_shared<LXWebShareItemMaker>(); });
  LXWebRegisterAboutNeighbours();
  // A template page's links to the app's screens and to the web go through the
  // app's opener; what it refuses (the page's own files) the page loads itself.
  LXWebViewController::setURLOpener([](const Ref<NSURL>& url, UIViewController& from) {
    auto application = UIApplication::sharedApplication();
    // Without a URL or a running application nothing can be opened, so the answer is the same
    // false as for a refused link.
    if (!url || !application) return false;
    // The controller the link came from is passed along as a shared reference, which the opener
    // can use as the place to present from.
    return zk_promptAndOpenURL(*application, url->absoluteString(), from.selfAs<UIViewController>());
  });
  // This layer's own screens, unless a test or a later layer put its own in place.
  if (!LXNeighbours::isRegistered(LXWorksProfileViewController::kClassName))
    LXNeighbours::registerClass(LXWorksProfileViewController::kClassName,
                                [] { return LXWorksProfileViewController::create(); });
  // Route screens with a dedicated initialiser are checked by the pair, so another initialiser of
  // the same class does not count as registered.
  if (!LXRouteScreens::isRegistered(LXChapterListViewController::kClassName, LXChapterListViewController::kInitializer))
    LXChapterListViewController::registerScreen();
  if (!LXRouteScreens::isRegistered(LXCompositeWebReaderViewController::kClassName, "initWithColumnID:chapterID:"))
    LXCompositeWebReaderViewController::registerScreen();
  if (!LXRouteScreens::isRegistered(LXSimpleWebBrowserViewController::kClassName, "initWithURL:"))
    LXRouteScreens::registerInitializer(LXSimpleWebBrowserViewController::kClassName, "initWithURL:",
                                        [](const Value& arguments) -> Ref<UIViewController> {
                                          const Value& url = arguments["URL"];
                                          // A missing or non-string "URL" declines the request;
                                          // LXRouteScreens::make then returns nullptr, just as for
                                          // an unregistered pair.
                                          if (!url.isString()) return nullptr;
                                          return LXSimpleWebBrowserViewController::initWithURL(url.string());
                                        });
  // Adds the classes the URL opener asks for, which have checks of their own for earlier
  // registrations.
  LXWebRegisterURLOpenerScreens();
  for (const char* className : kPlainScreens) {
    // LXWorksProfileViewController is in the list too, but it was registered above and is
    // therefore skipped here; its entry matters only if that registration goes away.
    if (LXNeighbours::isRegistered(className)) continue;
    std::string name = className;
    // The name is captured by value because the closure outlives this loop pass. It gives the
    // placeholder the class name it has to show and report.
    LXNeighbours::registerStandIn(name, [name] { return std::make_shared<LXRoutePlaceholderViewController>(name); });
  }
  // LXCouponListViewController appears in both lists. The plain form is kept in LXNeighbours and
  // the "initWithCouponListKind:" form in LXRouteScreens, so each gets its own placeholder.
  for (const auto& [className, initializer] : kInitializedScreens) {
    if (LXRouteScreens::isRegistered(className, initializer)) continue;
    std::string name = className;
    std::string selector = initializer;
    // The placeholder also receives the initialiser and the arguments of the call, so a route's
    // result can be checked through its accessors.
    LXRouteScreens::registerStandIn(name, selector, [name, selector](const Value& arguments) {
      return std::make_shared<LXRoutePlaceholderViewController>(name, selector, arguments);
    });
  }
}
