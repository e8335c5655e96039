#include "platform/web/UIWebView.h"

#include <glib.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/web/WebEngine.h"

namespace {

constexpr double kSynchronousScriptCapSeconds = 5;
constexpr const char* kBridgePrefix = "qor://bridge/";
constexpr const char* kBridgeInstall = "qor://bridge/~install";

// Runs at the start of every document: asks for the bridge, which only a
// trusted page gets.
constexpr const char* kBridgeLoader =
    "(function(){try{var r=new XMLHttpRequest();r.open('GET','qor://bridge/~install',false);r.send();"
    "if(r.status===200&&r.responseText)(0,eval)(r.responseText);}catch(e){}})();";

std::optional<std::string> percentDecoded(const std::string& text) {
  char* decoded = g_uri_unescape_string(text.c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string result(decoded);
  g_free(decoded);
  return result;
}

WebSchemeReply refusal() { return WebSchemeReply{403, "text/plain; charset=utf-8", Data(std::string_view("refused"))}; }

}  // namespace

Ref<UIWebView> UIWebView::create(CGRect frame) { return std::make_shared<UIWebView>(frame); }

UIWebView::UIWebView(CGRect frame) : UIView(frame), scrollView_(UIScrollView::create(CGRect{CGPointZero, frame.size})) {
  setOpaque(true);
  setBackgroundColor(UIColor::whiteColor());
  scrollView_->setBackgroundColor(nullptr);
  addSubview(scrollView_);
  javaScriptContext_.setChangeHandler([this] {
    if (page_ && trusts(page_->url())) page_->evaluateJavaScript(javaScriptContext_.installScript(), nullptr);
  });
}

UIWebView::~UIWebView() {
  *alive_ = false;
  page_.reset();
}

bool UIWebView::ensurePage() {
  if (page_) return true;
  page_ = WebPage::create(this);
  if (!page_) return false;
  page_->addDocumentStartScript(kBridgeLoader);
  sizePage();
  return true;
}

void UIWebView::failForWantOfDisplay() {
  std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) {
      delegate->didFailLoadWithError(*self, NSError::withDescription(WebEngineErrorDomain, WebEngineErrorNoDisplay, "no display"));
    }
  });
}

void UIWebView::sizePage() {
  if (!page_) return;
  page_->setSize(bounds().size.width, bounds().size.height, UIScreen::mainScreen()->scale());
}

void UIWebView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  scrollView_->setFrame(CGRect{CGPointZero, frame.size});
  sizePage();
}

void UIWebView::setBounds(CGRect bounds) {
  UIView::setBounds(bounds);
  scrollView_->setFrame(CGRect{CGPointZero, bounds.size});
  sizePage();
}

bool UIWebView::displayLayer(CALayer&) {
  // The contents are the page's snapshot; nothing is drawn over them here.
  return true;
}

void UIWebView::loadRequest(const NSURLRequest& request) {
  request_ = request;
  if (!ensurePage()) return failForWantOfDisplay();
  page_->loadRequest(request);
}

void UIWebView::loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL) {
  request_ = NSURLRequest(baseURL ? baseURL : NSURL::URLWithString("about:blank"));
  if (!ensurePage()) return failForWantOfDisplay();
  page_->loadHTML(html, baseURL ? baseURL->absoluteString() : "");
}

void UIWebView::stopLoading() {
  if (page_) page_->stopLoading();
}

bool UIWebView::isLoading() const { return page_ && page_->isLoading(); }

std::optional<std::string> UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  if (!page_) return std::nullopt;
  auto answer = std::make_shared<std::optional<std::string>>();
  page_->evaluateJavaScript(script, [answer](const WebScriptResult& result) { *answer = result.error ? "" : result.text; });
  WebEngine::shared().iterateUntil([answer] { return answer->has_value(); }, kSynchronousScriptCapSeconds);
  requestSnapshot();
  return answer->value_or("");
}

