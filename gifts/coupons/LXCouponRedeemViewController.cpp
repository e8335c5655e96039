/*
 * Sends a typed coupon code to the server and reports the outcome. The Done key and the
 * confirmation button both end in didClickConfirmationButton, which shows the progress HUD and
 * posts the code to "redeem"; the reply then goes to didRedeem or didFailToRedeem. The flag
 * redeeming_ spans that wait: it blocks a second request, keeps the button off and stops
 * viewDidAppear from raising the keyboard. Success pops the screen first and shows the toast and
 * posts the notification from the transaction's completion block, which therefore holds copies of
 * what it needs and not the screen. Failure leaves the screen in place, ready for another try.
 */
#include "gifts/coupons/LXCouponRedeemViewController.h"

#include "account/LXAccountFormControls.h"
#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The screen's layout: the 3.5- and 4-inch phones, then every other device.
// The field and the button bring their own per-device sizes.
struct LXCouponRedeemMetrics {
  // The gap is used four times down the screen. From the field's bottom to the hairline it gives
  // 14 + 45 + 14 = 73 points on the small phones and 16 + 47 + 16 = 79 elsewhere.
  double gap, buttonHeight, declarationFontSize, declarationMinimumLineHeight;
  static LXCouponRedeemMetrics current() {
    return {zk_deviceClassValue(14, 16), zk_deviceClassValue(45, 47), zk_deviceClassValue(13, 14),
            zk_deviceClassValue(20, 22)};
  }
};
constexpr double kCouponRedeemPadButtonWidth = 262;

// The colours of the screen's own parts (light, dark); the field and the
// button share the account forms' colours.
constexpr uint32_t kCouponRedeemHairlineDark[] = {0x171717, 0x343535};
constexpr uint32_t kCouponRedeemDeclarationDark = 0x666666;

// The "%@" inside the key is part of the key and must stay as it is. The title goes into the
// localized text found under the key, through formatWithTitle.
constexpr const char* kCouponRedeemDidRedeemWithTitleKey =
    "LXCouponRedeemViewController.status.didRedeemMessage[publicationTitle=%@]";
constexpr const char* kCouponRedeemDidRedeemKey =
    "LXCouponRedeemViewController.status.didRedeemMessage[publicationTitle=nil]";
constexpr const char* kCouponRedeemDidFailKey = "LXCouponRedeemViewController.status.didFailToRedeemMessage";

// The terms: justified, hyphenated, restyled with the effective theme.
class _LXCouponRedeemViewController_RedemptionDeclarationLabel : public UILabel, public ZKThemeStyleObserving {
 public:
  // Zero means no limit on lines, so the terms wrap to whatever height they need.
  _LXCouponRedeemViewController_RedemptionDeclarationLabel() : UILabel(CGRectZero) { setNumberOfLines(0); }
  // Font, colour and paragraph style are baked into the attributed string, so a theme change has
  // to rebuild the whole text. The constructor sets no text, so the label stays blank until this
  // has run once.
  void zk_themeStyleDidChange() override {
    ZKThemeStyleObserving::zk_themeStyleDidChange();
    const LXCouponRedeemMetrics m = LXCouponRedeemMetrics::current();
    const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
    Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
    paragraph->alignment = NSTextAlignmentJustified;
    paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
    paragraph->minimumLineHeight = m.declarationMinimumLineHeight;
    // Justified lines without hyphenation would stretch the spaces between words; 1 lets words
    // break wherever a hyphen is possible.
    paragraph->hyphenationFactor = 1;
    setAttributedText(NSAttributedString::create(
        lx_localizedString("LXCouponRedeemViewController.redemptionDeclarationLabel.text"),
        {{NSFontAttributeName, zk_systemFontOfSize(m.declarationFontSize)},
         {NSForegroundColorAttributeName,
          dark ? LXAccountColorWithRGB(kCouponRedeemDeclarationDark) : zk_blackColor()},
         {NSParagraphStyleAttributeName, paragraph}}));
  }
  std::string className() const override { return "_LXCouponRedeemViewController_RedemptionDeclarationLabel"; }
};

