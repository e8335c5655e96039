/*
 * Builds the text fields and buttons of the account forms, with sizes picked by device class and
 * colours by theme. A field is made in two steps: the constructor sets the keyboard traits, then
 * setUp adds the right view, whose button handlers need a field already owned by a shared pointer;
 * the LXMake functions at the end run both. Colours arrive through zk_themeStyleDidChange, where a
 * subclass calls its base first and then restyles its own buttons. The password field reads the
 * shared password manager object once, in setUp, so that object's availability must be settled
 * before the field is made.
 */
#include "account/LXAccountFormControls.h"

#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The per-device values: one set for the 3.5- and 4-inch phones, one for
// every other device, each made once.
struct LXAccountFormMetrics {
  // The order of these fields is the order of the values in current(), which are matched by
  // position alone. A field added in the middle must get its value at the same place in both
  // lists: in the small set 50 is fieldHeight, 13 horizontalInset, 16 verticalInset, and the
  // closing 16 and 13 are the two title sizes.
  double fieldHeight, horizontalInset, verticalInset, caretHeight, textFontSize, placeholderFontSize;
  double clearImageSide, clearLeftInset, revealLeading, revealSeparatorGap, separatorManagerGap;
  double primaryTitleFontSize, textButtonTitleFontSize;

  // Both sets are function-local statics, so they are made on the first call and the returned
  // reference stays valid for the callers that hold it in `m`.
  static const LXAccountFormMetrics& current() {
    static const LXAccountFormMetrics small{50, 13, 16, 20, 15, 15, 14, 13, 13, 10, 10, 16, 13};
    static const LXAccountFormMetrics other{52, 15, 18, 22, 16, 16, 16, 15, 15, 12, 12, 17, 14};
    return zk_isSmallPhoneDeviceClass() ? small : other;
  }
};

Ref<UIColor> accountFormColor(uint32_t rgb) { return LXAccountColorWithRGB(rgb); }

bool accountFormIsDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

// Required hugging and compression resistance hold a view at its natural width, so the password
// field's right view can be measured exactly. Vertical hugging is left to the caller: a low value
// lets a button stretch when it is pinned to the container's top and bottom.
void setRequiredPriorities(UIView& view, UILayoutPriority verticalHugging) {
  view.setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  view.setContentHuggingPriority(verticalHugging, UILayoutConstraintAxisVertical);
  view.setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  view.setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
}

}  // namespace

// --- Text field base

LXAccountTextField::LXAccountTextField(std::string className, std::string placeholderKey)
    : UITextField(CGRectZero), className_(std::move(className)), placeholderKey_(std::move(placeholderKey)) {
  setAutocapitalizationType(UITextAutocapitalizationTypeNone);
  setAutocorrectionType(UITextAutocorrectionTypeNo);
  setSpellCheckingType(UITextAutocorrectionTypeNo);
  setEnablesReturnKeyAutomatically(true);
}

// Virtual, so a subclass can supply its own text. The styling code asks again at each theme
// change, and an empty key is never looked up.
std::string LXAccountTextField::placeholderText() const {
  return placeholderKey_.empty() ? std::string() : lx_localizedString(placeholderKey_);
}

// Without an intrinsic width the surrounding layout has to give one; only the height is fixed
// here.
CGSize LXAccountTextField::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, LXAccountFormMetrics::current().fieldHeight};
}

// On the larger devices, bounds of 300 by 52 give x 15, y 18, width 270 and height 16.
CGRect LXAccountTextField::boundingRectForBounds(CGRect bounds) const {
  const auto& m = LXAccountFormMetrics::current();
  return CGRectInset(bounds, m.horizontalInset, m.verticalInset);
}

