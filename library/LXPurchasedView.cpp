/*
 * Shows the purchased works as a template page in a web view, with a native toolbar, hint and
 * error on top. A loading session fetches the works page by page and calls back here; this view
 * passes them to the page driver, which runs scripts in the web view. Pulling down starts a new
 * session, while dragging near the end or a link in the page asks the current one for more. Works
 * may arrive before the template has loaded, so the finished load renders everything collected so
 * far. Callbacks from a session that is no longer current are dropped.
 */
#include "library/LXPurchasedView.h"

#include <cmath>

#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSUserDefaults.h"
#include "shell/root/LXRefreshControl.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKViewAdditions.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

constexpr unsigned kPurchasedViewErrorLevel = 3;
// Only its address matters: it tells this class's observation from one made by a base class.
int kPurchasedViewContentOffsetContext;

}  // namespace

// Null templates mean the shared manager. Subviews are built after construction because they take
// references to this view.
Ref<LXPurchasedView> LXPurchasedView::create(CGRect frame, LXPurchasedLibraryRequests requests,
                                             Ref<LXWebTemplatesManager> templates) {
  auto view = std::make_shared<LXPurchasedView>(frame, std::move(requests));
  view->templates_ = templates ? std::move(templates) : LXWebTemplatesManager::sharedManager();
  view->buildSubviews();
  return view;
}

LXPurchasedView::LXPurchasedView(CGRect frame, LXPurchasedLibraryRequests requests)
    : UIView(frame), requests_(std::move(requests)) {}

LXPurchasedView::~LXPurchasedView() {
  // The observation names this object by raw pointer, so it must end before the object does, with
  // the same context it was added with. The web view is null if buildSubviews never ran.
  if (webView_ && webView_->scrollView())
    webView_->scrollView()->removeObserver(this, "contentOffset", &kPurchasedViewContentOffsetContext);
}

