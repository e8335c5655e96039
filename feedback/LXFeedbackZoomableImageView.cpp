/*
 * Shows one picture in a page that can be zoomed and panned, taking it either ready-made or from a
 * URL. Setting the source leads to reloadModel(), which shows an image at once or puts up the
 * overlay and starts a download whose callbacks move the bar, show the picture or switch to the
 * failure state. The retry button resets the overlay and runs the same path again. Whenever the
 * picture or the page size changes, the image view is fitted, the content size follows it and the
 * insets centre it, in that order, because each step reads the result of the one before.
 */
#include "feedback/LXFeedbackZoomableImageView.h"

#include <algorithm>
#include <cmath>

#include "feedback/LXFeedbackImageLoading.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr CGSize kZoomableProgressBarSize = {280, 5};
constexpr double kZoomableProgressBarCornerRadius = 2;
// Used twice by the overlay's layout: between hint and bar, and between bar and button.
constexpr double kZoomableProgressGap = 35;
constexpr double kZoomableFadeSeconds = 0.3;

struct ZoomableImageMetrics {
  CGSize refreshButtonSize;
  double refreshImageInset;
  double refreshTitleFontSize;
  double failureHintFontSize;
  static const ZoomableImageMetrics& shared() {
    // A function-local static, so the device class values are read on the first call and kept from
    // then on.
    static const ZoomableImageMetrics metrics{
        {zk_deviceClassValue(260, 262), zk_deviceClassValue(37, 39)},
        zk_deviceClassValue(10, 12),
        zk_deviceClassValue(15, 16),
        zk_deviceClassValue(15, 16),
    };
    return metrics;
  }
};

Ref<UIColor> zoomableGray() { return UIColor::colorWithRed(0.4, 0.4, 0.4, 1); }
Ref<UIColor> zoomableRefreshFill() { return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1); }
Ref<UIColor> zoomableRefreshBorder() { return UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1); }

// The page's zooming scroll view: a sideways drag over content no wider than
// the page is left to the pager around it.
class _LXFeedbackZoomableImageView_ScrollView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  // Decides only for the scroll view's own pan; other recognizers get the base class's answer. A
  // drag counts as sideways when it moved further across than down, so an exact diagonal stays
  // with the scroll view.
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override {
    if (&recognizer != panGestureRecognizer().get()) return UIScrollView::gestureRecognizerShouldBegin(recognizer);
    const CGPoint moved = panGestureRecognizer()->translationInView(this);
    const bool sideways = std::abs(moved.x) > std::abs(moved.y);
    // Half a point of slack keeps a rounding difference from counting as wider content. On a page
    // 320 wide, content of 320 leaves the drag to the pager, while the same content zoomed to 640
    // is panned here.
    if (sideways && contentSize().width <= bounds().size.width + 0.5) return false;
    return UIScrollView::gestureRecognizerShouldBegin(recognizer);
  }
};

}  // namespace

// --- Retry button ----------------------------------------------------------------------

Ref<_LXFeedbackZoomableImageView_RefreshButton> _LXFeedbackZoomableImageView_RefreshButton::create() {
  auto button = std::make_shared<_LXFeedbackZoomableImageView_RefreshButton>(CGRectZero);
  const ZoomableImageMetrics& metrics = ZoomableImageMetrics::shared();
  button->setClipsToBounds(true);
  // One device pixel: half a point on a screen of scale 2.
  button->layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  // Under Auto Layout these priorities pin the button to intrinsicContentSize(). The overlay below
  // places it by frame, but reads that same size.
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    button->setContentHuggingPriority(UILayoutPriorityRequired, axis);
    button->setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  // The right inset sets the icon apart from the title.
  button->setImageEdgeInsets({0, 0, 0, metrics.refreshImageInset});
  button->setTitle(lx_localizedString("feedback-image-view-controller.zoomable-image-view.refresh-button.title"),
                   UIControlStateNormal);
  button->titleLabel()->setFont(zk_systemFontOfSize(metrics.refreshTitleFontSize));
  button->zk_themeStyleDidChange();
  return button;
}

CGSize _LXFeedbackZoomableImageView_RefreshButton::intrinsicContentSize() const {
  return ZoomableImageMetrics::shared().refreshButtonSize;
}

