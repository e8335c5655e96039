/*
 * Each view is built by a static initializer that stores a weak item reference, sets fixed
 * properties and starts observing the item's keys. From then on data flows one way: a changed key
 * calls the view's handler, which updates text, visibility or images. Geometry such as corner
 * radii, shadow paths and badge outlines is recomputed in layoutSubviews, while colours are
 * applied in zk_themeStyleDidChange. The button also draws its backgrounds there, so both a new
 * size and a new icon lead it back to that method. The badge kinds share one setUp and differ
 * through virtual overrides.
 */
#include "ui/tabbar/ZKTabBarItemViews.h"

#include <limits>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBarItem.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Points; the tighter value is the 3.5- and 4-inch phones'.
double titlePillWidth() { return zk_deviceClassValue(34, 36); }
double titlePillHeight() { return zk_deviceClassValue(14, 16); }
double tabTitleFontSize() { return zk_deviceClassValue(9, 10); }
double phoneButtonSide() { return zk_deviceClassValue(48, 50); }
constexpr double kTabletButtonSide = 60;
double badgeDotSide() { return zk_deviceClassValue(11, 13); }
double numberBadgeMinimumWidth() { return zk_deviceClassValue(20, 22); }
double numberBadgeHeight() { return zk_deviceClassValue(14, 16); }
double numberBadgePadding() { return zk_deviceClassValue(2, 4); }
double numberBadgeFontSize() { return zk_deviceClassValue(8, 9); }

bool isDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

Ref<UIColor> shadowColor(bool dark) {
  return dark ? UIColor::colorWithWhite(0, 0.8) : UIColor::colorWithWhite(0.4, 0.8);
}

// Half the height makes a square view a circle and a wide one a pill: the 50-point button gets 25,
// the 16-point title pill gets 8.
double halfHeightRadius(const UIView& view) { return roundToScreenPixel(view.bounds().size.height / 2); }

CGPath roundedPath(CGRect rect, double radius) {
  CGPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// The layer's corners rounded to half its height and a shadow of that shape.
void roundCornersAndShadow(UIView& view) {
  // Both the radius and the shadow path depend on the current bounds, so this has to run again
  // after each size change; the callers do so from layoutSubviews.
  const double radius = halfHeightRadius(view);
  const CGRect bounds = view.bounds();
  zk_actionsInhibitor(*view.layer())->perform([&](CALayer& layer) {
    layer.setCornerRadius(radius);
    layer.setShadowPath(roundedPath(bounds, radius));
  });
}

void setUpShadow(CALayer& layer) {
  layer.setShadowOpacity(1.0);
  layer.setShadowOffset({0, 0});
  layer.setShadowRadius(2.0);
}

// The item reports an empty title as a Value that holds no string. stringIf then gives null, and
// the result is "".
std::string newTitle(const NSKeyValueChangeRecord& change) {
  const std::string* text = change.newValue.stringIf();
  return text ? *text : std::string();
}

}  // namespace

// --- Title pill ----------------------------------------------------------------

Ref<_ZKTabBarItemTitleLabel> _ZKTabBarItemTitleLabel::initWithTabBarItem(const Ref<ZKTabBarItem>& item) {
  auto label = std::make_shared<_ZKTabBarItemTitleLabel>();
  label->tabBarItem_ = item;
  // The pill starts hidden to match a new item's empty title. The observation below asks for new
  // values only, so nothing corrects this state until the title changes.
  label->setHidden(true);
  label->setFont(zk_systemFontOfSize(tabTitleFontSize()));
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  setUpShadow(*label->layer());
  zk_observeObject(label.get(), item.get(), "title", NSKeyValueObservingOptionNew,
                   ZKKVOAction(&_ZKTabBarItemTitleLabel::tabBarItemTitleDidChange));
  return label;
}

void _ZKTabBarItemTitleLabel::tabBarItemTitleDidChange(const NSKeyValueChangeRecord& change, NSObject*) {
  const std::string text = newTitle(change);
  setText(text);
  setHidden(text.empty());
}

void _ZKTabBarItemTitleLabel::layoutSubviews() {
  UILabel::layoutSubviews();
  roundCornersAndShadow(*this);
}

// The size does not depend on the text: a longer title is cut at its tail, not given a wider pill.
CGSize _ZKTabBarItemTitleLabel::intrinsicContentSize() const { return {titlePillWidth(), titlePillHeight()}; }

