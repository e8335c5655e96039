/*
 * Shows a list of images as pages of one paging scroll view, recycling a small pool of page views.
 * The scroll offset drives the state: scrollViewDidScroll turns it into currentIndex_, moves the
 * page dots and has the views around that index filled and placed. Layout runs the other way,
 * deriving the offset from currentIndex_ when the frame changes. Taps on a page and on the close
 * button end in the same dismissal. Colours are set in themeStyleDidChange, which does nothing
 * until the view is loaded.
 */
#include "feedback/LXFeedbackImageViewController.h"

#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIAccessibility.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kImageViewerCloseButtonSide = 36;

double imageViewerCloseButtonInset() {
  static const double inset = zk_deviceClassValue(13, 15);
  return inset;
}
double imageViewerPageControlInset() {
  static const double inset = zk_deviceClassValue(24, 26);
  return inset;
}

}  // namespace

Ref<LXFeedbackImageViewController> LXFeedbackImageViewController::initWithImageSources(
    std::vector<LXFeedbackImageSource> imageSources, uint64_t currentIndex) {
  return std::make_shared<LXFeedbackImageViewController>(std::move(imageSources), currentIndex);
}

LXFeedbackImageViewController::LXFeedbackImageViewController(std::vector<LXFeedbackImageSource> imageSources,
                                                             uint64_t currentIndex)
    : imageSources_(std::move(imageSources)), currentIndex_(currentIndex) {
  setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
}

void LXFeedbackImageViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXFeedbackImageViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();
  scrollView_ = UIScrollView::create();
  scrollView_->setDelegate(selfAs<LXFeedbackImageViewController>());
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  root.addSubview(scrollView_);

  // The controller owns the button and the button keeps the handler, so a strong capture would
  // hold the controller in a cycle.
  Weak<LXFeedbackImageViewController> weakSelf = weakSelfAs<LXFeedbackImageViewController>();
  closeButton_ = UIButton::create();
  closeButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  closeButton_->layer()->setCornerRadius(kImageViewerCloseButtonSide / 2);
  closeButton_->setClipsToBounds(true);
  // The template mode drops the picture's own colours, so the tint set in themeStyleDidChange
  // shows.
  if (Ref<UIImage> close = UIImage::imageNamed("ic_close"))
    closeButton_->setImage(close->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
  closeButton_->addTarget(selfAs<LXFeedbackImageViewController>(), "_lx_didTapCloseButton:",
                          UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                            if (Ref<LXFeedbackImageViewController> self = weakSelf.lock()) self->didTapCloseButton();
                          });
  UIAccessibilitySetLabel(*closeButton_, "Close");
  root.addSubview(closeButton_);

  pageControl_ = UIPageControl::create();
  pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
  pageControl_->setUserInteractionEnabled(false);
  pageControl_->setHidden(imageSources_.size() == 1);
  pageControl_->setNumberOfPages(static_cast<int64_t>(imageSources_.size()));
  pageControl_->setCurrentPage(static_cast<int64_t>(currentIndex_));
  root.addSubview(pageControl_);

  NSLayoutConstraint::activateConstraints({
      closeButton_->topAnchor()->constraintEqualToAnchor(root.topAnchor(), imageViewerCloseButtonInset()),
      closeButton_->leadingAnchor()->constraintEqualToAnchor(root.leadingAnchor(), imageViewerCloseButtonInset()),
      closeButton_->widthAnchor()->constraintEqualToConstant(kImageViewerCloseButtonSide),
      closeButton_->heightAnchor()->constraintEqualToConstant(kImageViewerCloseButtonSide),
      pageControl_->bottomAnchor()->constraintEqualToAnchor(root.bottomAnchor(), -imageViewerPageControlInset()),
      pageControl_->centerXAnchor()->constraintEqualToAnchor(root.centerXAnchor()),
  });
  // Needs scrollView_, as new pages are added to it. Frames set here follow its present size and
  // are set again once layout sizes it.
  prepareImageViewForCurrentIndex();
  // A presentation that began before the view loaded had no view to colour.
  if (hidesStatusBar_) themeStyleDidChange();
}

void LXFeedbackImageViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect frame = view()->frame();
  // Layout passes that leave the frame alone must not go on: resetting the offset would snap a
  // half-finished swipe back to its page.
  if (CGRectEqualToRect(scrollView_->frame(), frame)) return;
  scrollView_->setFrame(frame);
  const CGSize size = scrollView_->bounds().size;
  scrollView_->setContentSize({size.width * static_cast<double>(imageSources_.size()), size.height});
  // Page 2 at a width of 400 starts at 800. A scroll callback for that offset computes page 2
  // again and returns early.
  scrollView_->setContentOffset({static_cast<double>(currentIndex_) * size.width, 0});
  updateZoomableImageViewFrames();
}

