/*
 * Shows a web page of owned works under a native toolbar and feeds it from one loading session at
 * a time. buildPage creates the views and starts the template, while startSession asks the server
 * for rows, and either may finish first. Rows that arrive go through didReceivePage to the driver,
 * and webViewDidFinishLoad renders again what the session already holds, so a list that came
 * before the page is still shown. Further pages are asked for by dragging near the end or by a
 * link inside the page, and both ways mark loadingMoreTriggered_.
 */
#include "library/LXPurchasedPageView.h"

#include <cmath>

#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKViewAdditions.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

constexpr unsigned kPurchasedPageErrorLevel = 3;
// Only the address counts: it marks this class's own observation, so that other observations can
// be handed to the base class.
int kPurchasedPageContentOffsetContext;

}  // namespace

// The size is kept and only the origin is rounded: a width of 101 in 320 starts at 110, from
// 109.5. A size larger than the bounds gives a negative offset and overhangs both sides.
CGRect lx_centredRect(CGRect bounds, CGSize size) {
  return {bounds.origin.x + std::round((bounds.size.width - size.width) / 2),
          bounds.origin.y + std::round((bounds.size.height - size.height) / 2), size.width, size.height};
}

LXPurchasedPageView::LXPurchasedPageView(CGRect frame, LXPurchasedLibraryRequests requests)
    : UIView(frame), requests_(std::move(requests)) {}

LXPurchasedPageView::~LXPurchasedPageView() {
  // The observer was registered as a bare pointer to this view, so it must go before the view
  // does. There is no web view when buildPage never ran.
  if (webView_ && webView_->scrollView())
    webView_->scrollView()->removeObserver(this, "contentOffset", &kPurchasedPageContentOffsetContext);
}

void LXPurchasedPageView::buildPage(Ref<LXWebTemplatesManager> templates) {
  templates_ = templates ? std::move(templates) : LXWebTemplatesManager::sharedManager();
  Weak<LXPurchasedPageView> weak = selfAs<LXPurchasedPageView>();

  webView_ = UIWebView::create();
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXPurchasedPageView>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  Ref<UIScrollView> scrollView = webView_->scrollView();
  scrollView->setBackgroundColor(webView_->backgroundColor());
  scrollView->setDecelerationRate(UIScrollViewDecelerationRateNormal);
  addSubview(webView_);
  // The driver may outlive the web view; its scripts are then dropped.
  Weak<UIWebView> weakWeb = webView_;
  driver_ = LXOwnedListPageDriver::create([weakWeb](const std::string& script) {
    if (auto web = weakWeb.lock()) web->stringByEvaluatingJavaScriptFromString(script);
  });

  // Its status and mode come from the purchased screen's toolbar as the view is pushed.
  toolbar_ = LXPurchasedToolbar::create();
  // The button keeps this closure, so a strong reference to the button in it would keep the button
  // alive for good.
  Weak<UIButton> weakCancel = toolbar_->cancellationButton();
  toolbar_->cancellationButton()->addTarget(selfAs<UIResponder>(), "_didClickToolbarCancellationButton:",
                                            UIControlEventTouchUpInside,
                                            [weak, weakCancel](UIResponder&, NSObject*, UIEvent*) {
                                              auto self = weak.lock();
                                              auto button = weakCancel.lock();
                                              if (self && button) self->didClickToolbarCancellationButton(*button);
                                            });
  addSubview(toolbar_);

  // Stacking from the bottom: web view, blur, toolbar, separator. The page thus scrolls under the
  // blur while the toolbar stays sharp.
  toolbarOverlayView_ = ZKBlurredBackgroundView::create();
  insertSubviewBelowSubview(toolbarOverlayView_, toolbar_.get());
  toolbarBottomSeparatorView_ = ZKSeparatorView::create();
  toolbarBottomSeparatorView_->setSeparatorAxis(0);
  toolbarBottomSeparatorView_->setSeparatorSizeClass(1);
  toolbarBottomSeparatorView_->setSeparatorColors({zk_lightGrayColor()});
  addSubview(toolbarBottomSeparatorView_);

  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  addSubview(activityIndicatorView_);

  scrollView->addObserver(this, "contentOffset", 0, &kPurchasedPageContentOffsetContext);
  // Bound once: a pushed view lives shorter than an account.
  driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
  // Last, because the load callbacks use driver_ and toolbar_.
  loadTemplate();
}

