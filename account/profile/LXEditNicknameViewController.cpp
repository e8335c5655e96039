/*
 * Lets a user change their nickname through one text field and one button, and posts the result to
 * the account service. Editing the text re-evaluates whether the button is enabled, and the return
 * key is routed through the button's own touch event, so both ways of confirming end in
 * didClickConfirmationButton. That method checks the cleaned text again before it sends the
 * request. The reply handlers hold the screen weakly, so a slow reply does not keep a closed
 * screen alive. The field and the button are created in viewDidLoad, which must run before the
 * code that uses them; nickname() covers the time before.
 */
#include "account/profile/LXEditNicknameViewController.h"

#include "account/LXAccountFormControls.h"
#include "account/LXAccountUpdateRequest.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "foundation/DisplayNameText.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIDevice.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kEditNicknamePadButtonWidth = 262;
// The fallback for a refusal without a code and for a code the switch does not list.
constexpr const char* kEditNicknameFailureKey = "edit-nickname-view-controller.failed-to-update-nickname";

// Turns an action on the screen into a control handler. The screen owns its controls and the
// controls hold their handlers, so a strong capture here would form a cycle that keeps the screen
// from being freed.
template <class Action>
UIApplication::Action editNicknameAction(const Weak<LXEditNicknameViewController>& weak, Action action) {
  return [weak, action](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) action(*self);
  };
}

}  // namespace

LXEditNicknameViewController::LXEditNicknameViewController(std::optional<std::string> nickname)
    : _originalNickname(std::move(nickname)) {}

std::optional<std::string> LXEditNicknameViewController::nickname() const {
  if (!_nicknameTextField) return _originalNickname;
  // This is the raw text, which can differ from what is sent: nicknameForSending is not applied
  // here.
  return _nicknameTextField->text();
}

// Gives a text key, not a text, so callers pass the result through lx_localizedString. Several
// codes may share a key: 111 and 112 both give the rate limit one.
std::string LXEditNicknameViewController::failureMessageKeyForCode(std::optional<int64_t> code) {
  if (!code) return kEditNicknameFailureKey;
  switch (*code) {
    case 111:
    case 112: return "halvik-accounts-error.rate_limit_exceeded";
    case 120: return "halvik-accounts-error.username_password_mismatch";
    case 128: return "halvik-accounts-error.user_locked";
    case 1004:
    case 9021: return "halvik-accounts-error.has_ban_word";
    // This case and the next also serve didClickConfirmationButton, which passes the two codes in
    // itself for names it refuses before sending. A change here alters both the local and the
    // remote refusal.
    case kDisplayNameTooLongCode: return "halvik-accounts-error.screenname_too_long";
    case kUnacceptableDisplayNameCode: return "halvik-accounts-error.name_not_visible";
    default: return kEditNicknameFailureKey;
  }
}

// The button's state and the click handler both go through here, so the text compared with the
// original is the text that is sent.
std::string LXEditNicknameViewController::nicknameForSending(std::string_view text) {
  return displayNameWithoutControls(text);
}

void LXEditNicknameViewController::viewDidLoad() {
  LXAccountCommonViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString("edit-nickname-view-controller.title-label.text"));
  UIView& root = *view();
  Weak<LXEditNicknameViewController> weak = weakSelfAs<LXEditNicknameViewController>();
  const Ref<UIResponder> target = selfAs<UIResponder>();

  _nicknameTextField = LXMakeEditNicknameTextField();
  // Without this, constraints made from the autoresizing mask would conflict with the ones
  // activated below.
  _nicknameTextField->setTranslatesAutoresizingMaskIntoConstraints(false);
  _nicknameTextField->addTarget(
      target, "_didChangeNicknameTextField:withEvent:", UIControlEventEditingChanged,
      editNicknameAction(weak, [](LXEditNicknameViewController& s) { s.updateConfirmationButton(); }));
  _nicknameTextField->addTarget(target, "_didEndOnExitNicknameTextField:withEvent:", UIControlEventEditingDidEndOnExit,
                                editNicknameAction(weak, [](LXEditNicknameViewController& s) {
                                  // This path does not ask whether the button is enabled, so the
                                  // return key relies on the checks at the start of
                                  // didClickConfirmationButton.
                                  s._confirmationButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
                                }));
  root.addSubview(_nicknameTextField);

  _confirmationButton = LXMakeEditNicknameConfirmationButton();
  _confirmationButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _confirmationButton->addTarget(
      target, "_didClickConfirmationButton:withEvent:", UIControlEventTouchUpInside,
      editNicknameAction(weak, [](LXEditNicknameViewController& s) { s.didClickConfirmationButton(); }));
  // The field starts out with the original nickname, which is no change to send, so the button
  // waits for the first edit.
  _confirmationButton->setEnabled(false);
  root.addSubview(_confirmationButton);

  const double gap = zk_deviceClassValue(14, 16);
  const double buttonHeight = zk_deviceClassValue(45, 47);
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  UIView &field = *_nicknameTextField, &button = *_confirmationButton;
  // Activated after both addSubview calls, because views joined by a constraint need a common
  // ancestor. Trailing insets are negative: an inset of 15 puts the field's right edge 15 points
  // inside the root's.
  zk_activateConstraints({
      zk_topAnchor(field)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView()), gap),
      zk_leadingAnchor(field)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
      zk_trailingAnchor(field)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
      zk_topAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(field), gap),
      zk_heightAnchor(button)->constraintEqualToConstant(buttonHeight),
  });
  // Only the horizontal placement depends on the idiom: a fixed width in the centre on a pad, the
  // full width between the insets elsewhere.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    zk_activateConstraints({
        zk_centerXAnchor(button)->constraintEqualToAnchor(zk_centerXAnchor(root)),
        zk_widthAnchor(button)->constraintEqualToConstant(kEditNicknamePadButtonWidth),
    });
  } else {
    zk_activateConstraints({
        zk_leadingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
        zk_trailingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
    });
  }
  _nicknameTextField->setText(_originalNickname.value_or(""));
}