void LXPurchasedView::buildSubviews() {
  // Handlers below are stored in objects that this view owns, so a strong capture would keep the
  // view alive forever.
  Weak<LXPurchasedView> weak = selfAs<LXPurchasedView>();
  auto* constants = LXLayoutConstants::sharedConstants().get();

  // 1. The page.
  webView_ = UIWebView::create();
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXPurchasedView>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  Ref<UIScrollView> scrollView = webView_->scrollView();
  scrollView->setBackgroundColor(UIColor::clearColor());
  scrollView->setDecelerationRate(UIScrollViewDecelerationRateNormal);
  addSubview(webView_);
  // The driver gets the web view weakly; scripts that come after it is gone are dropped.
  Weak<UIWebView> weakWeb = webView_;
  driver_ = LXOwnedListPageDriver::create([weakWeb](const std::string& script) {
    if (auto web = weakWeb.lock()) web->stringByEvaluatingJavaScriptFromString(script);
  });

  // 2. The toolbar, whose buttons come here.
  toolbar_ = LXPurchasedToolbar::create();
  toolbar_->searchBar()->setDelegate(selfAs<LXPurchasedView>());
  auto target = selfAs<UIResponder>();
  // Attaches a tap handler that runs only while both the view and the button live. The button is
  // captured weakly too, as it stores the handler itself.
  auto wire = [&](const Ref<_LXPurchasedToolbar_Button>& button, const char* action,
                  std::function<void(LXPurchasedView&, UIButton&)> run) {
    Weak<UIButton> weakButton = button;
    button->addTarget(target, action, UIControlEventTouchUpInside, [weak, weakButton, run](UIResponder&, NSObject*, UIEvent*) {
      auto self = weak.lock();
      auto pressed = weakButton.lock();
      if (self && pressed) run(*self, *pressed);
    });
  };
  wire(toolbar_->backButton(), "_didClickBackButton:", [](LXPurchasedView& self, UIButton& button) {
    if (auto delegate = self.delegate_.lock()) delegate->purchasedViewDidClickBackButton(self, button);
  });
  wire(toolbar_->modificationButton(), "_didClickModificationButton:", [](LXPurchasedView& self, UIButton& button) {
    if (auto delegate = self.delegate_.lock()) delegate->purchasedViewDidClickModificationButton(self, button);
  });
  // Undoes what starting a search did: empties the field, drops the keyboard and brings the normal
  // buttons back.
  wire(toolbar_->cancellationButton(), "_didClickCancellationButton:", [](LXPurchasedView& self, UIButton&) {
    self.toolbar_->searchBar()->setText("");
    self.toolbar_->searchBar()->resignFirstResponder();
    self.toolbar_->setStatus(LXPurchasedToolbarStatusNormal, true);
  });
  // Not forced, so choosing the mode already shown does nothing.
  wire(toolbar_->coverModeButton(), "_didClickCoverModeButton:",
       [](LXPurchasedView& self, UIButton&) { self.setMode(LXOwnedListViewModeCover, true, false); });
  wire(toolbar_->listModeButton(), "_didClickListModeButton:",
       [](LXPurchasedView& self, UIButton&) { self.setMode(LXOwnedListViewModeList, true, false); });
  addSubview(toolbar_);

  // 3-4. Its backdrop and hairline.
  toolbarOverlayView_ = ZKBlurredBackgroundView::create();
  insertSubviewBelowSubview(toolbarOverlayView_, toolbar_.get());
  toolbarBottomSeparatorView_ = ZKSeparatorView::create();
  toolbarBottomSeparatorView_->setSeparatorAxis(0);
  toolbarBottomSeparatorView_->setSeparatorSizeClass(1);
  toolbarBottomSeparatorView_->setSeparatorColors({zk_lightGrayColor()});
  addSubview(toolbarBottomSeparatorView_);

  // 5-6. The empty library's hint, scrolling with the page.
  emptyHintLabel_ = UILabel::create();
  emptyHintLabel_->setText(lx_localizedString("purchased-view.empty-hint-label.text"));
  emptyHintLabel_->setFont(zk_systemFontOfSize(constants->infoTextSize()));
  emptyHintLabel_->setTextColor(zk_grayColor());
  // The label and the store button start transparent and are later faded together by
  // setEmptyHintVisible.
  emptyHintLabel_->setAlpha(0);
  scrollView->addSubview(emptyHintLabel_);
  openStoreButton_ = LXPrimaryButton::create();
  openStoreButton_->setTitle(lx_localizedString("purchased-view.open-store-button.title"), UIControlStateNormal);
  openStoreButton_->setImageWithName(std::string("ic_store"));
  openStoreButton_->setFontWithSize(constants->textSize());
  openStoreButton_->setAlpha(0);
  Weak<UIButton> weakStore = openStoreButton_;
  openStoreButton_->addTarget(target, "_didClickOpenStoreButton:", UIControlEventTouchUpInside,
                              [weak, weakStore](UIResponder&, NSObject*, UIEvent*) {
                                auto self = weak.lock();
                                auto button = weakStore.lock();
                                if (!self || !button) return;
                                if (auto delegate = self->delegate_.lock())
                                  delegate->purchasedViewDidClickOpenStoreButton(*self, *button);
                              });
  scrollView->addSubview(openStoreButton_);

  // The error of a list that failed to come, over the page and under the toolbar.
  errorView_ = LXScreenErrorView::create("LXPurchasedView.refreshButton.title");
  errorView_->refreshButton()->addTarget(target, "_didClickRefreshButton:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           // Goes through reloadData rather than refresh, so that
                                           // the retry shows the spinner.
                                           if (auto self = weak.lock()) self->reloadData();
                                         });
  errorView_->setHidden(true);
  // From back to front the order is now page, error, backdrop, toolbar, hairline.
  insertSubviewBelowSubview(errorView_, toolbarOverlayView_.get());

  // 7. The page starts below the toolbar (and the status bar, once laid out).
  toolbar_->sizeToFit();
  const double top = toolbar_->frame().size.height;
  scrollView->setContentInset({top, 0, 0, 0});
  scrollView->setScrollIndicatorInsets({top, 0, 0, 0});

  // 8-9. Infinite scrolling and pull to refresh.
  scrollView->addObserver(this, "contentOffset", 0, &kPurchasedViewContentOffsetContext);
  lx_addPullToRefreshWithActionHandler(*scrollView, [weak] {
    if (auto self = weak.lock()) self->refresh();
  });

  // 11. The remembered mode; anything but a number leaves the covers.
  Value remembered = NSUserDefaults::standardUserDefaults()->objectForKey(LXPurchasedViewPersistentViewMode);
  // Forced, because the remembered mode may equal the toolbar's initial one, and the driver must
  // still be told. A number other than the list's selects the covers.
  if (remembered.isNumber() && !remembered.isBool())
    setMode(remembered.asUInt64() == LXOwnedListViewModeList ? LXOwnedListViewModeList : LXOwnedListViewModeCover,
            false, true);

  // 12.
  loadTemplate();
}

