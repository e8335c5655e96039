/*
 * Shows a horizontally scrolling row of image attachments, with optional delete buttons and a
 * count label for rows wider than the view. The sources are the model; image views, delete buttons
 * and loads are lists matched to it by index, which grow on demand and are not cut back. A changed
 * source list goes through reloadModel, which binds each source to the view at its index and then
 * calls updateLayout to place the row. Finished loads and layoutSubviews call updateLayout again.
 * Taps are turned back into an index for the delegate.
 */
#include "feedback/LXFeedbackAttachmentContainerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "feedback/LXFeedbackImageLoading.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kAttachmentDeleteButtonSide = 22;
constexpr double kAttachmentDeleteButtonOverlap = 18;
constexpr double kAttachmentDeleteButtonRise = 4;
constexpr double kAttachmentDeleteIconSide = 10;
constexpr double kAttachmentDeleteHitWidening = 8;
constexpr double kAttachmentPlaceholderIconSide = 20;
constexpr CGSize kAttachmentCountLabelSize = {30, 18};

// The static asks for the device class once, on the first call, and keeps that size for the life
// of the process.
double attachmentCountFontSize() {
  static const double size = zk_deviceClassValue(10, 11);
  return size;
}

}  // namespace

// --- Delete button ---------------------------------------------------------------

Ref<_LXFeedbackAttachmentContainerView_DeleteButton> _LXFeedbackAttachmentContainerView_DeleteButton::create() {
  auto button = std::make_shared<_LXFeedbackAttachmentContainerView_DeleteButton>(CGRectZero);
  button->layer()->setCornerRadius(kAttachmentDeleteButtonSide / 2);
  if (Ref<UIImage> close = UIImage::imageNamed("ic_close")) {
    Ref<UIImage> fitted = zk_aspectFitImageConstrainedToSize(close, {kAttachmentDeleteIconSide, kAttachmentDeleteIconSide});
    button->setImage(fitted->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
  }
  button->zk_themeStyleDidChange();
  return button;
}

// Widens the touch area by 8 points upwards and to the right only: bounds of 22 by 22 at the
// origin become x 0 to 30, y -8 to 22. The left and bottom edges stay put, so the image beside
// them keeps its own taps.
bool _LXFeedbackAttachmentContainerView_DeleteButton::pointInside(CGPoint point, UIEvent*) const {
  CGRect area = bounds();
  area.origin.y -= kAttachmentDeleteHitWidening;
  area.size.width += kAttachmentDeleteHitWidening;
  area.size.height += kAttachmentDeleteHitWidening;
  return CGRectContainsPoint(area, point);
}

void _LXFeedbackAttachmentContainerView_DeleteButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(zk_darkBackgroundColor()->colorWithAlphaComponent(0.8));
  setTintColor(UIColor::whiteColor());
}

// --- Container ---------------------------------------------------------------------

Ref<LXFeedbackAttachmentContainerView> LXFeedbackAttachmentContainerView::create(CGRect frame) {
  auto view = std::make_shared<LXFeedbackAttachmentContainerView>(frame);
  view->build();
  return view;
}

void LXFeedbackAttachmentContainerView::build() {
  setClipsToBounds(true);
  scrollView_ = UIScrollView::create();
  scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  // In UIKit a tap on the status bar scrolls to the top only if a single scroll view on screen
  // allows it, so this row opts out in favour of any vertical one around it.
  scrollView_->setScrollsToTop(false);
  addSubview(scrollView_);

  attachmentCountLabel_ = UILabel::create();
  attachmentCountLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  attachmentCountLabel_->layer()->setCornerRadius(2);
  attachmentCountLabel_->setClipsToBounds(true);
  attachmentCountLabel_->setHidden(true);
  addSubview(attachmentCountLabel_);

  NSLayoutConstraint::activateConstraints({
      scrollView_->topAnchor()->constraintEqualToAnchor(topAnchor()),
      scrollView_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
      scrollView_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
      scrollView_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
      attachmentCountLabel_->topAnchor()->constraintEqualToAnchor(topAnchor()),
      attachmentCountLabel_->rightAnchor()->constraintEqualToAnchor(rightAnchor()),
      attachmentCountLabel_->widthAnchor()->constraintEqualToConstant(kAttachmentCountLabelSize.width),
      attachmentCountLabel_->heightAnchor()->constraintEqualToConstant(kAttachmentCountLabelSize.height),
  });
  // Runs last because it colours the count label, which has to exist by then.
  zk_themeStyleDidChange();
}

void LXFeedbackAttachmentContainerView::setImageSources(std::vector<LXFeedbackImageSource> sources) {
  imageSources_ = std::move(sources);
  reloadModel();
}

void LXFeedbackAttachmentContainerView::addImage(LXFeedbackImageSource source) {
  imageSources_.push_back(std::move(source));
  reloadModel();
}

