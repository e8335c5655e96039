/*
 * Builds a window in which a plain title bar sits above a web view showing the store page filled
 * with sample sections. webPageDemo loads the page, pumps the main loop until LoadWatcher reports
 * an end or a failure, then hands kSections to the page's script and takes a snapshot. That order
 * matters: the script needs the loaded page, and the snapshot should show the rendered sections.
 * Each failure fills the error text and returns null.
 */
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/web/UIWebView.h"
#include "tools/qor/WebPageDemo.h"
#include "tools/qor/WebScreenDemos.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

constexpr double kBarHeight = 64;
constexpr double kStatusBarHeight = 20;

// What the store's index call hands its page.
constexpr const char* kSections = R"([
 {"title": "New this week", "works": [
  {"id": 101, "title": "The Lighthouse Keeper's Ledger", "author": "Mara Quill",
   "abstract": "A keeper counts ships, storms and one letter that never arrives."},
  {"id": 102, "title": "山中的书店", "author": "林 远",
   "abstract": "一家只在雨天开门的书店，和它的最后一位常客。"},
  {"id": 103, "title": "Field Notes on Quiet Machines", "author": "Ivo Brandt",
   "abstract": "Essays on clocks, looms and the people who mend them."}]},
 {"title": "Editors' picks", "works": [
  {"id": 201, "title": "Salt & Cedar", "author": "Ana Ruiz",
   "abstract": "Two families, one orchard and a <contested> boundary stone."},
  {"id": 202, "title": "A Short History of Long Walks", "author": "Tomas Ek",
   "abstract": "From pilgrim roads to city strolls."}]}
])";

// JSON text as the body of a single-quoted script string.
std::string singleQuoted(const std::string& text) {
  std::string out;
  // A quote or backslash gains a backslash and a line break becomes the two characters \n, since
  // either would otherwise end or break the script string. "Keeper's" turns into "Keeper\'s",
  // which the script engine reads back as the original text.
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// One of the two fields changes when the load ends; until then both keep their start values, which
// is what the wait tests.
struct LoadWatcher : UIWebViewDelegate {
  bool finished = false;
  Ref<NSError> failure;
  void webViewDidFinishLoad(UIWebView&) override { finished = true; }
  void didFailLoadWithError(UIWebView&, const Ref<NSError>& error) override { failure = error; }
};

}  // namespace

Ref<UIWindow> webPageDemo(std::string& error) {
  auto manager = LXWebTemplatesManager::create(LXWebTemplatesManager::defaultConfiguration());
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(UIColor::whiteColor());
  window->makeKeyAndVisible();
  CGRect bounds = window->bounds();

  Ref<UIView> bar = UIView::create(CGRectMake(0, 0, bounds.size.width, kBarHeight));
  bar->setBackgroundColor(UIColor::colorWithRed(248 / 255.0, 249 / 255.0, 249 / 255.0, 1));
  // The title takes the bar below the status bar: 64 - 20 leaves a label 44 high.
  Ref<UILabel> title = UILabel::create(CGRectMake(0, kStatusBarHeight, bounds.size.width, kBarHeight - kStatusBarHeight));
  title->setText("Store");
  title->setFont(UIFont::boldSystemFontOfSize(17));
  title->setTextAlignment(NSTextAlignmentCenter);
  bar->addSubview(title);
  Ref<UIView> hairline = UIView::create(CGRectMake(0, kBarHeight - 0.5, bounds.size.width, 0.5));
  hairline->setBackgroundColor(UIColor::colorWithRed(221 / 255.0, 221 / 255.0, 221 / 255.0, 1));
  bar->addSubview(hairline);

  auto webView = UIWebView::create(CGRectMake(0, kBarHeight, bounds.size.width, bounds.size.height - kBarHeight));
  webView->setTrustedDirectory(manager->rootPath());
  // Static, so the watcher outlives this call along with the returned window.
  static auto watcher = std::make_shared<LoadWatcher>();
  webView->setDelegate(watcher);
  window->addSubview(webView);
  window->addSubview(bar);

  manager->confineTemplatePages(*webView);
  webView->loadRequest(NSURLRequest(manager->URLForResource("store-index", "html")));
  // A failure ends the wait as well, so a broken page is reported without using up the allowance.
  pumpMainUntil([&] { return watcher->finished || watcher->failure; }, kDemoWaitSeconds);
  if (!watcher->finished) {
    error = watcher->failure ? watcher->failure->localizedDescription() : demoWaitGaveUp("the page did not load");
    return nullptr;
  }
  auto rendered = webView->stringByEvaluatingJavaScriptFromString("renderSections('" + singleQuoted(kSections) + "')");
  // The result comes back as text, and kSections holds two sections.
  if (rendered != "2") {
    error = "the page did not render its sections";
    return nullptr;
  }
  if (!webView->updateSnapshotNow()) {
    error = "no snapshot of the page";
    return nullptr;
  }
  return window;
}