void LXPurchasedView::loadTemplate() {
  // Marks the page as not ready; webViewDidFinishLoad sets it again once the template is there.
  driver_->setWebViewLoaded(false);
  Ref<NSURL> url = templates_->URLForResource("owned-list", "html");
  if (!url) {
    // A broken template package leaves the list unusable, not the app.
    HVKLogger::sharedLogger()->logWithLevel(kPurchasedViewErrorLevel, "%s: Failed to load web template.",
                                            className().c_str());
    templateErrorView_ = LXWebErrorView::create();
    // Added last, so it covers the toolbar as well; layoutSubviews gives it the full bounds. No
    // request is made after this.
    addSubview(templateErrorView_);
    return;
  }
  templateURL_ = url->absoluteString();
  // The driver must know the address before the request starts, because the template's own load
  // also passes through shouldStartLoadWithRequest and is judged there.
  driver_->setTemplateURL(templateURL_);
  templates_->confineTemplatePages(*webView_);
  // Everything but the template itself acts only for a tap in the page's own document.
  std::string own = templateURL_;
  webView_->setMainFrameTapRequired([own](const std::string& target) { return target != own; });
  webView_->loadRequest(NSURLRequest(url));
}

// Places everything by hand from the bounds and the status bar. With a status bar 20 high the
// toolbar spans 20 to 64, its backdrop 0 to 64, and the covered height is 64. Without one, the
// toolbar spans 0 to 44 and the covered height is 44.
void LXPurchasedView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  const CGRect statusBar = zk_statusBarFrame(*this);
  const double toolbarTop = std::max(CGRectGetMaxY(statusBar), b.origin.y);
  toolbar_->setFrame({b.origin.x, toolbarTop, b.size.width, toolbar_->intrinsicContentSize().height});
  toolbarOverlayView_->setFrame({b.origin.x, b.origin.y, b.size.width, CGRectGetMaxY(toolbar_->frame()) - b.origin.y});
  // The hairline lies inside the toolbar's lower edge, not below it, so it adds nothing to the
  // covered height.
  const double hairline = toolbarBottomSeparatorView_->intrinsicContentSize().height;
  toolbarBottomSeparatorView_->setFrame(
      {b.origin.x, CGRectGetMaxY(toolbar_->frame()) - hairline, b.size.width, hairline});
  webView_->setFrame(b);
  if (templateErrorView_) templateErrorView_->setFrame(b);

  Ref<UIScrollView> scrollView = webView_->scrollView();
  // The page runs under the status bar as well as the toolbar: its first row
  // starts below both.
  const double covered = CGRectGetMaxY(toolbar_->frame()) - b.origin.y;
  // A running refresh holds its spinner's height on top of that, and takes it
  // back when it ends.
  const Ref<UIRefreshControl> refresh = lx_refreshControl(*scrollView);
  const double spinner = refresh && refresh->isRefreshing() ? UIRefreshControl::kHeight : 0;
  // Compared first, so a layout pass that changes nothing leaves the insets of a scrolling page
  // alone.
  if (scrollView->contentInset().top != covered + spinner) {
    scrollView->setContentInset({covered + spinner, 0, 0, 0});
    // The scroll indicators leave out the spinner's height and start right under the toolbar.
    scrollView->setScrollIndicatorInsets({covered, 0, 0, 0});
  }
  const double H = b.size.height;
  const double T = covered;
  CGSize label = emptyHintLabel_->sizeThatFits(b.size);
  const double buttonHeight = LXLayoutConstants::sharedConstants()->buttonLengthLarge();
  // Centres label, gap and button as one block in the space under the toolbar. With a height of
  // 568, 64 covered and a block 104 high, the top is 64 + (568 - 64 - 104) / 2 = 264.
  const double labelTop = b.origin.y + T + std::round((H - kEmptyBlockGap - T - label.height - buttonHeight) / 2);
  CGRect labelFrame = {b.origin.x + std::round((b.size.width - label.width) / 2), labelTop, label.width, label.height};
  CGRect buttonFrame = {b.origin.x + std::round((b.size.width - kOpenStoreButtonWidth) / 2),
                        CGRectGetMaxY(labelFrame) + kEmptyBlockGap, kOpenStoreButtonWidth, buttonHeight};
  // Half the height as radius gives the button fully round ends.
  openStoreButton_->setCornerRadius(buttonHeight / 2);
  // Placed in the page's content as it rests below the toolbar (scrolled to
  // its top), whatever the offset during this pass, so the block scrolls with it.
  const CGPoint contentTop = {b.origin.x, b.origin.y + T};
  // Both views are children of the scroll view, so the covered height comes off: 264 becomes 200
  // in the content. At rest the offset is -64, and the label appears at 264 again.
  labelFrame.origin = {labelFrame.origin.x - contentTop.x, labelFrame.origin.y - contentTop.y};
  buttonFrame.origin = {buttonFrame.origin.x - contentTop.x, buttonFrame.origin.y - contentTop.y};
  emptyHintLabel_->setFrame(labelFrame);
  openStoreButton_->setFrame(buttonFrame);
  const CGSize error = errorView_->intrinsicContentSize();
  // Centred in the same space, but in this view's coordinates: it is not part of the page and does
  // not scroll.
  errorView_->setFrame({b.origin.x + std::round((b.size.width - error.width) / 2),
                        b.origin.y + T + std::round((H - T - error.height) / 2), error.width, error.height});
}