// Wraps a handler for addTarget. The controller owns the controls and the controls keep their
// actions, so a strong reference here would form a cycle and the screen would never be freed. Once
// the controller is gone the action does nothing.
template <class Action>
UIApplication::Action couponRedeemAction(const Weak<LXCouponRedeemViewController>& weak, Action action) {
  return [weak, action](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) action(*self);
  };
}

// A string of the reply's path, "" when any step is missing or not a string.
std::string stringAt(const Value& reply, const char* key) {
  // The dictionary test must come before the lookup. It lets callers pass an empty reply, or a
  // nested value such as reply["works"], without checking it themselves.
  return reply.isDictionary() && reply[key].isString() ? reply[key].string() : std::string();
}

// The format's one object put in; the title is never read as a format itself.
std::string formatWithTitle(const std::string& format, const std::string& title) {
  // Only the first "%@" is replaced and the result is not searched again. With the format "Got %@"
  // and the title "50%@" the text is "Got 50%@". A format without a placeholder comes back
  // unchanged.
  std::string text = format;
  if (size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, title);
  return text;
}

}  // namespace

LXCouponRedeemViewController::LXCouponRedeemViewController() {
  // A pushed screen: the account frame's form sheet does not apply.
  setModalPresentationStyle(UIModalPresentationFullScreen);
}

LXAccountCommonViewController::ButtonClass LXCouponRedeemViewController::leftButtonClass() const {
  return [] { return std::make_shared<LXAccountCommonBackButton>(); };
}