void LXPurchasedPageView::loadTemplate() {
  // Stays false until webViewDidFinishLoad, also when the template is not found and nothing is
  // loaded.
  driver_->setWebViewLoaded(false);
  Ref<NSURL> url = templates_->URLForResource("owned-list", "html");
  if (!url) {
    HVKLogger::sharedLogger()->logWithLevel(kPurchasedPageErrorLevel, "%s: Failed to load web template.",
                                            className().c_str());
    return;
  }
  const std::string own = url->absoluteString();
  // Set before the request starts, since shouldStartLoadWithRequest asks the driver to classify
  // the template's own load too.
  driver_->setTemplateURL(own);
  templates_->confineTemplatePages(*webView_);
  // Everything but the template itself acts only for a tap in the page's own document.
  webView_->setMainFrameTapRequired([own](const std::string& target) { return target != own; });
  webView_->loadRequest(NSURLRequest(url));
}

void LXPurchasedPageView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  const CGRect statusBar = zk_statusBarFrame(*this);
  // Below the status bar, or at the view's top when the bar ends above it. With a bar ending at 20
  // and a toolbar 44 high, in a view starting at 0, the toolbar spans 20 to 64 and covered is 64.
  toolbar_->setFrame({b.origin.x, std::max(CGRectGetMaxY(statusBar), b.origin.y), b.size.width,
                      toolbar_->intrinsicContentSize().height});
  const double covered = CGRectGetMaxY(toolbar_->frame()) - b.origin.y;
  toolbarOverlayView_->setFrame({b.origin.x, b.origin.y, b.size.width, covered});
  const double hairline = toolbarBottomSeparatorView_->intrinsicContentSize().height;
  // Drawn inside the toolbar's bottom edge, so it adds nothing to the covered height.
  toolbarBottomSeparatorView_->setFrame(
      {b.origin.x, CGRectGetMaxY(toolbar_->frame()) - hairline, b.size.width, hairline});
  activityIndicatorView_->setFrame(lx_centredRect(b, activityIndicatorView_->intrinsicContentSize()));
  // The web view fills the whole view so that rows pass beneath the blur; the top inset lets the
  // first row rest below the toolbar.
  webView_->setFrame(b);
  Ref<UIScrollView> scrollView = webView_->scrollView();
  scrollView->setContentInset({covered, 0, 0, 0});
  scrollView->setScrollIndicatorInsets({covered, 0, 0, 0});
}

// --- Loading

void LXPurchasedPageView::fadeToLoading() {
  Weak<LXPurchasedPageView> weak = selfAs<LXPurchasedPageView>();
  UIView::animateWithDuration(kFadeDuration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->webView_->setAlpha(0);
    // The indicator is state as well as decoration: didReceivePage takes a page for the first one
    // while it runs. A new listing therefore needs fadeToLoading before its first reply.
    self->activityIndicatorView_->startAnimating();
  });
}

void LXPurchasedPageView::fadeToShown() {
  Weak<LXPurchasedPageView> weak = selfAs<LXPurchasedPageView>();
  UIView::animateWithDuration(kFadeDuration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->webView_->setAlpha(1);
    self->activityIndicatorView_->stopAnimating();
  });
}

void LXPurchasedPageView::startSession(const std::optional<std::string>& pattern) {
  // The replaced session's reply will be ignored and could not clear this flag, which would block
  // loading by scrolling.
  loadingMoreTriggered_ = false;
  // requests_ is copied, not moved, because later sessions need it again. session_ is assigned
  // before loadMore, so even a reply given during that call passes the identity check.
  session_ = LXPurchasedPublicationsLoadingSession::initWithDelegate(
      Weak<LXPurchasedPublicationsLoadingSessionDelegate>(selfAs<LXPurchasedPageView>()), pattern, requests_);
  session_->loadMore();
}

