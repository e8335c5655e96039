/*
 * Shows a title, a row of toggle buttons for share targets and an optional public/private switch,
 * and swaps title and toggles for a hint while the contents are private. The bar keeps allowed,
 * enabled and selected items as bit masks in which bit n stands for item type n, the same number
 * that indexes buttons_. Setters store a mask and then push it to the buttons, in the order
 * create, enable, select, because each step relies on the one before. Taps on enabled buttons
 * change the masks first and then reach the delegate, while taps on disabled ones go through a
 * gesture recognizer on the bar itself. Layout is lazy: emptying constraints_ is the signal for
 * updateConstraints to build a new set.
 */
#include "social/ZKSocialSharingBar.h"

#include <cmath>
#include <limits>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/ZKActivity.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Alphas below this count as fully transparent.
constexpr double kSocialBarEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kSocialBarTitleToItemGap = 5;
constexpr double kSocialBarItemGap = 7;
constexpr double kSocialBarBadgeSide = 12;
constexpr double kSocialBarFadeSeconds = 0.25;

// Takes a level from 0 to 255; the double parameter keeps the division from truncating, so 102
// gives 0.4.
Ref<UIColor> zk_socialBarGray(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }
Ref<UIColor> zk_socialBarDarkBorderColor() { return UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1); }
Ref<UIColor> zk_socialBarDarkSelectedColor() { return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1); }

// Title and hint sizes, chosen once per process by device class.
double zk_socialBarTextSize() {
  // The static is initialised on the first call, and later calls reuse that size.
  static const double size = zk_deviceClassValue(13, 14);
  return size;
}

// The green badge with a white check mark, 12 by 12 points.
Ref<UIImage> zk_socialBarCheckBadgeImage() {
  return zk_imageWithSize({kSocialBarBadgeSide, kSocialBarBadgeSide}, [](CGContext& context, CGRect rect) {
    context.setFillColor(zk_greenColor()->CGColor());
    context.fillEllipseInRect(rect);
    Ref<UIImage> mark = UIImage::imageNamed("ic_checkmark_s");
    // Without the mark image the badge is a plain green disc.
    if (!mark) return;
    // Leaves an 8 by 8 square at (2, 2) for the mark.
    const CGRect inner = CGRectInset(rect, 2, 2);
    Ref<UIImage> fitted = zk_aspectFitImageConstrainedToSize(mark, inner.size);
    // Size is rounded up and origin rounded to whole points. A mark fitted to 8 by 5.5 becomes 8
    // by 6 and lands at x = 2, y = 2 + (8 - 6) / 2 = 3.
    const CGSize size = {std::ceil(fitted->size().width), std::ceil(fitted->size().height)};
    const CGRect markRect = {{std::round(inner.origin.x + (inner.size.width - size.width) / 2),
                              std::round(inner.origin.y + (inner.size.height - size.height) / 2)},
                             size};
    // The layer keeps the mark apart from the disc while it is turned white. Source-atop paints
    // only where the layer already has pixels; drawn straight onto the disc, the fill would whiten
    // the whole rectangle instead of just the mark.
    context.beginTransparencyLayer();
    fitted->drawInRect(markRect);
    context.setBlendMode(kCGBlendModeSourceAtop);
    context.setFillColor(UIColor::whiteColor()->CGColor());
    context.fillRect(markRect);
    context.endTransparencyLayer();
  });
}

// The subclasses differ only in type, image and class name. The base class reads these through
// virtual calls, so a new share target needs a subclass like this one and a case in create().
class _ZKSocialSharingBarItemHalvikButton : public _ZKSocialSharingBarItemButton {
 public:
  using _ZKSocialSharingBarItemButton::_ZKSocialSharingBarItemButton;
  ZKSocialSharingBarItemType itemType() const override { return ZKSocialSharingBarItemTypeHalvik; }
  Ref<UIImage> itemImage() const override { return UIImage::imageNamed("ic_halvik_broadcast_s"); }
  std::string className() const override { return "_ZKSocialSharingBarItemHalvikButton"; }
};