void _LXFeedbackZoomableImageView_RefreshButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // Half the height gives the round ends, and it is taken from the bounds on each layout pass so
  // that it follows the size. A height of 37 gives 18.5, rounded to 19.
  const double radius = std::round(bounds().size.height * 0.5);
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

void _LXFeedbackZoomableImageView_RefreshButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  Ref<UIImage> refresh = UIImage::imageNamed("ic_refresh");
  const std::pair<uint64_t, Ref<UIColor>> states[] = {
      {UIControlStateNormal, zk_blueColor()},
      {UIControlStateHighlighted, zk_highlightedColor(zk_blueColor())},
      {UIControlStateDisabled, zoomableGray()},
  };
  for (const auto& [state, color] : states) {
    // Without the icon the button still gets its title colours, so it stays usable as text.
    if (refresh) setImage(zk_tintedImageUsingColor(refresh, color), state);
    setTitleColor(color, state);
  }
  setBackgroundImage(zk_solidColorImageWithColor(zoomableRefreshFill()), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zoomableRefreshFill())), UIControlStateHighlighted);
  layer()->setBorderColor(zoomableRefreshBorder()->CGColor());
}

// --- Download overlay ------------------------------------------------------------------

Ref<_LXFeedbackZoomableImageView_ProgressView> _LXFeedbackZoomableImageView_ProgressView::create() {
  auto view = std::make_shared<_LXFeedbackZoomableImageView_ProgressView>(CGRectZero);
  // Runs before the view is handed out, since layout and theme changes use the three subviews
  // without a null check.
  view->build();
  return view;
}

void _LXFeedbackZoomableImageView_ProgressView::build() {
  // Placed by frame in layoutSubviews: the overlay itself follows its page by frame.
  progressBar_ = UIProgressView::create(UIProgressViewStyleDefault);
  progressBar_->layer()->setCornerRadius(kZoomableProgressBarCornerRadius);
  progressBar_->setClipsToBounds(true);
  addSubview(progressBar_);

  hintLabel_ = UILabel::create();
  hintLabel_->setAlpha(0);
  addSubview(hintLabel_);

  refreshButton_ = _LXFeedbackZoomableImageView_RefreshButton::create();
  // The hint and the button start transparent, which is the loading look; setFailure() fades them
  // in.
  refreshButton_->setAlpha(0);
  addSubview(refreshButton_);
  // Comes last because it writes to the bar and the label. It also gives the hint its text and
  // font, so without it the label would measure as empty in layoutSubviews().
  zk_themeStyleDidChange();
}

// Everything hangs on the centred bar. On a page of 320 by 480 the bar starts at x 20 and y 238
// (237.5 rounded) and ends at y 243, so the hint's lower edge is at 203 and the button's top at
// 278.
void _LXFeedbackZoomableImageView_ProgressView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  const CGRect bar = {{std::round(CGRectGetMidX(b) - kZoomableProgressBarSize.width / 2),
                       std::round(CGRectGetMidY(b) - kZoomableProgressBarSize.height / 2)},
                      kZoomableProgressBarSize};
  progressBar_->setFrame(bar);
  const CGSize hint = hintLabel_->sizeThatFits({b.size.width, b.size.height});
  // A translation wider than the page is held to the page's width and cut at its end by the
  // label's truncating mode.
  const double hintWidth = std::min(hint.width, b.size.width);
  hintLabel_->setFrame({{std::round(CGRectGetMidX(bar) - hintWidth / 2), bar.origin.y - kZoomableProgressGap - hint.height},
                        {hintWidth, hint.height}});
  const CGSize button = refreshButton_->intrinsicContentSize();
  refreshButton_->setFrame(
      {{std::round(CGRectGetMidX(bar) - button.width / 2), CGRectGetMaxY(bar) + kZoomableProgressGap}, button});
}

void _LXFeedbackZoomableImageView_ProgressView::setFailure() {
  // Set before zk_themeStyleDidChange() below, which chooses the bar's colour from this flag.
  failure_ = true;
  progressBar_->setProgress(1.0, false);
  UIView::animateWithDuration(kZoomableFadeSeconds, [this] {
    hintLabel_->setAlpha(1);
    refreshButton_->setAlpha(1);
  });
  zk_themeStyleDidChange();
}

// The reverse of setFailure(). The bar jumps to empty without animation, so a retry does not show
// it running backwards.
void _LXFeedbackZoomableImageView_ProgressView::lx_reset() {
  failure_ = false;
  progressBar_->setProgress(0, false);
  UIView::animateWithDuration(kZoomableFadeSeconds, [this] {
    hintLabel_->setAlpha(0);
    refreshButton_->setAlpha(0);
  });
  zk_themeStyleDidChange();
}

