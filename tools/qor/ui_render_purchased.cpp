/*
 * Renders the purchased-works view as a filled list, an empty list or a failed load, with canned
 * answers in place of a server. The works request captures the wanted state and replies on the
 * main queue, so the view goes through its own loading path. The order is fixed: wait for the web
 * page, reload, wait for that state's outcome, then let the fades or status changes play out on
 * the manual clock. Waits that give up return null with a message in error.
 */
#include "library/LXPurchasedView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSURLResponse.h"
#include "platform/web/WebEngine.h"
#include "tools/qor/PurchasedDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {


// A first page of the reader's works: titles in both scripts, one of them long.
Value::Array purchasedDemoWorks() {
  const char* titles[] = {"The Harbour and the Garden", "山中的书店",
                          "Field Notes on Quiet Machines", "Salt & Cedar",
                          "A Short History of Long Walks", "灯塔看守人的账本",
                          "The Lighthouse Keeper's Ledger, Being an Account of Ships and Storms",
                          "Winter Orchard", "河流的另一边"};
  const char* authors[] = {"Mara Quill", "林 远", "Ivo Brandt", "Ana Ruiz", "Tomas Ek", "周 岚"};
  Value::Array works;
  uint64_t id = 1;
  for (const char* title : titles) {
    // Ids count from 1, and the status script in purchasedDemo() addresses works by them. Six
    // authors are dealt out over nine titles in turn: work 7 gets index (7 - 1) % 6 = 0, the first
    // author again.
    works.push_back(Value::dictionary({{"id", id}, {"title", title}, {"author", authors[(id - 1) % 6]}}));
    ++id;
  }
  return works;
}

// The view is declared after the clock and therefore released before it.
struct PurchasedDemoState {
  ScopedManualClock clock;
  Ref<LXPurchasedView> view;
};

}  // namespace

Ref<UIWindow> purchasedDemo(const std::string& state, std::shared_ptr<void>& keepAlive, std::string& error) {
  // Checked before any setup, so an unknown state leaves keepAlive untouched.
  if (state != "list" && state != "empty" && state != "failed") {
    error = "unknown state '" + state + "' (known: list, empty, failed)";
    return nullptr;
  }
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<PurchasedDemoState>();
  keepAlive = demo;
  ManualClock& clock = demo->clock.clock();

  // The installed package as it is; a demo asks no server for a newer one.
  LXWebTemplatesConfiguration configuration = LXWebTemplatesManager::defaultConfiguration();
  configuration.checkURL = nullptr;
  auto templates = LXWebTemplatesManager::create(configuration);

  LXPurchasedLibraryRequests requests;
  // The state is captured by copy because the view can call this after purchasedDemo() has
  // returned. The unnamed arguments are ignored: every call gets the same answer.
  requests.getMyWorks = [state](uint64_t, const std::vector<uint64_t>&, LXAPITask::Success success,
                                LXAPITask::Failure failure) {
    if (state == "failed") {
      // Answering from the main queue rather than at once means the request call has returned
      // before its callback runs, as with a real network reply.
      DispatchQueue::main()->async([failure] {
        failure(nullptr, NSError::withDescription("NSURLErrorDomain", -1004, "Could not connect to the server."),
                nullptr, Value());
      });
      return;
    }
    const Value::Array page = state == "list" ? purchasedDemoWorks() : Value::Array();
    NSHTTPHeaderFields fields;
    // The header gives 30 against the nine works sent, as for the first page of a longer list.
    fields["X-Count"] = state == "list" ? "30" : "0";
    auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("http://127.0.0.1/works/library"), 200,
                                                        fields);
    DispatchQueue::main()->async([success, response, page] { success(nullptr, response, Value(page)); });
  };
  // A search gets no answer, neither success nor failure.
  requests.searchMyWorks = [](const std::string&, uint64_t, LXAPITask::Success, LXAPITask::Failure) {};

  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  demo->view = LXPurchasedView::create(root->view()->bounds(), requests, templates);
  root->view()->setBackgroundColor(UIColor::whiteColor());
  root->view()->addSubview(demo->view);
  window->layoutIfNeeded();
  Ref<LXPurchasedView> view = demo->view;
  // The reload below has to wait for this, since the works are shown by the web page. The wait is
  // capped so that a page that fails to load ends in an error instead of a hang.
  if (!pumpMainUntil([&] { return view->isWebViewLoaded(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the page did not load");
    return nullptr;
  }
  view->reloadData();
  // A failed load is over when nothing is being fetched any more, so this state has its own wait
  // and never reaches the isLoaded() check below.
  if (state == "failed") {
    // The message fades in over a few frames.
    passTimeUntil(clock, [&] { return !view->isLoadingMoreTriggered() && !view->loadingSession()->isLoading(); });
    clock.advance(0.3);
    pumpMainUntilIdle();
    return window;
  }
  if (!pumpMainUntil([&] { return view->isLoaded(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the works did not arrive");
    return nullptr;
  }
  if (state == "empty") {
    if (!passTimeUntil(clock, [&] { return view->emptyHintLabel()->alpha() == 1; })) {
      error = demoWaitGaveUp("the hint did not fade in");
      return nullptr;
    }
    // The fade's last frames.
    clock.advance(0.4);
    pumpMainUntilIdle();
    return window;
  }
  // Every state the page knows, as the shelf and the downloads would report them.
  view->webView()->stringByEvaluatingJavaScriptFromString(
      "changeStatus('2', 'downloading');updateDownloadProgress('2', 38);changeStatus('3', 'downloaded');"
      "changeStatus('4', 'pause');changeStatus('5', 'error');changeStatus('6', 'pending');");
  // The script gave works 2 to 6 a status each; 1 and 7 to 9 keep the look they loaded with. Three
  // seconds then pass on the manual clock before the picture.
  passTime(clock, 3);
  return window;
}