class _ZKSocialSharingBarItemWeChatButton : public _ZKSocialSharingBarItemButton {
 public:
  using _ZKSocialSharingBarItemButton::_ZKSocialSharingBarItemButton;
  ZKSocialSharingBarItemType itemType() const override { return ZKSocialSharingBarItemTypeWeChat; }
  Ref<UIImage> itemImage() const override { return UIImage::imageNamed("ic_wechat_s"); }
  std::string className() const override { return "_ZKSocialSharingBarItemWeChatButton"; }
};

class _ZKSocialSharingBarItemWeiboButton : public _ZKSocialSharingBarItemButton {
 public:
  using _ZKSocialSharingBarItemButton::_ZKSocialSharingBarItemButton;
  ZKSocialSharingBarItemType itemType() const override { return ZKSocialSharingBarItemTypeWeibo; }
  Ref<UIImage> itemImage() const override { return UIImage::imageNamed("ic_sina_weibo_s"); }
  std::string className() const override { return "_ZKSocialSharingBarItemWeiboButton"; }
};

}  // namespace

// --- Item button ------------------------------------------------------------------

Ref<_ZKSocialSharingBarItemButton> _ZKSocialSharingBarItemButton::create(ZKSocialSharingBarItemType type) {
  Ref<_ZKSocialSharingBarItemButton> button;
  switch (type) {
    case ZKSocialSharingBarItemTypeHalvik: button = std::make_shared<_ZKSocialSharingBarItemHalvikButton>(CGRectZero); break;
    case ZKSocialSharingBarItemTypeWeChat: button = std::make_shared<_ZKSocialSharingBarItemWeChatButton>(CGRectZero); break;
    case ZKSocialSharingBarItemTypeWeibo: button = std::make_shared<_ZKSocialSharingBarItemWeiboButton>(CGRectZero); break;
    // A type without a subclass gives no button at all.
    default: return nullptr;
  }
  // build() calls the virtual itemImage(), which would not reach the subclass from a base
  // constructor, so it runs once the object is complete.
  button->build();
  return button;
}

void _ZKSocialSharingBarItemButton::build() {
  // Required priorities hold the button at its intrinsic size, so in a narrow bar the title is
  // truncated rather than the buttons squeezed.
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(UILayoutPriorityRequired, axis);
    setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  Ref<UIImage> image = itemImage();
  // Selected states show the image in its own colours. The combination with highlighted needs an
  // entry of its own, because UIButton falls back to the normal image for a state that has none,
  // and that one is dimmed by recolor().
  setImage(image, UIControlStateSelected);
  setImage(image, UIControlStateSelected | UIControlStateHighlighted);
  layer()->setCornerRadius(5);
  recolor();
}

void _ZKSocialSharingBarItemButton::setStyle(ZKSocialSharingBarStyle style) {
  style_ = style;
  recolor();
}

// Derives the whole look from style, selection and highlight, so every setter that changes one of
// them ends by calling it.
void _ZKSocialSharingBarItemButton::recolor() {
  const bool dark = style_ == ZKSocialSharingBarStyleDark;
  const bool selected = isSelected();
  Ref<UIColor> border = selected ? zk_greenColor() : (dark ? zk_socialBarDarkBorderColor() : zk_lightGrayColor());
  // An unselected border is one physical pixel wide: 0.5 points at scale 2, a third of a point at
  // scale 3.
  const double borderWidth = selected ? 1 : 1 / UIScreen::mainScreen()->scale();
  Ref<UIColor> background = selected ? (dark ? zk_socialBarDarkSelectedColor() : zk_whiteColor())
                                     : (dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  // Applied after the choice above, so one line covers the pressed look of all four backgrounds.
  if (isHighlighted()) background = zk_highlightedColor(background);
  Ref<UIImage> dimmed = zk_tintedImageUsingColor(itemImage(), dark ? zk_socialBarGray(102) : zk_lightGrayColor());
  CATransaction::begin();
  // Turns off the implicit layer animations, so that border and background change together and at
  // once.
  CATransaction::setDisableActions(true);
  layer()->setBorderColor(border->CGColor());
  layer()->setBorderWidth(borderWidth);
  setBackgroundColor(background);
  for (uint64_t state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled}) setImage(dimmed, state);
  CATransaction::commit();
}