void LXCouponRedeemViewController::didClickLeftButton(UIButton& button, UIEvent*) {
  if (&button != leftButton().get()) return;
  if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// An empty result means that no works is named, and didRedeem then shows the plain success text. A
// reply of type 1 with works.title "A" gives "A"; type 2, an unreadable type or a missing title
// gives "".
std::string LXCouponRedeemViewController::redeemedWorksTitle(const Value& reply) {
  uint64_t type = 0;
  if (!reply.isDictionary() || !zk_scanUnsignedIntegerValue(reply, &type, "type") || type != 1) return {};
  return stringAt(reply["works"], "title");
}

// The server's text is shown only for replies marked as business errors and only if it is not
// empty. Everything else, including the empty Value passed when there is no session, falls back to
// the localized text.
std::string LXCouponRedeemViewController::failureMessage(const Value& reply) {
  if (stringAt(reply, "type") == "qor_biz_error") {
    std::string message = stringAt(reply, "message");
    if (!message.empty()) return message;
  }
  return lx_localizedString(kCouponRedeemDidFailKey);
}

void LXCouponRedeemViewController::viewDidLoad() {
  // The base class goes first: the title label and the title bar separator used below are reached
  // through it, and the field is laid out under that separator.
  LXAccountCommonViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString("LXCouponRedeemViewController.titleLabel.text"));
  titleBarSeparatorView()->setHidden(false);
  UIView& root = *view();
  Weak<LXCouponRedeemViewController> weak = weakSelfAs<LXCouponRedeemViewController>();
  const Ref<UIResponder> target = selfAs<UIResponder>();

  _redemptionCodeTextField = std::make_shared<LXAccountEntryTextField>(
      "_LXCouponRedeemViewController_RedemptionCodeTextField",
      "LXCouponRedeemViewController.redemptionCodeTextField.placeholderText", UIKeyboardTypeASCIICapable,
      UIReturnKeyDone);
  _redemptionCodeTextField->setUp();
  _redemptionCodeTextField->setTranslatesAutoresizingMaskIntoConstraints(false);
  _redemptionCodeTextField->addTarget(
      target, "_didChangeRedemptionCodeTextField:withEvent:", UIControlEventEditingChanged,
      couponRedeemAction(weak, [](LXCouponRedeemViewController& s) { s.updateConfirmationButton(); }));
  // Done is forwarded as a tap on the button, so both ways share one handler. That handler checks
  // for an empty code and a pending request itself and does not rely on the button's enabled
  // state.
  _redemptionCodeTextField->addTarget(
      target, "_didEndOnExitRedemptionCodeTextField:withEvent:", UIControlEventEditingDidEndOnExit,
      couponRedeemAction(weak, [](LXCouponRedeemViewController& s) {
        s._confirmationButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
      }));
  // Clearing sends no editing event; without this the button would stay on
  // over an empty field.
  _redemptionCodeTextField->clearButton()->addTarget(
      target, "_didClearRedemptionCodeTextField:withEvent:", UIControlEventTouchUpInside,
      couponRedeemAction(weak, [](LXCouponRedeemViewController& s) { s.updateConfirmationButton(); }));
  root.addSubview(_redemptionCodeTextField);

  _confirmationButton = std::make_shared<LXAccountPrimaryButton>(
      "_LXCouponRedeemViewController_ConfirmationButton", "LXCouponRedeemViewController.confirmationButton.title");
  _confirmationButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _confirmationButton->addTarget(
      target, "_didClickConfirmationButton:withEvent:", UIControlEventTouchUpInside,
      couponRedeemAction(weak, [](LXCouponRedeemViewController& s) { s.didClickConfirmationButton(); }));
  // The field starts empty, and no editing event has arrived yet to make updateConfirmationButton
  // work this out.
  _confirmationButton->setEnabled(false);
  root.addSubview(_confirmationButton);

  _redemptionDeclarationLabelTopSeparatorView = ZKSeparatorView::create();
  _redemptionDeclarationLabelTopSeparatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _redemptionDeclarationLabelTopSeparatorView->setSeparatorAxis(0);
  _redemptionDeclarationLabelTopSeparatorView->setSeparatorSizeClass(1);
  root.addSubview(_redemptionDeclarationLabelTopSeparatorView);

  _redemptionDeclarationLabel = std::make_shared<_LXCouponRedeemViewController_RedemptionDeclarationLabel>();
  _redemptionDeclarationLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(_redemptionDeclarationLabel);

  const LXCouponRedeemMetrics m = LXCouponRedeemMetrics::current();
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  UIView &field = *_redemptionCodeTextField, &button = *_confirmationButton;
  UIView &hairline = *_redemptionDeclarationLabelTopSeparatorView, &declaration = *_redemptionDeclarationLabel;
  // All four views are already in the root by now, which constraints between them require, since
  // they need a common ancestor. They form one chain downwards: title bar separator, field,
  // button, hairline, terms. The terms have no bottom constraint, so their height follows from
  // their text. The hairline runs from edge to edge, while the field and the terms keep the page
  // inset.
  zk_activateConstraints({
      zk_topAnchor(field)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView()), m.gap),
      zk_leadingAnchor(field)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
      zk_trailingAnchor(field)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
      zk_topAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(field), m.gap),
      zk_heightAnchor(button)->constraintEqualToConstant(m.buttonHeight),
      zk_topAnchor(hairline)->constraintEqualToAnchor(zk_bottomAnchor(button), m.gap),
      zk_leadingAnchor(hairline)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(hairline)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(declaration)->constraintEqualToAnchor(zk_bottomAnchor(hairline), m.gap),
      zk_leadingAnchor(declaration)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
      zk_trailingAnchor(declaration)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
  });
  // The button's horizontal placement is the one part that depends on the idiom: a fixed width of
  // 262, centred, on the iPad, and inset to inset elsewhere.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    zk_activateConstraints({
        zk_centerXAnchor(button)->constraintEqualToAnchor(zk_centerXAnchor(root)),
        zk_widthAnchor(button)->constraintEqualToConstant(kCouponRedeemPadButtonWidth),
    });
  } else {
    zk_activateConstraints({
        zk_leadingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
        zk_trailingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
    });
  }
}

void LXCouponRedeemViewController::themeStyleDidChange() {
  LXAccountCommonViewController::themeStyleDidChange();
  // A theme change can arrive before viewDidLoad has created the separator; there is nothing to
  // colour then.
  if (!isViewLoaded() || !_redemptionDeclarationLabelTopSeparatorView) return;
  if (themeStyle() == ZKThemeStyleDark)
    _redemptionDeclarationLabelTopSeparatorView->setSeparatorColors(
        {LXAccountColorWithRGB(kCouponRedeemHairlineDark[0]), LXAccountColorWithRGB(kCouponRedeemHairlineDark[1])});
  else
    _redemptionDeclarationLabelTopSeparatorView->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
}

