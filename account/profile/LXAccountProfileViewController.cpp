/*
 * Runs the profile screen: it lays out the rows, the sign-out button and the statement, fills them
 * from the shared LXUser and answers their taps. User data flows one way, from LXAppContext
 * through userInformationDidChange into the views, on first appearance and on each
 * LXUserUpdatedNotification. Taps go the other way and open an editor, a web page or the sign-out
 * confirmation. The notification observer exists from construction, before any view does, so the
 * update methods check that the views are there. Callbacks given to buttons and to the
 * confirmation hold the controller weakly.
 */
#include "account/profile/LXAccountProfileViewController.h"

#include "account/LXAccountCommonWebViewController.h"
#include "account/LXAccountFormControls.h"
#include "account/avatar/LXEditAvatarController.h"
#include "account/profile/LXAccountProfileRows.h"
#include "account/profile/LXEditNicknameViewController.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/imageloading/UIImageViewImageLoading.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSignOutConfirmation.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

Ref<UIColor> profileSeparatorColor(bool dark) {
  return dark ? LXAccountColorWithRGB(0x171717) : zk_lightGrayColor();
}

// The separator comes without a colour; themeStyleDidChange supplies it.
Ref<ZKSeparatorView> makeProfileSeparator() {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  return separator;
}

// Wraps a handler for addTarget. The controller owns the views that own the buttons, so a strong
// reference in the closure would form a cycle and keep the screen alive. The locked pointer also
// keeps the controller alive until the handler returns, and a tap after its end does nothing.
template <class Action>
UIApplication::Action profileAction(const Weak<LXAccountProfileViewController>& weak, Action action) {
  return [weak, action](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) action(*self);
  };
}

}  // namespace

// Observes for the controller's whole life rather than while it is visible, so a change made while
// another screen covers this one still reaches the rows. The block holds a bare this, which is why
// the destructor must unregister it.
LXAccountProfileViewController::LXAccountProfileViewController() {
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [this](const Ref<NSNotification>&) {
        // Delivered on main, where the screen still lives while it observes.
        userInformationDidChange();
      },
      LXUserUpdatedNotification);
}