void LXEditNicknameViewController::viewWillAppear(bool animated) {
  LXAccountCommonViewController::viewWillAppear(animated);
  _nicknameTextField->becomeFirstResponder();
}

// A second try for the keyboard when the one in viewWillAppear did not take. It holds back if
// something else is first responder, so that the keyboard is not pulled away from it.
void LXEditNicknameViewController::viewDidAppear(bool animated) {
  LXAccountCommonViewController::viewDidAppear(animated);
  // The field can take the keyboard only once it is in a window, which a
  // presentation may give it after announcing the screen.
  if (!_nicknameTextField->isFirstResponder() && UIResponder::currentFirstResponder() == nullptr)
    _nicknameTextField->becomeFirstResponder();
}

// With the original "Ann", the texts "" and "Ann" leave the button disabled and "Anna" enables it.
// A name that is blank but not empty also enables it and is refused on the click, with a message.
void LXEditNicknameViewController::updateConfirmationButton() {
  const std::string text = nicknameForSending(_nicknameTextField->text());
  _confirmationButton->setEnabled(!text.empty() && (!_originalNickname || text != *_originalNickname));
}

void LXEditNicknameViewController::didClickConfirmationButton() {
  const std::string text = nicknameForSending(_nicknameTextField->text());
  // Returns without a message, since there is nothing to change.
  if (text.empty() || (_originalNickname && text == *_originalNickname)) return;
  // Blank names are refused here, with the message of the service's refusal.
  if (displayNameIsBlank(text)) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(failureMessageKeyForCode(kUnacceptableDisplayNameCode)),
                                             themeStyle());
    return;
  }
  // size() counts UTF-8 bytes, not characters: a Chinese character usually takes three. A name of
  // exactly the maximum length passes.
  if (text.size() > kMaximumNicknameLength) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(failureMessageKeyForCode(kDisplayNameTooLongCode)), themeStyle());
    return;
  }
  Ref<HTTPSessionManager> manager = LXAccountUpdateSessionManager();
  if (!manager) {
    // Without a token the service could only refuse: the user signs in first.
    LXSignInGuard::shared()->ensureLoginWithAction(*this, [] {});
    return;
  }
  endEditing();
  LXSimpleProgressHUD::showWithThemeStyle(themeStyle());
  Weak<LXEditNicknameViewController> weak = weakSelfAs<LXEditNicknameViewController>();
  // Both handlers capture the manager, so it lives as long as the request holds them. The name
  // sent is the cleaned text checked above, not the field's content at the time of the reply.
  manager->POST(
      LXAccountUpdateURLString("/account/update_profile"), Value::dictionary({{"name", text}}),
      [weak, manager](const Ref<NSURLSessionDataTask>&, const Value&) {
        auto self = weak.lock();
        // A screen closed meanwhile leaves no overlay behind, and says nothing more.
        if (!self) return LXSimpleProgressHUD::dismiss();
        const Ref<LXAppContext> context = LXAppContext::sharedContext();
        if (const Ref<LXUser>& user = context->user()) user->updateWithContext(context);
        LXSimpleProgressHUD::dismiss();
        self->dismissViewControllerAnimated(true, nullptr);
      },
      [weak, manager](const Ref<NSURLSessionDataTask>& task, const Ref<NSError>&, const Value& body) {
        auto self = weak.lock();
        if (!self) return LXSimpleProgressHUD::dismiss();
        // The progress display goes before the error takes its place. The field is left alone, so
        // the user can correct the name and try again.
        LXSimpleProgressHUD::dismiss();
        LXSimpleProgressHUD::showErrorWithStatus(
            lx_localizedString(failureMessageKeyForCode(LXAccountRefusalCode(task, body))), self->themeStyle());
      });
}