// --- Loading

void LXPurchasedView::reloadData() {
  // Clearing the mark keeps a load left over from the previous list from blocking infinite
  // scrolling.
  loadingMoreTriggered_ = false;
  lx_triggerPullToRefresh(*webView_->scrollView());
  // The shelf manager is asked for anew on each reload and clear, so the driver follows the one
  // the app context holds now.
  driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
}

void LXPurchasedView::clearData() {
  // Dropping the session first means that a late reply from it fails the identity check and cannot
  // refill the list.
  session_.reset();
  loadingMoreTriggered_ = false;
  shownWorks_ = 0;
  errorView_->setHidden(true);
  if (auto control = lx_refreshControl(*webView_->scrollView())) control->endRefreshing();
  // An emptied view is not an empty library, so the hint goes as well.
  if (isEmptyHintVisible()) setEmptyHintVisible(false);
  driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
  // Replaces the page's content with nothing and announces no further works.
  driver_->render({}, true, false);
}

// Starts over with a new session, which also makes the previous one's replies stale. The works on
// the page and shownWorks_ stay as they are until the first page arrives, so a failed refresh
// leaves the old list readable.
void LXPurchasedView::refresh() {
  if (isEmptyHintVisible()) setEmptyHintVisible(false);
  // The spinner stands in for the error while the list tries again.
  errorView_->setHidden(true);
  session_ = LXPurchasedPublicationsLoadingSession::initWithDelegate(
      Weak<LXPurchasedPublicationsLoadingSessionDelegate>(selfAs<LXPurchasedView>()), std::nullopt, requests_);
  session_->loadMore();
}

