/*
 * Builds the content of the avatar prompt as a column of equally wide buttons. create() makes the
 * view, and build() then adds the buttons and ties them together with constraints, so that the
 * view's height comes from them. Sizes are taken from one shared set of metrics, while colours are
 * set in zk_themeStyleDidChange() of the button classes rather than in their constructors.
 */
#include "account/avatar/LXEditAvatarPromptView.h"

#include "account/profile/LXAccountProfileRows.h"
#include "account/LXAccountFormControls.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Values are in points. With three buttons the small set adds up to 18 + 37 + 10 + 37 + 10 + 37 +
// 18 = 167, the other one to 181; with two buttons the other set gives 20 + 39 + 12 + 39 + 20 =
// 130.
struct LXEditAvatarPromptMetrics {
  double topInset, itemGap, cancelGap, bottomInset, buttonHeight, titleFontSize;

  // Both sets are static, so a caller may keep the returned reference.
  static const LXEditAvatarPromptMetrics& current() {
    static const LXEditAvatarPromptMetrics small{18, 10, 10, 18, 37, 15};
    static const LXEditAvatarPromptMetrics other{20, 12, 12, 20, 39, 16};
    return zk_isSmallPhoneDeviceClass() ? small : other;
  }
};

template <class Button>
Ref<Button> makePromptButton(UIView& parent, const char* titleKey) {
  // A null key leaves the title to the button's own constructor. The button has to join its parent
  // before build() activates constraints between the two, and its autoresizing mask must be off or
  // it would conflict with them.
  auto button = std::make_shared<Button>();
  if (titleKey) button->setTitle(lx_localizedString(titleKey), UIControlStateNormal);
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(button);
  return button;
}

}  // namespace

_LXEditAvatarPromptButton::_LXEditAvatarPromptButton() : UIButton(CGRectZero) {
  setClipsToBounds(true);
  // The low horizontal priorities let the prompt's constraints decide the width, while the
  // required vertical ones hold the height at intrinsicContentSize().
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  titleLabel()->setFont(zk_systemFontOfSize(LXEditAvatarPromptMetrics::current().titleFontSize));
}

CGSize _LXEditAvatarPromptButton::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, LXEditAvatarPromptMetrics::current().buttonHeight};
}

void _LXEditAvatarPromptButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // Read after the base class has laid out, so that the radius follows the height the button
  // really got.
  const double radius = LXAccountProfileRoundedCornerRadius(frame().size.height);
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

void _LXEditAvatarPromptItemButton::zk_themeStyleDidChange() {
  _LXEditAvatarPromptButton::zk_themeStyleDidChange();
  // UIButton takes a background image per state but no background colour, hence the solid-colour
  // images.
  setBackgroundImage(zk_solidColorImageWithColor(zk_blueColor()), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  setTitleColor(zk_whiteColor(), UIControlStateNormal);
}

_LXEditAvatarPromptCancellationButton::_LXEditAvatarPromptCancellationButton() {
  // One device pixel: at a scale of 3 the border is 1/3 point wide.
  layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  setTitle(lx_localizedString("edit-avatar-controller.cancellation-button.title"), UIControlStateNormal);
}

void _LXEditAvatarPromptCancellationButton::zk_themeStyleDidChange() {
  _LXEditAvatarPromptButton::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  const Ref<UIColor> background = dark ? LXAccountColorWithRGB(0x343535) : zk_whiteColor();
  setBackgroundImage(zk_solidColorImageWithColor(background), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(background)), UIControlStateHighlighted);
  setTitleColor(zk_blueColor(), UIControlStateNormal);
  // A layer's border holds a fixed CGColor that does not follow the look by itself, so it is set
  // again at each change.
  const ::CGColor border = (dark ? LXAccountColorWithRGB(0x222222) : zk_lightGrayColor())->CGColor();
  zk_actionsInhibitor(*layer())->perform([border](CALayer& layer) { layer.setBorderColor(border); });
}

Ref<_LXEditAvatarPromptView> _LXEditAvatarPromptView::create() {
  auto view = std::make_shared<_LXEditAvatarPromptView>();
  view->build();
  return view;
}

void _LXEditAvatarPromptView::build() {
  _cameraButton = makePromptButton<_LXEditAvatarPromptItemButton>(*this, "edit-avatar-controller.camera-button.title");
  _libraryButton =
      makePromptButton<_LXEditAvatarPromptItemButton>(*this, "edit-avatar-controller.library-button.title");
  // On tablets the member stays null, and the last constraint below hangs on the library button
  // instead.
  if (UI_USER_INTERFACE_IDIOM() != UIUserInterfaceIdiomPad)
    _cancellationButton = makePromptButton<_LXEditAvatarPromptCancellationButton>(*this, nullptr);

  const auto& m = LXEditAvatarPromptMetrics::current();
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  UIView &camera = *_cameraButton, &library = *_libraryButton;
  // Trailing constants are negative because they count from the view's right-hand edge inwards.
  // The library button copies the camera button's edges and the cancel button copies the
  // library's, so the inset is applied in one place.
  zk_activateConstraints({
      zk_topAnchor(camera)->constraintEqualToAnchor(zk_topAnchor(*this), m.topInset),
      zk_topAnchor(library)->constraintEqualToAnchor(zk_bottomAnchor(camera), m.itemGap),
      zk_leadingAnchor(camera)->constraintEqualToAnchor(zk_leadingAnchor(*this), inset),
      zk_trailingAnchor(camera)->constraintEqualToAnchor(zk_trailingAnchor(*this), -inset),
      zk_leadingAnchor(library)->constraintEqualToAnchor(zk_leadingAnchor(camera)),
      zk_trailingAnchor(library)->constraintEqualToAnchor(zk_trailingAnchor(camera)),
  });
  if (_cancellationButton) {
    UIView& cancel = *_cancellationButton;
    // The bottom constraint closes the chain from top to bottom; without it the view would have no
    // height of its own. It starts from the view's edge, so its constant is positive.
    zk_activateConstraints({
        zk_topAnchor(cancel)->constraintEqualToAnchor(zk_bottomAnchor(library), m.cancelGap),
        zk_bottomAnchor(*this)->constraintEqualToAnchor(zk_bottomAnchor(cancel), m.bottomInset),
        zk_leadingAnchor(cancel)->constraintEqualToAnchor(zk_leadingAnchor(library)),
        zk_trailingAnchor(cancel)->constraintEqualToAnchor(zk_trailingAnchor(library)),
    });
  } else {
    zk_activateConstraints({zk_bottomAnchor(*this)->constraintEqualToAnchor(zk_bottomAnchor(library), m.bottomInset)});
  }
}
