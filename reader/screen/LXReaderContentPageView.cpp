/*
 * Shows one page of a book in a scroll view with a header, a footer and fades at both ends, and
 * toggles a bookmark when the page is pulled down far enough. A render request takes a version
 * number from the rendering layer, records the page with its geometry, hands page and marks to the
 * layer, then updates colours and fades on the main thread. Coordinate conversions and mark
 * colours read that recorded state, while the marks themselves come from the weakly held delegate.
 * Locks and atomics guard what rendering shares with the main thread: page state, delegate, view
 * height and rendering identifier.
 */
#include "reader/screen/LXReaderContentPageView.h"

#include <cfloat>

#include "foundation/ZKFatal.h"
#include "platform/foundation/NSUUID.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "reader/screen/LXReaderEasterEggImage.h"
#include "reader/screen/LXReaderOnMainThread.h"
#include "reader/screen/LXReaderView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kSelectionAlpha = 0.3;
constexpr double kPinHeadSide = 26;

// 3.5-inch, 4-inch, 4.7-inch, 5.5-inch phones, tablet, retina tablet.
constexpr LXReaderDeviceRow kHeaderFooterSideInset = {22, 22, 24, 24, 60, 60};

}  // namespace

// The page view's stand-in as scroll-view and recognizer delegate: the view is
// made by a plain constructor (the paging view's pools), before any shared
// reference to it exists. It lives exactly as long as the view.
class LXReaderContentPageView::Forwarder : public UIScrollViewDelegate, public LXReaderPanGestureRecognizerDelegate {
 public:
  explicit Forwarder(LXReaderContentPageView& view) : view_(view) {}
  void scrollViewDidScroll(UIScrollView& scrollView) override { view_.scrollViewDidScroll(scrollView); }
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override { view_.scrollViewWillBeginDragging(scrollView); }
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override {
    view_.scrollViewDidEndDragging(scrollView, decelerate);
  }
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override {
    view_.scrollViewDidEndDecelerating(scrollView);
  }
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override {
    // Only the view's own pan recognizer is filtered; a touch for another recognizer passes.
    if (&recognizer != view_.panGestureRecognizer_.get()) return true;
    return view_.panGestureRecognizerShouldReceiveTouch(touch);
  }
  // The corners are the paging view's: a page view is one screen of it.
  std::optional<UIEdgeInsets> hotCornerEdgeInsetsInGestureRecognizer(UIGestureRecognizer& recognizer) override {
    LXReaderView* reader = view_.readerView();
    return reader ? reader->hotCornerEdgeInsetsInGestureRecognizer(recognizer) : std::nullopt;
  }

 private:
  LXReaderContentPageView& view_;
};

Ref<LXReaderContentPageView> LXReaderContentPageView::initWithReuseIdentifier(const std::string& reuseIdentifier) {
  return std::make_shared<LXReaderContentPageView>(reuseIdentifier);
}

