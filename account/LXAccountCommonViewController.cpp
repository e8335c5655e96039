/*
 * Builds the title bar shared by the account screens and keeps its colours in step with the theme.
 * viewDidLoad creates and constrains the views, asking the virtual button class methods what to
 * put on each side, and makeButton routes taps to the matching click handler. It sets no theme
 * colours itself: themeStyleDidChange does, from the stored style, when the screen first appears
 * or when setThemeStyle changes the value on a loaded view. Subclasses that add views must
 * therefore run the base viewDidLoad first and colour their own views in themeStyleDidChange.
 */
#include "account/LXAccountCommonViewController.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// This is the bar alone, without the status bar area. With a top layout guide 20 points high, the
// blurred band behind both is 20 + 44 = 64 points high.
constexpr double kAccountTitleBarHeight = 44;

}  // namespace

// The name is kept as a bare pointer and read again at every theme change, so it must outlive the
// button; the subclasses pass string literals. No image is set here: the first theme change brings
// it.
LXAccountCommonButton::LXAccountCommonButton(const char* imageName, CGRect frame)
    : UIButton(frame), imageName_(imageName) {}

void LXAccountCommonButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIImage> image = UIImage::imageNamed(imageName_);
  // Each state gets its own tinted copy of one source image. Blue is fetched anew on each call,
  // and only the disabled grey depends directly on the dark flag.
  const std::pair<uint64_t, Ref<UIColor>> tints[] = {
      {UIControlStateNormal, zk_blueColor()},
      {UIControlStateHighlighted, zk_highlightedColor(zk_blueColor())},
      {UIControlStateDisabled, dark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_lightGrayColor()},
  };
  for (const auto& [state, tint] : tints) setImage(zk_tintedImageUsingColor(image, tint), state);
}

LXAccountCommonViewController::LXAccountCommonViewController() {
  // Set at construction because a presentation reads the style when it begins, which can be before
  // the view loads.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
}

// Returns a factory, not a button, so nothing is created until makeButton calls it. An override
// that returns nullptr gives an empty function and leaves the side without a button.
LXAccountCommonViewController::ButtonClass LXAccountCommonViewController::leftButtonClass() const {
  return [] { return std::make_shared<LXAccountCommonCancellationButton>(); };
}

// The style is stored before the call because themeStyleDidChange reads the field. Before the view
// is loaded only the value is kept, and viewWillAppear applies it later. Since the field starts at
// 0, setting 0 first changes nothing.
void LXAccountCommonViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == _themeStyle) return;
  _themeStyle = style;
  themeStyleDidChange();
}

Ref<UIButton> LXAccountCommonViewController::makeButton(const ButtonClass& buttonClass, bool left) {
  // An empty factory and a factory that returns null both end as no button, and viewDidLoad then
  // ties the title to the edge of the bar instead.
  Ref<UIButton> button = buttonClass ? buttonClass() : nullptr;
  if (!button) return nullptr;
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The controller owns the button and the button keeps the handler, so a strong capture here
  // would form a cycle that frees neither.
  Weak<LXAccountCommonViewController> weak = weakSelfAs<LXAccountCommonViewController>();
  button->addTarget(selfAs<UIResponder>(), left ? "didClickLeftButton:withEvent:" : "didClickRightButton:withEvent:",
                    UIControlEventTouchUpInside, [weak, left](UIResponder&, NSObject* sender, UIEvent* event) {
                      auto self = weak.lock();
                      auto* clicked = dynamic_cast<UIButton*>(sender);
                      if (!self || !clicked) return;
                      if (left)
                        self->didClickLeftButton(*clicked, event);
                      else
                        self->didClickRightButton(*clicked, event);
                    });
  // Required priorities hold the button at its natural width, so a long title is truncated before
  // the button is stretched or squeezed.
  button->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  button->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  // The bar must exist by now, and the button must be inside it before viewDidLoad activates
  // constraints between the two.
  _titleBarView->addSubview(button);
  return button;
}

void LXAccountCommonViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();

  // The order of insertion is the stacking order: blur at the bottom, then the separator, then the
  // bar with the title and buttons, which would otherwise lie under the blur.
  _titleBarOverlayView = ZKBlurredBackgroundView::create();
  _titleBarOverlayView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(_titleBarOverlayView);

  _titleBarSeparatorView = ZKSeparatorView::create();
  _titleBarSeparatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _titleBarSeparatorView->setSeparatorAxis(0);
  _titleBarSeparatorView->setSeparatorSizeClass(1);
  _titleBarSeparatorView->setHidden(true);
  root.addSubview(_titleBarSeparatorView);

  _titleBarView = UIView::create(CGRectZero);
  _titleBarView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(_titleBarView);

  // The band starts at the guide's top, so it also lies behind the status bar.
  auto guide = zk_topLayoutGuide(*this);
  UIView& bar = *_titleBarView;
  zk_activateConstraints({
      zk_topAnchor(*_titleBarOverlayView)->constraintEqualToAnchor(guide->topAnchor()),
      zk_bottomAnchor(*_titleBarOverlayView)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(*_titleBarOverlayView)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*_titleBarOverlayView)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(*_titleBarSeparatorView)->constraintEqualToAnchor(zk_bottomAnchor(*_titleBarOverlayView)),
      zk_leadingAnchor(*_titleBarSeparatorView)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*_titleBarSeparatorView)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(bar)->constraintEqualToAnchor(guide->bottomAnchor()),
      zk_heightAnchor(bar)->constraintEqualToConstant(kAccountTitleBarHeight),
      zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  // The running device's values (a test may change the device between screens).
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  _titleLabel = UILabel::create();
  _titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  _titleLabel->setFont(zk_boldSystemFontOfSize(constants->sectionTitleFontSize()));
  _titleLabel->setTextAlignment(NSTextAlignmentCenter);
  _titleLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
  bar.addSubview(_titleLabel);

  // The class methods are asked once, here, so whatever an override depends on must be ready
  // before the base viewDidLoad runs.
  _leftButton = makeButton(leftButtonClass(), true);
  _rightButton = makeButton(rightButtonClass(), false);

  UILabel& title = *_titleLabel;
  // The title has a fixed centre but no fixed width; the inequalities below limit it on each side.
  // In a bar 320 points wide whose left button ends at 60, the title can be at most 200 wide, from
  // 60 to 260, even with no right button.
  zk_activateConstraints({
      zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(title)->constraintEqualToAnchor(zk_centerXAnchor(bar)),
  });
  const double inset = constants->pageInset();
  if (_leftButton) {
    zk_activateConstraints({
        zk_topAnchor(*_leftButton)->constraintEqualToAnchor(zk_topAnchor(bar)),
        zk_bottomAnchor(*_leftButton)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
        zk_leadingAnchor(*_leftButton)->constraintEqualToAnchor(zk_leadingAnchor(bar), inset),
        zk_leadingAnchor(title)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*_leftButton)),
    });
  } else {
    zk_setActive(zk_leadingAnchor(title)->constraintGreaterThanOrEqualToAnchor(zk_leadingAnchor(bar)), true);
  }
  if (_rightButton) {
    // The right side mirrors the left: the inset is negated because a positive constant on a
    // trailing edge would push the button out of the bar.
    zk_activateConstraints({
        zk_topAnchor(*_rightButton)->constraintEqualToAnchor(zk_topAnchor(bar)),
        zk_bottomAnchor(*_rightButton)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
        zk_trailingAnchor(*_rightButton)->constraintEqualToAnchor(zk_trailingAnchor(bar), -inset),
        zk_trailingAnchor(title)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*_rightButton)),
    });
  } else {
    zk_setActive(zk_trailingAnchor(title)->constraintLessThanOrEqualToAnchor(zk_trailingAnchor(bar)), true);
  }
}

void LXAccountCommonViewController::themeStyleDidChange() {
  // Asking for view() would load it, so an early theme change stops here and is not counted.
  if (!isViewLoaded()) return;
  ++themeChangeCount_;
  UIView& root = *view();
  // The style goes on the root view so that the buttons below can inherit it and tint their
  // images; the bar's other colours are set by hand below.
  zk_setThemeStyle(root, _themeStyle);
  setNeedsStatusBarAppearanceUpdate();
  if (_themeStyle == ZKThemeStyleDark) {
    root.setBackgroundColor(zk_darkBackgroundColor());
    // The root view can be loaded before viewDidLoad has made the bar's views, hence the null
    // checks in both branches.
    if (_titleBarOverlayView) _titleBarOverlayView->setStyle(1);
    if (_titleBarSeparatorView)
      _titleBarSeparatorView->setSeparatorColors({UIColor::colorWithWhite(23.0 / 255.0, 1)});
    if (_titleLabel) _titleLabel->setTextColor(UIColor::colorWithWhite(149.0 / 255.0, 1));
  } else {
    root.setBackgroundColor(zk_lightBackgroundColor());
    if (_titleBarOverlayView) _titleBarOverlayView->setStyle(0);
    if (_titleBarSeparatorView) _titleBarSeparatorView->setSeparatorColors({zk_lightGrayColor()});
    if (_titleLabel) _titleLabel->setTextColor(zk_blackColor());
  }
}

// Read again after setNeedsStatusBarAppearanceUpdate, so the status bar text turns light together
// with the dark background.
UIStatusBarStyle LXAccountCommonViewController::preferredStatusBarStyle() const {
  return _themeStyle == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXAccountCommonViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Only a real arrival recolours the screen. When a screen that covered this one goes away,
  // neither condition holds and the colours stay as they are.
  if (!isBeingPresented() && !isMovingToParentViewController()) return;
  // A presentation may announce the screen before it asks for its view.
  loadViewIfNeeded();
  // Called directly, since setThemeStyle would ignore a style that was stored before the view
  // existed.
  themeStyleDidChange();
}

void LXAccountCommonViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // Editing ends only when the screen leaves for good; if another screen merely covers it, the
  // text field keeps its focus.
  if (isBeingDismissed() || isMovingFromParentViewController()) endEditing();
}

void LXAccountCommonViewController::endEditing() {
  if (isViewLoaded()) view()->endEditing(true);
}

// The button must be the one in the left slot and also a cancellation button. A back arrow passes
// the first test and fails the second, so its screen has to override this method to act on it.
void LXAccountCommonViewController::didClickLeftButton(UIButton& button, UIEvent*) {
  if (_leftButton.get() == &button && dynamic_cast<LXAccountCommonCancellationButton*>(&button))
    dismissViewControllerAnimated(true);
}

// With no right button the slot is null and no sender can match it.
void LXAccountCommonViewController::didClickRightButton(UIButton& button, UIEvent*) {
  if (_rightButton.get() == &button && dynamic_cast<LXAccountCommonCancellationButton*>(&button))
    dismissViewControllerAnimated(true);
}
