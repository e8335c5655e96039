/*
 * Shows a template page under the bar and decides what that page may navigate to. Loading the view
 * creates the web view with this controller as its delegate; from then on each reload of the inner
 * views sets the inset again and, for subclasses that load content, calls reloadData. A navigation
 * is tried as an in-page action, then offered to the app's opener, and what is left may load only
 * if pageMayLoad finds it among the template files. The opener is one value for the whole process,
 * guarded by a mutex.
 */
#include "web/base/LXWebViewController.h"

#include <filesystem>
#include <mutex>

#include "app/LXAppContext.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIScreen.h"
#include "ui/bars/LXBarView.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebLoadingView.h"
#include "web/base/LXWebTemplatesManager.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWebActionHost = "web_action";

std::mutex& openerLock() {
  static std::mutex lock;
  return lock;
}
LXWebViewController::URLOpener& sharedOpener() {
  static LXWebViewController::URLOpener opener;
  return opener;
}

// The search goes on after the inserted text, so a replacement that contains `from` is not matched
// again; turning one backslash into two would otherwise never end. `from` must not be empty, since
// an empty one is found at every position.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Whether `path` names something strictly inside `root`, both taken as they
// are (absolute and normalised).
bool isInside(const fs::path& path, const fs::path& root) {
  // An empty root is a prefix of every path, so it has to be refused here. realPath gives an empty
  // path on failure, which makes a root that cannot be resolved contain nothing.
  if (root.empty()) return false;
  // Paths are compared component by component, not as text: "/t/pages2/a" is not inside
  // "/t/pages", as "pages2" differs from "pages". The root itself is not inside either, because no
  // component of the path is left over.
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end() && fileAt != path.end();
}

// Follows links in the part of the path that exists and normalises the rest, so a missing file
// still gives a path. On an error the result is empty, which the callers take as a refusal.
fs::path realPath(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  return error ? fs::path() : real;
}

}  // namespace

std::string stringAsJSONParameter(const std::string& json) {
  std::string escaped = json;
  // Backslashes go first. Were apostrophes escaped before them, the backslash just added would be
  // doubled too: it's would become it\\'s, where the apostrophe ends the page's string, instead of
  // it\'s.
  replaceAll(escaped, "\\", "\\\\");
  replaceAll(escaped, "'", "\\'");
  // Line terminators in JavaScript source; as escapes the page's JSON.parse
  // gives back the very characters.
  replaceAll(escaped, "\u2028", "\\u2028");
  replaceAll(escaped, "\u2029", "\\u2029");
  return escaped;
}

Ref<LXRouter> LXWebViewController::router() const {
  if (router_) return router_;
  return LXAppContext::sharedContext()->router();
}

void LXWebViewController::setURLOpener(URLOpener opener) {
  std::lock_guard guard(openerLock());
  sharedOpener() = std::move(opener);
}

std::string LXWebViewController::templateRootPath() const {
  if (!templateRootPath_.empty()) return templateRootPath_;
  // The manager that made the page's URL, whatever the app home is now.
  return LXWebTemplatesManager::sharedManager()->rootPath();
}

std::string LXWebViewController::templateBundlePath() const {
  if (!templateBundlePath_.empty()) return templateBundlePath_;
  return LXWebTemplatesManager::sharedManager()->bundlePath();
}

void LXWebViewController::loadView() {
  LXBarViewController::loadView();
  loadWebView();
}

void LXWebViewController::loadWebView() {
  webView_ = LXWebView::create(CGRectZero);
  // The controller owns the web view through webView_, so the way back is weak; a strong one would
  // be a cycle that keeps both alive.
  webView_->setDelegate(Weak<LXWebViewDelegate>(selfAs<LXWebViewController>()));
  contentView()->addSubview(webView_);
}

void LXWebViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  if (webView_) webView_->setFrame(contentView()->bounds());
}

void LXWebViewController::viewWillAppear(bool animated) {
  LXBarViewController::viewWillAppear(animated);
  // Coming back to the screen retries a load that ended in the error view; a page that is showing
  // properly is left as it is.
  if (webView_ && webView_->isShowingErrorView() && implementsReloadData()) reloadData();
}

