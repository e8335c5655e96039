/*
 * Lays a zoomable image and its legend over each other and moves the legend by adding or removing
 * one constraint. A key-value observation of the image view's zoom drives that constraint, and
 * taps go to the delegate. Entering a window pulls the image from the data source first and then
 * lays the legend out again, so the data source and the ids it reads must be set before that.
 */
#include "reader/navigation/LXReaderExpandedImageView.h"

#include "foundation/ZKKVOController.h"

namespace {

constexpr double kLegendBackgroundAlpha = 0.8;
constexpr UIEdgeInsets kLegendInsets = {15, 20, 15, 20};

}  // namespace

Ref<LXReaderExpandedImageView> LXReaderExpandedImageView::create(CGRect frame) {
  // Set-up is a second step because the weak self reference needs an owning pointer, which does
  // not exist yet inside the constructor.
  auto view = std::make_shared<LXReaderExpandedImageView>(frame);
  view->finishSetUp();
  return view;
}

LXReaderExpandedImageView::LXReaderExpandedImageView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::blackColor());
}

LXReaderExpandedImageView::~LXReaderExpandedImageView() {
  // The observation is keyed by the raw pointer to this view, so it is removed here while the
  // image view member is still alive.
  zk_cancelObservingObject(this, imageView_.get(), "zoomedMinimally");
}

void LXReaderExpandedImageView::finishSetUp() {
  // The subviews keep the handlers below and this view owns the subviews; a strong capture would
  // close a cycle and the page would never be freed.
  Weak<LXReaderExpandedImageView> weak = weakSelfAs<LXReaderExpandedImageView>();
  imageView_ = LXReaderZoomableImageView::create(CGRectZero);
  imageView_->tapGestureRecognizer()->addTarget(selfAs<NSObject>(), "_handleTapGestureRecognizer",
                                                [weak](UIGestureRecognizer&) {
                                                  Ref<LXReaderExpandedImageView> self = weak.lock();
                                                  if (!self) return;
                                                  if (auto delegate = self->delegate()) {
                                                    delegate->expandedImageViewDidDimiss(*self);
                                                  }
                                                });
  // With options 0 no initial notification is asked for, so the legend starts out shown, and the
  // handler reads the state from the image view itself.
  zk_observeObject(this, imageView_.get(), "zoomedMinimally", 0,
                   [weak](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) {
                     if (Ref<LXReaderExpandedImageView> self = weak.lock()) {
                       self->setShowsTextView(self->imageView_->isZoomedMinimally(), true);
                     }
                   });
  imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(imageView_);

  textView_ = LXReaderImageTextOrFootnoteTextView::create(CGRectZero);
  textView_->setBackgroundColor(backgroundColor()->colorWithAlphaComponent(kLegendBackgroundAlpha));
  textView_->setContentInset(kLegendInsets);
  textView_->setIndicatorStyle(UIScrollViewIndicatorStyleWhite);
  textView_->setLayoutEngineCreationHandler([weak](CGSize size) -> Ref<VXLayoutEngine> {
    Ref<LXReaderExpandedImageView> self = weak.lock();
    Ref<LXReaderExpandedImageViewDataSource> source = self ? self->dataSource() : nullptr;
    if (!source) return nullptr;
    return source->layoutEngineForImageTextInExpandedImageView(*self, size);
  });
  textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(textView_);

  NSLayoutConstraint::Views views = {{"_imageView", imageView_}, {"_textView", textView_}};
  std::vector<Ref<NSLayoutConstraint>> constraints;
  // The legend's bottom is pinned at priority 200 only, so the required constraint that
  // setShowsTextView adds can override it without a conflict.
  for (const char* format : {"H:|[_imageView]|", "V:|[_imageView]|", "H:|[_textView]|", "V:[_textView(<=150)]-0@200-|"}) {
    auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
    constraints.insert(constraints.end(), made.begin(), made.end());
  }
  NSLayoutConstraint::activateConstraints(constraints);
}

void LXReaderExpandedImageView::setShowsTextView(bool shows, bool animated) {
  if (shows) {
    if (!textViewExtraConstraint_) return;
    textViewExtraConstraint_->setActive(false);
    textViewExtraConstraint_ = nullptr;
  } else {
    if (textViewExtraConstraint_) return;
    // Top equal to the page's bottom puts the whole legend just below the page. The stored
    // constraint doubles as the hidden flag, which makes repeated calls harmless.
    textViewExtraConstraint_ = NSLayoutConstraint::constraintWithItem(
        textView_, NSLayoutAttributeTop, NSLayoutRelationEqual, selfAs<UIView>(), NSLayoutAttributeBottom, 1, 0);
    textViewExtraConstraint_->setActive(true);
  }
  setNeedsLayout();
  if (!animated) return;
  Weak<LXReaderExpandedImageView> weak = weakSelfAs<LXReaderExpandedImageView>();
  UIView::animateWithDuration(kLegendSlideDuration, [weak] {
    // Laying out inside the animation block is what turns the constraint change into a slide.
    if (Ref<LXReaderExpandedImageView> self = weak.lock()) self->layoutIfNeeded();
  });
}

void LXReaderExpandedImageView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  if (!newWindow) return;
  if (Ref<LXReaderExpandedImageViewDataSource> source = dataSource()) {
    imageView_->setImage(source->imageInExpandedImageView(*this));
  }
}

void LXReaderExpandedImageView::didMoveToWindow() {
  UIView::didMoveToWindow();
  if (!window()) return;
  // A fresh legend layout, read from the top of its text.
  for (const Ref<UIView>& subview : textView_->subviews()) subview->setFrame(CGRectZero);
  textView_->setNeedsLayout();
  textView_->layoutIfNeeded();
  textView_->setFrame(textView_->frame());
  UIEdgeInsets inset = textView_->contentInset();
  // The offset of the top is minus the insets: with 15 above and 20 at the left it is (-20, -15),
  // not zero.
  textView_->setContentOffset({-inset.left, -inset.top});
}