void UIWebView::evaluateJavaScript(const std::string& script,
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

void UIWebView::setTrustedDirectory(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  trustedDirectory_ = std::move(directory);
}

bool UIWebView::trusts(const std::string& url) const {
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

void UIWebView::requestSnapshot() {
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

bool UIWebView::updateSnapshotNow(double capSeconds) {
  if (!page_) return false;
  requestSnapshot();
  uint64_t generation = snapshotGeneration_;
  auto before = layer()->contents();
  bool came = false;
  std::weak_ptr<bool> alive = alive_;
  double scale = UIScreen::mainScreen()->scale();
  page_->takeSnapshot([this, alive, generation, scale, &came](Ref<CGImage> image) {
    came = true;
    if (alive.expired() || !image || generation != snapshotGeneration_) return;
    layer()->setContentsScale(scale);
    layer()->setContents(image);
  });
  return WebEngine::shared().iterateUntil([&came] { return came; }, capSeconds) && layer()->contents() != nullptr;
}

void UIWebView::tapAt(CGPoint point) {
  if (page_) page_->click(point.x, point.y);
}

void UIWebView::decideNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) {
  bool allow = true;
  if (auto delegate = delegate_.lock()) {
    allow = delegate->shouldStartLoadWithRequest(*this, navigation.request,
                                                 static_cast<UIWebViewNavigationType>(navigation.type));
  }
  if (allow && navigation.mainFrame && !navigation.newWindow) request_ = navigation.request;
  decide(allow);
}

void UIWebView::pageLoadStarted() {
  loadFailed_ = false;
  if (auto delegate = delegate_.lock()) delegate->webViewDidStartLoad(*this);
}

void UIWebView::pageLoadFinished() {
  requestSnapshot();
  // WebKit ends a failed load as well; its delegate heard of the failure.
  if (loadFailed_) return;
  // The proxy scroll view learns the page's extent.
  std::weak_ptr<bool> alive = alive_;
  page_->evaluateJavaScript(
      "[window.scrollX,window.scrollY,document.documentElement.scrollWidth,document.documentElement.scrollHeight]",
      [this, alive](const WebScriptResult& result) {
        if (alive.expired() || !result.value.isArray() || result.value.arrayItems().size() != 4) return;
        const auto& numbers = result.value.arrayItems();
        scrollView_->setContentSize({numbers[2].asDouble(), numbers[3].asDouble()});
        scrollView_->setContentOffset({numbers[0].asDouble(), numbers[1].asDouble()});
      });
  if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

void UIWebView::pageLoadFailed(const Ref<NSError>& error) {
  loadFailed_ = true;
  if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, error);
}

std::optional<WebSchemeReply> UIWebView::pageSchemeRequest(const std::string& url, const Data&) {
  if (!url.starts_with(kBridgePrefix)) return schemeHandler_ ? schemeHandler_(url) : std::nullopt;
  if (!page_ || !trusts(page_->url())) return refusal();
  if (url == kBridgeInstall) {
    return WebSchemeReply{200, "text/javascript; charset=utf-8", Data(javaScriptContext_.installScript())};
  }
  // qor://bridge/OBJECT/FUNCTION?ARGUMENTS (a JSON array of strings)
  std::string rest = url.substr(std::string_view(kBridgePrefix).size());
  size_t slash = rest.find('/');
  size_t question = rest.find('?');
  if (slash == std::string::npos || question == std::string::npos || question < slash) return refusal();
  auto object = percentDecoded(rest.substr(0, slash));
  auto function = percentDecoded(rest.substr(slash + 1, question - slash - 1));
  auto argumentsText = percentDecoded(rest.substr(question + 1));
  if (!object || !function || !argumentsText) return refusal();
  std::vector<std::string> arguments;
  if (auto parsed = NSJSONSerialization::JSONObjectWithData(Data(*argumentsText)); parsed && parsed->isArray()) {
    for (const auto& item : parsed->arrayItems()) arguments.push_back(item.isString() ? item.string() : "");
  }
  auto answer = javaScriptContext_.call(*object, *function, arguments);
  if (!answer) return WebSchemeReply{404, "text/plain; charset=utf-8", Data(std::string_view("no such function"))};
  return WebSchemeReply{200, "text/plain; charset=utf-8", Data(*answer)};
}
