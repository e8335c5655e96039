/*
 * Shows a mascot and a re-download button on a page whose chapter cannot be read, and passes taps
 * on to a weakly held delegate. The constructor builds the views and wires the button,
 * updatePageConstraints() places them with the help of three hidden spacer views, and
 * updateAppearanceForStyle() supplies the themed image and the button's title. A tap ends in
 * didClickButton(), which picks the chapter or the whole publication from the context at that
 * moment.
 */
#include "reader/pages/LXReaderCorruptedPageView.h"

#include "platform/uikit/UIImage.h"
#include "reader/core/context/LXReaderContext.h"

LXReaderCorruptedPageView::LXReaderCorruptedPageView(std::string reuseIdentifier)
    : LXReaderPlaceholderPageView(std::move(reuseIdentifier)),
      imageView_(UIImageView::create(UIImage::imageNamed("ic_mullo_scratch_book_day"))),
      button_(LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindOutlined)),
      topLayoutGuideView_(UIView::create()),
      bottomLayoutGuideView_(UIView::create()),
      buttonSpacingGuideView_(UIView::create()) {
  // Required hugging keeps the image view at its image's own size, so spare height goes to the
  // spacer guides instead of stretching the picture.
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    imageView_->setContentHuggingPriority(1000, axis);
  }
  button_->setMaskImage(UIImage::imageNamed("ic_refresh"));
  // The page owns the button, so the button never outlives the page it calls.
  button_->addTarget(button_, "_didClickButton:", UIControlEventTouchUpInside,
                     [this](UIResponder&, NSObject*, UIEvent*) { didClickButton(); });
  addSubview(imageView_);
  addSubview(button_);
  // Hidden views still take part in Auto Layout, so the guides act as invisible spacers; they must
  // be subviews before constraints can name them.
  for (const Ref<UIView>& guide : {topLayoutGuideView_, bottomLayoutGuideView_, buttonSpacingGuideView_}) {
    guide->setHidden(true);
    addSubview(guide);
  }
}

void LXReaderCorruptedPageView::setDelegate(const Ref<LXReaderCorruptedPageViewDelegate>& delegate) {
  // Setting the same delegate again returns early, so its implements… answer is asked for once per
  // assignment and not refreshed later. A null delegate clears the flag.
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  delegateDidInitiateDownloadingPurchasable_ = delegate && delegate->implementsDidInitiateDownloadingPurchasable();
}

void LXReaderCorruptedPageView::updateAppearanceForStyle(uint64_t style) {
  LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
  // Style 1 takes the night picture; every other value takes the day one.
  imageView_->setImage(UIImage::imageNamed(style == 1 ? "ic_mullo_scratch_book_night" : "ic_mullo_scratch_book_day"));
  button_->setStyle(style);
  button_->setAttributedTitle(NSAttributedString::create(
      localizedString("Re-download"), {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), 16)}}));
}

void LXReaderCorruptedPageView::updatePageConstraints() {
  LXReaderPlaceholderPageView::updatePageConstraints();
  const NSLayoutConstraint::Views views = {{"_topLayoutGuideView", topLayoutGuideView_},
                                           {"_imageView", imageView_},
                                           {"_buttonSpacingGuideView", buttonSpacingGuideView_},
                                           {"_button", button_},
                                           {"_bottomLayoutGuideView", bottomLayoutGuideView_}};
  // The outer guides share the leftover height equally and the gap matches the button's 35 points.
  // On a page 600 high with an image 200 high, each outer guide gets (600 - 200 - 35 - 35) / 2 =
  // 165, so the button starts at 165 + 200 + 35 = 400.
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
      "V:|[_topLayoutGuideView][_imageView][_buttonSpacingGuideView(==_button)][_button(35)]"
      "[_bottomLayoutGuideView(==_topLayoutGuideView)]|",
      0, {}, views));
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|-(>=45)-[_imageView]-(>=45)-|", 0, {}, views));
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:[_button(260)]", 0, {}, views));
  addPageConstraint(NSLayoutConstraint::constraintWithItem(imageView_, NSLayoutAttributeCenterX, NSLayoutRelationEqual,
                                                           selfAs<UIView>(), NSLayoutAttributeCenterX, 1, 0));
  addPageConstraint(NSLayoutConstraint::constraintWithItem(button_, NSLayoutAttributeCenterX, NSLayoutRelationEqual,
                                                           selfAs<UIView>(), NSLayoutAttributeCenterX, 1, 0));
}

void LXReaderCorruptedPageView::didClickButton() {
  // The strong reference keeps the delegate alive for the whole call.
  Ref<LXReaderCorruptedPageViewDelegate> delegate = delegate_.lock();
  if (!delegate || !delegateDidInitiateDownloadingPurchasable_) return;
  Ref<LXReaderContext> context = this->context();
  const Ref<LXReaderQorPublication> publication = context ? context->publication() : nullptr;
  // A composite publication is downloaded by chapter, and a tap does nothing while the page has no
  // chapter. Without a context or publication the tap is ignored too.
  if (publication && publication->isCompositePublication()) {
    if (chapter()) delegate->readerCorruptedPageViewDidInitiateDownloadingPurchasable(*this, *chapter());
  } else if (publication) {
    delegate->readerCorruptedPageViewDidInitiateDownloadingPurchasable(*this, *publication);
  }
}