void _LXFeedbackZoomableImageView_ProgressView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Chosen from the flag on each call, so a theme change during a failure keeps the bar red.
  progressBar_->setProgressTintColor(failure_ ? zk_redColor() : zk_greenColor());
  progressBar_->setTrackTintColor(zoomableGray());
  hintLabel_->setText(
      lx_localizedString("feedback-image-view-controller.zoomable-image-view.download-failure-hint-label.title"));
  hintLabel_->setFont(zk_systemFontOfSize(ZoomableImageMetrics::shared().failureHintFontSize));
  hintLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  hintLabel_->setTextColor(zk_redColor());
}

// --- Page --------------------------------------------------------------------------------

Ref<LXFeedbackZoomableImageView> LXFeedbackZoomableImageView::create(CGRect frame) {
  auto view = std::make_shared<LXFeedbackZoomableImageView>(frame);
  // Separate from the constructor because build() takes weak and shared references to the page,
  // which exist only once a shared pointer owns it.
  view->build();
  return view;
}

LXFeedbackZoomableImageView::~LXFeedbackZoomableImageView() {
  // The load's callbacks hold the page weakly, so one that still arrives after this finds no page
  // and returns.
  if (load_) load_->cancel();
}

void LXFeedbackZoomableImageView::build() {
  Weak<LXFeedbackZoomableImageView> weakSelf = weakSelfAs<LXFeedbackZoomableImageView>();
  // The scroll view and the overlay cover the page; they follow its frame at
  // once (layoutPages), since pages are placed by frame after the layout pass.
  scrollView_ = std::make_shared<_LXFeedbackZoomableImageView_ScrollView>(bounds());
  scrollView_->setMaximumZoomScale(kMaximumZoomScale);
  // Makes the page answer viewForZoomingInScrollView() and scrollViewDidZoom(); without the first
  // there would be nothing to zoom.
  scrollView_->setDelegate(selfAs<LXFeedbackZoomableImageView>());
  addSubview(scrollView_);

  imageView_ = UIImageView::create();
  scrollView_->addSubview(imageView_);

  doubleTap_ = std::make_shared<UITapGestureRecognizer>();
  doubleTap_->setNumberOfTapsRequired(2);
  doubleTap_->addTarget("_lx_handleDoubleTapGestureRecognizer:", [weakSelf](UIGestureRecognizer& recognizer) {
    Ref<LXFeedbackZoomableImageView> self = weakSelf.lock();
    // The point is taken in the image view's own coordinates, which do not change with the zoom
    // and are what zoomToRect() works in.
    if (self && recognizer.state() == UIGestureRecognizerStateEnded)
      self->handleDoubleTapAtPoint(recognizer.locationInView(self->imageView_.get()));
  });
  addGestureRecognizer(doubleTap_);
  tap_ = std::make_shared<UITapGestureRecognizer>();
  tap_->addTarget("_lx_handleTapGestureRecognizer:", [weakSelf](UIGestureRecognizer& recognizer) {
    Ref<LXFeedbackZoomableImageView> self = weakSelf.lock();
    if (!self || recognizer.state() != UIGestureRecognizerStateEnded) return;
    if (LXFeedbackZoomableImageViewDelegate* d = self->delegate()) d->zoomableImageViewDidTap(*self);
  });
  // Keeps a double tap from also being reported as a single one. The price is that a single tap
  // reaches the delegate only once the double tap has failed.
  tap_->requireGestureRecognizerToFail(doubleTap_);
  addGestureRecognizer(tap_);

  progressView_ = _LXFeedbackZoomableImageView_ProgressView::create();
  // Hidden until reloadModel() meets a URL; a ready-made image never needs it.
  progressView_->setAlpha(0);
  progressView_->setFrame(bounds());
  // The page owns the overlay and so the button, so the action holds the page weakly to avoid a
  // cycle.
  progressView_->refreshButton()->addTarget(selfAs<LXFeedbackZoomableImageView>(), "_lx_refreshButtonTapped:",
                                            UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                                              if (Ref<LXFeedbackZoomableImageView> self = weakSelf.lock()) {
                                                // The reset has to be made here, as reloadModel()
                                                // makes the overlay visible but leaves its bar, hint
                                                // and button as they were.
                                                self->progressView_->lx_reset();
                                                self->reloadModel();
                                              }
                                            });
  // Added after the scroll view, so that it lies above the picture and its button gets the
  // touches.
  addSubview(progressView_);
  zk_themeStyleDidChange();
}

