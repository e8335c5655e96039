/*
 * Shows one web page under a title bar and lets it be shared, with either of two web views behind
 * the same code. viewDidLoad builds the views and sends the first request; after that the web
 * view's callbacks drive the screen. Navigation requests go through allowsNavigation, a starting
 * load clears the title and preview, and a finished one reads the page's metas and fetches its
 * image. share() packs whatever url_, description_ and image_ hold at that moment. Callbacks that
 * may run later hold the screen weakly and do nothing once it is gone.
 */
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
#include "web/base/LXPageKeyboard.h"
#include "web/base/LXScreenImageButton.h"
#include "web/browser/LXLegacyPublisherWebView.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"

namespace {

// The page's preview: {"image", "description"} from its metas, as JSON text.
constexpr const char* kMetaScript =
    "JSON.stringify({image: ((document.querySelector('meta[property=\"og:image\"]') || {}).content || ''),"
    " description: ((document.querySelector('meta[name=\"description\"]') || {}).content || '')})";

// Without a '#', find gives npos and substr returns the whole text: "a/b#c" becomes "a/b", while
// "a/b" stays as it is.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

Ref<LXSimpleWebBrowserViewController> LXSimpleWebBrowserViewController::initWithURL(const std::string& url) {
  return std::make_shared<LXSimpleWebBrowserViewController>(url);
}

// Stops an image load still under way; its callback holds the screen weakly and would have nowhere
// to put the picture.
LXSimpleWebBrowserViewController::~LXSimpleWebBrowserViewController() { cancelPreviewImage(); }

// An empty domain_ counts as not set. viewDidLoad reads this for the bridge script and the first
// request, so a domain set after the view has loaded reaches only the later checks in
// allowsNavigation.
std::string LXSimpleWebBrowserViewController::publisherDomain() const {
  return domain_.empty() ? LXPublisherDefaultDomain() : domain_;
}

std::string LXSimpleWebBrowserViewController::networkBaseURL() const {
  return network_.empty() ? LXPublisherDefaultNetworkBaseURL() : network_;
}

// Before the view loads there is no button to ask and the answer is true; from then on the
// button's hidden flag is the only record.
bool LXSimpleWebBrowserViewController::isSharable() const {
  return !isViewLoaded() || !shareButton_->isHidden();
}

// The button is made in viewDidLoad, so the view is loaded first. That also starts the page's
// request, so the publisher's domain and network address must be set before this call.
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
  if (LXPublisherScreensUseLegacyWebView()) {
    makeLegacyWebView();
  } else {
    webView_ = WKWebView::create();
    webView_->setNavigationDelegate(Weak<WKNavigationDelegate>(selfAs<LXSimpleWebBrowserViewController>()));
    // A clear, non-opaque web view lets the root view's theme colour show wherever the page paints
    // nothing.
    webView_->setOpaque(false);
    webView_->setBackgroundColor(UIColor::clearColor());
    // The bridge only builds addresses, and still only the publisher's own
    // pages get it: a script at document start, before the page's own.
    webView_->addUserScriptAtDocumentStart(LXPublisherOnlyScript(publisherDomain(), LXSimpleWebBrowserBridgeScript()));
  }
  // Commands turned away for want of a tap join the same refused_ list that allowsNavigation adds
  // to.
  LXRequireMainFrameTapForCommands(*pageView(), [weak](const std::string& url) {
    if (auto self = weak.lock()) self->refused_.push_back(url);
  });
  // Added before the title bar and the progress line, so that both lie above the page, whose frame
  // runs beneath the bar.
  root->addSubview(pageView());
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
  progressView_ = LXWebProgressBar::create();
  root->addSubview(progressView_);
  // Must follow the creation of the title bar and progress view, since it styles both without
  // checking for null.
  themeStyleDidChange();
  // Only the newer view is observed. The legacy view's title and address are read in its load
  // callbacks, and its progress comes from the tracker.
  if (webView_) {
    zk_observeObject(this, webView_.get(), std::vector<std::string>{"title", "URL", "estimatedProgress"},
                     NSKeyValueObservingOptionNew,
                     ZKKVOBlock([weak](NSObject*, NSObject*, const std::string& key, const NSKeyValueChangeRecord&) {
                       auto self = weak.lock();
                       if (!self) return;
                       if (key == "title") self->titleBar_->titleLabel()->setText(self->webView_->title());
                       // An empty address is passed over, so url_ keeps the last real one for
                       // sharing and for the checks in allowsNavigation.
                       if (key == "URL" && !self->webView_->URL().empty()) self->url_ = self->webView_->URL();
                       if (key == "estimatedProgress") self->progressDidChange(self->webView_->estimatedProgress());
                     }));
  }
  std::string apiKey = LXEnvProduction::sharedEnv()->APIClientID();
  // Comes after the delegate and observers are in place, so they see the first navigation too.
  // When no request can be built, nothing is loaded.
  if (auto request = LXPublisherPageRequest(url_, publisherDomain(), networkBaseURL(), apiKey, LXPublisherAccessToken())) {
    if (webView_) webView_->loadRequest(*request);
    if (uiWebView_) uiWebView_->loadRequest(*request);
  }
  lx_updateTrackingInfo(*this, Value::dictionary({{"url", url_}}));
}

void LXSimpleWebBrowserViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  // The bar is placed first, because the progress line and the page's inset below are both worked
  // out from its frame.
  titleBar_->placeInScreen(b.size.width, lx_statusBarHeight(*this));
  progressView_->placeOnLine(titleBar_->separatorView()->frame().origin.y, b.size.width);
  Ref<WebPageView> page = pageView();
  // The height never falls below zero: a view 600 high with a keyboard overlap of 250 leaves the
  // page 350, and an overlap of 700 leaves it 0.
  page->setFrame({b.origin, {b.size.width, std::max(0.0, b.size.height - keyboardOverlap_)}});
  if (auto scroll = page->scrollView()) {
    // The page's frame starts at the top of the view, so the inset is what brings its content
    // below the bar: a bar ending at 64 in bounds starting at 0 gives a top inset of 64.
    const UIEdgeInsets insets{CGRectGetMaxY(titleBar_->frame()) - b.origin.y, 0, 0, 0};
    scroll->setContentInset(insets);
    scroll->setScrollIndicatorInsets(insets);
  }
}

void LXSimpleWebBrowserViewController::zk_willBePresentedAnimated(bool animated) {
  themeStyleDidChange();
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
}

void LXSimpleWebBrowserViewController::zk_willBeDismissedAnimated(bool animated) {
  // Ends any editing inside the screen, so that the keyboard leaves with it.
  if (Ref<UIResponder> first = UIResponder::currentFirstResponder(); first && isViewLoaded()) {
    // A first responder that is no view, or that sits outside this screen, keeps its focus.
    auto* view = dynamic_cast<UIView*>(first.get());
    if (view && view->isDescendantOfView(this->view().get())) first->resignFirstResponder();
  }
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
}

// The overlap is stored before the layout is asked for, because viewDidLayoutSubviews takes the
// page's height from it.
void LXSimpleWebBrowserViewController::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  keyboardOverlap_ = LXKeyboardOverlap(*view(), frame);
  LXLayOutWithKeyboard(*this, animate);
}

// Null until viewDidLoad has made one of the two web views.
Ref<WebPageView> LXSimpleWebBrowserViewController::pageView() const {
  if (webView_) return webView_;
  return uiWebView_;
}

std::string LXSimpleWebBrowserViewController::shownURL() const {
  if (webView_) return webView_->URL();
  return uiWebView_ ? LXLegacyWebViewURL(*uiWebView_) : "";
}

void LXSimpleWebBrowserViewController::progressDidChange(double progress) { progressView_->setProgress(progress); }

