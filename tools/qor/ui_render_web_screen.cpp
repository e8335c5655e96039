/*
 * Builds the windows for a store screen in its loaded, loading and error states and for a sheet of
 * buttons, and holds the waiting helpers that web screen demos share. Two kinds of time run side
 * by side: a manual clock drives fades and timers, while page loads and server answers take real
 * time, bounded by kDemoWaitSeconds. The helpers therefore step the clock and pump the main loop
 * in turn. Failures travel back as an error text with a null window or false.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/web/WebEngine.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/controls/LXScreenRefreshButton.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"

namespace {

// What the store's index call hands its page, compact as the API client
// serialises it.
constexpr const char* kCompactSections =
    R"([{"title":"New this week","works":[)"
    R"({"id":101,"title":"The Lighthouse Keeper's Ledger","author":"Mara Quill",)"
    R"("abstract":"A keeper counts ships, storms and one letter that never arrives."},)"
    R"({"id":102,"title":"山中的书店","author":"林 远","abstract":"一家只在雨天开门的书店，和它的最后一位常客。"},)"
    R"({"id":103,"title":"Field Notes on Quiet Machines","author":"Ivo Brandt",)"
    R"("abstract":"Essays on clocks, looms and the people who mend them."}]},)"
    R"({"title":"Editors' picks","works":[)"
    R"({"id":201,"title":"Salt & Cedar","author":"Ana Ruiz",)"
    R"("abstract":"Two families, one orchard and a <contested> boundary stone."},)"
    R"({"id":202,"title":"A Short History of Long Walks","author":"Tomas Ek",)"
    R"("abstract":"From pilgrim roads to city strolls."}]}])";

// The store page as a template screen; the error view offers both ways out.
class DemoStoreScreen : public LXWebViewController, public LXWebErrorViewDelegate {
 public:
  Ref<LXWebTemplatesManager> templates;
  std::string templateName = "store-index";
  // Empty until the page's script answers; an answer without a result is kept as "", so waiting
  // ends and the check against "2" then fails.
  std::optional<std::string> rendered;
  bool contentShown = false;

  bool implementsReloadData() const override { return true; }
  void reloadData() override {
    // Confinement comes before the request, so it already holds when the template page starts to
    // load.
    if (webView()->uiWebView()) templates->confineTemplatePages(*webView()->uiWebView());
    webView()->loadRequest(NSURLRequest(templates->URLForResource(templateName, "html")));
    webView()->eval("renderSections('" + stringAsJSONParameter(kCompactSections) + "')",
                    [this](const std::optional<std::string>& result) { rendered = result.value_or(""); });
  }
  void loadWebView() override {
    LXWebViewController::loadWebView();
    // The error view gets a weak reference, so it does not keep the screen alive that it reports
    // to.
    webView()->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<DemoStoreScreen>()));
  }
  void lx_webViewDidShowContentView(LXWebView& webView) override {
    LXWebViewController::lx_webViewDidShowContentView(webView);
    // Set after the base class has done its own part; the "loaded" state waits for this flag.
    contentShown = true;
  }
  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return true; }
};

// Handed to the caller through keepAlive, so the manual clock lasts beyond webScreenDemo.
struct WebScreenDemoState {
  ScopedManualClock clock;
};

}  // namespace

// Signs in against the given server and pumps the main loop until the success callback has run. No
// failure callback is passed, so a refused sign-in also ends as a timeout. The shared context
// receives the session only after success.
bool signInDemoReader(const PublisherServer& server, std::string& error) {
  auto session = LXAPISession::initWithUDID(
      "ui-render", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server.baseURL()),
      LXMemoryAPISessionStorage::init());
  bool signedIn = false;
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  if (!pumpMainUntil([&] { return signedIn; }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the sign-in did not answer");
    return false;
  }
  LXAppContext::sharedContext()->setApiSession(session);
  return true;
}

// Lets one second of manual time pass in ten steps of 0.1, so that running animations can move on,
// then waits for the page's scripts and takes the snapshot. Pumping after each step lets work that
// fell due run before the clock moves again.
bool finishDemoWebScreen(ManualClock& clock, LXWebViewController& screen, std::string& error) {
  for (int step = 0; step < 10; ++step) {
    clock.advance(0.1);
    pumpMainUntilIdle();
  }
  // The page has run every script once the last one answers.
  bool settled = false;
  // The answer's content is ignored; its arrival is the signal.
  screen.webView()->eval("document.title", [&](const std::optional<std::string>&) { settled = true; });
  if (!pumpMainUntil([&] { return settled; }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the page did not answer its last script");
    return false;
  }
  if (!screen.webView()->uiWebView() || !screen.webView()->uiWebView()->updateSnapshotNow()) {
    error = "no snapshot of the page";
    return false;
  }
  return true;
}

namespace {

constexpr double kClockStepSeconds = 0.1;
// Real time after each step for what the step set going.
constexpr double kCatchUpSeconds = 0.2;

}  // namespace

// %g drops trailing zeros, so an allowance of 30.0 would read "after 30 s of real time".
std::string demoWaitGaveUp(const std::string& what) {
  char allowance[32];
  std::snprintf(allowance, sizeof allowance, "%g", kDemoWaitSeconds);
  return what + " after " + allowance + " s of real time";
}

// Each round moves the manual clock by 0.1 s and then gives the main loop up to 0.2 s of real time
// to meet the condition. The clock moves before the first test, so even a condition that already
// holds normally costs one step.
bool passTimeUntil(ManualClock& clock, const std::function<bool()>& condition) {
  // The limit is measured in real time on a steady clock, which neither the manual clock nor a
  // change of the system time can move.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDemoWaitSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    clock.advance(kClockStepSeconds);
    if (pumpMainUntil(condition, kCatchUpSeconds)) return true;
  }
  // One last look, for a condition that came true just as the time ran out.
  return condition();
}

void passTime(ManualClock& clock, double seconds) {
  // The small tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1, which
  // would otherwise let an eleventh step through for one second. A length between steps is rounded
  // up, so 0.25 takes three steps.
  for (double passed = 0; passed + 1e-9 < seconds; passed += kClockStepSeconds) {
    clock.advance(kClockStepSeconds);
    // A condition that stays false makes the pump use its whole 0.2 s, so one second of manual
    // time costs about two real ones.
    pumpMainUntil([] { return false; }, kCatchUpSeconds);
  }
}

// Checks the state name and the display first, then builds the screen, puts it in a window and
// waits for what the state needs. "error" asks for a template that does not exist and returns once
// the error view is opaque; the other two wait for the rendered sections and end with a snapshot.
Ref<UIWindow> webScreenDemo(const std::string& state, bool dark, std::shared_ptr<void>& keepAlive,
                            std::string& error) {
  if (state != "loaded" && state != "loading" && state != "error") {
    error = "unknown state '" + state + "' (known: loaded, loading, error)";
    return nullptr;
  }
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  // Fades and the spinner stand still between the steps below, so every run
  // draws the same picture.
  auto demo = std::make_shared<WebScreenDemoState>();
  // Shared with the caller before anything can fail, so the clock also outlives an early return.
  keepAlive = demo;
  ManualClock& clock = demo->clock.clock();

  auto screen = std::make_shared<DemoStoreScreen>();
  // The installed package as it is; a demo asks no server for a newer one.
  LXWebTemplatesConfiguration configuration = LXWebTemplatesManager::defaultConfiguration();
  configuration.checkURL = nullptr;
  screen->templates = LXWebTemplatesManager::create(configuration);
  screen->setTemplateRootPath(screen->templates->rootPath());
  screen->setTemplateBundlePath(screen->templates->bundlePath());
  // Chosen before the window takes the screen, as reloadData reads the name when it builds the
  // request.
  if (state == "error") screen->templateName = "no-such-template";
  screen->setBarTitle("Store");
  screen->setLeftItem(LXBarViewControllerLeftItemGoBack);
  auto search = LXScreenImageButton::create(LXScreenButtonRole::Search);
  search->sizeToFit();
  screen->setRightItemView(search);
  if (dark) set_lx_style(*screen, 1);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  Ref<LXWebView> webView = screen->webView();
  if (state == "error") {
    // Both conditions are needed: the error view may be up while the web view is still loading.
    // The manual clock stands still during this wait.
    if (!pumpMainUntil([&] { return webView->isShowingErrorView() && !webView->uiWebView()->isLoading(); },
                       kDemoWaitSeconds)) {
      error = demoWaitGaveUp("the missing template did not fail");
      return nullptr;
    }
    // The grace time, the page's fade and the error view's own fade.
    if (!passTimeUntil(clock, [&] { return webView->errorView()->alpha() == 1 && !webView->uiWebView()->isHidden(); })) {
      error = demoWaitGaveUp("the error view did not fade in");
      return nullptr;
    }
    window->layoutIfNeeded();
    return window;
  }
  if (!pumpMainUntil([&] { return screen->rendered.has_value(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the page did not load");
    return nullptr;
  }
  // kCompactSections holds two sections, so any other answer means the page did not take the data.
  if (screen->rendered != "2") {
    error = "the page did not render its sections (" + *screen->rendered + ")";
    return nullptr;
  }
  // Time passes here for "loaded" alone. "loading" goes on with the clock where it stood, which
  // keeps the picture from before any timed step.
  if (state == "loaded" &&
      !passTimeUntil(clock, [&] { return screen->contentShown; })) {
    error = demoWaitGaveUp("the loading view stayed");
    return nullptr;
  }
  if (!webView->uiWebView() || !webView->uiWebView()->updateSnapshotNow()) {
    error = "no snapshot of the page";
    return nullptr;
  }
  window->layoutIfNeeded();
  return window;
}

// Shows the same controls twice, in a light panel above a dark one, so both themes can be compared
// in one picture.
Ref<UIWindow> screenButtonsDemo() {
  // Installed before any view is built, because the kit's theme hook runs as views move to a
  // superview.
  ZKKitInstall();
  Ref<UIWindow> window = UIWindow::create();
  const CGRect bounds = window->bounds();
  // Rounded down so the panels meet on a whole point; the dark one takes the rest. A height of 667
  // gives 333 and 334.
  const double half = std::floor(bounds.size.height / 2);
  for (ZKThemeStyle style : {ZKThemeStyleLight, ZKThemeStyleDark}) {
    const bool dark = style == ZKThemeStyleDark;
    auto panel = UIView::create({0, dark ? half : 0, bounds.size.width, dark ? bounds.size.height - half : half});
    zk_setThemeStyle(*panel, style);
    panel->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
    window->addSubview(panel);

    // A bar row: every role, then a disabled close and a pressed back button.
    const std::pair<LXScreenButtonRole, uint64_t> bar[] = {
        {LXScreenButtonRole::Pop, UIControlStateNormal},         {LXScreenButtonRole::Share, UIControlStateNormal},
        {LXScreenButtonRole::Search, UIControlStateNormal},      {LXScreenButtonRole::Category, UIControlStateNormal},
        {LXScreenButtonRole::Cancellation, UIControlStateNormal},
        {LXScreenButtonRole::Cancellation, UIControlStateDisabled},
        {LXScreenButtonRole::Pop, UIControlStateHighlighted},
    };
    double x = 20;
    for (const auto& [role, state] : bar) {
      auto button = LXScreenImageButton::create(role);
      panel->addSubview(button);
      CGSize size = button->intrinsicContentSize();
      // Centres each button on y = 30 whatever its height: one 44 high starts at y = 8.
      button->setFrame({x, 30 - size.height / 2, size.width, size.height});
      if (state == UIControlStateDisabled) button->setEnabled(false);
      if (state == UIControlStateHighlighted) button->setHighlighted(true);
      // Leaves a gap of 24, so a first button 30 wide puts the next at 20 + 30 + 24 = 74.
      x += size.width + 24;
    }

    auto errorView = LXScreenErrorView::create("LXStoreWorksListViewController.refreshButton.title");
    errorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->addSubview(errorView);
    auto disabled = LXScreenRefreshButton::create("LXStoreCategoryListView.refreshButton.title");
    disabled->setTranslatesAutoresizingMaskIntoConstraints(false);
    disabled->setEnabled(false);
    panel->addSubview(disabled);
    // Activated after both views joined the panel, since constraints between views need a common
    // ancestor. Only positions are fixed here; no width or height is set.
    NSLayoutConstraint::activateConstraints({
        errorView->centerXAnchor()->constraintEqualToAnchor(panel->centerXAnchor()),
        errorView->topAnchor()->constraintEqualToAnchor(panel->topAnchor(), 64),
        disabled->centerXAnchor()->constraintEqualToAnchor(panel->centerXAnchor()),
        disabled->topAnchor()->constraintEqualToAnchor(errorView->bottomAnchor(), 20),
    });
  }
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}
