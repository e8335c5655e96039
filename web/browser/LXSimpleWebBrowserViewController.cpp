#include "web/browser/LXSimpleWebBrowserViewController.h"

#include <algorithm>

#include "app/LXAPISession.h"
#include "app/LXAPISessionStorage.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXScreenTracking.h"
#include "foundation/ZKKVOController.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/LXShareSheet.h"
#include "web/base/LXScreenImageButton.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"

namespace {

constexpr double kProgressHeight = 2;
constexpr double kProgressDuration = 0.27;
constexpr double kProgressFadeDelay = 0.1;

// The page's preview: {"image", "description"} from its metas, as JSON text.
constexpr const char* kMetaScript =
    "JSON.stringify({image: ((document.querySelector('meta[property=\"og:image\"]') || {}).content || ''),"
    " description: ((document.querySelector('meta[name=\"description\"]') || {}).content || '')})";

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

Ref<LXSimpleWebBrowserViewController> LXSimpleWebBrowserViewController::initWithURL(const std::string& url) {
  return std::make_shared<LXSimpleWebBrowserViewController>(url);
}

LXSimpleWebBrowserViewController::~LXSimpleWebBrowserViewController() { cancelPreviewImage(); }

std::string LXSimpleWebBrowserViewController::publisherDomain() const {
  return domain_.empty() ? LXPublisherDefaultDomain() : domain_;
}

std::string LXSimpleWebBrowserViewController::networkBaseURL() const {
  return network_.empty() ? LXPublisherDefaultNetworkBaseURL() : network_;
}

bool LXSimpleWebBrowserViewController::isSharable() const {
  return !isViewLoaded() || !shareButton_->isHidden();
}

void LXSimpleWebBrowserViewController::setSharable(bool sharable) {
  loadViewIfNeeded();
  shareButton_->setHidden(!sharable);
}

void LXSimpleWebBrowserViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXSimpleWebBrowserViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  Weak<LXSimpleWebBrowserViewController> weak = selfAs<LXSimpleWebBrowserViewController>();
  webView_ = WKWebView::create();
  webView_->setNavigationDelegate(Weak<WKNavigationDelegate>(selfAs<LXSimpleWebBrowserViewController>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  // The bridge only builds addresses, and still only the publisher's own
  // pages get it: a script at document start, before the page's own.
  webView_->addUserScriptAtDocumentStart(LXPublisherOnlyScript(publisherDomain(), LXSimpleWebBrowserBridgeScript()));
  root->addSubview(webView_);
  titleBar_ = LXScreenTitleBar::create();
  root->addSubview(titleBar_);
  popButton_ = LXScreenImageButton::create(LXScreenButtonRole::Pop);
  popButton_->addTarget(popButton_, "_didClickPopButton:", UIControlEventTouchUpInside,
                        [weak](UIResponder&, NSObject*, UIEvent*) {
                          auto self = weak.lock();
                          if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
                        });
  titleBar_->setLeftButton(popButton_);
  shareButton_ = LXScreenImageButton::create(LXScreenButtonRole::Share);
  shareButton_->addTarget(shareButton_, "_didClickShareButton:", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            if (auto self = weak.lock())
                              self->share(self->shareButton_->frame(), self->shareButton_->superview().get());
                          });
  titleBar_->setRightButton(shareButton_);
  progressView_ = UIView::create();
  progressView_->setUserInteractionEnabled(false);
  root->addSubview(progressView_);
  themeStyleDidChange();
  zk_observeObject(this, webView_.get(), std::vector<std::string>{"title", "URL", "estimatedProgress"},
                   NSKeyValueObservingOptionNew,
                   ZKKVOBlock([weak](NSObject*, NSObject*, const std::string& key, const NSKeyValueChangeRecord&) {
                     auto self = weak.lock();
                     if (!self) return;
                     if (key == "title") self->titleBar_->titleLabel()->setText(self->webView_->title());
                     if (key == "URL" && !self->webView_->URL().empty()) self->url_ = self->webView_->URL();
                     if (key == "estimatedProgress") self->progressDidChange(self->webView_->estimatedProgress());
                   }));
  std::string apiKey = LXEnvProduction::sharedEnv()->APIClientID();
  if (auto request = LXPublisherPageRequest(url_, publisherDomain(), networkBaseURL(), apiKey, LXPublisherAccessToken()))
    webView_->loadRequest(*request);
  lx_updateTrackingInfo(*this, Value::dictionary({{"url", url_}}));
}

void LXSimpleWebBrowserViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  titleBar_->placeInScreen(b.size.width, lx_statusBarHeight(*this));
  double separatorTop = titleBar_->separatorView()->frame().origin.y;
  progressView_->setFrame({0, separatorTop - kProgressHeight, b.size.width * std::clamp(progress_, 0.0, 1.0),
                           kProgressHeight});
  webView_->setFrame(b);
  if (auto scroll = webView_->scrollView()) scroll->setContentInset({CGRectGetMaxY(titleBar_->frame()), 0, 0, 0});
}

void LXSimpleWebBrowserViewController::progressDidChange(double progress) {
  progress_ = progress;
  Weak<LXSimpleWebBrowserViewController> weak = selfAs<LXSimpleWebBrowserViewController>();
  UIView::animateWithDuration(progress > 0 ? kProgressDuration : 0, [weak] {
    if (auto self = weak.lock()) self->viewDidLayoutSubviews();
  });
  if (progress < 1) {
    UIView::animateWithDuration(kProgressDuration, [weak] {
      if (auto self = weak.lock()) self->progressView_->setAlpha(1);
    });
    return;
  }
  UIView::animateWithDuration(
      kProgressDuration, kProgressFadeDelay, 0,
      [weak] {
        if (auto self = weak.lock()) self->progressView_->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self || self->progress_ < 1) return;
        self->progress_ = 0;
        self->viewDidLayoutSubviews();
      });
}