void _ZKTabBarItemTitleLabel::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = isDark(*this);
  setTextColor(dark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor());
  Ref<UIColor> background = dark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 0.95)
                                 : zk_whiteColor()->colorWithAlphaComponent(0.95);
  Ref<UIColor> shadow = shadowColor(dark);
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) {
    layer.setBackgroundColor(background->CGColor());
    layer.setShadowColor(shadow->CGColor());
  });
}

// --- Button ---------------------------------------------------------------------

std::string _ZKTabBarItemButton::accessibilityLabel() const {
  // The title is read on each query, so a renamed item needs no update here. Once the item is gone
  // the answer is "".
  Ref<ZKTabBarItem> item = tabBarItem();
  return item ? item->title() : std::string();
}

Ref<_ZKTabBarItemButton> _ZKTabBarItemButton::initWithTabBarItem(const Ref<ZKTabBarItem>& item) {
  auto button = std::make_shared<_ZKTabBarItemButton>();
  button->tabBarItem_ = item;
  setUpShadow(*button->layer());
  // No option is requested because the handler ignores the change's values; the restyle reads both
  // images from the item itself.
  zk_observeObject(button.get(), item.get(), std::vector<std::string>{"image", "_selectedImage"}, 0,
                   ZKKVOAction(&_ZKTabBarItemButton::tabBarItemImageDidChange));
  return button;
}

_ZKTabBarItemButton::~_ZKTabBarItemButton() {
  // The timer's block holds the button weakly and would do nothing by now, but without this the
  // timer would stay scheduled.
  if (pendingRestyle_) pendingRestyle_->invalidate();
}

void _ZKTabBarItemButton::tabBarItemImageDidChange() {
  // A restyle that is already scheduled will read the latest images, so further changes can be
  // dropped. When an auxiliary item sets its image, "image" schedules the timer and
  // "_selectedImage" returns here: two changes, one restyle.
  if (pendingRestyle_ && pendingRestyle_->isValid()) return;
  Weak<_ZKTabBarItemButton> weakSelf = selfAs<_ZKTabBarItemButton>();
  // A delay of 0 still defers the work to the run loop, after the current setters have finished.
  // The common modes let it fire while a scroll is being tracked too.
  pendingRestyle_ = RunLoop::main()->performAfterDelay(
      0,
      [weakSelf] {
        if (Ref<_ZKTabBarItemButton> self = weakSelf.lock()) self->tabBarItemImageDidChange2();
      },
      {kRunLoopCommonModes});
}

void _ZKTabBarItemButton::tabBarItemImageDidChange2() {
  // Clearing the timer lets the next image change schedule a new one.
  if (pendingRestyle_) pendingRestyle_->invalidate();
  pendingRestyle_ = nullptr;
  zk_themeStyleDidChange();
}

void _ZKTabBarItemButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // The discs are bitmaps drawn for one exact size, so a new size needs new ones. Checking the
  // normal state is enough, since all four states are redrawn together. A button that was restyled
  // at zero size has no background and gets its first one here.
  Ref<UIImage> background = backgroundImageForState(UIControlStateNormal);
  if (!background || background->size() != bounds().size) zk_themeStyleDidChange();
  roundCornersAndShadow(*this);
}

CGSize _ZKTabBarItemButton::intrinsicContentSize() const {
  const double side =
      UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? kTabletButtonSide : phoneButtonSide();
  return {side, side};
}