// Answers the handler at once and exactly once, as WebKit requires. The page shown is taken from
// the web view itself and not from url_.
void LXSimpleWebBrowserViewController::decidePolicyForNavigationAction(
    WKWebView& web, const WKNavigationAction& action, std::function<void(WKNavigationActionPolicy)> decisionHandler) {
  decisionHandler(allowsNavigation(action.request, action.navigationType, web.URL()) ? WKNavigationActionPolicy::Allow
                                                                                    : WKNavigationActionPolicy::Cancel);
}

// The order of the checks matters: the page's own address passes first, refused commands are
// stopped before the share command or the opener can act on them, and plain web addresses come
// last. False means only that the page does not load the address; the share sheet or the opener
// may already have dealt with it.
bool LXSimpleWebBrowserViewController::allowsNavigation(const NSURLRequest& request, WKNavigationType type,
                                                        const std::string& shown) {
  const Ref<NSURL>& target = request.URL();
  if (!target) return false;
  const std::string address = target->absoluteString();
  // Reloads and jumps within the page skip the opener: with url_ at "a/b#x", the address "a/b#y"
  // is allowed here, while "a/c" goes on to the checks below.
  if (address == url_ || withoutFragment(address) == withoutFragment(url_)) return true;
  const bool tapped = type == WKNavigationType::LinkActivated;
  std::string scheme = target->scheme();
  // The comparisons below are case-sensitive, hence the lower case. The unsigned char parameter
  // keeps bytes above 127 from reaching tolower as negative values, which would be undefined.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only the publisher's own pages may ask anything of the app, through whichever of its schemes.
  if (LXWebCommandNeedsMainFrameTap(address) && !shown.empty() && !LXIsPublisherPageURL(shown, publisherDomain())) {
    NSLog("Browser: refused %s from %s", address.c_str(), shown.c_str());
    refused_.push_back(address);
    return false;
  }
  if (scheme == "qor") {
    // Only a tapped link or a navigation of type Other can open the sheet this way; an address
    // that yields no button frame goes on to the opener.
    if (tapped || type == WKNavigationType::Other) {
      if (auto frame = LXSimpleWebBrowserShareButtonFrame(address)) {
        Ref<WebPageView> page = pageView();
        // The frame is given in the scroll view's coordinates, and share() converts it to those of
        // the screen's view.
        share(*frame, page ? page->scrollView().get() : nullptr);
        return false;
      }
    }
  }
  Value options = LXWebNavigationOpenerOptions(tapped, kClassName, shown);
  // True means the opener took the address, so the page must not load it as well.
  if (LXURLOpener::sharedOpener()->zk_openURL(address, options)) return false;
  // What the opener leaves loads in the page, if it is a web page at all.
  return scheme == "http" || scheme == "https";
}

void LXSimpleWebBrowserViewController::didStartProvisionalNavigation(WKWebView&) { pageDidStartLoad(); }

// Drops what belonged to the page before, so that a share does not pair a new address with an old
// title, description or image. The image load is cancelled before image_ is cleared, to keep a
// late picture out of the new page's preview.
void LXSimpleWebBrowserViewController::pageDidStartLoad() {
  titleBar_->titleLabel()->setText("");
  shareButton_->setEnabled(false);
  cancelPreviewImage();
  description_.clear();
  imageURL_.clear();
  image_.reset();
}

void LXSimpleWebBrowserViewController::didFinishNavigation(WKWebView& web) { pageDidFinishLoad(web); }