void LXFeedbackImageViewController::updateZoomableImageViewFrames() {
  const CGSize size = scrollView_->bounds().size;
  for (const Ref<LXFeedbackZoomableImageView>& page : zoomableImageViews_) {
    const CGRect frame = {{static_cast<double>(page->index()) * size.width, 0}, size};
    if (!CGRectEqualToRect(page->frame(), frame)) page->setFrame(frame);
  }
}

// Moving from page 1 to page 2 of five finds views for 1 and 2 in place and needs one for 3; the
// view of page 0 is out of range by then and is reused. currentIndex_ must already hold the new
// page, since the reuse test reads it.
void LXFeedbackImageViewController::prepareImageViewForCurrentIndex() {
  setupImageViewForIndex(currentIndex_);
  if (currentIndex_ > 0) setupImageViewForIndex(currentIndex_ - 1);
  if (currentIndex_ + 1 < imageSources_.size()) setupImageViewForIndex(currentIndex_ + 1);
  updateZoomableImageViewFrames();
}

bool LXFeedbackImageViewController::isImageViewPresentingWithIndex(uint64_t index) const {
  for (const Ref<LXFeedbackZoomableImageView>& page : zoomableImageViews_)
    if (page->index() == index) return true;
  return false;
}

void LXFeedbackImageViewController::setupImageViewForIndex(uint64_t index) {
  // Refusing an index that has a view keeps the indexes in the pool distinct, which the limit of
  // three rests on.
  if (isImageViewPresentingWithIndex(index) || index >= imageSources_.size()) return;
  Ref<LXFeedbackZoomableImageView> page = reusableZoomableImageView();
  page->setIndex(index);
  page->setImageSource(imageSources_[index]);
}

// Returns a view outside the current page and its neighbours, or makes one. With three views of
// distinct indexes and a wanted page that has none, at least one view lies outside, so no fourth
// is made.
Ref<LXFeedbackZoomableImageView> LXFeedbackImageViewController::reusableZoomableImageView() {
  for (const Ref<LXFeedbackZoomableImageView>& page : zoomableImageViews_) {
    const uint64_t index = page->index();
    // The lower neighbour is tested as index + 1 == current, so that page 0 has none.
    if (index != currentIndex_ && index + 1 != currentIndex_ && index != currentIndex_ + 1) return page;
  }
  Ref<LXFeedbackZoomableImageView> page = LXFeedbackZoomableImageView::create();
  page->setDelegate(selfAs<LXFeedbackImageViewController>());
  zoomableImageViews_.push_back(page);
  scrollView_->addSubview(page);
  return page;
}

void LXFeedbackImageViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  const double width = scrollView.bounds().size.width;
  // Before the first layout the width can be 0, which cannot be divided by.
  if (width <= 0) return;
  const double position = scrollView.contentOffset().x / width;
  // Truncates: at width 400 an offset of 799 is page 1 and 800 is page 2. A bounce before the
  // first page gives a negative position, whose cast to unsigned would be undefined, so it counts
  // as 0.
  const uint64_t page = position > 0 ? static_cast<uint64_t>(position) : 0;
  if (page == currentIndex_ || page >= imageSources_.size()) return;
  currentIndex_ = page;
  pageControl_->setCurrentPage(static_cast<int64_t>(page));
  prepareImageViewForCurrentIndex();
}

void LXFeedbackImageViewController::zoomableImageViewDidTap(LXFeedbackZoomableImageView&) { didTapCloseButton(); }

void LXFeedbackImageViewController::didTapCloseButton() { dismissViewControllerAnimated(true); }

void LXFeedbackImageViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // Set first, because themeStyleDidChange asks for a status-bar update and prefersStatusBarHidden
  // answers from this flag.
  hidesStatusBar_ = true;
  themeStyleDidChange();
}

void LXFeedbackImageViewController::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  hidesStatusBar_ = false;
  setNeedsStatusBarAppearanceUpdate();
}

void LXFeedbackImageViewController::themeStyleDidChange() {
  // The controls below exist from viewDidLoad on; a style set earlier is just kept in themeStyle_.
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  view()->setBackgroundColor(UIColor::blackColor());
  scrollView_->setBackgroundColor(UIColor::blackColor());
  closeButton_->setTintColor(zk_blueColor());
  closeButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_darkBackgroundColor()->colorWithAlphaComponent(0.95)),
                                   UIControlStateNormal);
  pageControl_->setPageIndicatorTintColor(zk_darkBackgroundColor()->colorWithAlphaComponent(0.95));
}
