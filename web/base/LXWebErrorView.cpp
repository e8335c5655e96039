/*
 * Builds a failure screen from a picture and two optional buttons, and centres them as one block.
 * The delegate decides which buttons show, and those hidden flags then drive the layout, so a new
 * delegate or style requests another pass. Taps travel from the button's handler through a weak
 * reference to the view and on to the delegate, which is also held weakly. Instances must come
 * from create(), because the constructor alone leaves both buttons null.
 */
#include "web/base/LXWebErrorView.h"

#include <cmath>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIScreen.h"
#include "ui/controls/LXIconButton.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Both buttons grow this much on the picture's block, one alone this much.
constexpr double kBlockExtraForTwoButtons = 115;
// These totals follow from the sizes below: one button takes the 35 gap plus its 35 height, 70 in
// all, and a second adds 10 spacing and another 35, giving 115. Change them together or the block
// is no longer centred.
constexpr double kBlockExtraForOneButton = 70;
constexpr double kButtonWidth = 260;
constexpr double kButtonHeight = 35;
constexpr double kButtonGapBelowImage = 35;
constexpr double kButtonSpacing = 10;
constexpr double kIconRightInset = 10;
constexpr uint64_t kButtonIconMode = 1;

}  // namespace

// The buttons are built after make_shared because their handlers need a weak reference to the
// view, which does not exist while the constructor runs.
Ref<LXWebErrorView> LXWebErrorView::create(CGRect frame) {
  auto view = std::make_shared<LXWebErrorView>(frame);
  view->buildButtons();
  return view;
}

LXWebErrorView::LXWebErrorView(CGRect frame) : UIView(frame), imageView_(UIImageView::create()) {
  imageView_->setContentMode(UIViewContentModeScaleAspectFit);
}

void LXWebErrorView::buildButtons() {
  auto makeButton = [this](const char* icon, const char* titleKey, void (LXWebErrorView::*action)()) {
    auto button = LXIconButton::create();
    button->setBackgroundColor(UIColor::whiteColor());
    // Template rendering drops the picture's own colours and draws its shape in the tint colour.
    // If the picture is not found, the button simply gets no icon.
    if (auto image = UIImage::imageNamed(icon)) button->setIcon(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
    button->setIconMode(kButtonIconMode);
    button->setIconInsets({0, 0, 0, kIconRightInset});
    button->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
    // One physical pixel: at scale 2 this is 0.5 points.
    button->layer()->setBorderWidth(1.0 / UIScreen::mainScreen()->scale());
    button->setTitleFont(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize()));
    button->setBackgroundImage(zk_solidColorImageWithColor(zk_whiteColor()), UIControlStateNormal);
    button->setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zk_whiteColor())), UIControlStateHighlighted);
    button->setTitleColor(zk_blueColor(), UIControlStateNormal);
    button->setTitle(NSBundle::mainBundle()->localizedStringForKey(titleKey, ""), UIControlStateNormal);
    // The view owns the button and the button keeps this handler, so a strong capture here would
    // form a cycle and neither would be freed.
    Weak<LXWebErrorView> weak = weakSelfAs<LXWebErrorView>();
    button->addTarget(selfAs<UIResponder>(), "didSelectButton", UIControlEventTouchUpInside,
                      [weak, action](UIResponder&, NSObject*, UIEvent*) {
                        if (auto self = weak.lock()) ((*self).*action)();
                      });
    // Hidden matches the empty delegate the view starts with; only setDelegate shows a button.
    button->setHidden(true);
    return button;
  };
  refreshButton_ = makeButton("ic_refresh", "Try again ╮(╯﹏╰）╭ ", &LXWebErrorView::didSelectRefreshButton);
  shelfButton_ = makeButton("ic_reading", "Go to local shelf", &LXWebErrorView::didSelectShelfButton);
  addSubview(imageView_);
  addSubview(refreshButton_);
  addSubview(shelfButton_);
  // The field is already 0, but this call applies the first background and picture.
  setStyle(0);
}

void LXWebErrorView::setStyle(uint64_t style) {
  style_ = style;
  lx_updateAppearance();
}