void LXPurchasedView::loadMore() {
  // Set before the request, so that further scroll events find it already set; a received page or
  // a failure clears it.
  loadingMoreTriggered_ = true;
  if (session_) session_->loadMore();
}

void LXPurchasedView::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                             const NSKeyValueChangeRecord& change, void* context) {
  // Changes observed under another context belong to the base class.
  if (context != &kPurchasedViewContentOffsetContext) {
    UIView::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  Ref<UIScrollView> scrollView = webView_->scrollView();
  // Only a drag by the user counts; offsets set by code, such as an inset correction, start no
  // load.
  if (!scrollView->window() || !scrollView->isDragging()) return;
  // Compares the lower visible edge with the content's end. With content 2000 high and 568
  // visible, loading can begin from an offset of 1432 less kInfiniteScrollingDistance.
  if (CGRectGetMaxY(scrollView->bounds()) < scrollView->contentSize().height - kInfiniteScrollingDistance) return;
  // The offset changes many times during one drag; the mark holds it to one request at a time, and
  // a finished session asks for nothing.
  if (loadingMoreTriggered_ || !session_ || !session_->isReady() || session_->isFinished()) return;
  loadMore();
}

void LXPurchasedView::purchasedPublicationsLoadingSessionDidLoadMorePublications(
    LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  // Both page callbacks end in one method, which reads from the session itself whether more works
  // will follow.
  didReceivePage(session, page);
}

void LXPurchasedView::purchasedPublicationsLoadingSessionDidFinishLoadingPublications(
    LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  didReceivePage(session, page);
}

void LXPurchasedView::didReceivePage(LXPurchasedPublicationsLoadingSession* session, const Value::Array& page) {
  // A refresh or clear may have replaced the session while this reply was on its way.
  if (session != session_.get()) return;
  Ref<UIRefreshControl> control = lx_refreshControl(*webView_->scrollView());
  // Read before endRefreshing, which resets it. A page that arrives during a refresh replaces the
  // list; one that arrives otherwise is added to it.
  const bool wasRefreshing = control && control->isRefreshing();
  if (wasRefreshing) control->endRefreshing();
  const bool empty = session_->numberOfExpectedPublications() == 0;
  // Only a change of state starts a fade; later pages leave the hint alone.
  if (empty != isEmptyHintVisible()) setEmptyHintVisible(empty);
  loadingMoreTriggered_ = false;
  errorView_->setHidden(true);
  // Kept outside the session, so it survives the session's replacement and a later failure can
  // tell whether works are on the page.
  shownWorks_ = session_->numberOfLoadedPublications();
  driver_->render(page, wasRefreshing, !session_->isFinished());
}

void LXPurchasedView::purchasedPublicationsLoadingSessionDidFailToLoadPublications(
    LXPurchasedPublicationsLoadingSession* session, const Ref<NSError>& error) {
  if (session != session_.get()) return;
  // The description comes from the server: an argument, never the format.
  HVKLogger::sharedLogger()->logWithLevel(kPurchasedViewErrorLevel, "%s: %s", "loadMore",
                                          error ? error->localizedDescription().c_str() : "");
  if (auto control = lx_refreshControl(*webView_->scrollView())) control->endRefreshing();
  // Lets the next drag near the end try again.
  loadingMoreTriggered_ = false;
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
  // A library that never came is not an empty one, nor one to leave blank.
  if (shownWorks_ == 0 && session_->numberOfLoadedPublications() == 0) errorView_->setHidden(false);
}

void LXPurchasedView::setEmptyHintVisible(bool visible) {
  Weak<LXPurchasedView> weak = selfAs<LXPurchasedView>();
  // The fade holds the view weakly and does nothing if the view is gone.
  UIView::animateWithDuration(kFadeDuration, [weak, visible] {
    auto self = weak.lock();
    if (!self) return;
    self->emptyHintLabel_->setAlpha(visible ? 1 : 0);
    self->openStoreButton_->setAlpha(visible ? 1 : 0);
  });
}

// --- Mode

void LXPurchasedView::setMode(uint64_t mode, bool animated, bool forced) {
  // The toolbar's mode serves as the current one. Forcing is for when the page may not agree with
  // it: at start and after the template has loaded.
  if (mode == toolbar_->mode() && !forced) return;
  // Page, toolbar and stored preference change together here; setting one of them elsewhere would
  // let them drift apart.
  driver_->changeWorksView(mode);
  toolbar_->setMode(mode, animated);
  NSUserDefaults::standardUserDefaults()->setObject(Value(mode), LXPurchasedViewPersistentViewMode);
}

// --- The page

bool LXPurchasedView::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                 UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  std::string address = url->absoluteString();
  // Every navigation but the template's own had a tap in the main document
  // (the web view refuses the others before they come here).
  switch (driver_->navigationForURL(address, true, type == UIWebViewNavigationType::LinkClicked)) {
    // The only case that lets the web view load. The others are handled natively, since following
    // them would replace the list document.
    case LXOwnedListNavigation::LoadTemplate:
      return true;
    case LXOwnedListNavigation::Download:
      driver_->performDownloadAction(address);
      return false;
    case LXOwnedListNavigation::LoadMore:
      loadMore();
      return false;
    case LXOwnedListNavigation::Open:
      // Without a delegate the link is simply dropped.
      if (auto delegate = delegate_.lock()) delegate->purchasedViewShouldOpenURL(*this, address, type);
      return false;
    case LXOwnedListNavigation::Ignore:
      return false;
  }
  // Reached only for a value outside the listed cases, and refuses it.
  return false;
}