void LXPurchasedPageView::purchasedPublicationsLoadingSessionDidLoadMorePublications(
    LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  didReceivePage(session, page);
}

void LXPurchasedPageView::purchasedPublicationsLoadingSessionDidFinishLoadingPublications(
    LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  didReceivePage(session, page);
}

void LXPurchasedPageView::didReceivePage(LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  // Late replies of a replaced or dropped session end here.
  if (!session || session != session_.get()) return;
  // Read before fadeToShown, which stops the indicator and with it the answer.
  const bool firstPage = activityIndicatorView_->isAnimating();
  if (firstPage) fadeToShown();
  sessionDidReceivePage(firstPage);
  loadingMoreTriggered_ = false;
  // A first page is drawn as a new list, later ones are not; the last argument tells whether more
  // can follow.
  driver_->render(page, firstPage, !session_->isFinished());
}

void LXPurchasedPageView::purchasedPublicationsLoadingSessionDidFailToLoadPublications(
    LXPurchasedPublicationsLoadingSession* session, const Ref<NSError>& error) {
  if (!session || session != session_.get()) return;
  // The description comes from the server: an argument, never the format.
  HVKLogger::sharedLogger()->logWithLevel(kPurchasedPageErrorLevel, "%s: %s",
                                          "purchasedPublicationsLoadingSession:didFailToLoadPublicationsWithError:",
                                          error ? error->localizedDescription().c_str() : "");
  // Lets the next drag try again; the session still holds its rows and asks from the same start.
  loadingMoreTriggered_ = false;
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
}

void LXPurchasedPageView::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                 const NSKeyValueChangeRecord& change, void* context) {
  if (context != &kPurchasedPageContentOffsetContext) {
    UIView::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  Ref<UIScrollView> scrollView = webView_->scrollView();
  // Layout and rendering move the offset too; only the user's own drag in a visible view may load
  // more.
  if (!scrollView->window() || !scrollView->isDragging()) return;
  // With content 1000 high the visible bottom must reach 940: at 939 nothing happens, at 940 the
  // next page is asked for.
  if (CGRectGetMaxY(scrollView->bounds()) < scrollView->contentSize().height - kInfiniteScrollingDistance) return;
  if (loadingMoreTriggered_ || !session_ || session_->isFinished()) return;
  // Set before the request, as one drag reports many offsets and must ask only once.
  loadingMoreTriggered_ = true;
  session_->loadMore();
}

// --- The page

bool LXPurchasedPageView::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                     UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string address = url->absoluteString();
  switch (driver_->navigationForURL(address, true, type == UIWebViewNavigationType::LinkClicked)) {
    case LXOwnedListNavigation::LoadTemplate:
      return true;
    case LXOwnedListNavigation::Download:
      didPerformDownloadAction(driver_->performDownloadAction(address));
      return false;
    case LXOwnedListNavigation::LoadMore:
      // Marks the load for the scrolling path as well. A repeated link is harmless, since loadMore
      // ignores calls while a page is on its way.
      loadingMoreTriggered_ = true;
      if (session_) session_->loadMore();
      return false;
    case LXOwnedListNavigation::Open:
      return shouldOpenURL(address, type);
    case LXOwnedListNavigation::Ignore:
      return false;
  }
  // Reached only by a value outside the listed cases, which is refused.
  return false;
}

void LXPurchasedPageView::webViewDidFinishLoad(UIWebView&) {
  // The order matters: the driver is marked loaded first, then gets the view mode, then the
  // subclass adds its scripts, and the rows come last.
  driver_->setWebViewLoaded(true);
  driver_->changeWorksView(toolbar_->mode());
  pageDidLoad();
  // Draws all rows loaded so far, not just the latest page. Without a first page yet,
  // didReceivePage renders when it arrives.
  if (isLoaded()) driver_->render(session_->publications(), true, !session_->isFinished());
}

void LXPurchasedPageView::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  HVKLogger::sharedLogger()->logWithLevel(kPurchasedPageErrorLevel, "%s: %s", "webView:didFailLoadWithError:",
                                          error ? error->localizedDescription().c_str() : "");
}