void LXWebViewController::updateAppearance() {
  LXBarViewController::updateAppearance();
  if (!webView_) return;
  bool dark = lx_style(*this) == 1;
  webView_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  webView_->defaultLoadingView()->setStyle(dark ? 1 : 0);
  webView_->defaultErrorView()->setStyle(dark ? 1 : 0);
}

void LXWebViewController::didReceiveMemoryWarning() {
  if (webView_) webView_->releaseResources();
}

double LXWebViewController::barContentInsetTop() const {
  double top = bar()->frame().size.height;
  // The bottom line is one pixel thick, so its height in points depends on the screen: a 64 point
  // bar at scale 2 gives 64 - 0.5 = 63.5, and the content starts under the line rather than below
  // it.
  if (bar()->showsBottomLine()) top -= 1.0 / UIScreen::mainScreen()->scale();
  return top;
}

void LXWebViewController::applyInsets() {
  auto scrollView = webView_ ? webView_->scrollView() : nullptr;
  if (!scrollView) return;
  UIEdgeInsets insets{barContentInsetTop(), 0, 0, 0};
  // The platform's scroll view draws no indicators, so the content inset is all there is to set.
  scrollView->setContentInset(insets);
}

void LXWebViewController::lx_webViewDidReloadContentViews(LXWebView&) {
  // The inset belongs to the scroll view that was just replaced, so it is set on the new one
  // before any content is asked for.
  applyInsets();
  if (implementsReloadData()) reloadData();
}

int64_t LXWebViewController::lx_webViewActionPolicy(LXWebView&, const NSURLRequest& request, int64_t) {
  const Ref<NSURL>& url = request.URL();
  std::string address = url ? url->absoluteString() : "";
  auto parsed = LXRouteURL::parse(address);
  // An action is cancelled as a navigation even when the subclass ignores it, so the web view
  // never tries to load the address. The scheme is checked by the router, and the same host under
  // a foreign scheme falls through to the checks below.
  if (parsed && parsed->host == kWebActionHost && router()->isValidScheme(parsed->scheme)) {
    handleWebViewActionWithURL(url);
    return LXWebViewActionPolicyCancel;
  }
  // The opener is asked about every other address, the page's own files and about:blank included,
  // so it must return false for those or the page will not load.
  if (url && promptAndOpenURL(url)) return LXWebViewActionPolicyCancel;
  // What the opener leaves the page may load only if it is the page's own.
  if (pageMayLoad(url)) return LXWebViewActionPolicyAllow;
  NSLog("Template page: refused to load %s", address.c_str());
  return LXWebViewActionPolicyCancel;
}

bool LXWebViewController::pageMayLoad(const Ref<NSURL>& url) const {
  if (!url) return false;
  if (url->absoluteString() == "about:blank") return true;
  if (url->scheme() != "file") return false;
  // Decoding has to come before normalising. With the root "/t", "/t/%2e%2e/x" decodes to
  // "/t/../x" and normalises to "/x", which is refused; undecoded, the dots would pass as an
  // ordinary directory name.
  auto path = zk_stringByRemovingPercentEncoding(url->path());
  if (!path) return false;
  const fs::path file = fs::path(*path).lexically_normal();
  fs::path root = fs::path(templateRootPath()).lexically_normal();
  // A root written with a trailing slash ends in an empty component that no file path matches:
  // "/t/pages/" is cut to "/t/pages" first.
  if (!root.has_filename()) root = root.parent_path();
  if (!isInside(file, root)) return false;
  // Where the file really is counts too, so a link cannot lead out; the
  // built-in version links its files to the app's own package.
  const fs::path real = realPath(file);
  if (real.empty()) return false;
  return isInside(real, realPath(templateRootPath())) || isInside(real, realPath(templateBundlePath()));
}

bool LXWebViewController::promptAndOpenURL(const Ref<NSURL>& url) {
  URLOpener opener;
  {
    // The opener is copied under the lock and called after it is released. It may then run for
    // long, or call setURLOpener itself, without blocking on this mutex, and a replacement made
    // meanwhile does not destroy the function being run.
    std::lock_guard guard(openerLock());
    opener = sharedOpener();
  }
  return opener && opener(url, *this);
}