// The layout is sized from the picture, so swapping the day and night pictures needs a new pass.
void LXWebErrorView::lx_updateAppearance() {
  bool dark = style_ == 1;
  setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  imageView_->setImage(UIImage::imageNamed(dark ? "ic_mullo_scratch_wifi_night" : "ic_mullo_scratch_wifi_day"));
  setNeedsLayout();
}

void LXWebErrorView::setDelegate(Weak<LXWebErrorViewDelegate> delegate) {
  // Compares ownership rather than locked pointers, so an expired delegate still differs from an
  // empty one. Setting the same delegate again does not ask it anew, so changed answers would not
  // show or hide a button.
  bool changed = delegate.owner_before(delegate_) || delegate_.owner_before(delegate);
  delegate_ = std::move(delegate);
  if (!changed) return;
  // An empty or expired delegate locks to null, which hides both buttons.
  auto d = delegate_.lock();
  refreshButton_->setHidden(!(d && d->respondsToRefreshButton()));
  shelfButton_->setHidden(!(d && d->respondsToShelfButton()));
  setNeedsLayout();
}

// The delegate is asked again at the tap, since it may have gone or changed its answer since the
// button was shown. The locked reference keeps it alive during the call.
void LXWebErrorView::didSelectRefreshButton() {
  auto d = delegate_.lock();
  if (d && d->respondsToRefreshButton()) d->webErrorViewDidSelectRefreshButton(*this);
}

void LXWebErrorView::didSelectShelfButton() {
  auto d = delegate_.lock();
  if (d && d->respondsToShelfButton()) d->webErrorViewDidSelectShelfButton(*this);
}

void LXWebErrorView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  CGRect r{{b.origin.x + contentInsets_.left, b.origin.y + contentInsets_.top},
           {b.size.width - contentInsets_.left - contentInsets_.right,
            b.size.height - contentInsets_.top - contentInsets_.bottom}};

  CGSize imageSize = imageView_->image() ? imageView_->image()->size() : CGSize{0, 0};
  // The picture is only ever shrunk, keeping its proportions: 400 by 300 in a width of 320 becomes
  // 320 by 240. The second test avoids dividing by zero when there is no picture and the insets
  // exceed the bounds.
  if (imageSize.width > r.size.width && imageSize.width > 0) {
    imageSize = {r.size.width, imageSize.height * r.size.width / imageSize.width};
  }
  bool refreshShown = !refreshButton_->isHidden();
  bool shelfShown = !shelfButton_->isHidden();
  int shown = int(refreshShown) + int(shelfShown);
  double blockHeight =
      imageSize.height + (shown == 2 ? kBlockExtraForTwoButtons : shown == 1 ? kBlockExtraForOneButton : 0);

  CGRect imageFrame{{r.origin.x + std::round((r.size.width - imageSize.width) / 2),
                     r.origin.y + std::round((r.size.height - blockHeight) / 2)},
                    imageSize};
  imageView_->setFrame(imageFrame);

  double buttonX = r.origin.x + std::round((r.size.width - kButtonWidth) / 2);
  // With a 240 high picture at the top and both buttons shown, the first spans 275 to 310 and the
  // second 320 to 355, the full block of 240 plus 115.
  CGRect refreshFrame{{buttonX, imageFrame.origin.y + imageFrame.size.height + kButtonGapBelowImage},
                      {kButtonWidth, refreshShown ? kButtonHeight : 0}};
  refreshButton_->setFrame(refreshFrame);
  CGRect shelfFrame{{buttonX, refreshFrame.origin.y + refreshFrame.size.height + kButtonSpacing},
                    {kButtonWidth, shelfShown ? kButtonHeight : 0}};
  shelfButton_->setFrame(shelfFrame);

  // Without this transaction the layers could animate to their new radius. Half the height gives
  // round ends, 17.5 for a 35 high button.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  refreshButton_->layer()->setCornerRadius(refreshFrame.size.height / 2);
  shelfButton_->layer()->setCornerRadius(shelfFrame.size.height / 2);
  CATransaction::commit();
}