void _ZKTabBarItemButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  ++restyleCount_;
  Ref<UIColor> shadow = shadowColor(isDark(*this));
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setShadowColor(shadow->CGColor()); });

  // This array and fills below are matched by index: normal, highlighted, selected, then selected
  // and highlighted. A state added to one needs its colour at the same place in the other.
  const uint64_t states[] = {UIControlStateNormal, UIControlStateHighlighted, UIControlStateSelected,
                             UIControlStateSelected | UIControlStateHighlighted};
  const CGRect bounds = this->bounds();
  // There is nothing to draw at zero size. Clearing the backgrounds makes the next layout with a
  // real size draw them; the icons further down are still set.
  if (bounds.size.width <= 0 || bounds.size.height <= 0) {
    for (uint64_t state : states) setBackgroundImage(nullptr, state);
  } else {
    const double radius = halfHeightRadius(*this);
    // The 1-point stroke is centred on the path and reaches half a point beyond it. Insetting by 1
    // keeps the ring inside the image: a 50-point button gets a 48-point disc whose ring ends at
    // 49.
    const CGRect disc = CGRectInset(bounds, 1, 1);
    const Ref<UIColor> fills[] = {zk_greenColor(), zk_highlightedColor(zk_greenColor()), zk_blueColor(),
                                  zk_highlightedColor(zk_blueColor())};
    for (size_t i = 0; i < std::size(states); ++i) {
      Ref<UIColor> fill = fills[i];
      setBackgroundImage(zk_imageWithSize(bounds.size,
                                          [&](CGContext& context, CGRect) {
                                            context.addPath(roundedPath(disc, radius));
                                            context.setFillColor(fill->CGColor());
                                            context.setStrokeColor(zk_whiteColor()->CGColor());
                                            context.setLineWidth(1);
                                            context.drawPath(kCGPathFillStroke);
                                          }),
                         states[i]);
    }
  }

  Ref<ZKTabBarItem> item = tabBarItem();
  if (!item) return;
  auto icon = [](const Ref<UIImage>& image) {
    // An image marked as always original keeps its own colours; any other, templates included, is
    // tinted white.
    if (image->renderingMode() == UIImageRenderingModeAlwaysOriginal) return image;
    return zk_tintedImageUsingColor(image, zk_whiteColor());
  };
  if (const Ref<UIImage>& image = item->image()) {
    Ref<UIImage> normal = icon(image);
    setImage(normal, UIControlStateNormal);
    setImage(normal, UIControlStateHighlighted);
  }
  // Regular items have no selected image. Their selected states get no icon of their own, and
  // UIButton then falls back to the normal one.
  if (const Ref<UIImage>& image = item->_selectedImage()) {
    Ref<UIImage> selected = icon(image);
    setImage(selected, UIControlStateSelected);
    setImage(selected, UIControlStateSelected | UIControlStateHighlighted);
  }
}

// --- Dot badge ------------------------------------------------------------------

_ZKTabBarItemBadge::_ZKTabBarItemBadge() : UIView(CGRectZero, CAShapeLayer::layer()) {}

Ref<_ZKTabBarItemBadge> _ZKTabBarItemBadge::initWithTabBarItem(const Ref<ZKTabBarItem>& item) {
  auto badge = std::make_shared<_ZKTabBarItemBadge>();
  // setUp is virtual and so runs on the finished object; called from the constructor, it would not
  // reach a subclass's version.
  badge->setUp(item);
  return badge;
}

void _ZKTabBarItemBadge::setUp(const Ref<ZKTabBarItem>& item) {
  tabBarItem_ = item;
  // The badge lies over the button's rim, and touches on it have to pass through to the button.
  setUserInteractionEnabled(false);
  static_cast<CAShapeLayer&>(*layer()).setLineWidth(1.0);
  // This is a virtual call: the collapsed item's badge sets its alpha to 0 here instead of its
  // hidden flag.
  setHidden(true);
  // The member pointer names a virtual method, so a subclass's override is the one called. The
  // number badge relies on this to ignore showsBadge.
  zk_observeObject(this, item.get(), "showsBadge", NSKeyValueObservingOptionNew,
                   ZKKVOAction(&_ZKTabBarItemBadge::tabBarItemShowsBadgeDidChange));
}

void _ZKTabBarItemBadge::tabBarItemShowsBadgeDidChange(const NSKeyValueChangeRecord& change, NSObject*) {
  setHidden(!change.newValue.asBool());
}

void _ZKTabBarItemBadge::layoutSubviews() {
  UIView::layoutSubviews();
  auto& shape = static_cast<CAShapeLayer&>(*layer());
  // Insetting by the line width keeps the white outline inside the bounds: a 13-point dot with a
  // 1-point line gets an 11-point path.
  const double inset = shape.lineWidth();
  const CGRect rect = CGRectInset(bounds(), inset, inset);
  const double radius = halfHeightRadius(*this);
  zk_actionsInhibitor(shape)->perform(
      [&](CALayer& layer) { static_cast<CAShapeLayer&>(layer).setPath(roundedPath(rect, radius)); });
}

// The virtual call lets sizeToFit use a subclass's size, as the number badge needs when its text
// changes.
CGSize _ZKTabBarItemBadge::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

CGSize _ZKTabBarItemBadge::intrinsicContentSize() const { return {badgeDotSide(), badgeDotSide()}; }