LXReaderContentPageView::LXReaderContentPageView(std::string reuseIdentifier)
    : LXReaderPageView(std::move(reuseIdentifier)) {
  _LXReaderContentPageViewLayer::load();
  // Made before the scroll view and the pan recognizer, which both take it as their delegate
  // below.
  forwarder_ = std::make_shared<Forwarder>(*this);

  // Added first, so it lies behind the scroll view and the overlays.
  easterEggImageView_ = UIImageView::create(LXReaderEasterEggImage());
  // This view and the ones below are placed by the constraints made in updateConstraints(). Left
  // on, the autoresizing mask would add constraints of its own that conflict with those.
  easterEggImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(easterEggImageView_);

  scrollView_ = std::make_shared<_LXReaderContentPageViewScrollView>();
  scrollView_->setDelegate(forwarder_);
  scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(scrollView_);

  // Both overlays start hidden; updateScrollViewOverlays() reveals them once the content is taller
  // than the visible area. They are children of this view, not of the scroll view, so they stay in
  // place while the page scrolls.
  topOverlay_ = std::make_shared<_LXReaderContentPageViewScrollViewOverlayView>();
  topOverlay_->setFlipped(true);
  topOverlay_->setHidden(true);
  topOverlay_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(topOverlay_);
  bottomOverlay_ = std::make_shared<_LXReaderContentPageViewScrollViewOverlayView>();
  bottomOverlay_->setHidden(true);
  bottomOverlay_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(bottomOverlay_);

  // Header and footer go into the scroll view's layer view, so they belong to the page content and
  // not to the fixed frame around it.
  const Ref<_LXReaderContentPageViewLayerView>& layerView = scrollView_->layerView();
  headerView_ = LXReaderPageHeaderView::create(CGRectZero, *this);
  headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  layerView->addSubview(headerView_);
  headerView_->styleDidChange = [this](uint64_t style) { updateAppearanceForStyle(style); };
  // The callback reports later changes only, so the style the header already has is applied by
  // hand.
  updateAppearanceForStyle(headerView_->style());

  footerView_ = LXReaderPageFooterView::create();
  footerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  layerView->addSubview(footerView_);

  setNeedsUpdateConstraints();

  panGestureRecognizer_ = std::make_shared<LXReaderImmediatePanGestureRecognizer>();
  panGestureRecognizer_->addTarget("_handlePanGestureRecognizer:", [this](UIGestureRecognizer& recognizer) {
    // The cast holds because this action is attached to no recognizer but the pan recognizer made
    // just above.
    handlePanGestureRecognizer(static_cast<LXReaderPanGestureRecognizer&>(recognizer));
  });
  // Made now, so the corners are watched from the first move of a drag.
  panGestureRecognizer_->holdingSupport();
  panGestureRecognizer_->setDelegate(forwarder_);
  // Touches keep reaching the views after the pan is recognized, instead of being cancelled.
  panGestureRecognizer_->setCancelsTouchesInView(false);
}

void LXReaderContentPageView::didMoveToSuperview() {
  LXReaderPageView::didMoveToSuperview();
  // Attached here, not in the constructor: the recognizer holds the view weakly.
  if (panGestureRecognizer_->view() != this) addGestureRecognizer(panGestureRecognizer_);
}

// The callback captures a bare pointer to this view. Clearing it keeps a header that someone else
// still holds from calling into a destroyed view.
LXReaderContentPageView::~LXReaderContentPageView() { headerView_->styleDidChange = nullptr; }

void LXReaderContentPageView::updateConstraints() {
  // Made here, not in the constructor: anchors need the view's shared owner.
  if (constraints_.empty()) {
    const Ref<_LXReaderContentPageViewLayerView>& layerView = scrollView_->layerView();
    // Used negated on the trailing side, where a positive constant would push the edge outwards.
    // With an inset of 24, a layer view 375 wide leaves 327 for the header and the footer.
    const double inset = sideInset();
    constraints_ = {
        easterEggImageView_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
        easterEggImageView_->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()),
        scrollView_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        scrollView_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        scrollView_->topAnchor()->constraintEqualToAnchor(topAnchor()),
        scrollView_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
        topOverlay_->leadingAnchor()->constraintEqualToAnchor(scrollView_->leadingAnchor()),
        topOverlay_->trailingAnchor()->constraintEqualToAnchor(scrollView_->trailingAnchor()),
        topOverlay_->topAnchor()->constraintEqualToAnchor(scrollView_->topAnchor()),
        bottomOverlay_->leadingAnchor()->constraintEqualToAnchor(scrollView_->leadingAnchor()),
        bottomOverlay_->trailingAnchor()->constraintEqualToAnchor(scrollView_->trailingAnchor()),
        bottomOverlay_->bottomAnchor()->constraintEqualToAnchor(scrollView_->bottomAnchor()),
        headerView_->leadingAnchor()->constraintEqualToAnchor(layerView->leadingAnchor(), inset),
        headerView_->trailingAnchor()->constraintEqualToAnchor(layerView->trailingAnchor(), -inset),
        headerView_->topAnchor()->constraintEqualToAnchor(layerView->topAnchor()),
        footerView_->leadingAnchor()->constraintEqualToAnchor(layerView->leadingAnchor(), inset),
        footerView_->trailingAnchor()->constraintEqualToAnchor(layerView->trailingAnchor(), -inset),
        footerView_->bottomAnchor()->constraintEqualToAnchor(layerView->bottomAnchor()),
    };
    NSLayoutConstraint::activateConstraints(constraints_);
  }
  // UIKit expects the superclass call last, after the view's own constraints are in place.
  LXReaderPageView::updateConstraints();
}

// --- State ------------------------------------------------------------------