// Takes the left edge from the inset rectangle but the top and height from the full bounds. With
// bounds of 300 by 52 on the larger devices and a shown right view that starts at x 254, the right
// edge is the smaller of 285 and 254, so the text gets x 15, width 239 and height 52.
CGRect LXAccountTextField::textRectForBounds(CGRect bounds) const {
  // The platform's rectangle for the content rectangle, worked out here: the
  // platform would ask for the right view's place with the content rectangle
  // and so inset it twice.
  const CGRect content = boundingRectForBounds(bounds);
  // Space is given up only while the right view is on screen. The clear button appears during
  // editing, so the entry field's text may use the full inset width at other times.
  const UITextFieldViewMode mode = rightViewMode();
  const bool rightShown = rightView() && (mode == UITextFieldViewModeAlways ||
                                          (mode == UITextFieldViewModeWhileEditing && isEditing()) ||
                                          (mode == UITextFieldViewModeUnlessEditing && !isEditing()));
  double right = CGRectGetMaxX(content);
  if (rightShown) right = std::min(right, rightViewRectForBounds(bounds).origin.x);
  // A right view that reaches past the left inset would make the width negative; it becomes 0
  // instead.
  return CGRectMake(content.origin.x, bounds.origin.y, std::max(0.0, right - content.origin.x), bounds.size.height);
}

// Sharing the rectangle keeps the text's left edge still when editing begins; only the right edge
// moves, if the right view appears.
CGRect LXAccountTextField::editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }

// Expects the full bounds and applies the insets itself, so callers must not pass a rectangle that
// is already inset.
CGRect LXAccountTextField::rightViewRectForBounds(CGRect bounds) const {
  return UITextField::rightViewRectForBounds(boundingRectForBounds(bounds));
}

CGRect LXAccountTextField::caretRectForPosition(uint64_t position) const {
  const CGRect caret = UITextField::caretRectForPosition(position);
  const double height = LXAccountFormMetrics::current().caretHeight;
  // std::round takes halves away from zero.
  return CGRectMake(std::round(CGRectGetMidX(caret) - 1), std::round(CGRectGetMidY(caret) - height / 2), 2, height);
}

// Sets font, colours and placeholder together, so a single call brings the field fully up to date.
// Subclasses rely on this running before their own part.
void LXAccountTextField::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const auto& m = LXAccountFormMetrics::current();
  const bool dark = accountFormIsDark(*this);
  setTintColor(zk_greenColor());
  setBackgroundColor(dark ? accountFormColor(0x343535) : accountFormColor(0xEBF0F2));
  setKeyboardAppearance(dark ? UIKeyboardAppearanceDark : UIKeyboardAppearanceLight);
  setFont(zk_systemFontOfSize(m.textFontSize));
  setTextColor(dark ? accountFormColor(0x959595) : zk_blackColor());
  setTextAlignment(NSTextAlignmentLeft);
  const std::string placeholder = placeholderText();
  if (placeholder.empty()) {
    // Removes a placeholder left from an earlier styling when there is no text for one now.
    setAttributedPlaceholder(nullptr);
    return;
  }
  // The default paragraph style is shared, so the alignment is changed on a copy. The colour is
  // stored inside the attributed string, which is why the placeholder is built anew for each
  // theme.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  setAttributedPlaceholder(NSAttributedString::create(
      placeholder, {{NSFontAttributeName, zk_systemFontOfSize(m.placeholderFontSize)},
                    {NSForegroundColorAttributeName, dark ? accountFormColor(0x666666) : zk_grayColor()},
                    {NSParagraphStyleAttributeName, paragraph}}));
}

// --- Entry field with its clear button

LXAccountEntryTextField::LXAccountEntryTextField(std::string className, std::string placeholderKey,
                                                 UIKeyboardType keyboard, UIReturnKeyType returnKey)
    : LXAccountTextField(std::move(className), std::move(placeholderKey)) {
  setKeyboardType(keyboard);
  setReturnKeyType(returnKey);
}

void LXAccountEntryTextField::setUp() {
  const auto& m = LXAccountFormMetrics::current();
  _clearButton = UIButton::create();
  // The field owns the button and the button keeps the handler, so a strong capture would form a
  // cycle and neither would be freed.
  Weak<LXAccountEntryTextField> weak = weakSelfAs<LXAccountEntryTextField>();
  _clearButton->addTarget(selfAs<UIResponder>(), "_didClickClearButton:withEvent:", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            if (auto self = weak.lock()) self->didClickClearButton();
                          });
  // The left inset is part of the button, so it both separates the image from the text and widens
  // the area that takes touches: 15 + 16 = 31 points across on the larger devices, 13 + 14 = 27 on
  // the small ones.
  _clearButton->setContentEdgeInsets({0, m.clearLeftInset, 0, 0});
  // A clear image of the right size, so that the button is sized before its first styling.
  _clearButton->setImage(zk_imageWithSize({m.clearImageSide, m.clearImageSide}, [](CGContext&, CGRect) {}),
                         UIControlStateNormal);
  // Has to follow the inset and the image, as the button's size comes from those two.
  _clearButton->sizeToFit();
  setRightView(_clearButton);
  setRightViewMode(UITextFieldViewModeWhileEditing);
}