void LXCouponRedeemViewController::viewWillAppear(bool animated) {
  // True when the screen is pushed or presented, false when it is merely uncovered again, so that
  // coming back does not force the keyboard up here.
  const bool arriving = isBeingPresented() || isMovingToParentViewController();
  LXAccountCommonViewController::viewWillAppear(animated);
  if (arriving) _redemptionCodeTextField->becomeFirstResponder();
}

// Runs on every appearance, not only on arrival. It takes the keyboard only if no other responder
// has it and no reply is pending.
void LXCouponRedeemViewController::viewDidAppear(bool animated) {
  LXAccountCommonViewController::viewDidAppear(animated);
  // The field takes the keyboard only once it is in a window, which a push
  // may give it after announcing the screen.
  if (!redeeming_ && !_redemptionCodeTextField->isFirstResponder() && UIResponder::currentFirstResponder() == nullptr)
    _redemptionCodeTextField->becomeFirstResponder();
}

void LXCouponRedeemViewController::updateConfirmationButton() {
  // Off while a reply is awaited, so that a second tap or Done cannot redeem twice.
  _confirmationButton->setEnabled(!redeeming_ && !_redemptionCodeTextField->text().empty());
}

void LXCouponRedeemViewController::didClickConfirmationButton() {
  const std::string code = _redemptionCodeTextField->text();
  if (code.empty() || redeeming_) return;
  endEditing();
  // Shown before the session check because didFailToRedeem, which handles a missing session too,
  // begins by dismissing it.
  LXSimpleProgressHUD::showWithThemeStyle(themeStyle());
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  const Ref<LXAPISession> session = context->apiSession();
  if (!session) return didFailToRedeem(Value());
  // Set before updateConfirmationButton, which reads it, and before the request is sent, so that
  // the reply handlers are what clears it.
  redeeming_ = true;
  updateConfirmationButton();
  // The reply handlers hold the screen weakly: a pending request does not keep it alive, and a
  // reply that comes after it is gone is dropped.
  Weak<LXCouponRedeemViewController> weak = weakSelfAs<LXCouponRedeemViewController>();
  session->POST(
      "redeem", Value::dictionary({{"code", code}}),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (auto self = weak.lock()) self->didRedeem(reply);
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (auto self = weak.lock()) self->didFailToRedeem(reply);
      });
}

void LXCouponRedeemViewController::didRedeem(const Value& reply) {
  redeeming_ = false;
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  // Refreshes the signed-in user, whose data the redemption may have changed.
  if (const Ref<LXUser>& user = context->user()) user->updateWithContext(context);
  const std::string title = redeemedWorksTitle(reply);
  // Looked up while the screen is still in the navigation stack. The block below runs after the
  // pop and must not depend on the screen.
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  const ZKThemeStyle style = themeStyle();
  LXSimpleProgressHUD::dismiss();
  CATransaction::begin();
  // The block has to be set before the pop, because a transaction's completion block waits for the
  // animations added after it. The toast thus appears when the pop has finished. If there is no
  // navigation controller nothing is animated, and the block still runs.
  CATransaction::setCompletionBlock([root, title, style] {
    // Only the toast that names a works reacts to a tap, by pushing the purchased library.
    if (!title.empty()) {
      LXSimpleProgressHUD::showActivityWithStatus(
          formatWithTitle(lx_localizedString(kCouponRedeemDidRedeemWithTitleKey), title), style,
          UIImage::imageNamed("ic_happy"), [root] {
            if (root) root->lx_pushViewController(lx_makeScreen("LXPurchasedViewController"), true, nullptr);
          });
    } else {
      LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString(kCouponRedeemDidRedeemKey), style);
    }
    // Posted with no sender, so an observer that filters by object would not receive it.
    NSNotificationCenter::defaultCenter()->postNotificationName(LXCouponRedeemViewControllerDidFinishRedemptionNotification,
                                                                nullptr);
  });
  if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
  CATransaction::commit();
}

void LXCouponRedeemViewController::didFailToRedeem(const Value& reply) {
  // Cleared before updateConfirmationButton below. The code is still in the field, so the button
  // comes back on for another try.
  redeeming_ = false;
  LXSimpleProgressHUD::dismiss();
  LXSimpleProgressHUD::showErrorWithStatus(failureMessage(reply), themeStyle());
  updateConfirmationButton();
}
