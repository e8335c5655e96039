/*
 * Builds the image strip of the compose sheet and passes its events on to a delegate. The
 * container view holds the chosen images, and the strip keeps no list of its own: images() and the
 * hint's visibility are both read from the container. Taps on the add button, and taps and
 * deletions in the container, come back to the strip, which forwards them with itself as the
 * sender. Creation has two steps, construction and then build(), and the other methods rely on the
 * subviews that build() makes.
 */
#include "feedback/LXFeedbackImageCollectionView.h"

#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kImageCollectionAddButtonSide = 60;
// Equal to the add button's side, so a full-height image is as tall as the button; the two
// constants are independent, so change both to keep them level.
constexpr double kImageCollectionImageHeight = 60;
// 0.5625 is 9 / 16.
constexpr double kImageCollectionImageAspectRatio = 0.5625;
constexpr double kImageCollectionSpacing = 19;

// The strip's outer (A) and inner (B) margins, by device class.
double imageCollectionMarginA() {
  // Worked out on the first call and then kept for the life of the process, as are the two values
  // below.
  static const double margin = zk_deviceClassValue(15, 17);
  return margin;
}
double imageCollectionMarginB() {
  static const double margin = zk_deviceClassValue(10, 12);
  return margin;
}
double imageCollectionHintFontSize() {
  static const double size = zk_deviceClassValue(15, 16);
  return size;
}

Ref<UIColor> imageCollectionDarkGray() { return UIColor::colorWithRed(0.4, 0.4, 0.4, 1); }

bool imageCollectionIsDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

}  // namespace

// --- Add button ----------------------------------------------------------------------

Ref<_LXFeedbackImageCollectionView_AddImageButton> _LXFeedbackImageCollectionView_AddImageButton::create() {
  auto button = std::make_shared<_LXFeedbackImageCollectionView_AddImageButton>(CGRectZero);
  // One physical pixel whatever the screen scale: 0.5 points at scale 2, a third of a point at
  // scale 3.
  button->layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  // A layer border takes a fixed CGColor, and the theme method below leaves it alone, so the
  // border keeps this gray in both styles.
  button->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
  return button;
}