void LXSimpleWebBrowserViewController::decidePolicyForNavigationAction(
    WKWebView& web, const WKNavigationAction& action, std::function<void(WKNavigationActionPolicy)> decisionHandler) {
  const Ref<NSURL>& target = action.request.URL();
  if (!target) return decisionHandler(WKNavigationActionPolicy::Cancel);
  const std::string address = target->absoluteString();
  if (address == url_ || withoutFragment(address) == withoutFragment(url_))
    return decisionHandler(WKNavigationActionPolicy::Allow);
  const bool tapped = action.navigationType == WKNavigationType::LinkActivated;
  std::string scheme = target->scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "qor") {
    // Only the publisher's own pages may ask anything of the app.
    std::string shown = web.URL();
    if (!shown.empty() && !LXIsPublisherPageURL(shown, publisherDomain())) {
      NSLog("Browser: refused %s from %s", address.c_str(), shown.c_str());
      refused_.push_back(address);
      return decisionHandler(WKNavigationActionPolicy::Cancel);
    }
    if (tapped || action.navigationType == WKNavigationType::Other) {
      if (auto frame = LXSimpleWebBrowserShareButtonFrame(address)) {
        share(*frame, webView_ ? webView_->scrollView().get() : nullptr);
        return decisionHandler(WKNavigationActionPolicy::Cancel);
      }
    }
  }
  Value options = LXWebNavigationOpenerOptions(tapped, kClassName, web.URL());
  if (LXURLOpener::sharedOpener()->zk_openURL(address, options)) return decisionHandler(WKNavigationActionPolicy::Cancel);
  // What the opener leaves loads in the page, if it is a web page at all.
  decisionHandler(scheme == "http" || scheme == "https" ? WKNavigationActionPolicy::Allow
                                                         : WKNavigationActionPolicy::Cancel);
}

void LXSimpleWebBrowserViewController::didStartProvisionalNavigation(WKWebView&) {
  titleBar_->titleLabel()->setText("");
  shareButton_->setEnabled(false);
  cancelPreviewImage();
  description_.clear();
  imageURL_.clear();
  image_.reset();
}

void LXSimpleWebBrowserViewController::didFinishNavigation(WKWebView& web) {
  shareButton_->setEnabled(true);
  Weak<LXSimpleWebBrowserViewController> weak = selfAs<LXSimpleWebBrowserViewController>();
  web.evaluateJavaScript(kMetaScript, [weak](const Value& result, const Ref<NSError>&) {
    auto self = weak.lock();
    if (!self || !result.isString()) return;
    auto meta = NSJSONSerialization::JSONObjectWithData(Data(result.string()));
    if (!meta || !meta->isDictionary()) return;
    if (const std::string* text = (*meta)["description"].stringIf(); text && !text->empty()) self->description_ = *text;
    const std::string* image = (*meta)["image"].stringIf();
    if (!image || image->empty()) return;
    // Relative addresses count against the page; only web images are fetched.
    Ref<NSURL> page = NSURL::URLWithString(self->webView_->URL());
    Ref<NSURL> resolved = page ? NSURL::URLWithString(*image, *page) : NSURL::URLWithString(*image);
    if (resolved && (resolved->scheme() == "http" || resolved->scheme() == "https")) {
      self->imageURL_ = resolved->absoluteString();
      self->loadPreviewImage(resolved);
    }
  });
}

void LXSimpleWebBrowserViewController::loadPreviewImage(const Ref<NSURL>& url) {
  cancelPreviewImage();
  Weak<LXSimpleWebBrowserViewController> weak = weakSelfAs<LXSimpleWebBrowserViewController>();
  // The page names the image, so its size is capped well below what covers may take.
  imageOperation_ = ImageDownloader::sharedDownloader()->loadImageWithURL(
      url, ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies,
      [weak](const Ref<UIImage>& image, const Ref<NSError>&, ImageCacheType, bool finished, const Ref<NSURL>&) {
        auto self = weak.lock();
        if (!self) return;
        if (image) self->image_ = image;
        if (finished) self->imageOperation_.reset();
      },
      kMaximumPreviewImageBytes);
}

void LXSimpleWebBrowserViewController::cancelPreviewImage() {
  if (imageOperation_) imageOperation_->cancel();
  imageOperation_.reset();
}

void LXSimpleWebBrowserViewController::share(CGRect from, const UIView* in) {
  shareRequests_.push_back(from);
  if (!isViewLoaded()) return;
  const std::string title = titleBar_->titleLabel()->text();
  auto item = std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>(
      url_, title.empty() ? std::nullopt : std::optional<std::string>(title),
      description_.empty() ? std::nullopt : std::optional<std::string>(description_), image_);
  const CGRect rect = in ? in->convertRectToView(from, view().get()) : from;
  Weak<LXSimpleWebBrowserViewController> weak = weakSelfAs<LXSimpleWebBrowserViewController>();
  LXShowShareSheet(item, themeStyle_, rect, view(), *this, [weak](const Ref<UIViewController>& sheet) {
    auto self = weak.lock();
    if (!self) return;
    if (auto root = lx_rootViewController(*self)) return root->lx_presentViewController(sheet, true);
    self->presentViewController(sheet, true);
  });
}

void LXSimpleWebBrowserViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  progressView_->setBackgroundColor(zk_greenColor());
}