// Selection also adds or removes the check badge. The test is on badge_ and not on the previous
// selection, so repeated calls with the same value neither add a second badge nor miss one left
// behind by setEnabled(false).
void _ZKSocialSharingBarItemButton::setSelected(bool selected) {
  UIButton::setSelected(selected);
  if (selected && !badge_) {
    Ref<UIImage> image = zk_socialBarCheckBadgeImage();
    badge_ = UIImageView::create(image);
    // Starts the badge with the button's current visibility, so selecting an item while the
    // toggles are faded out does not make a lone badge appear.
    badge_->setAlpha(alpha());
    badge_->setHidden(isHidden());
    badge_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The badge is a sibling in the bar, not a child of the button. The button must therefore be
    // in the bar before it is first selected: without a superview the badge is made but not
    // placed, and later calls see badge_ set and skip this branch.
    if (Ref<UIView> bar = superview()) {
      bar->addSubview(badge_);
      // round(12 * 0.3) = round(3.6) = 4, so the badge sticks out 4 points past the button's right
      // and bottom edges.
      const double overlap = std::round(kSocialBarBadgeSide * 0.3);
      // These constraints are not recorded in the bar's constraints_, so a rebuild of the bar's
      // layout leaves the badge attached to its button.
      NSLayoutConstraint::activateConstraints({
          badge_->widthAnchor()->constraintEqualToConstant(image->size().width),
          badge_->heightAnchor()->constraintEqualToConstant(image->size().height),
          badge_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor(), overlap),
          badge_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor(), overlap),
      });
    }
  } else if (!selected && badge_) {
    badge_->removeFromSuperview();
    badge_.reset();
  }
  recolor();
}

void _ZKSocialSharingBarItemButton::setEnabled(bool enabled) {
  UIButton::setEnabled(enabled);
  if (!enabled) {
    // The base setters are used so that the colours are worked out once, below. They leave the
    // badge alone; it goes when applySelectedItems() calls setSelected(false) right after the bar
    // has changed the enabled state.
    UIButton::setSelected(false);
    UIButton::setHighlighted(false);
  }
  recolor();
}

void _ZKSocialSharingBarItemButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  recolor();
}

// The badge is not a subview, so it does not inherit the button's alpha and has to be given it;
// setHidden() does the same for hiding.
void _ZKSocialSharingBarItemButton::setAlpha(double alpha) {
  UIButton::setAlpha(alpha);
  if (badge_) badge_->setAlpha(alpha);
}

void _ZKSocialSharingBarItemButton::setHidden(bool hidden) {
  UIButton::setHidden(hidden);
  if (badge_) badge_->setHidden(hidden);
}

// Use this in place of removeFromSuperview(), which would leave the badge behind in the bar.
void _ZKSocialSharingBarItemButton::removeFromBar() {
  if (badge_) {
    badge_->removeFromSuperview();
    badge_.reset();
  }
  removeFromSuperview();
}

UIView* _ZKSocialSharingBarItemButton::hitTest(CGPoint point, UIEvent* event) {
  // Lets touches on a disabled button fall through to the bar, where the tap recognizer can report
  // them.
  if (!isEnabled()) return nullptr;
  return UIButton::hitTest(point, event);
}

// --- Visibility button ------------------------------------------------------------

Ref<_ZKSocialSharingBarContentsVisibilityButton> _ZKSocialSharingBarContentsVisibilityButton::create() {
  auto button = std::make_shared<_ZKSocialSharingBarContentsVisibilityButton>(CGRectZero);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    button->setContentHuggingPriority(UILayoutPriorityRequired, axis);
    button->setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  button->applyImages();
  return button;
}