// An empty field returns before the delegate is asked. Without a delegate the field is cleared at
// once; a delegate that answers false leaves the text as it is.
void LXAccountEntryTextField::didClickClearButton() {
  if (text().empty()) return;
  if (Ref<UITextFieldDelegate> d = delegate(); d && !d->textFieldShouldClear(*this)) return;
  setText("");
}

void LXAccountEntryTextField::zk_themeStyleDidChange() {
  LXAccountTextField::zk_themeStyleDidChange();
  // A theme change can come before setUp; then only the base part is styled.
  if (!_clearButton) return;
  const auto& m = LXAccountFormMetrics::current();
  const bool dark = accountFormIsDark(*this);
  const Ref<UIColor> disc = dark ? accountFormColor(0x59747D) : accountFormColor(0xD1DFE4);
  // In the dark theme the cross has the same colour as the field's background, 0x343535, so it
  // looks cut out of the disc.
  const Ref<UIImage> cross = zk_tintedImageUsingColor(UIImage::imageNamed("ic_clear"),
                                                      dark ? accountFormColor(0x343535) : zk_whiteColor());
  // The two states differ only in the disc's colour; the cross is the same in both.
  const std::pair<uint64_t, Ref<UIColor>> states[] = {{UIControlStateNormal, disc},
                                                      {UIControlStateHighlighted, zk_highlightedColor(disc)}};
  for (const auto& [state, fill] : states) {
    Ref<UIColor> color = fill;
    // The drawing block captures by reference, `color` included, so it is valid only within this
    // pass of the loop.
    _clearButton->setImage(
        zk_imageWithSize({m.clearImageSide, m.clearImageSide},
                         [&](CGContext& context, CGRect rect) {
                           // Half the height makes the square a full circle: radius 8 for a side
                           // of 16, 7 for a side of 14.
                           const double radius = std::round(rect.size.height / 2);
                           CGPath path;
                           path.addRoundedRect(rect, radius, radius);
                           context.addPath(path);
                           context.setFillColor(color->CGColor());
                           context.fillPath();
                           // If the cross image could not be had, the button still shows its plain
                           // disc.
                           if (!cross) return;
                           const CGSize size = cross->size();
                           // Centres the cross on whole points: a cross 9 wide in a side of 16
                           // starts at round(3.5) = 4.
                           cross->drawAtPoint({std::round((rect.size.width - size.width) / 2),
                                               std::round((rect.size.height - size.height) / 2)});
                         }),
        state);
  }
}

// --- The password manager stand-in

LXPasswordManagerExtension& LXPasswordManagerExtension::sharedExtension() {
  static LXPasswordManagerExtension extension;
  return extension;
}

bool LXPasswordManagerExtension::isAppExtensionAvailable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return available_;
}

// Notes the URL and copies the login under the lock, then lets go of it before queueing the
// answer. The completion therefore runs without the mutex and may call this object again. It gets
// the login as it was at the time of the call; a later setLogin or reset does not change an answer
// already queued.
void LXPasswordManagerExtension::findLoginForURLString(const std::string& urlString, const Ref<UIView>&,
                                                       Completion completion) {
  std::optional<std::pair<std::string, std::string>> login;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_.push_back(urlString);
    login = login_;
  }
  // A find without a completion still counts in requestedURLs().
  if (!completion) return;
  // Queued even when the caller is on the main thread, so the caller must not expect the answer
  // before this method returns.
  DispatchQueue::main()->async([completion = std::move(completion), login = std::move(login)] {
    if (!login) {
      completion(Value(), NSError::create("LXPasswordManagerExtension", 0));
      return;
    }
    Value::Dictionary found;
    found["username"] = login->first;
    found["password"] = login->second;
    completion(Value(std::move(found)), nullptr);
  });
}

