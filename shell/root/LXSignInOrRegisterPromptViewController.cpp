#include "shell/root/LXSignInOrRegisterPromptViewController.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/uikit/UIColor.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXScreenCapabilities.h"
#include "ui/LXLocalizedString.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/LXPrimaryButton.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Stands for the sign-in and sign-up screens where the account layer has not
// registered its own (a program that did not call LXAccountRegisterNeighbours).
class LXAccountPlaceholderViewController : public LXPlaceholderViewController, public LXWelcomeAccountScreen {
 public:
  explicit LXAccountPlaceholderViewController(const std::string& className)
      : LXPlaceholderViewController(className) {
    HVKLogger::sharedLogger()->logWithLevel(3, "No account screen is registered as \"%s\"; a placeholder stands in.",
                                            className.c_str());
  }
};

constexpr double kButtonHeight = 40;
constexpr double kButtonGap = 12;
constexpr double kButtonWidth = 260;

}  // namespace

Ref<LXSignInOrRegisterPromptView> LXSignInOrRegisterPromptView::create() {
  auto view = std::make_shared<LXSignInOrRegisterPromptView>();
  view->setUp();
  return view;
}

LXSignInOrRegisterPromptView::LXSignInOrRegisterPromptView() : UIView(CGRectZero) {}

void LXSignInOrRegisterPromptView::setUp() {
  headerView_ = UIView::create(CGRectZero);
  headerLogo_ = UIImageView::create(UIImage::imageNamed("launch-logo"));
  headerView_->addSubview(headerLogo_);
  headerLine_ = UILabel::create();
  headerLine_->setText(lx_localizedString("Good books, every day"));
  headerLine_->setFont(zk_systemFontOfSize(13));
  headerLine_->setTextColor(UIColor::colorWithWhite(1, 1));
  headerLine_->setTextAlignment(NSTextAlignmentCenter);
  headerView_->addSubview(headerLine_);
  addSubview(headerView_);

  contentView_ = UIView::create(CGRectZero);
  auto signIn = LXPrimaryButton::create();
  signIn->setTitle(lx_localizedString("Sign In"), UIControlStateNormal);
  signIn->setFontWithSize(15);
  signIn->setCornerRadius(kButtonHeight / 2);
  signInButton_ = signIn;
  auto signUp = LXDefaultButton::create();
  signUp->setTitle(lx_localizedString("Sign Up"), UIControlStateNormal);
  signUp->setFontWithSize(15);
  signUp->setCornerRadius(kButtonHeight / 2);
  signUp->setBackgroundColor(UIColor::colorWithWhite(1, 1));
  signUpButton_ = signUp;
  for (auto* slot : {&weChatButton_, &weiboButton_}) {
    auto button = LXDefaultButton::create();
    button->setFontWithSize(13);
    button->setCornerRadius(kButtonHeight / 2);
    button->setBackgroundColor(UIColor::colorWithWhite(1, 1));
    *slot = button;
  }
  weChatButton_->setTitle(lx_localizedString("WeChat"), UIControlStateNormal);
  weiboButton_->setTitle(lx_localizedString("Weibo"), UIControlStateNormal);
  anonymousButton_ = UIButton::create();
  anonymousButton_->setTitle(lx_localizedString("Look around first"), UIControlStateNormal);
  anonymousButton_->setTitleColor(UIColor::colorWithWhite(1, 1), UIControlStateNormal);
  anonymousButton_->titleLabel()->setFont(zk_systemFontOfSize(14));
  anonymousButton_->setHidden(true);
  for (const auto& button : {signInButton_, signUpButton_, weChatButton_, weiboButton_, anonymousButton_})
    contentView_->addSubview(button);
  addSubview(contentView_);

  // The header is placed by constraints: the welcome screen's logo is pinned to it.
  headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  zk_activateConstraints({
      zk_topAnchor(*headerView_)->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_leadingAnchor(*headerView_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*headerView_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
      zk_heightAnchor(*headerView_)->constraintEqualToConstant(kHeaderHeight),
      zk_topAnchor(*contentView_)->constraintEqualToAnchor(zk_bottomAnchor(*headerView_)),
      zk_leadingAnchor(*contentView_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*contentView_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
      zk_bottomAnchor(*contentView_)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
  });
}

void LXSignInOrRegisterPromptView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  CGSize logo = headerLogo_->image() ? headerLogo_->image()->size() : CGSizeMake(0, 0);
  headerLogo_->setFrame(CGRectMake((b.size.width - logo.width) / 2, (kHeaderHeight - logo.height) / 2 - 10,
                                   logo.width, logo.height));
  headerLine_->setFrame(CGRectMake(0, CGRectGetMaxY(headerLogo_->frame()) + 6, b.size.width, 18));

  const double width = std::min(kButtonWidth, b.size.width - 40);
  const double left = (b.size.width - width) / 2;
  double y = 20;
  signInButton_->setFrame(CGRectMake(left, y, width, kButtonHeight));
  y += kButtonHeight + kButtonGap;
  signUpButton_->setFrame(CGRectMake(left, y, width, kButtonHeight));
  y += kButtonHeight + kButtonGap;
  const double half = (width - kButtonGap) / 2;
  weChatButton_->setFrame(CGRectMake(left, y, half, kButtonHeight));
  weiboButton_->setFrame(CGRectMake(left + half + kButtonGap, y, half, kButtonHeight));
  y += kButtonHeight + kButtonGap;
  anonymousButton_->setFrame(CGRectMake(left, y, width, kButtonHeight));
}

const Ref<LXSignInOrRegisterPromptView>& LXCommonSignInOrRegisterPromptViewController::signInOrRegisterPromptView() {
  if (!promptView_) {
    promptView_ = LXSignInOrRegisterPromptView::create();
    connect(promptView_->signInButton(), &LXCommonSignInOrRegisterPromptViewController::signIn);
    connect(promptView_->signUpButton(), &LXCommonSignInOrRegisterPromptViewController::signUp);
    connect(promptView_->weChatButton(), &LXCommonSignInOrRegisterPromptViewController::signInWithWeChat);
    connect(promptView_->weiboButton(), &LXCommonSignInOrRegisterPromptViewController::signInWithWeibo);
    connect(promptView_->anonymousButton(), &LXCommonSignInOrRegisterPromptViewController::signInAnonymously);
  }
  return promptView_;
}

void LXCommonSignInOrRegisterPromptViewController::connect(
    const Ref<UIButton>& button, void (LXCommonSignInOrRegisterPromptViewController::*action)()) {
  Weak<LXCommonSignInOrRegisterPromptViewController> weak =
      weakSelfAs<LXCommonSignInOrRegisterPromptViewController>();
  button->addTarget(selfAs<UIResponder>(), "prompt", UIControlEventTouchUpInside,
                    [weak, action](UIResponder&, NSObject*, UIEvent*) {
                      if (auto self = weak.lock()) (self.get()->*action)();
                    });
}

void LXCommonSignInOrRegisterPromptViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<LXSignInOrRegisterPromptView>& prompt = signInOrRegisterPromptView();
  prompt->setFrame(view()->bounds());
  prompt->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view()->addSubview(prompt);
}

void LXCommonSignInOrRegisterPromptViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  themeStyleDidChange();
}

void LXCommonSignInOrRegisterPromptViewController::perform(LXSignInOrRegisterPromptActions::Action action) {
  if (auto actions = LXNeighbours::shared<LXSignInOrRegisterPromptActions>(LXSignInOrRegisterPromptActions::kClassName)) {
    actions->perform(action, *this);
    return;
  }
  const char* screen = action == LXSignInOrRegisterPromptActions::SignIn   ? "LXSignInViewController"
                       : action == LXSignInOrRegisterPromptActions::SignUp ? "LXSignUpViewController"
                                                                           : nullptr;
  if (!screen) return;
  Ref<UIViewController> controller = LXNeighbours::make<UIViewController>(screen);
  if (!controller) controller = std::make_shared<LXAccountPlaceholderViewController>(screen);
  UIViewController::presentViewController(controller, true);
}

void LXCommonSignInOrRegisterPromptViewController::signInAnonymously() {
  Weak<LXCommonSignInOrRegisterPromptViewController> weak =
      weakSelfAs<LXCommonSignInOrRegisterPromptViewController>();
  LXUser::anonymousLoginWithContext(
      LXAppContext::sharedContext(),
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto root = lx_rootViewController(*self)) root->dismissWelcomeViewControllerAnimated(true);
      },
      [](const Ref<NSError>&) {});
}