// Sharing is enabled before the metas are read, so a quick share may go out without a description
// or image.
void LXSimpleWebBrowserViewController::pageDidFinishLoad(WebPageView& web) {
  shareButton_->setEnabled(true);
  Weak<LXSimpleWebBrowserViewController> weak = selfAs<LXSimpleWebBrowserViewController>();
  web.evaluateJavaScript(kMetaScript, [weak](const Value& result, const Ref<NSError>&) {
    auto self = weak.lock();
    if (!self || !result.isString()) return;
    auto meta = NSJSONSerialization::JSONObjectWithData(Data(result.string()));
    // Anything but a JSON object leaves the description and image as pageDidStartLoad cleared
    // them.
    if (!meta || !meta->isDictionary()) return;
    // The script gives "" for a missing meta, so an empty text is treated as none.
    if (const std::string* text = (*meta)["description"].stringIf(); text && !text->empty()) self->description_ = *text;
    const std::string* image = (*meta)["image"].stringIf();
    if (!image || image->empty()) return;
    // Relative addresses count against the page; only web images are fetched.
    Ref<NSURL> page = NSURL::URLWithString(self->shownURL());
    // When the shown page has no usable address, the image's own must be complete: a relative one
    // has no scheme and fails the next check.
    Ref<NSURL> resolved = page ? NSURL::URLWithString(*image, *page) : NSURL::URLWithString(*image);
    if (resolved && (resolved->scheme() == "http" || resolved->scheme() == "https")) {
      self->imageURL_ = resolved->absoluteString();
      self->loadPreviewImage(resolved);
    }
  });
}

// The earlier load is cancelled first, so imageOperation_ stands for the latest one and a single
// picture is awaited.
void LXSimpleWebBrowserViewController::loadPreviewImage(const Ref<NSURL>& url) {
  cancelPreviewImage();
  Weak<LXSimpleWebBrowserViewController> weak = weakSelfAs<LXSimpleWebBrowserViewController>();
  // The page names the image, so its size is capped well below what covers may take.
  imageOperation_ = ImageDownloader::sharedDownloader()->loadImageWithURL(
      url, ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies,
      [weak](const Ref<UIImage>& image, const Ref<NSError>&, ImageCacheType, bool finished, const Ref<NSURL>&) {
        auto self = weak.lock();
        if (!self) return;
        // The callback may come more than once for a load: a later picture replaces an earlier
        // one, a null one changes nothing, and the operation is let go only at the finished call.
        if (image) self->image_ = image;
        if (finished) self->imageOperation_.reset();
      },
      kMaximumPreviewImageBytes);
}

// Does nothing when no load is held, so callers need not check first.
void LXSimpleWebBrowserViewController::cancelPreviewImage() {
  if (imageOperation_) imageOperation_->cancel();
  imageOperation_.reset();
}

// The rectangle is recorded even when the view is not loaded, in which case no sheet is shown.
void LXSimpleWebBrowserViewController::share(CGRect from, const UIView* in) {
  shareRequests_.push_back(from);
  if (!isViewLoaded()) return;
  const std::string title = titleBar_->titleLabel()->text();
  // Empty texts become nullopt, so the item can tell "none" from a real title or description; the
  // image may still be null. The item gets its own copies of the texts, so a later navigation does
  // not change a sheet already open.
  auto item = std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>(
      url_, title.empty() ? std::nullopt : std::optional<std::string>(title),
      description_.empty() ? std::nullopt : std::optional<std::string>(description_), image_);
  // For a scroll view the conversion takes off the scrolled distance: a button at y 500 in a page
  // scrolled by 400 stands at y 100 when the scroll view begins at the top of the view.
  const CGRect rect = in ? in->convertRectToView(from, view().get()) : from;
  Weak<LXSimpleWebBrowserViewController> weak = weakSelfAs<LXSimpleWebBrowserViewController>();
  LXShowShareSheet(item, themeStyle_, rect, view(), *this, [weak](const Ref<UIViewController>& sheet) {
    auto self = weak.lock();
    if (!self) return;
    // The root controller presents the sheet when there is one, and the return keeps this screen
    // from presenting it a second time.
    if (auto root = lx_rootViewController(*self)) return root->lx_presentViewController(sheet, true);
    self->presentViewController(sheet, true);
  });
}

// Before the view loads there is nothing to style; the stored themeStyle_ takes effect when
// viewDidLoad calls this.
void LXSimpleWebBrowserViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  progressView_->setBackgroundColor(zk_greenColor());
}