Ref<LXReaderContentPageViewDelegate> LXReaderContentPageView::delegate() const {
  // Locking the weak pointer gives the caller a strong reference, so the delegate cannot go away
  // in the middle of a call made through it.
  std::lock_guard lock(delegateMutex_);
  return delegate_.lock();
}

void LXReaderContentPageView::setDelegate(const Ref<LXReaderContentPageViewDelegate>& delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = delegate;
}

LXReaderContentPageView::PageState LXReaderContentPageView::pageState() const {
  // Copied as a whole under the lock, so page, rectangle and both transforms belong to the same
  // render. Callers that need more than one of them should take a single copy, not call page() and
  // pageRect() in turn.
  std::lock_guard lock(pageMutex_);
  return pageState_;
}

Ref<VXPage> LXReaderContentPageView::page() const { return pageState().page; }
CGRect LXReaderContentPageView::pageRect() const { return pageState().pageRect; }

// Colours the page content, not this view. The view's own background, behind the scroll view, is
// set in updateAppearanceForStyle().
void LXReaderContentPageView::setBackgroundColor(Ref<UIColor> color) { scrollView_->layerView()->setBackgroundColor(color); }

void LXReaderContentPageView::setFrame(CGRect frame) {
  LXReaderPageView::setFrame(frame);
  // An atomic copy of the height, which rendering reads in place of the view's bounds. Each path
  // that changes the size has to refresh it: here, setBounds() and layoutSubviews().
  boundsHeight_ = bounds().size.height;
}

void LXReaderContentPageView::setBounds(CGRect bounds) {
  LXReaderPageView::setBounds(bounds);
  boundsHeight_ = bounds.size.height;
}

void LXReaderContentPageView::layoutSubviews() {
  LXReaderPageView::layoutSubviews();
  boundsHeight_ = bounds().size.height;
  // Runs after the superclass has laid out the subviews, because the fades are computed from their
  // frames.
  updateScrollViewOverlays();
}

// Records where the page sits and how to convert to and from its coordinates, whose y axis points
// up from the page's bottom edge. With a view 600 high, a point of (20, 40) and a page of 300 by
// 500, the rectangle is {20, 60, 300, 500}; page point (0, 0) maps to (20, 560) and (0, 500) to
// (20, 60). The state is built before the lock is taken, so the lock covers just the comparison
// and the move.
void LXReaderContentPageView::updatePageRectAtPoint(const Ref<VXPage>& page, CGPoint p, int64_t version) {
  PageState state;
  state.page = page;
  if (page) {
    const double h = boundsHeight_.load();
    const CGSize size = page->size();
    state.pageRect = {p.x, h - p.y - size.height, size.width, size.height};
    state.fromPage = CGAffineTransform{1, 0, 0, -1, p.x, h - p.y};
    state.toPage = CGAffineTransform{1, 0, 0, -1, -p.x, h - p.y};
  }
  // Racing requests install their pages in the order the layer numbered them,
  // so the page that taps see is the page the layer presents.
  std::lock_guard lock(pageMutex_);
  // If version 7 is already installed, a late version 6 is dropped here.
  if (version < pageStateVersion_) return;
  pageStateVersion_ = version;
  pageState_ = std::move(state);
}

// --- Rendering --------------------------------------------------------------

std::string LXReaderContentPageView::renderingIdentifier() {
  std::shared_ptr<const std::string> current = renderingIdentifier_.load();
  if (!current) {
    auto made = std::make_shared<const std::string>(NSUUID::UUID().UUIDString());
    // Only the first of racing callers installs its identifier; all get that one.
    if (renderingIdentifier_.compare_exchange_strong(current, made)) current = made;
  }
  return *current;
}

void LXReaderContentPageView::invalidateRendering() {
  // Dropped before the page is emptied. The next renderingIdentifier() call makes a new one, so
  // work that remembered the old identifier no longer matches.
  renderingIdentifier_.store(nullptr);
  renderPage(nullptr, CGPointZero, nullptr, nullptr);
}