LXAccountProfileViewController::~LXAccountProfileViewController() {
  // Without this the centre would keep a block pointing at a destroyed controller and call it on
  // the next user update.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Returns a factory, not a button. The back button suits didClickLeftButton, which pops the
// screen.
LXAccountCommonViewController::ButtonClass LXAccountProfileViewController::leftButtonClass() const {
  return [] { return std::make_shared<LXAccountCommonBackButton>(); };
}

// Creates the subviews, connects their actions and then adds the constraints, which need all the
// views in the hierarchy first. The base version runs before anything else because the title label
// and the title bar's separator used here belong to it. No user data is set in this method.
void LXAccountProfileViewController::viewDidLoad() {
  LXAccountCommonViewController::viewDidLoad();
  titleBarSeparatorView()->setHidden(false);
  titleLabel()->setText(lx_localizedString("account-profile-view-controller.title-label.text"));
  UIView& root = *view();
  Weak<LXAccountProfileViewController> weak = weakSelfAs<LXAccountProfileViewController>();
  const Ref<UIResponder> target = selfAs<UIResponder>();

  _avatarView = _LXAccountProfileViewController_AvatarView::create();
  _avatarView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _avatarView->editingButton()->addTarget(
      target, "_didClickAvatarViewEditingButton:withEvent:", UIControlEventTouchUpInside,
      profileAction(weak, [](LXAccountProfileViewController& s) { s.didClickAvatarViewEditingButton(); }));
  root.addSubview(_avatarView);

  _nicknameView = _LXAccountProfileViewController_NicknameView::create();
  _nicknameView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _nicknameView->editingButton()->addTarget(
      target, "_didClickNicknameViewEditingButton:withEvent:", UIControlEventTouchUpInside,
      profileAction(weak, [](LXAccountProfileViewController& s) { s.didClickNicknameViewEditingButton(); }));
  root.addSubview(_nicknameView);

  _signOutButton = std::make_shared<_LXAccountProfileViewController_SignOutButton>();
  _signOutButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _signOutButton->addTarget(
      target, "_didClickSignOutButton:withEvent:", UIControlEventTouchUpInside,
      profileAction(weak, [](LXAccountProfileViewController& s) { s.didClickSignOutButton(); }));
  root.addSubview(_signOutButton);

  _halvikAccountStatementView = _LXAccountProfileViewController_HalvikAccountStatementView::create();
  _halvikAccountStatementView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _halvikAccountStatementView->halvikAccountButton()->addTarget(
      target, "_didClickHalvikAccountButton:withEvent:", UIControlEventTouchUpInside,
      profileAction(weak, [](LXAccountProfileViewController& s) { s.didClickHalvikAccountButton(); }));
  root.addSubview(_halvikAccountStatementView);

  _avatarViewBottomSeparatorView = makeProfileSeparator();
  root.addSubview(_avatarViewBottomSeparatorView);
  _nicknameViewBottomSeparatorView = makeProfileSeparator();
  root.addSubview(_nicknameViewBottomSeparatorView);

  // The row classes are used through plain UIView references from here on, since the constraints
  // need nothing specific to them.
  UIView &avatar = *_avatarView, &avatarLine = *_avatarViewBottomSeparatorView, &nickname = *_nicknameView,
         &nicknameLine = *_nicknameViewBottomSeparatorView, &signOut = *_signOutButton,
         &statement = *_halvikAccountStatementView;
  // Stacks the screen downwards from the title bar: avatar row, line, nickname row, line, sign-out
  // button. No row height appears here, because the rows bring theirs through
  // intrinsicContentSize. On a small phone the button starts 36 points below the second line,
  // elsewhere 38.
  zk_activateConstraints({
      zk_topAnchor(avatar)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView())),
      zk_leadingAnchor(avatar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(avatar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(avatarLine)->constraintEqualToAnchor(zk_bottomAnchor(avatar)),
      zk_leadingAnchor(avatarLine)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(avatarLine)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(nickname)->constraintEqualToAnchor(zk_bottomAnchor(avatarLine)),
      zk_leadingAnchor(nickname)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(nickname)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(nicknameLine)->constraintEqualToAnchor(zk_bottomAnchor(nickname)),
      zk_leadingAnchor(nicknameLine)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(nicknameLine)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(signOut)->constraintEqualToAnchor(zk_bottomAnchor(nicknameLine),
                                                     LXAccountProfileMetrics::current().signOutButtonTop),
  });
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    // Centred and with no side constraints, the button keeps its intrinsic width on a pad.
    zk_activateConstraints({zk_centerXAnchor(signOut)->constraintEqualToAnchor(zk_centerXAnchor(root))});
  } else {
    // The pill's own width cannot hold between the insets of any phone: the sides win.
    signOut.setContentHuggingPriority(999, UILayoutConstraintAxisHorizontal);
    signOut.setContentCompressionResistancePriority(999, UILayoutConstraintAxisHorizontal);
    // The rows use the same inset, so the button's edges line up with the row titles on one side
    // and the editing buttons on the other.
    const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
    zk_activateConstraints({
        zk_leadingAnchor(signOut)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
        zk_trailingAnchor(signOut)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
    });
  }
  // The statement is fixed to the bottom, while its top only has to stay below the sign-out
  // button. Spare height therefore collects between the two, and a taller statement grows upwards
  // into it.
  zk_activateConstraints({
      zk_topAnchor(statement)->constraintGreaterThanOrEqualToAnchor(zk_bottomAnchor(signOut)),
      zk_bottomAnchor(statement)->constraintEqualToAnchor(zk_bottomAnchor(root)),
      zk_leadingAnchor(statement)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(statement)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });
}

// Fills the rows when the screen is pushed or presented. When it reappears because a screen above
// it went away, both conditions are false and the rows are left alone, as the notification has
// kept them up to date.
void LXAccountProfileViewController::viewWillAppear(bool animated) {
  LXAccountCommonViewController::viewWillAppear(animated);
  if (isBeingPresented() || isMovingToParentViewController()) userInformationDidChange();
}

void LXAccountProfileViewController::themeStyleDidChange() {
  LXAccountCommonViewController::themeStyleDidChange();
  // A theme change may come before the view is loaded, or after it is loaded but before
  // viewDidLoad has made the separators. Testing the first one covers both, as they are created
  // together.
  if (!isViewLoaded() || !_avatarViewBottomSeparatorView) return;
  // Only the separators are coloured here; the rows, the button and the statement have theme
  // handlers of their own.
  const Ref<UIColor> color = profileSeparatorColor(themeStyle() == ZKThemeStyleDark);
  _avatarViewBottomSeparatorView->setSeparatorColors({color});
  _nicknameViewBottomSeparatorView->setSeparatorColors({color});
}