// Only the disabled icon depends on the style; the white background and the blue icons are the
// same in light and dark. Each state gets its own tinted copy of one base image.
void _LXFeedbackImageCollectionView_AddImageButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = imageCollectionIsDark(*this);
  setBackgroundImage(zk_solidColorImageWithColor(UIColor::whiteColor()), UIControlStateNormal);
  setTintColor(zk_blueColor());
  Ref<UIImage> image = UIImage::imageNamed("ic_add_attachment");
  setImage(zk_tintedImageUsingColor(image, zk_blueColor()), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(image, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  setImage(zk_tintedImageUsingColor(image, dark ? imageCollectionDarkGray() : zk_lightGrayColor()),
           UIControlStateDisabled);
}

// --- Strip ---------------------------------------------------------------------------

Ref<LXFeedbackImageCollectionView> LXFeedbackImageCollectionView::create(CGRect frame) {
  auto view = std::make_shared<LXFeedbackImageCollectionView>(frame);
  // Runs after make_shared because build() hands out weak and strong references to the strip, and
  // these need an owning pointer that does not exist yet inside the constructor.
  view->build();
  return view;
}

// The order matters: the hint must be a subview before the container can be inserted below it, all
// three views must be in the strip before constraints tie them to it, and the theme pass comes
// last because it colours the hint.
void LXFeedbackImageCollectionView::build() {
  // The strip owns the button and the button keeps the handler, so a strong capture would form a
  // cycle and neither would be freed.
  Weak<LXFeedbackImageCollectionView> weakSelf = weakSelfAs<LXFeedbackImageCollectionView>();
  addButton_ = _LXFeedbackImageCollectionView_AddImageButton::create();
  // Without this, constraints made from the autoresizing mask would conflict with the ones
  // activated below; the same goes for the other two views.
  addButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addButton_->addTarget(selfAs<LXFeedbackImageCollectionView>(), "_lx_didTapAddImageButton:",
                        UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                          Ref<LXFeedbackImageCollectionView> self = weakSelf.lock();
                          if (!self) return;
                          if (LXFeedbackImageCollectionViewDelegate* d = self->delegate())
                            d->imageCollectionViewDidTapAddImageButton(*self, *self->addButton_);
                        });
  // The button shows only an icon, so VoiceOver needs this text to name it.
  UIAccessibilitySetLabel(*addButton_, lx_localizedString("Add picture"));
  addSubview(addButton_);

  hintLabel_ = UILabel::create();
  hintLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  hintLabel_->setText(lx_localizedString("LXFeedbackViewController.imageCollectionView.addImageHintLabel.text"));
  hintLabel_->setTextAlignment(NSTextAlignmentLeft);
  hintLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  hintLabel_->setFont(zk_systemFontOfSize(imageCollectionHintFontSize()));
  addSubview(hintLabel_);

  container_ = LXFeedbackAttachmentContainerView::create();
  container_->setTranslatesAutoresizingMaskIntoConstraints(false);
  container_->setImageMaximumHeight(kImageCollectionImageHeight);
  container_->setImageAspectRatio(kImageCollectionImageAspectRatio);
  container_->setHorizontalSpacing(kImageCollectionSpacing);
  container_->setAllowsImageSourceDeletion(true);
  // Makes the container report taps and deletions to the two attachmentContainerView methods
  // below.
  container_->setDelegate(selfAs<LXFeedbackImageCollectionView>());
  // Below the hint, so that the hint shows over an empty row.
  insertSubviewBelowSubview(container_, hintLabel_.get());

  const double A = imageCollectionMarginA();
  const double B = imageCollectionMarginB();
  // The button's fixed height plus its margins sets the strip's height: with B = 10 it is 10 + 60
  // + 10 = 80 points, with B = 12 it is 84. For A = 15 and B = 10 the hint starts at 15 + 60 + 10
  // = 85 and the container at 15 + 60 + 15 = 90, so the two overlap on purpose. Trailing and
  // bottom insets are negative because they are measured from the strip's far edges.
  NSLayoutConstraint::activateConstraints({
      addButton_->widthAnchor()->constraintEqualToConstant(kImageCollectionAddButtonSide),
      addButton_->heightAnchor()->constraintEqualToConstant(kImageCollectionAddButtonSide),
      addButton_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), A),
      addButton_->topAnchor()->constraintEqualToAnchor(topAnchor(), B),
      addButton_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor(), -B),
      hintLabel_->leadingAnchor()->constraintEqualToAnchor(addButton_->trailingAnchor(), B),
      hintLabel_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor(), -B),
      hintLabel_->centerYAnchor()->constraintEqualToAnchor(addButton_->centerYAnchor()),
      container_->leadingAnchor()->constraintEqualToAnchor(addButton_->trailingAnchor(), A),
      container_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
      container_->topAnchor()->constraintEqualToAnchor(topAnchor()),
      container_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
  });
  zk_themeStyleDidChange();
}

void LXFeedbackImageCollectionView::addImage(const Ref<UIImage>& image) {
  // Must come before the hint is updated, since shouldHideAddImageHint() looks at the container's
  // current images.
  container_->addImage(image);
  hintLabel_->setHidden(shouldHideAddImageHint());
}

void LXFeedbackImageCollectionView::attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView&,
                                                                              uint64_t index) {
  // Sends the whole list along with the index, so the receiver can show the tapped image among its
  // neighbours.
  if (LXFeedbackImageCollectionViewDelegate* d = delegate()) d->imageCollectionViewDidTapImageAtIndex(*this, index, images());
}

void LXFeedbackImageCollectionView::attachmentContainerViewDidDeleteImageAtIndex(LXFeedbackAttachmentContainerView&,
                                                                                 uint64_t index) {
  // Counts on the container having already dropped the image: deleting the only one leaves the
  // list empty and brings the hint back. The index passed on is the image's old position, so it
  // must not be used to look the image up in images().
  hintLabel_->setHidden(shouldHideAddImageHint());
  if (LXFeedbackImageCollectionViewDelegate* d = delegate()) d->imageCollectionViewDidDeleteImageAtIndex(*this, index);
}

void LXFeedbackImageCollectionView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = imageCollectionIsDark(*this);
  setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  hintLabel_->setTextColor(dark ? imageCollectionDarkGray() : zk_grayColor());
}