void LXFeedbackZoomableImageView::setImageSource(LXFeedbackImageSource source) {
  imageSource_ = std::move(source);
  reloadModel();
}

// The order matters: the fitted size is read from the image just set, and updateImageViewFrame()
// moves the offset only at zoom 1. A new picture thus starts unzoomed and centred.
void LXFeedbackZoomableImageView::showImage(const Ref<UIImage>& image) {
  imageView_->setImage(image);
  scrollView_->setZoomScale(1.0);
  updateImageViewFrame();
}

void LXFeedbackZoomableImageView::reloadModel() {
  if (const Ref<UIImage>* image = std::get_if<Ref<UIImage>>(&imageSource_)) {
    // A download still running for an earlier URL must not replace this image when it ends.
    if (load_) load_->cancel();
    return showImage(*image);
  }
  const Ref<NSURL>* url = std::get_if<Ref<NSURL>>(&imageSource_);
  // A source holding neither an image nor a URL changes nothing on the page.
  if (!url) return;
  imageView_->setFrame(CGRectZero);
  progressView_->setAlpha(1);
  // Hides the previous picture while the new one loads; the completion fades the image view back
  // in.
  imageView_->setAlpha(0);
  if (load_) load_->cancel();
  Weak<LXFeedbackZoomableImageView> weakSelf = weakSelfAs<LXFeedbackZoomableImageView>();
  auto progress = [weakSelf](int64_t received, int64_t expected) {
    if (weakSelf.expired()) return;
    HVKLogger::sharedLogger()->logWithLevel(7, "Image Download Progress: %ld / %ld", static_cast<long>(received),
                                            static_cast<long>(expected));
    // With a total of 0 or -1 there is no fraction to show, and 0 would be a division by zero. The
    // bar then stays where it is. Otherwise 250 of 1000 bytes gives 0.25.
    if (expected == 0 || expected == -1) return;
    const double fraction = static_cast<double>(received) / static_cast<double>(expected);
    // Views may be touched only on the main thread. The page is looked up again there, since it
    // can go away between the two steps.
    DispatchQueue::main()->async([weakSelf, fraction] {
      if (Ref<LXFeedbackZoomableImageView> self = weakSelf.lock())
        self->progressView_->progressBar()->setProgress(fraction, true);
    });
  };
  auto completion = [weakSelf](const Ref<UIImage>& image, const Ref<NSError>& error, ImageCacheType, bool,
                               const Ref<NSURL>&) {
    Ref<LXFeedbackZoomableImageView> self = weakSelf.lock();
    if (!self) return;
    // A reply with neither error nor image counts as a failure too. The overlay then stays up with
    // its retry button and the image view stays transparent.
    if (error || !image) {
      HVKLogger::sharedLogger()->logWithLevel(7, "Image Download Error: %s",
                                              error ? error->localizedDescription().c_str() : "no image");
      self->progressView_->setFailure();
      return;
    }
    // One pixel becomes one point, whatever the screen's scale.
    self->showImage(UIImage::imageWithCGImage(image->CGImage(), 1.0));
    UIView::animateWithDuration(kZoomableFadeSeconds, [self] {
      self->progressView_->setAlpha(0);
      self->imageView_->setAlpha(1);
    });
  };
  // The handle is kept so that a later source, a retry or the destructor can cancel this load.
  load_ = LXFeedbackLoadImage(*url, std::move(completion), std::move(progress));
}

CGSize LXFeedbackZoomableImageView::imageViewSizeToFitContainerSize() const {
  const Ref<UIImage>& image = imageView_->image();
  if (!image) return CGSizeZero;
  const CGSize size = image->size();
  const CGSize container = bounds().size;
  // Only an image smaller in both directions keeps its size. One that matches the page in a
  // direction goes on to the ratio below, which yields the fitted size as well.
  if (size.width < container.width && size.height < container.height) return size;
  // Both heights are divisors below. A page not yet given a size ends here with a zero size.
  if (size.height <= 0 || container.height <= 0) return CGSizeZero;
  const double ratio = size.width / size.height;
  // The proportionally wider side decides. On a page of 320 by 480, an image of 1000 by 500 has
  // ratio 2 against 0.67 and becomes 320 by 160; one of 500 by 1000 has ratio 0.5 and becomes 240
  // by 480.
  if (ratio > container.width / container.height) return {container.width, std::ceil(container.width / ratio)};
  return {std::ceil(container.height * ratio), container.height};
}

