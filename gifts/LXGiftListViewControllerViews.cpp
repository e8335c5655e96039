/*
 * Builds one gift list as a web view with an error view and an activity indicator over it, and the
 * reusable page that hosts such a list. The list is wired up once in build, after which the
 * loading states object works on the three views. A page only borrows a list: setWebView attaches
 * it, and reuse detaches it again.
 */
#include "gifts/LXGiftListViewControllerViews.h"

#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIColor.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/browser/LXPublisherPageRequest.h"

// Wiring waits until make_shared has returned, because build takes a weak reference to the list
// and that needs an owning pointer.
Ref<_LXGiftListViewController_WebView> _LXGiftListViewController_WebView::create(const Weak<UIViewController>& screen) {
  auto list = std::make_shared<_LXGiftListViewController_WebView>();
  list->build(screen);
  return list;
}

_LXGiftListViewController_WebView::_LXGiftListViewController_WebView() : UIView(CGRectZero) {}

void _LXGiftListViewController_WebView::build(const Weak<UIViewController>& screen) {
  webView_ = UIWebView::create();
  LXRequireMainFrameTapForCommands(*webView_);
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  if (auto scroll = webView_->scrollView()) scroll->setBackgroundColor(UIColor::clearColor());
  auto manager = LXWebTemplatesManager::sharedManager();
  manager->confineTemplatePages(*webView_);
  // Only the package's own pages get "qor_app".
  std::string trusted = manager->rootPath();
  while (trusted.size() > 1 && trusted.back() == '/') trusted.pop_back();
  // Trailing slashes are gone by now: "/a/b//" becomes "/a/b", while a lone "/" stays.
  webView_->setTrustedDirectory(trusted);
  addSubview(webView_);

  errorView_ = LXScreenErrorView::create("gift-list-view-controller.refresh-button.title");
  // The list owns the error view, so a strong capture in the button's handler would keep the list
  // alive through itself.
  Weak<_LXGiftListViewController_WebView> weak = weakSelfAs<_LXGiftListViewController_WebView>();
  errorView_->refreshButton()->addTarget(errorView_, "_didClickRefreshButton:withEvent:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           auto self = weak.lock();
                                           // Looked up at tap time, so the action may be set or
                                           // replaced after create; with none set, the tap does
                                           // nothing.
                                           if (self && self->refreshAction_) self->refreshAction_();
                                         });
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(webView_->centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(webView_->centerYAnchor()),
  });
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  addSubview(activityIndicatorView_);
  states_ = std::make_unique<LXScreenLoadingStates>(screen, webView_, errorView_, activityIndicatorView_);
  // Nothing shows until the list is first asked for.
  errorView_->setAlpha(0);
  activityIndicatorView_->setAlpha(0);
}

void _LXGiftListViewController_WebView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  webView_->setFrame(b);
  activityIndicatorView_->sizeToFit();
  activityIndicatorView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

void _LXGiftListViewController_WebContentView::setWebView(const Ref<_LXGiftListViewController_WebView>& webView) {
  if (webView_ == webView) return;
  // Another page may have taken the list over already; without the parent check, this page would
  // pull it off its new host.
  if (webView_ && webView_->superview().get() == this) webView_->removeFromSuperview();
  webView_ = webView;
  if (webView_) addSubview(webView_);
  setNeedsLayout();
}

void _LXGiftListViewController_WebContentView::prepareForReuse() {
  LXReaderPageView::prepareForReuse();
  // Passing null releases this page's reference and leaves the list intact for its other owners.
  setWebView(nullptr);
}

void _LXGiftListViewController_WebContentView::layoutSubviews() {
  LXReaderPageView::layoutSubviews();
  if (webView_) webView_->setFrame(bounds());
}