// Views are reused by position. With sources A, B, C and B deleted, view 1 is rebound to C, while
// view 2 stays in the lists, hidden by updateLayout until a third source arrives.
void LXFeedbackAttachmentContainerView::reloadModel() {
  // The tap closures below are held by subviews of this view, so a strong reference in them would
  // be an ownership cycle; a load's closure may also run after the view is gone.
  Weak<LXFeedbackAttachmentContainerView> weakSelf = weakSelfAs<LXFeedbackAttachmentContainerView>();
  while (imageViews_.size() < imageSources_.size()) {
    Ref<UIImageView> imageView = UIImageView::create();
    imageView->setContentMode(UIViewContentModeScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
    imageView->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
    // UIImageView ignores touches by default, so the tap recognizer would never fire without this.
    imageView->setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget("_lx_didTapImageView:", [weakSelf](UIGestureRecognizer& recognizer) {
      if (Ref<LXFeedbackAttachmentContainerView> self = weakSelf.lock()) self->didTapImageView(recognizer.view());
    });
    imageView->addGestureRecognizer(tap);
    scrollView_->addSubview(imageView);

    Ref<_LXFeedbackAttachmentContainerView_DeleteButton> deleteButton =
        _LXFeedbackAttachmentContainerView_DeleteButton::create();
    Weak<UIView> weakButton = deleteButton;
    deleteButton->addTarget(selfAs<LXFeedbackAttachmentContainerView>(), "_lx_didTapDeleteButton:",
                            UIControlEventTouchUpInside, [weakSelf, weakButton](UIResponder&, NSObject*, UIEvent*) {
                              Ref<LXFeedbackAttachmentContainerView> self = weakSelf.lock();
                              Ref<UIView> button = weakButton.lock();
                              if (self && button) self->didTapDeleteButton(*button);
                            });
    // A sibling of the image view, not its child: the image view clips its content and would cut
    // off the part of the button that stands out.
    scrollView_->addSubview(deleteButton);
    imageViews_.push_back(std::move(imageView));
    deleteButtons_.push_back(std::move(deleteButton));
    loads_.emplace_back();
  }

  for (size_t i = 0; i < imageSources_.size(); ++i) {
    UIImageView& imageView = *imageViews_[i];
    const LXFeedbackImageSource& source = imageSources_[i];
    // A view that showed a URL before must not receive that load's image now.
    if (loads_[i]) loads_[i]->cancel();
    loads_[i].reset();
    if (const Ref<NSURL>* url = std::get_if<Ref<NSURL>>(&source)) {
      imageView.setImage(placeholderImage());
      Weak<UIImageView> weakView = imageViews_[i];
      loads_[i] = LXFeedbackLoadImage(*url, [weakSelf, weakView](const Ref<UIImage>& image, const Ref<NSError>&,
                                                                 ImageCacheType, bool, const Ref<NSURL>&) {
        Ref<LXFeedbackAttachmentContainerView> self = weakSelf.lock();
        Ref<UIImageView> view = weakView.lock();
        if (!self || !view) return;
        // A failed load keeps the placeholder; the next reload tries again.
        if (image) view->setImage(image);
        // The image's proportions can differ from the placeholder's, which moves every entry to
        // its right.
        self->updateLayout();
      });
    } else {
      const Ref<UIImage>* image = std::get_if<Ref<UIImage>>(&source);
      imageView.setImage(image ? *image : nullptr);
    }
  }
  updateLayout();

  char count[32];
  std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(imageSources_.size()));
  attachmentCountLabel_->setText(count);
  attachmentCountLabel_->setTextColor(UIColor::whiteColor());
  attachmentCountLabel_->setTextAlignment(NSTextAlignmentCenter);
  attachmentCountLabel_->setFont(zk_systemFontOfSize(attachmentCountFontSize()));
}

// Centres the row vertically: a height of 100 with a maximum of 80 gives 10 above and below. At a
// height of 60 the difference is negative and the inset stays 0.
double LXFeedbackAttachmentContainerView::scrollViewVerticalInset() const {
  return std::max(0.0, std::round((bounds().size.height - imageMaximumHeight_) / 2));
}

// Fits the image to the smaller of the view's height and the maximum, and takes the width from its
// proportions. With a height of 100 and a maximum of 80, a 400 by 300 image becomes 107 by 80. A
// view without height yet, or an image without one, gives a zero size.
CGSize LXFeedbackAttachmentContainerView::imageViewSizeForImage(const UIImage& image) const {
  const double H = bounds().size.height;
  const double M = imageMaximumHeight_;
  const CGSize size = image.size();
  if (H == 0 || M == 0 || size.height <= 0) return CGSizeZero;
  const double ratio = size.width / size.height;
  if (M >= H) return {std::round(H * ratio), std::round(H)};
  return {std::round(M * ratio), M};
}

// Hangs the button over the image's top right corner. For an image at x 0 and 90 wide it covers x
// 72 to 94 and y -4 to 18. The frame's y is not read, as updateLayout puts each image at 0.
CGRect LXFeedbackAttachmentContainerView::deleteButtonFrameFromImageViewFrame(CGRect frame) {
  return {{frame.origin.x + frame.size.width - kAttachmentDeleteButtonOverlap, -kAttachmentDeleteButtonRise},
          {kAttachmentDeleteButtonSide, kAttachmentDeleteButtonSide}};
}

