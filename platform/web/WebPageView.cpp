#include "platform/web/WebPageView.h"

#include <glib.h>

#include "platform/dispatch/DispatchQueue.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/web/WebEngine.h"

namespace {
constexpr const char* kBridgePrefix = "qor://bridge/";
}  // namespace

WebSchemeReply WebBridgeRefusal() {
  return WebSchemeReply{403, "text/plain; charset=utf-8", Data(std::string_view("refused"))};
}

WebPageView::WebPageView(CGRect frame)
    : UIView(frame), scrollView_(UIScrollView::create(CGRect{CGPointZero, frame.size})) {
  WebEngine::prepareUserAgentForNewView();
  setOpaque(true);
  setBackgroundColor(UIColor::whiteColor());
  scrollView_->setBackgroundColor(nullptr);
  addSubview(scrollView_);
}

WebPageView::~WebPageView() {
  *alive_ = false;
  page_.reset();
}

WebPage* WebPageView::page() {
  if (page_) return page_.get();
  page_ = WebPage::create(this);
  if (!page_) return nullptr;
  sizePage();
  pageWasCreated(*page_);
  return page_.get();
}

void WebPageView::sizePage() {
  if (page_) page_->setSize(bounds().size.width, bounds().size.height, UIScreen::mainScreen()->scale());
}

void WebPageView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  scrollView_->setFrame(CGRect{CGPointZero, frame.size});
  sizePage();
}

void WebPageView::setBounds(CGRect bounds) {
  UIView::setBounds(bounds);
  scrollView_->setFrame(CGRect{CGPointZero, bounds.size});
  sizePage();
}

bool WebPageView::displayLayer(CALayer&) {
  // The contents are the page's snapshot; nothing is drawn over them here.
  return true;
}

void WebPageView::setTrustedDirectory(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  trustedDirectory_ = std::move(directory);
}

bool WebPageView::trusts(const std::string& url) const {
  if (trust_) return trust_(url);
  if (trustedDirectory_.empty()) return false;
  char* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  if (!path) return false;
  std::string file(path);
  g_free(path);
  // ".." would climb out of the directory, so a path holding it is never trusted.
  if (file.find("/../") != std::string::npos || file.ends_with("/..")) return false;
  return file.starts_with(trustedDirectory_ + "/");
}

bool WebPageView::trustsCurrentPage() const { return page_ && trusts(page_->url()); }

std::optional<WebSchemeReply> WebPageView::pageSchemeRequest(const std::string& url, const Data&) {
  if (url.starts_with(kBridgePrefix)) {
    if (!trustsCurrentPage()) return WebBridgeRefusal();
    return bridgeRequest(url);
  }
  return schemeHandler_ ? schemeHandler_(url) : std::nullopt;
}

void WebPageView::requestSnapshot() {
  if (!page_) return;
  uint64_t generation = ++snapshotGeneration_;
  std::weak_ptr<bool> alive = alive_;
  double scale = UIScreen::mainScreen()->scale();
  page_->takeSnapshot([this, alive, generation, scale](Ref<CGImage> image) {
    if (alive.expired() || !image || generation != snapshotGeneration_) return;
    layer()->setContentsScale(scale);
    layer()->setContents(image);
  });
}

bool WebPageView::updateSnapshotNow(double capSeconds) {
  if (!page_) return false;
  uint64_t generation = ++snapshotGeneration_;
  auto came = std::make_shared<bool>(false);
  std::weak_ptr<bool> alive = alive_;
  double scale = UIScreen::mainScreen()->scale();
  page_->takeSnapshot([this, alive, generation, scale, came](Ref<CGImage> image) {
    *came = true;
    if (alive.expired() || !image || generation != snapshotGeneration_) return;
    layer()->setContentsScale(scale);
    layer()->setContents(image);
  });
  return WebEngine::shared().iterateUntil([came] { return *came; }, capSeconds) && layer()->contents() != nullptr;
}

void WebPageView::mirrorScrollPosition() {
  if (!page_) return;
  std::weak_ptr<bool> alive = alive_;
  page_->evaluateJavaScript(
      "[window.scrollX,window.scrollY,document.documentElement.scrollWidth,document.documentElement.scrollHeight]",
      [this, alive](const WebScriptResult& result) {
        if (alive.expired() || !result.value.isArray() || result.value.arrayItems().size() != 4) return;
        const auto& numbers = result.value.arrayItems();
        scrollView_->setContentSize({numbers[2].asDouble(), numbers[3].asDouble()});
        scrollView_->setContentOffset({numbers[0].asDouble(), numbers[1].asDouble()});
        requestSnapshot();
      });
}

void WebPageView::tapAt(CGPoint point) {
  if (page_) page_->click(point.x, point.y);
}

void WebPageView::scrollPageTo(CGPoint offset) {
  if (!page_) return;
  page_->setScrollOffset(offset.x, offset.y);
  mirrorScrollPosition();
}

void WebPageView::reportNoDisplay(std::function<void(const Ref<NSError>&)> report) {
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main()->async([alive, report] {
    if (alive.expired()) return;
    report(NSError::withDescription(WebEngineErrorDomain, WebEngineErrorNoDisplay, "no display"));
  });
}

void WebPageView::evaluateJavaScript(const std::string& script,
                                     std::function<void(const Value&, const Ref<NSError>&)> completion) {
  if (!page_) {
    if (completion) {
      DispatchQueue::main()->async([completion] {
        completion(Value(), NSError::withDescription(WebEngineErrorDomain, WebEngineErrorNoDisplay, "no page"));
      });
    }
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  page_->evaluateJavaScript(script, [this, alive, completion](const WebScriptResult& result) {
    if (alive.expired()) return;
    requestSnapshot();
    if (completion) completion(result.value, result.error);
  });
}