void _ZKSocialSharingBarContentsVisibilityButton::setStyle(ZKSocialSharingBarStyle style) {
  style_ = style;
  applyImages();
}

// Not selected means public and is drawn in blue; selected means private and is drawn in red.
// switchTapped() reads the state back with the same meaning.
void _ZKSocialSharingBarContentsVisibilityButton::applyImages() {
  Ref<UIImage> publicImage = UIImage::imageNamed("ic_public");
  Ref<UIImage> privateImage = UIImage::imageNamed("ic_private");
  // If either image is missing none is set, so the two states never end up half done.
  if (!publicImage || !privateImage) return;
  setImage(zk_tintedImageUsingColor(publicImage, zk_blueColor()), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(publicImage, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  setImage(zk_tintedImageUsingColor(privateImage, zk_redColor()), UIControlStateSelected);
  setImage(zk_tintedImageUsingColor(privateImage, zk_highlightedColor(zk_redColor())),
           UIControlStateSelected | UIControlStateHighlighted);
  setImage(zk_tintedImageUsingColor(publicImage,
                                    style_ == ZKSocialSharingBarStyleDark ? zk_socialBarGray(102) : zk_lightGrayColor()),
           UIControlStateDisabled);
}

void _ZKSocialSharingBarContentsVisibilityButton::setSelected(bool selected) {
  UIButton::setSelected(selected);
  // The two images may differ in size, so the layout has to measure the button again.
  invalidateIntrinsicContentSize();
}

// --- Bar --------------------------------------------------------------------------

Ref<ZKSocialSharingBar> ZKSocialSharingBar::create(CGRect frame) {
  auto bar = std::make_shared<ZKSocialSharingBar>(frame);
  // build() takes selfAs and weakSelfAs references to the bar, so it runs only after make_shared
  // has returned.
  bar->build();
  return bar;
}

void ZKSocialSharingBar::build() {
  titleLabel_ = UILabel::create();
  titleLabel_->setText(zk_kitLocalizedString("ZKSocialSharingBar.titleLabel.text"));
  titleLabel_->setFont(zk_systemFontOfSize(zk_socialBarTextSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentLeft);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(titleLabel_);

  hintLabel_ = UILabel::create();
  hintLabel_->setText(zk_kitLocalizedString("ZKSocialSharingBar.hintLabel.text"));
  hintLabel_->setFont(zk_systemFontOfSize(zk_socialBarTextSize()));
  hintLabel_->setTextAlignment(NSTextAlignmentCenter);
  hintLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  // The bar starts in the state with the title visible and the hint transparent;
  // applyContentsVisibility() reads these alphas to learn what is on screen.
  hintLabel_->setAlpha(0);
  hintLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(hintLabel_);

  tap_ = std::make_shared<UITapGestureRecognizer>();
  // The bar owns the recognizer, so a strong reference in its callback would form a cycle and keep
  // the bar alive.
  Weak<ZKSocialSharingBar> weakBar = weakSelfAs<ZKSocialSharingBar>();
  tap_->addTarget(selfAs<ZKSocialSharingBar>(), "disabledItemTapped", [weakBar](UIGestureRecognizer& recognizer) {
    if (Ref<ZKSocialSharingBar> bar = weakBar.lock()) bar->disabledItemTapped(recognizer);
  });
  tap_->setDelegate(selfAs<ZKSocialSharingBar>());
  // A recognised tap does not cancel the touch for the view under it.
  tap_->setCancelsTouchesInView(false);
  addGestureRecognizer(tap_);

  recolor();
  // Buttons have to exist before they can be enabled or selected, hence this order.
  updateItemButtons();
  applyEnabledItems();
  applyContentsVisibility(false);
}

// Gives nullptr both for a type outside the array and for one that is not allowed now.
Ref<_ZKSocialSharingBarItemButton> ZKSocialSharingBar::itemButton(ZKSocialSharingBarItemType type) const {
  return type < buttons_.size() ? buttons_[type] : nullptr;
}

// Order is that of the type numbers, with gaps closed up; updateConstraints() lays the buttons out
// from left to right in it.
std::vector<Ref<_ZKSocialSharingBarItemButton>> ZKSocialSharingBar::buttonsInOrder() const {
  std::vector<Ref<_ZKSocialSharingBarItemButton>> buttons;
  for (const auto& button : buttons_)
    if (button) buttons.push_back(button);
  return buttons;
}

void ZKSocialSharingBar::setStyle(ZKSocialSharingBarStyle style) {
  if (style == style_) return;
  style_ = style;
  recolor();
}

void ZKSocialSharingBar::setAllowedItems(uint64_t items) {
  if (items == allowedItems_) return;
  allowedItems_ = items;
  // New buttons come first, so that the calls below style, enable and select them too. The
  // constraints are rebuilt last, because the old ones chain together neighbours that may have
  // gone.
  updateItemButtons();
  recolor();
  applyEnabledItems();
  applyContentsVisibility(false);
  rebuildConstraints();
}

void ZKSocialSharingBar::setEnabledItems(uint64_t items) {
  if (items == enabledItems_) return;
  enabledItems_ = items;
  applyEnabledItems();
}

void ZKSocialSharingBar::setSelectedItems(uint64_t items) {
  if (items == selectedItems_) return;
  selectedItems_ = items;
  applySelectedItems();
}

void ZKSocialSharingBar::setContentsVisibility(ZKSocialSharingBarContentsVisibility visibility) {
  if (visibility == contentsVisibility_) return;
  contentsVisibility_ = visibility;
  // A change made from code is applied without animation; only the tap on the switch animates.
  applyContentsVisibility(false);
}

void ZKSocialSharingBar::setDelegate(const Ref<ZKSocialSharingBarDelegate>& delegate) {
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  // The answers are read once, when the delegate is set, and tested before each call. A delegate
  // that later changes its answers is not asked again, not even when the same one is set again,
  // because of the early return above.
  delegateAnswers_ = delegate ? delegate->socialSharingBarDelegateAnswers() : 0;
}

void ZKSocialSharingBar::recolor() {
  Ref<UIColor> text = zk_socialBarGray(169);
  titleLabel_->setTextColor(text);
  hintLabel_->setTextColor(text);
  for (const auto& button : buttonsInOrder()) button->setStyle(style_);
  if (visibilityButton_) visibilityButton_->setStyle(style_);
}

// Brings the buttons in line with the allowed mask and leaves those that stay untouched. With a
// mask of 0b101, types 0 and 2 get a button if they have none, and the button of type 1 is
// removed.
void ZKSocialSharingBar::updateItemButtons() {
  Weak<ZKSocialSharingBar> weakBar = weakSelfAs<ZKSocialSharingBar>();
  for (ZKSocialSharingBarItemType type = 0; type < buttons_.size(); ++type) {
    const bool allowed = (allowedItems_ >> type) & 1;
    // A reference to the slot, so that assigning or resetting it changes buttons_ itself.
    Ref<_ZKSocialSharingBarItemButton>& button = buttons_[type];
    if (allowed && !button) {
      button = _ZKSocialSharingBarItemButton::create(type);
      // The button holds this callback, so a strong reference to the button inside it would keep
      // the button alive after its removal.
      Weak<_ZKSocialSharingBarItemButton> weakButton = button;
      button->addTarget(selfAs<ZKSocialSharingBar>(), "itemTapped", UIControlEventTouchUpInside,
                        [weakBar, weakButton](UIResponder&, NSObject*, UIEvent* event) {
                          Ref<ZKSocialSharingBar> bar = weakBar.lock();
                          Ref<_ZKSocialSharingBarItemButton> tapped = weakButton.lock();
                          if (bar && tapped) bar->itemTapped(*tapped, event);
                        });
      button->setTranslatesAutoresizingMaskIntoConstraints(false);
      addSubview(button);
    } else if (!allowed && button) {
      button->removeFromBar();
      button.reset();
    }
  }
}

void ZKSocialSharingBar::applyEnabledItems() {
  for (const auto& button : buttonsInOrder()) button->setEnabled((enabledItems_ >> button->itemType()) & 1);
  // Has to follow the loop: it takes the badge off items just disabled and brings back the
  // selection of items just enabled.
  applySelectedItems();
}

void ZKSocialSharingBar::applySelectedItems() {
  // A disabled item never shows as selected; its bit stays.
  const uint64_t shown = selectedItems_ & enabledItems_;
  for (const auto& button : buttonsInOrder()) button->setSelected((shown >> button->itemType()) & 1);
}

// Works in two steps: first it creates or removes the switch, then it swaps title and toggles with
// the hint if what is on screen differs from the new state.
void ZKSocialSharingBar::applyContentsVisibility(bool animated) {
  const ZKSocialSharingBarContentsVisibility visibility = contentsVisibility_;
  if (visibility == ZKSocialSharingBarContentsVisibilityPublic || visibility == ZKSocialSharingBarContentsVisibilityPrivate) {
    if (!visibilityButton_) {
      visibilityButton_ = _ZKSocialSharingBarContentsVisibilityButton::create();
      Weak<ZKSocialSharingBar> weakBar = weakSelfAs<ZKSocialSharingBar>();
      visibilityButton_->addTarget(selfAs<ZKSocialSharingBar>(), "switchTapped", UIControlEventTouchUpInside,
                                   [weakBar](UIResponder&, NSObject*, UIEvent*) {
                                     if (Ref<ZKSocialSharingBar> bar = weakBar.lock()) bar->switchTapped();
                                   });
      visibilityButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
      addSubview(visibilityButton_);
      // A new switch needs the bar's style, and the other views need constraints that leave room
      // for it.
      recolor();
      rebuildConstraints();
    }
    visibilityButton_->setSelected(visibility == ZKSocialSharingBarContentsVisibilityPrivate);
  } else if (visibility == ZKSocialSharingBarContentsVisibilityNone) {
    if (visibilityButton_) {
      visibilityButton_->removeFromSuperview();
      visibilityButton_.reset();
      recolor();
      rebuildConstraints();
    }
  } else {
    ZKFatal("Unrecognized contents visibility %lu.", static_cast<unsigned long>(visibility));
  }

  const bool titleHidden = titleLabel_->alpha() < kSocialBarEpsilon;
  const bool isPrivate = visibility == ZKSocialSharingBarContentsVisibilityPrivate;
  // The title's alpha tells which state is shown. Going from none to public stops here, since the
  // title is visible in both; going to private with a visible title goes on.
  if (titleHidden == isPrivate) return;

  // Settles pending layout first, so that the frame read next is the hint's final place.
  layoutIfNeeded();
  const CGRect hintFrame = hintLabel_->frame();
  const bool hintHidden = hintLabel_->alpha() < kSocialBarEpsilon;
  if (hintHidden) {
    // The hint waits just outside the bar's right edge and slides in from there.
    hintLabel_->setFrame({{CGRectGetMaxX(bounds()), hintFrame.origin.y}, hintFrame.size});
  }
  Weak<ZKSocialSharingBar> weakBar = weakSelfAs<ZKSocialSharingBar>();
  // The block captures locals by reference, which relies on animateWithDuration running it before
  // it returns. A duration of 0 applies the same end state at once.
  UIView::animateWithDuration(animated ? kSocialBarFadeSeconds : 0, [&] {
    if (hintHidden) hintLabel_->setFrame(hintFrame);
    const double titleAlpha = isPrivate ? 0 : 1;
    titleLabel_->setAlpha(titleAlpha);
    // Title and toggles fade one way while the hint fades the other. On the way back to the title
    // the hint fades where it stands, without sliding.
    hintLabel_->setAlpha(1 - titleAlpha);
    for (const auto& button : buttonsInOrder()) button->setAlpha(titleAlpha);
  });
}

void ZKSocialSharingBar::rebuildConstraints() {
  removeConstraints(constraints_);
  // updateConstraints() returns early while this list has entries, so without clearing it no new
  // layout would be built.
  constraints_.clear();
  setNeedsUpdateConstraints();
}

void ZKSocialSharingBar::updateConstraints() {
  if (!constraints_.empty()) return UIView::updateConstraints();
  // An alias for the member, so everything pushed here is what rebuildConstraints() later removes.
  std::vector<Ref<NSLayoutConstraint>>& c = constraints_;
  const Ref<UIView> toggle = visibilityButton_;
  c.push_back(titleLabel_->topAnchor()->constraintEqualToAnchor(topAnchor()));
  c.push_back(titleLabel_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()));
  c.push_back(titleLabel_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()));

  c.push_back(hintLabel_->topAnchor()->constraintEqualToAnchor(topAnchor()));
  c.push_back(hintLabel_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()));
  c.push_back(hintLabel_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()));
  c.push_back(hintLabel_->leadingAnchor()->constraintGreaterThanOrEqualToAnchor(leadingAnchor()));
  // The hint is centred but may not run under the switch, or past the bar's edge when there is
  // none.
  c.push_back(hintLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(toggle ? toggle->leadingAnchor()
                                                                                      : trailingAnchor()));

  const std::vector<Ref<_ZKSocialSharingBarItemButton>> buttons = buttonsInOrder();
  if (!buttons.empty()) {
    // The negative constant puts the title's right edge 5 points left of the first button.
    c.push_back(titleLabel_->trailingAnchor()->constraintEqualToAnchor(buttons.front()->leadingAnchor(),
                                                                       -kSocialBarTitleToItemGap));
    // An inequality, so spare width stays to the right of the last button instead of stretching
    // the row.
    c.push_back(toggle ? buttons.back()->trailingAnchor()->constraintLessThanOrEqualToAnchor(toggle->leadingAnchor(),
                                                                                            -kSocialBarTitleToItemGap)
                       : buttons.back()->trailingAnchor()->constraintLessThanOrEqualToAnchor(trailingAnchor()));
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Ref<_ZKSocialSharingBarItemButton>& button = buttons[i];
      c.push_back(button->topAnchor()->constraintGreaterThanOrEqualToAnchor(topAnchor()));
      c.push_back(button->bottomAnchor()->constraintLessThanOrEqualToAnchor(bottomAnchor()));
      c.push_back(button->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()));
      // The first button is placed by the title's constraint; each later one starts 7 points after
      // its neighbour. A button at x = 60 that is 24 wide puts the next at 91.
      if (i > 0)
        c.push_back(button->leadingAnchor()->constraintEqualToAnchor(buttons[i - 1]->trailingAnchor(), kSocialBarItemGap));
    }
  } else {
    c.push_back(titleLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(toggle ? toggle->leadingAnchor()
                                                                                         : trailingAnchor()));
  }
  if (toggle) {
    c.push_back(toggle->topAnchor()->constraintGreaterThanOrEqualToAnchor(topAnchor()));
    c.push_back(toggle->bottomAnchor()->constraintLessThanOrEqualToAnchor(bottomAnchor()));
    c.push_back(toggle->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()));
    c.push_back(toggle->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()));
  }
  addConstraints(c);
  UIView::updateConstraints();
}