// Copies the current user into the two rows. With no user, or one who is not authorized, the URL
// stays null and the nickname empty, so the rows show the placeholder and a blank name instead of
// the previous user's data.
void LXAccountProfileViewController::userInformationDidChange() {
  if (!isViewLoaded() || !_avatarView) return;
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  Ref<NSURL> avatarURL;
  std::string nickname;
  if (user && user->isAuthorized()) {
    const std::string address = user->avatarURL();
    // An empty address counts as having no picture and leads to the placeholder branch below.
    if (!address.empty()) avatarURL = NSURL::URLWithString(address);
    nickname = user->name();
  }
  const Ref<UIImage> placeholder = zk_tintedImageUsingColor(UIImage::imageNamed("ic_anonymous"), zk_greenColor());
  UIImageView& avatarImageView = *_avatarView->avatarImageView();
  // A load begun for an earlier address could finish late and replace the new picture, so it is
  // cancelled before either branch sets an image.
  cancelImageLoad(avatarImageView);
  _nicknameView->nicknameLabel()->setText(nickname);
  if (avatarURL) {
    setImageWithURL(avatarImageView, avatarURL, placeholder,
                    ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies);
  } else {
    // Set directly, as there is nothing to load; this also removes a picture left from before.
    avatarImageView.setImage(placeholder);
  }
}

void LXAccountProfileViewController::didClickAvatarViewEditingButton() {
  auto editor = std::make_shared<LXEditAvatarController>();
  // The editor takes on this screen's theme before it is presented, so it does not appear in
  // another one first.
  editor->setThemeStyle(themeStyle());
  const Ref<UIButton>& button = _avatarView->editingButton();
  editor->presentFromViewController(selfAs<UIViewController>(), button, _avatarView, true);
}

// Starts the editor with the text on the label rather than with the user's stored name, so it
// opens with what is on screen. The editor's result is not handled here: in this class the label
// is written only by userInformationDidChange.
void LXAccountProfileViewController::didClickNicknameViewEditingButton() {
  auto editor = LXEditNicknameViewController::initWithNickname(_nicknameView->nicknameLabel()->text());
  editor->setThemeStyle(themeStyle());
  // The editor is presented by the root controller, not by this one. If no root is found, the tap
  // has no effect.
  if (Ref<LXRootViewController> root = lx_rootViewController(*this)) root->lx_presentViewController(editor, true);
}

// Opens the account service's base address in the built-in browser with sharing turned off. The
// class name goes along to tell where the request came from.
void LXAccountProfileViewController::didClickHalvikAccountButton() {
  Value options = Value::dictionary({{LXOpenURLAlwaysBuiltinWebBrowserKey, true},
                                     {LXOpenURLSharableKey, false},
                                     {LXOpenURLFromViewControllerKey, className()}});
  zk_openURL(*UIApplication::sharedApplication(), LXAccountEnvironment().accountBaseURL(), options,
             selfAs<UIViewController>());
}

void LXAccountProfileViewController::didClickLeftButton(UIButton& button, UIEvent* event) {
  LXAccountCommonViewController::didClickLeftButton(button, event);
  // Outside a navigation controller there is nothing to pop, and only the base handling takes
  // place.
  if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Asks before signing out. The session is untouched until the confirmation calls back into
// signOut, and if the controller has gone by then, the callback does nothing.
void LXAccountProfileViewController::didClickSignOutButton() {
  Weak<LXAccountProfileViewController> weak = weakSelfAs<LXAccountProfileViewController>();
  presentViewController(lx_signOutConfirmation(LXAppContext::sharedContext(),
                                               [weak] {
                                                 if (auto self = weak.lock()) self->signOut();
                                               }),
                        true);
}

void LXAccountProfileViewController::signOut() {
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  // The user is looked up at this point, not when the button was tapped, because the session may
  // have ended while the confirmation was open. Without a user there is nothing to send or end, so
  // the method returns quietly.
  if (context->user()) lx_signOutSendingFirst(context, themeStyle(), kSignOutSyncTimeout);
}