void LXPurchasedView::webViewDidFinishLoad(UIWebView&) {
  // The order matters: the driver must count the page as loaded before it is given the mode and
  // the works.
  driver_->setWebViewLoaded(true);
  // A freshly loaded page has not been told the mode, so it is sent again although the toolbar
  // already has it.
  setMode(toolbar_->mode(), false, true);
  // Renders all publications gathered so far as a new list, as they may have arrived before the
  // page. If the session is not ready yet, didReceivePage renders them later.
  if (session_ && session_->isReady()) driver_->render(session_->publications(), true, !session_->isFinished());
}

void LXPurchasedView::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  // Only logged; the driver's loaded flag is not touched here.
  HVKLogger::sharedLogger()->logWithLevel(kPurchasedViewErrorLevel, "%s: %s", "loadRequest",
                                          error ? error->localizedDescription().c_str() : "");
}

// --- Search field

bool LXPurchasedView::searchBarShouldBeginEditing(UISearchBar& searchBar) {
  auto delegate = delegate_.lock();
  // Without a delegate, editing is allowed. An answer of false keeps the keyboard away, and
  // searchBarTextDidBeginEditing is then not called.
  return delegate ? delegate->purchasedViewSearchBarShouldBeginEditing(*this, searchBar) : true;
}

void LXPurchasedView::searchBarTextDidBeginEditing(UISearchBar&) {
  Ref<UIScrollView> scrollView = webView_->scrollView();
  // The furthest the page may stay pulled down while searching: the toolbar's height plus a
  // margin, negative because the content starts below the toolbar.
  const double least = -(kSearchTopMargin + toolbar_->frame().size.height);
  // Offsets below the limit are raised to it; a page scrolled further keeps its place, and the
  // horizontal offset is unchanged.
  if (scrollView->contentOffset().y < least) scrollView->setContentOffset({scrollView->contentOffset().x, least});
  toolbar_->setStatus(LXPurchasedToolbarStatusSearching, true);
}