void LXReaderContentPageView::renderPage(const Ref<VXPage>& page, CGPoint point,
                                         VXImageAttachmentManager* imageAttachmentManager,
                                         LXReaderTextSelectionMnemonicProvider* textSelectionMnemonicProvider) {
  // Without a provider from the caller, this view supplies the marks itself, through the delegate.
  LXReaderTextSelectionMnemonicProvider* provider = textSelectionMnemonicProvider ? textSelectionMnemonicProvider : this;
  _LXReaderContentPageViewLayer& layer = renderingLayer();
  // Taken once and used for both the recorded state and the layer, so that the two agree on which
  // request is newest.
  const int64_t version = layer.nextDisplayVersion();
  updatePageRectAtPoint(page, page ? point : CGPointZero, version);
  if (page) {
    layer.displayPage(page, point, imageAttachmentManager, version);
    layer.displayTextSelectionsAtPoint(point, provider);
  } else {
    // Empties the layer: a blank screen-sized bitmap, no marks.
    layer.displayPage(nullptr, CGPointZero, nullptr, version);
    layer.displayTextSelectionsAtPoint(CGPointZero, nullptr);
  }
  // The block borrows `page` and the other locals by reference, so this relies on the call
  // returning only after the block has run.
  LXReaderPerformOnMainThread([&] { finishRendering(page, false); });
}

void LXReaderContentPageView::redisplayTextSelections() {
  const PageState state = pageState();
  // Recovers the point the page was rendered at by reversing the calculation in
  // updatePageRectAtPoint(): a height of 600 less a bottom edge of 560 gives 40 again. This works
  // as long as the height has not changed since that render.
  const CGPoint origin{state.pageRect.origin.x, boundsHeight_.load() - CGRectGetMaxY(state.pageRect)};
  renderingLayer().displayTextSelectionsAtPoint(origin, this);
  LXReaderPerformOnMainThread([&] { finishRendering(state.page, true); });
}

// The main thread part of a render. A null page, or one without a colour, leaves the content
// background as it was, whereas a missing context puts the scroll indicator back to the default
// style.
void LXReaderContentPageView::finishRendering(const Ref<VXPage>& page, bool) {
  Ref<LXReaderContext> context = page ? lx_reader_context(*page) : nullptr;
  if (page) {
    if (Ref<UIColor> color = lx_reader_backgroundColor(*page)) setBackgroundColor(color);
  }
  if (context) {
    switch (uint64_t theme = context->themeStyleType()) {
      case 0: scrollView_->setIndicatorStyle(UIScrollViewIndicatorStyleDefault); break;
      case 1: scrollView_->setIndicatorStyle(UIScrollViewIndicatorStyleWhite); break;
      default: ZKFatal("Unrecognized theme style type %lu.", static_cast<unsigned long>(theme));
    }
  } else {
    scrollView_->setIndicatorStyle(UIScrollViewIndicatorStyleDefault);
  }
  updateScrollViewOverlays();
}

double LXReaderContentPageView::sideInset() {
  // Looked up once and shared by all page views, as the device class does not change while the app
  // runs.
  static const double value = LXReaderDeviceValue(kHeaderFooterSideInset);
  return value;
}

// Fades in each overlay over a scroll distance equal to its own height. With content 1000 high, a
// visible height of 600 and overlays of 60, an offset of 30 gives the top one alpha 0.5 and the
// bottom one 1; at 370, 30 points before the end, the top is 1 and the bottom 0.5; at 400 the
// bottom one is hidden.
void LXReaderContentPageView::updateScrollViewOverlays() {
  const double contentHeight = scrollView_->contentSize().height;
  const CGRect b = scrollView_->bounds();
  // Content that fits has nothing to scroll to, so neither end fades.
  if (contentHeight <= b.size.height) {
    topOverlay_->setHidden(true);
    bottomOverlay_->setHidden(true);
    return;
  }
  // Also hidden at a negative offset, while the page is pulled down to bookmark it.
  topOverlay_->setHidden(!(b.origin.y >= DBL_EPSILON));
  // At the very end the fade goes (the epsilon alone would not change a height in points).
  bottomOverlay_->setHidden(CGRectGetMaxY(b) >= contentHeight - DBL_EPSILON);
  if (!topOverlay_->isHidden()) {
    // Converted into the scroll view's coordinates, which move with the offset, the top of the
    // fixed overlay gives the distance scrolled.
    const CGRect r = topOverlay_->convertRectToView(topOverlay_->bounds(), scrollView_.get());
    // The height test comes before the division, which would otherwise divide by zero for an
    // overlay that has no height yet.
    topOverlay_->setAlpha(r.origin.y >= r.size.height || r.size.height <= 0 ? 1 : r.origin.y / r.size.height);
  }
  if (!bottomOverlay_->isHidden()) {
    const CGRect r = bottomOverlay_->convertRectToView(bottomOverlay_->bounds(), scrollView_.get());
    const double d = contentHeight - CGRectGetMaxY(r);
    bottomOverlay_->setAlpha(d >= r.size.height || r.size.height <= 0 ? 1 : d / r.size.height);
  }
}