void LXFeedbackAttachmentContainerView::layoutSubviews() {
  // The base class goes first so that the constraints have sized the scroll view before
  // updateLayout compares its width with the row's.
  UIView::layoutSubviews();
  updateLayout();
}

void LXFeedbackAttachmentContainerView::updateLayout() {
  const double H = bounds().size.height;
  const double M = imageMaximumHeight_;
  const double v = scrollViewVerticalInset();
  scrollView_->setContentInset({v, 0, v, 0});
  // The row never scrolls vertically, so the inset alone would not move the images down.
  const CGPoint offset = scrollView_->contentOffset();
  // The x offset is passed back unchanged, so a new layout keeps the user's place in the row.
  if (offset.y != -v) scrollView_->setContentOffset({offset.x, -v});
  double x = 0;
  for (size_t i = 0; i < imageViews_.size(); ++i) {
    UIImageView& imageView = *imageViews_[i];
    UIButton& deleteButton = *deleteButtons_[i];
    if (i >= imageSources_.size()) {
      imageView.setHidden(true);
      deleteButton.setHidden(true);
      continue;
    }
    imageView.setHidden(false);
    const CGSize size = imageView.image() ? imageViewSizeForImage(*imageView.image())
                                          : CGSize{std::round(imageAspectRatio_ * M), M};
    const CGRect frame = {{x, 0}, size};
    imageView.setFrame(frame);
    deleteButton.setHidden(!allowsImageSourceDeletion_);
    deleteButton.setFrame(deleteButtonFrameFromImageViewFrame(frame));
    x += size.width + horizontalSpacing_;
  }
  // With both insets the height adds up to exactly H, which leaves nothing to scroll vertically. x
  // includes the spacing after the last image: two images 80 wide with a spacing of 8 give 176,
  // and the count shows only if that exceeds the visible width.
  scrollView_->setContentSize({x, H - 2 * v});
  attachmentCountLabel_->setHidden(alwaysHidesAttachmentCount_ || x <= scrollView_->bounds().size.width);
}

const Ref<UIImage>& LXFeedbackAttachmentContainerView::placeholderImage() {
  if (placeholderImage_) return placeholderImage_;
  const CGRect screen = UIScreen::mainScreen()->bounds();
  const double M = imageMaximumHeight_;
  // Takes the screen's proportions: with a maximum of 80, a 390 by 844 screen gives 37 by 80.
  // updateLayout sizes the slot from this image until the load delivers its own.
  const CGSize size = {std::round(M * (screen.size.width / screen.size.height)), M};
  placeholderImage_ = zk_imageWithSize(size, [size](CGContext& context, CGRect rect) {
    context.setFillColor(zk_lightBackgroundColor()->CGColor());
    context.fillRect(rect);
    Ref<UIImage> icon = zk_tintedImageUsingColor(UIImage::imageNamed("ic_image_default"), zk_lightGrayColor());
    if (!icon) return;
    const CGRect iconRect = {{std::round((size.width - kAttachmentPlaceholderIconSide) / 2),
                              std::round((size.height - kAttachmentPlaceholderIconSide) / 2)},
                             {kAttachmentPlaceholderIconSide, kAttachmentPlaceholderIconSide}};
    icon->drawInRect(iconRect);
  });
  return placeholderImage_;
}

void LXFeedbackAttachmentContainerView::didTapImageView(UIView* view) {
  auto found = std::find_if(imageViews_.begin(), imageViews_.end(),
                            [view](const Ref<UIImageView>& imageView) { return imageView.get() == view; });
  if (!view || found == imageViews_.end()) return;
  if (LXFeedbackAttachmentContainerViewDelegate* d = delegate())
    d->attachmentContainerViewDidTapImageAtIndex(*this, static_cast<uint64_t>(found - imageViews_.begin()));
}

void LXFeedbackAttachmentContainerView::didTapDeleteButton(const UIView& button) {
  auto found = std::find_if(deleteButtons_.begin(), deleteButtons_.end(),
                            [&button](const auto& deleteButton) { return deleteButton.get() == &button; });
  const size_t index = static_cast<size_t>(found - deleteButtons_.begin());
  if (found == deleteButtons_.end() || index >= imageSources_.size()) return;
  imageSources_.erase(imageSources_.begin() + static_cast<std::ptrdiff_t>(index));
  reloadModel();
  // The delegate hears last, when the source is gone and the row is laid out again, so index is
  // the position before removal: deleting the second of three reports 1 while two sources remain.
  if (LXFeedbackAttachmentContainerViewDelegate* d = delegate())
    d->attachmentContainerViewDidDeleteImageAtIndex(*this, index);
}

void LXFeedbackAttachmentContainerView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(UIColor::clearColor());
  attachmentCountLabel_->setBackgroundColor(zk_greenColor());
}