void LXPasswordManagerExtension::setAvailable(bool available) {
  std::lock_guard<std::mutex> lock(mutex_);
  available_ = available;
}

void LXPasswordManagerExtension::setLogin(std::optional<std::pair<std::string, std::string>> login) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_ = std::move(login);
}

// Hands out a copy made under the lock, so the caller can walk through it while other finds are
// being recorded.
std::vector<std::string> LXPasswordManagerExtension::requestedURLs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requested_;
}

// Clears all three values under one lock, so another thread cannot see a half-reset state.
// Password fields already made keep the buttons they have.
void LXPasswordManagerExtension::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  available_ = false;
  login_.reset();
  requested_.clear();
}

// --- Password field

LXAccountPasswordTextField::LXAccountPasswordTextField(std::string className, std::string placeholderKey)
    : LXAccountTextField(std::move(className), std::move(placeholderKey)) {
  setKeyboardType(UIKeyboardTypeASCIICapable);
  setReturnKeyType(UIReturnKeyDone);
  // Starts hidden to match the reveal button, which starts unselected; didClickRevealButton keeps
  // the two opposite from then on.
  setSecureTextEntry(true);
}

// Lays out the buttons in a container, measures it and installs it as the right view. The
// horizontal constraints must form an unbroken chain from the container's leading to its trailing
// edge, or its width would be undetermined when measured.
void LXAccountPasswordTextField::setUp() {
  const auto& m = LXAccountFormMetrics::current();
  // Keeps its autoresizing translation, unlike its subviews, because it is placed by frame and not
  // by constraints.
  Ref<UIView> container = UIView::create(CGRectZero);
  _revealButton = UIButton::create();
  _revealButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  Weak<LXAccountPasswordTextField> weak = weakSelfAs<LXAccountPasswordTextField>();
  _revealButton->addTarget(selfAs<UIResponder>(), "_didClickRevealButton:withEvent:", UIControlEventTouchUpInside,
                           [weak](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weak.lock()) self->didClickRevealButton();
                           });
  // This untinted image gives the button its natural size for the measurement below; the themed
  // images replace it later.
  _revealButton->setImage(UIImage::imageNamed("ic_show_password"), UIControlStateNormal);
  UIAccessibilitySetLabel(*_revealButton, lx_localizedString("account-password-text-field.reveal-button.label"));
  setRequiredPriorities(*_revealButton, UILayoutPriorityDefaultLow);
  container->addSubview(_revealButton);
  zk_activateConstraints({
      zk_leadingAnchor(*_revealButton)->constraintEqualToAnchor(zk_leadingAnchor(*container), m.revealLeading),
      zk_topAnchor(*_revealButton)->constraintEqualToAnchor(zk_topAnchor(*container)),
      zk_bottomAnchor(*_revealButton)->constraintEqualToAnchor(zk_bottomAnchor(*container)),
  });
  // Read once: availability that changes later neither adds nor removes the second button. Without
  // the manager the reveal button itself closes the chain at the trailing edge.
  if (!LXPasswordManagerExtension::sharedExtension().isAppExtensionAvailable()) {
    zk_setActive(zk_trailingAnchor(*_revealButton)->constraintEqualToAnchor(zk_trailingAnchor(*container)), true);
  } else {
    _rightViewSeparatorView = ZKSeparatorView::create();
    _rightViewSeparatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    _rightViewSeparatorView->setSeparatorAxis(1);
    _rightViewSeparatorView->setSeparatorSizeClass(1);
    _passwordManagerButton = UIButton::create();
    _passwordManagerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    _passwordManagerButton->setImage(UIImage::imageNamed("ic_password_manager"), UIControlStateNormal);
    UIAccessibilitySetLabel(*_passwordManagerButton,
                            lx_localizedString("account-password-text-field.password-manager-button.label"));
    setRequiredPriorities(*_passwordManagerButton, UILayoutPriorityDefaultLow);
    container->addSubview(_rightViewSeparatorView);
    container->addSubview(_passwordManagerButton);
    // Continues the chain from the reveal button. On the larger devices the width is 15, the
    // reveal button, 12, the separator, 12 and the manager button.
    zk_activateConstraints({
        zk_leadingAnchor(*_rightViewSeparatorView)
            ->constraintEqualToAnchor(zk_trailingAnchor(*_revealButton), m.revealSeparatorGap),
        zk_topAnchor(*_rightViewSeparatorView)->constraintEqualToAnchor(zk_topAnchor(*container)),
        zk_bottomAnchor(*_rightViewSeparatorView)->constraintEqualToAnchor(zk_bottomAnchor(*container)),
        zk_leadingAnchor(*_passwordManagerButton)
            ->constraintEqualToAnchor(zk_trailingAnchor(*_rightViewSeparatorView), m.separatorManagerGap),
        zk_topAnchor(*_passwordManagerButton)->constraintEqualToAnchor(zk_topAnchor(*container)),
        zk_bottomAnchor(*_passwordManagerButton)->constraintEqualToAnchor(zk_bottomAnchor(*container)),
        zk_trailingAnchor(*_passwordManagerButton)->constraintEqualToAnchor(zk_trailingAnchor(*container)),
    });
  }
  // Runs after all subviews and constraints are in place, since the size is taken once and kept as
  // a fixed frame. The generous target leaves the content room to take its natural size.
  const CGSize size = container->systemLayoutSizeFittingSize({10000, 10000});
  container->setFrame(CGRectMake(0, 0, size.width, size.height));
  setRightView(container);
  // Being always shown, this view takes its width from the text both in and out of editing.
  setRightViewMode(UITextFieldViewModeAlways);
}