// The header's style drives this, both at construction and on each change. The calls name UIView
// explicitly, since this class's own setBackgroundColor() would paint the page content instead. A
// style other than 0 or 1 is fatal.
void LXReaderContentPageView::updateAppearanceForStyle(uint64_t style) {
  switch (style) {
    case 0: UIView::setBackgroundColor(UIColor::colorWithRed(228 / 255.0, 236 / 255.0, 238 / 255.0, 1)); break;
    case 1: UIView::setBackgroundColor(UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1)); break;
    default: ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
  }
  topOverlay_->setThemeStyleType(style);
  bottomOverlay_->setThemeStyleType(style);
}

// Returns the view to a blank state before it shows another page. Resetting the bookmark here
// touches just the header and tells the delegate nothing, so the previous page's bookmark is not
// reported as removed.
void LXReaderContentPageView::prepareForReuse() {
  LXReaderPageView::prepareForReuse();
  invalidateRendering();
  headerView_->setBookmarked(false);
  scrollView_->setContentOffset(CGPointZero);
  // Hidden after the rendering is emptied, because that step recomputes the overlays while the old
  // scroll offset is still in place.
  topOverlay_->setHidden(true);
  bottomOverlay_->setHidden(true);
  easterEggImageView_->setImage(LXReaderEasterEggImage());
  // The constraints only centre the image view, so it is sized here to the image just set.
  easterEggImageView_->sizeToFit();
}

// --- Coordinates ------------------------------------------------------------

CGPoint LXReaderContentPageView::convertPointToPage(CGPoint point) const {
  return CGPointApplyAffineTransform(point, pageState().toPage);
}
CGPoint LXReaderContentPageView::convertPointFromPage(CGPoint point) const {
  return CGPointApplyAffineTransform(point, pageState().fromPage);
}
CGRect LXReaderContentPageView::convertRectToPage(CGRect rect) const {
  return CGRectApplyAffineTransform(rect, pageState().toPage);
}
CGRect LXReaderContentPageView::convertRectFromPage(CGRect rect) const {
  // The flip swaps top and bottom, and the result is again a rectangle with positive size: with
  // the page's origin at (20, 560), page rectangle {10, 100, 50, 20} becomes {30, 440, 50, 20}.
  return CGRectApplyAffineTransform(rect, pageState().fromPage);
}

// --- Marks provider -----------------------------------------------------------

Ref<UIColor> LXReaderContentPageView::underlineSelectionColor() {
  Ref<VXPage> shown = page();
  Ref<LXReaderContext> context = shown ? lx_reader_context(*shown) : nullptr;
  // Follows the page recorded last; with no page or no context the light colour is used.
  return context && context->themeStyleType() == 1 ? zk_darkUnderlineColor()
                                                   : zk_lightUnderlineColor();
}

Ref<UIColor> LXReaderContentPageView::backgroundSelectionColor() {
  return zk_blueColor()->colorWithAlphaComponent(kSelectionAlpha);
}

Ref<UIColor> LXReaderContentPageView::backgroundSelectionPinColor() { return zk_greenColor(); }

Ref<UIImage> LXReaderContentPageView::backgroundSelectionPinHeadImage() { return sharedPinHeadImage(); }

// Drawn once, on first use, and shared by all page views.
const Ref<UIImage>& LXReaderContentPageView::sharedPinHeadImage() {
  static const Ref<UIImage> image = [] {
    // Not opaque, so the area around the disc stays clear; a scale of 0 means the main screen's
    // scale.
    UIGraphicsBeginImageContextWithOptions({kPinHeadSide, kPinHeadSide}, false, 0);
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
      context->saveGState();
      context->setShadowWithColor({0, 0}, 5, {0, 0, 0, 0.25});
      context->setFillColor(zk_whiteColor()->CGColor());
      // The white disc of 16 points leaves 5 on each side of the 26 point image, room for the
      // shadow. The state is restored before the green disc, so that one casts no shadow; being 14
      // points wide, it leaves a white rim of 1 point.
      context->fillEllipseInRect({5, 5, 16, 16});
      context->restoreGState();
      context->setFillColor(zk_greenColor()->CGColor());
      context->fillEllipseInRect({6, 6, 14, 14});
    }
    Ref<UIImage> made = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return made;
  }();
  return image;
}