void ZKSocialSharingBar::itemTapped(_ZKSocialSharingBarItemButton& button, UIEvent* event) {
  const bool selected = !button.isSelected();
  button.setSelected(selected);
  const uint64_t bit = uint64_t{1} << button.itemType();
  // Changes the mask directly, since the tapped button already shows its new state. For type 2 the
  // bit is 4, so selecting it turns 0b001 into 0b101 and deselecting it turns that back.
  selectedItems_ = selected ? (selectedItems_ | bit) : (selectedItems_ & ~bit);
  Ref<ZKSocialSharingBarDelegate> delegate = delegate_.lock();
  // Called last, so the delegate already sees the new mask and button state.
  if (delegate && (delegateAnswers_ & ZKSocialSharingBarDelegate::kAnswersDidSelectItem))
    delegate->socialSharingBarDidSelectItemWithType(*this, button.itemType(), button, event);
}

void ZKSocialSharingBar::switchTapped() {
  if (!visibilityButton_) return;
  const ZKSocialSharingBarContentsVisibility proposed = visibilityButton_->isSelected()
                                                            ? ZKSocialSharingBarContentsVisibilityPublic
                                                            : ZKSocialSharingBarContentsVisibilityPrivate;
  Ref<ZKSocialSharingBarDelegate> delegate = delegate_.lock();
  // The delegate can refuse, and then nothing has changed yet. A delegate that does not answer
  // this question lets the change through.
  if (delegate && (delegateAnswers_ & ZKSocialSharingBarDelegate::kAnswersShouldChangeContentsVisibility) &&
      !delegate->socialSharingBarShouldChangeContentsVisibility(*this, proposed))
    return;
  visibilityButton_->setSelected(!visibilityButton_->isSelected());
  // Stored directly because setContentsVisibility() would apply the change without animation.
  contentsVisibility_ = proposed;
  applyContentsVisibility(true);
}