// The button's selected state is the one record of whether the password is shown. The first tap
// selects the button and turns secure entry off; the second reverses both.
void LXAccountPasswordTextField::didClickRevealButton() {
  _revealButton->setSelected(!_revealButton->isSelected());
  setSecureTextEntry(!_revealButton->isSelected());
  // Taken before the field is emptied, as the same text has to be put back. Passing through ""
  // makes the second setText a real change.
  const std::string shown = text();
  if (shown.empty()) return;
  setText("");
  setText(shown);
}

void LXAccountPasswordTextField::zk_themeStyleDidChange() {
  LXAccountTextField::zk_themeStyleDidChange();
  // Nothing to colour until setUp has made the right view.
  if (!_revealButton) return;
  const bool dark = accountFormIsDark(*this);
  const Ref<UIColor> icon = dark ? accountFormColor(0x59747D) : zk_lightBlueColor();
  const Ref<UIColor> selected = zk_greenColor();
  const Ref<UIImage> eye = UIImage::imageNamed("ic_show_password");
  _revealButton->setImage(zk_tintedImageUsingColor(eye, icon), UIControlStateNormal);
  _revealButton->setImage(zk_tintedImageUsingColor(eye, zk_highlightedColor(icon)), UIControlStateHighlighted);
  _revealButton->setImage(zk_tintedImageUsingColor(eye, selected), UIControlStateSelected);
  // Selected and highlighted together is a state of its own: without an image for it, pressing the
  // button while the password is shown would fall back to the normal image.
  _revealButton->setImage(zk_tintedImageUsingColor(eye, zk_highlightedColor(selected)),
                          UIControlStateSelected | UIControlStateHighlighted);
  // The manager button and the separator exist only if the manager was available in setUp, so each
  // is checked.
  if (_passwordManagerButton) {
    const Ref<UIImage> key = UIImage::imageNamed("ic_password_manager");
    _passwordManagerButton->setImage(zk_tintedImageUsingColor(key, icon), UIControlStateNormal);
    _passwordManagerButton->setImage(zk_tintedImageUsingColor(key, zk_highlightedColor(icon)),
                                     UIControlStateHighlighted);
  }
  if (_rightViewSeparatorView)
    _rightViewSeparatorView->setSeparatorColors({dark ? accountFormColor(0x171717) : zk_lightGrayColor()});
}

// --- Buttons

LXAccountPrimaryButton::LXAccountPrimaryButton(std::string className, const std::string& titleKey)
    : UIButton(CGRectZero), className_(std::move(className)) {
  // The background is a square-cornered image; without clipping it would cover the rounded
  // corners.
  setClipsToBounds(true);
  setTitle(lx_localizedString(titleKey), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(LXAccountFormMetrics::current().primaryTitleFontSize));
}