uint64_t LXReaderContentPageView::numberOfUnderlineSelections() {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  // Without a delegate the count is 0 and no marks are drawn. Count and marks are fetched in
  // separate calls, so the delegate may be gone in between; the mark getters then return null.
  return d ? d->numberOfUnderlineSelectionsInReaderContentPageView(*this) : 0;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContentPageView::underlineSelectionMnemonicAtIndex(uint64_t index) {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->readerContentPageViewUnderlineSelectionMnemonicAtIndex(*this, index) : nullptr;
}

uint64_t LXReaderContentPageView::numberOfBackgroundSelections() {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->numberOfBackgroundSelectionsInReaderContentPageView(*this) : 0;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContentPageView::backgroundSelectionMnemonicAtIndex(uint64_t index) {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->readerContentPageViewBackgroundSelectionMnemonicAtIndex(*this, index) : nullptr;
}

std::vector<Ref<LXReaderAnnotation>> LXReaderContentPageView::annotations() {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->annotationsInReaderContentPageView(*this) : std::vector<Ref<LXReaderAnnotation>>{};
}

std::vector<Ref<LXReaderAnnotation>> LXReaderContentPageView::highlightedAnnotations() {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->highlightedAnnotationsInReaderContentPageView(*this) : std::vector<Ref<LXReaderAnnotation>>{};
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContentPageView::mnemonicOfHighlightedAnnotation(
    const Ref<LXReaderAnnotation>& annotation) {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d ? d->readerContentPageViewMnemonicOfHighlightedAnnotation(*this, annotation) : nullptr;
}

// --- Pull to bookmark -----------------------------------------------------------

void LXReaderContentPageView::scrollViewDidScroll(UIScrollView& scrollView) {
  if (&scrollView != scrollView_.get()) return;
  // Pulling down makes the offset negative: with a threshold of 60, the hint activates at -60 and
  // goes back at -59. Only a finger on the page counts, so the spring back after release does not
  // change it.
  if (scrollView.isDragging())
    headerView_->setBookmarkingActivated(scrollView.contentOffset().y <= -LXReaderPageHeaderView::bookmarkingThreshold());
  updateScrollViewOverlays();
}

void LXReaderContentPageView::scrollViewWillBeginDragging(UIScrollView& scrollView) {
  if (&scrollView != scrollView_.get()) return;
  // Reported at the start of each drag, before it is known whether the pull will reach the
  // threshold.
  if (Ref<LXReaderContentPageViewDelegate> d = delegate()) d->readerContentPageViewWillBeginDraggingBookmark(*this);
}

void LXReaderContentPageView::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
  if (&scrollView != scrollView_.get()) return;
  // Set first, so the hint keeps its release wording while the page springs back.
  if (willDecelerate) headerView_->setBookmarkingDecelerating(true);
  // A release short of the threshold leaves the bookmark alone. The test matches the one in
  // scrollViewDidScroll(), so the bookmark toggles exactly when the hint says it will.
  if (scrollView.contentOffset().y > -LXReaderPageHeaderView::bookmarkingThreshold()) return;
  headerView_->setBookmarked(!headerView_->isBookmarked());
  // Cleared by hand, since scrollViewDidScroll() stops updating it once the drag is over.
  headerView_->setBookmarkingActivated(false);
  if (Ref<LXReaderContentPageViewDelegate> d = delegate()) {
    // Read after the toggle, so it holds the new state: true means a bookmark was just added.
    if (headerView_->isBookmarked())
      d->readerContentPageViewDidAddBookmark(*this);
    else
      d->readerContentPageViewDidRemoveBookmark(*this);
  }
}

void LXReaderContentPageView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
  if (&scrollView != scrollView_.get()) return;
  // Pairs with the flag set in scrollViewDidEndDragging(), which is set only when the scroll view
  // goes on to decelerate and so will report the end here.
  headerView_->setBookmarkingDecelerating(false);
}