// Grows a frame, in the bar's coordinates, to at least 44 points each way about its centre. A 24
// by 30 button gets dx = 10 and dy = 7 and becomes 44 by 44; a width of 25 gives ceil(9.5) = 10
// and so 45. Larger sides stay as they are.
CGRect ZKSocialSharingBar::hitAreaOfButton(const UIView& button) {
  const CGRect frame = button.frame();
  const double dx = frame.size.width < 44 ? std::ceil((44 - frame.size.width) / 2) : 0;
  const double dy = frame.size.height < 44 ? std::ceil((44 - frame.size.height) / 2) : 0;
  if (dx <= kSocialBarEpsilon && dy <= kSocialBarEpsilon) return frame;
  return CGRectInset(frame, -dx, -dy);
}

Ref<_ZKSocialSharingBarItemButton> ZKSocialSharingBar::disabledButtonAt(CGPoint point) const {
  // Every disabled toggle in turn, so that a tap by the second one is not lost to the first.
  for (const Ref<UIView>& subview : subviews()) {
    // The cast skips labels, badges and the switch. Grown areas can overlap: two 24-point buttons
    // 7 apart each gain 10 on the facing side, and in the shared strip the earlier disabled
    // subview wins.
    auto button = std::dynamic_pointer_cast<_ZKSocialSharingBarItemButton>(subview);
    if (button && !button->isEnabled() && CGRectContainsPoint(hitAreaOfButton(*button), point)) return button;
  }
  return nullptr;
}

bool ZKSocialSharingBar::shouldReceiveTouch(UIGestureRecognizer&, UITouch& touch) {
  // Enabled buttons and the switch handle their own touches. A disabled button is passed over by
  // hitTest, so it does not turn up as the touched view here.
  if (dynamic_cast<UIControl*>(touch.view())) return false;
  return disabledButtonAt(touch.locationInView(this)) != nullptr;
}

void ZKSocialSharingBar::disabledItemTapped(UIGestureRecognizer& recognizer) {
  if (recognizer.state() != UIGestureRecognizerStateEnded) return;
  // Looked up again, because the finger may have moved since the touch was accepted; if no
  // disabled item is under it now, nothing is reported.
  Ref<_ZKSocialSharingBarItemButton> button = disabledButtonAt(recognizer.locationInView(this));
  if (!button) return;
  Ref<ZKSocialSharingBarDelegate> delegate = delegate_.lock();
  // The recognizer's callback has no UIEvent, so the delegate gets nullptr for it and must expect
  // that here.
  if (delegate && (delegateAnswers_ & ZKSocialSharingBarDelegate::kAnswersDidSelectDisabledItem))
    delegate->socialSharingBarDidSelectDisabledItemWithType(*this, button->itemType(), *button, nullptr);
}