void LXFeedbackZoomableImageView::updateImageViewFrame() {
  if (!imageView_) return;  // a frame set before the page is built
  imageView_->setFrame({CGPointZero, imageViewSizeToFitContainerSize()});
  scrollView_->setContentSize(imageView_->bounds().size);
  updateInsets();
  // The insets centre the image only from the offset that shows them.
  if (scrollView_->zoomScale() == 1.0) {
    // For a picture of 320 by 160 on a page of 320 by 480 the top inset is 160, so the offset
    // becomes -160 and the picture sits in the middle. While zoomed, the offset is left to the
    // user.
    const UIEdgeInsets insets = scrollView_->contentInset();
    scrollView_->setContentOffset({-insets.left, -insets.top});
  }
}

// The bounds do not grow with the zoom, hence the factor s. A picture 160 high on a page 480 high
// gets 160 above and below at scale 1, 80 at scale 2 and 0 at scale 3. A picture larger than the
// page would give a negative inset, which is held to 0.
void LXFeedbackZoomableImageView::updateInsets() {
  const double s = scrollView_->zoomScale();
  const CGSize image = imageView_->bounds().size;
  const CGSize page = bounds().size;
  const double vertical = std::max(std::round((page.height - s * image.height) / 2), 0.0);
  const double horizontal = std::max(std::round((page.width - s * image.width) / 2), 0.0);
  scrollView_->setContentInset({vertical, horizontal, vertical, horizontal});
}

void LXFeedbackZoomableImageView::handleDoubleTapAtPoint(CGPoint point) {
  const double s = scrollView_->zoomScale();
  // From 1 up to just under 2 the tap zooms in to 2; from 2 on, or below 1, it goes back to 1.
  // After a pinch to 1.5 the tap therefore still enlarges.
  const double target = (s >= 1.0 && s < kOptimizedZoomScale) ? kOptimizedZoomScale : 1.0;
  zoomToScale(target, point, true);
}

// Asks for the part of the picture that fills the page at that scale, centred on the point. For a
// page of 320 by 480, scale 2 and point (100, 80), that is 160 by 240 from (20, -40). The scale
// must not be 0.
void LXFeedbackZoomableImageView::zoomToScale(double scale, CGPoint point, bool animated) {
  const CGSize frame = scrollView_->frame().size;
  const CGSize size = {frame.width / scale, frame.height / scale};
  scrollView_->zoomToRect({{point.x - size.width / 2, point.y - size.height / 2}, size}, animated);
}

void LXFeedbackZoomableImageView::setFrame(CGRect frame) {
  // Read before the base class overwrites it. Moving the page without resizing it must not refit
  // the picture, which would reset the offset.
  const CGSize old = this->frame().size;
  UIView::setFrame(frame);
  if (old.width != frame.size.width || old.height != frame.size.height) sizeDidChange();
}

// The size can also change through the bounds, without setFrame(), so both setters make the same
// check.
void LXFeedbackZoomableImageView::setBounds(CGRect bounds) {
  const CGSize old = this->bounds().size;
  UIView::setBounds(bounds);
  if (old.width != bounds.size.width || old.height != bounds.size.height) sizeDidChange();
}

void LXFeedbackZoomableImageView::sizeDidChange() {
  // A size set before build() has nothing to lay out yet.
  if (!scrollView_) return;
  scrollView_->setFrame(bounds());
  progressView_->setFrame(bounds());
  // Places the bar, hint and button at once instead of in the next layout pass.
  progressView_->layoutIfNeeded();
  updateImageViewFrame();
}

UIView* LXFeedbackZoomableImageView::viewForZoomingInScrollView(UIScrollView&) { return imageView_.get(); }

// Recentres the picture at each zoom step; otherwise it would keep the margins of the previous
// scale.
void LXFeedbackZoomableImageView::scrollViewDidZoom(UIScrollView&) { updateInsets(); }

void LXFeedbackZoomableImageView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Black in every theme style.
  setBackgroundColor(UIColor::blackColor());
}