void _ZKTabBarItemBadge::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Unlike the pill and the button's shadow, these colours are the same in the dark and light
  // styles.
  zk_actionsInhibitor(*layer())->perform([](CALayer& layer) {
    auto& shape = static_cast<CAShapeLayer&>(layer);
    shape.setFillColor(zk_redColor()->CGColor());
    shape.setStrokeColor(zk_whiteColor()->CGColor());
  });
}

// --- Collapsed item's badge -------------------------------------------------------

Ref<_ZKTabBarCollapsedItemBadge> _ZKTabBarCollapsedItemBadge::initWithTabBarItem(const Ref<ZKTabBarItem>& item) {
  auto badge = std::make_shared<_ZKTabBarCollapsedItemBadge>();
  badge->setUp(item);
  return badge;
}

// The inherited setUp and showsBadge handler both come through here, so neither touches the real
// hidden flag.
void _ZKTabBarCollapsedItemBadge::setHidden(bool hidden) { setAlpha(hidden ? 0 : 1); }

// The comparison uses a tiny threshold in place of exact zero; an alpha of 0.01 still counts as
// shown.
bool _ZKTabBarCollapsedItemBadge::isHidden() const { return alpha() < std::numeric_limits<double>::epsilon(); }

// --- Number badge -------------------------------------------------------------------

Ref<_ZKTabBarAuxiliaryItemBadge> _ZKTabBarAuxiliaryItemBadge::initWithTabBarItem(
    const Ref<ZKTabBarAuxiliaryItem>& item) {
  auto badge = std::make_shared<_ZKTabBarAuxiliaryItemBadge>();
  badge->setUp(std::static_pointer_cast<ZKTabBarItem>(item));
  return badge;
}

void _ZKTabBarAuxiliaryItemBadge::setUp(const Ref<ZKTabBarItem>& item) {
  // The base step leaves the badge hidden, which fits the initial number of 0. The label does not
  // exist until it returns, hence the null check in intrinsicContentSize.
  _ZKTabBarItemBadge::setUp(item);
  numberLabel_ = UILabel::create(CGRectZero);
  numberLabel_->setFont(zk_systemFontOfSize(numberBadgeFontSize()));
  numberLabel_->setTextAlignment(NSTextAlignmentCenter);
  numberLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The label has to be inside the badge before the constraints are activated, since they need a
  // common ancestor. Being centred, it stays in the middle as the badge changes width.
  addSubview(numberLabel_);
  zk_setActive(zk_centerXAnchor(*numberLabel_)->constraintEqualToAnchor(zk_centerXAnchor(*this)), true);
  zk_setActive(zk_centerYAnchor(*numberLabel_)->constraintEqualToAnchor(zk_centerYAnchor(*this)), true);
  zk_observeObject(this, item.get(), "badgeNumber", NSKeyValueObservingOptionNew,
                   ZKKVOAction(&_ZKTabBarAuxiliaryItemBadge::tabBarItemBadgeNumberDidChange));
}

void _ZKTabBarAuxiliaryItemBadge::tabBarItemBadgeNumberDidChange(const NSKeyValueChangeRecord& change, NSObject*) {
  const uint64_t number = change.newValue.asUInt64();
  if (number == 0) {
    numberLabel_->setText("");
    setHidden(true);
    return;
  }
  // The text has to be set before sizeToFit, which measures it: 7 gives "7", 99 gives "99" and 100
  // gives "99+".
  numberLabel_->setText(number < 100 ? std::to_string(number) : std::string("99+"));
  setHidden(false);
  // The bar placed the badge by its centre; it grows and shrinks about it.
  const CGPoint centre = center();
  // sizeToFit changes the size from the top-left corner, so the old centre is put back. Growing
  // from 22 to 26 points would otherwise move the centre 2 points to the right.
  sizeToFit();
  setCenter(centre);
}

CGSize _ZKTabBarAuxiliaryItemBadge::intrinsicContentSize() const {
  double width = numberBadgeMinimumWidth();
  // Only "99+" reaches three characters; one or two digits keep the minimum width. With a minimum
  // of 22, padding of 4 and a label 18 points wide, the result is max(22, 18 + 8) = 26.
  if (numberLabel_ && numberLabel_->text().size() >= 3)
    width = std::max(width, numberLabel_->intrinsicContentSize().width + 2 * numberBadgePadding());
  return {width, numberBadgeHeight()};
}

void _ZKTabBarAuxiliaryItemBadge::zk_themeStyleDidChange() {
  _ZKTabBarItemBadge::zk_themeStyleDidChange();
  numberLabel_->setTextColor(zk_whiteColor());
}