// Works from its arguments alone, so it needs no button or screen. By the rule in the header, a
// height of 44.4 at scale 2 rounds 44.4 to 44 and gives 22.
double LXAccountPrimaryButton::cornerRadiusForHeight(double height, double scale) {
  return zk_capsuleCornerRadius(height, scale);
}

// The radius depends on the laid-out height, so it is worked out again at each layout, after the
// base class has done its part.
void LXAccountPrimaryButton::layoutSubviews() {
  UIButton::layoutSubviews();
  const double radius = cornerRadiusForHeight(bounds().size.height, UIScreen::mainScreen()->scale());
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

void LXAccountPrimaryButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = accountFormIsDark(*this);
  // A button has background images per state but only one background colour, so each colour is
  // turned into an image.
  setBackgroundImage(zk_solidColorImageWithColor(zk_blueColor()), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  setBackgroundImage(zk_solidColorImageWithColor(dark ? accountFormColor(0x3B3F41) : accountFormColor(0xD1DFE4)),
                     UIControlStateDisabled);
  setTitleColor(dark ? accountFormColor(0x666666) : zk_whiteColor(), UIControlStateNormal);
}

LXAccountTextButton::LXAccountTextButton(std::string className, const std::string& titleKey)
    : UIButton(CGRectZero), className_(std::move(className)) {
  setTitle(lx_localizedString(titleKey), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(LXAccountFormMetrics::current().textButtonTitleFontSize));
}

// Only the title is coloured here, so a press shows as the highlighted shade of the green.
void LXAccountTextButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setTitleColor(zk_greenColor(), UIControlStateNormal);
  setTitleColor(zk_highlightedColor(zk_greenColor()), UIControlStateHighlighted);
}

// Shifts out one byte per channel and scales it to 0 to 1: 0x59747D gives 89, 116 and 125, or
// about 0.349, 0.455 and 0.490. Bits above the lowest 24 are ignored.
Ref<UIColor> LXAccountColorWithRGB(uint32_t rgb) {
  return UIColor::colorWithRed(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1);
}

// --- The screens' members

Ref<LXAccountEntryTextField> LXMakeSignInUserNameTextField() {
  // The first argument is what className() reports, so the shared class answers with a screen's
  // own name.
  auto field = std::make_shared<LXAccountEntryTextField>("_LXSignInViewController_UserNameTextField",
                                                         "sign-in-view-controller.user-name-text-field.placeholder-text",
                                                         UIKeyboardTypeEmailAddress, UIReturnKeyNext);
  field->setUp();
  return field;
}

Ref<LXAccountPasswordTextField> LXMakeSignInPasswordTextField() {
  auto field = std::make_shared<LXAccountPasswordTextField>(
      "_LXSignInViewController_PasswordTextField", "sign-in-view-controller.password-text-field.placeholder-text");
  // The password manager's availability is read in this call, so it must be set beforehand.
  field->setUp();
  return field;
}

Ref<LXAccountPrimaryButton> LXMakeSignInButton() {
  // Buttons have no setUp step; they are complete once constructed, apart from the colours that
  // the theme call brings.
  return std::make_shared<LXAccountPrimaryButton>("_LXSignInViewController_SignInButton",
                                                  "sign-in-view-controller.sign-in-button.title");
}

Ref<LXAccountTextButton> LXMakeSignInResetPasswordButton() {
  return std::make_shared<LXAccountTextButton>("_LXSignInViewController_ResetPasswordButton",
                                               "sign-in-view-controller.reset-password-button.title");
}

Ref<LXAccountEntryTextField> LXMakeEditNicknameTextField() {
  // Differs from the user name field in its keyboard and in a return key that ends the form
  // instead of moving on.
  auto field = std::make_shared<LXAccountEntryTextField>(
      "_LXEditNicknameViewController_NicknameTextField",
      "edit-nickname-view-controller.nickname-text-field.placeholder-text", UIKeyboardTypeDefault, UIReturnKeyDone);
  field->setUp();
  return field;
}

Ref<LXAccountPrimaryButton> LXMakeEditNicknameConfirmationButton() {
  return std::make_shared<LXAccountPrimaryButton>("_LXEditNicknameViewController_ConfirmationButton",
                                                  "edit-nickname-view-controller.confirmation-button.title");
}
