/*
 * Builds the prompt that offers signing in, registering, third-party sign-in and anonymous use, as
 * one view laid out in code. create() makes the object and then runs setUp(), which adds the
 * subviews, wires the taps and activates the constraints in a single pass. A tap on any of the
 * buttons travels through connect() to one delegate method, so the view itself decides nothing
 * about accounts. Sizes come from one table picked by device class, while colours are applied in
 * the zk_themeStyleDidChange() overrides, so that a theme switch can run them again without
 * rebuilding the view.
 */
#include "shell/root/LXSignInOrRegisterPromptView.h"

#include "foundation/ZKDeviceModel.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WeChatClient.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The prompt's numbers: the 3.5- and 4-inch phones take the first column.
struct LXPromptMetrics {
  // The field order is the order of the positional initialisers in current(): a field added or
  // moved here must be added or moved in both rows too. As all fields are doubles, a slip would
  // still compile and only show as a wrong size.
  double logoSide, logoCornerRadius, signInLabelFontSize, logoToLabel, labelToButton;
  double buttonWidth, buttonHeight, buttonGap, captionFontSize, captionToRow, rowToBook, iconGap, anonymousBarHeight;
  double titleFontSize, anonymousImageInset;

  // Both rows are built once and live for the rest of the process, so callers may keep the
  // returned reference. The device class is asked on every call.
  static const LXPromptMetrics& current() {
    static const LXPromptMetrics small{60, 15, 15, 20, 60, 260, 45, 8, 12, 15, 15, 15, 50, 16, 6};
    static const LXPromptMetrics other{62, 17, 16, 22, 62, 262, 47, 10, 13, 17, 17, 17, 52, 17, 8};
    return zk_isSmallPhoneDeviceClass() ? small : other;
  }
};

// Takes a grey level from 0 to 255 and uses it for all three channels, so 0x95 (149) becomes about
// 0.584 each.
Ref<UIColor> opaqueGray(int level) { return UIColor::colorWithRed(level / 255.0, level / 255.0, level / 255.0, 1); }

}  // namespace

// Sets up only what doesn't depend on the theme; the fill and the title colour come from
// zk_themeStyleDidChange().
_LXSignInOrRegisterPromptView_PillButton::_LXSignInOrRegisterPromptView_PillButton(std::string className,
                                                                                   const char* titleKey,
                                                                                   double greenAlpha)
    : UIButton(CGRectZero), className_(std::move(className)), greenAlpha_(greenAlpha) {
  // The fill is a plain solid-colour image, which the layer's corner radius rounds off only when
  // the content is clipped.
  setClipsToBounds(true);
  setTitle(lx_localizedString(titleKey), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(LXPromptMetrics::current().titleFontSize));
}

// The height is known only once layout has run, so the capsule radius is worked out here again on
// each pass instead of once in the constructor. The base call comes first so that the button lays
// out its own title and background.
void _LXSignInOrRegisterPromptView_PillButton::layoutSubviews() {
  UIButton::layoutSubviews();
  const double radius = zk_capsuleCornerRadius(bounds().size.height, UIScreen::mainScreen()->scale());
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

// A solid-colour image has its colour fixed when it is made, so a theme change needs new images
// for both states. The highlighted shade is derived from the already translucent green, so a
// pressed button starts from the same alpha as a resting one.
void _LXSignInOrRegisterPromptView_PillButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // An alpha of 1 takes the green as it is; the register button's 0.7 lets what lies behind show
  // through and makes it the quieter of the two.
  Ref<UIColor> green = greenAlpha_ < 1 ? zk_greenColor()->colorWithAlphaComponent(greenAlpha_) : zk_greenColor();
  setBackgroundImage(zk_solidColorImageWithColor(green), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(green)), UIControlStateHighlighted);
  setTitleColor(zk_whiteColor(), UIControlStateNormal);
}

_LXSignInOrRegisterPromptView_SignInButton::_LXSignInOrRegisterPromptView_SignInButton()
    : _LXSignInOrRegisterPromptView_PillButton("_LXSignInOrRegisterPromptView_SignInButton",
                                               "sign-in-or-register-prompt-view.sign-in-button.title", 1) {}

_LXSignInOrRegisterPromptView_RegisterButton::_LXSignInOrRegisterPromptView_RegisterButton()
    : _LXSignInOrRegisterPromptView_PillButton("_LXSignInOrRegisterPromptView_RegisterButton",
                                               "sign-in-or-register-prompt-view.register-button.title", 0.7) {}

_LXSignInOrRegisterPromptView_SignInAnonymouslyButton::_LXSignInOrRegisterPromptView_SignInAnonymouslyButton()
    : ZKTrailingImageButton(CGRectZero) {
  // Insets run top, left, bottom, right, so only the right side is set: 6 or 8 points between the
  // trailing image and that edge.
  setImageEdgeInsets(UIEdgeInsets{0, 0, 0, LXPromptMetrics::current().anonymousImageInset});
  setTitle(lx_localizedString("sign-in-or-register-prompt-view.sign-in-anonymously-button.title"),
           UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(LXPromptMetrics::current().titleFontSize));
}

// Works like the pill buttons' override, with a blue at 60% opacity. The arrow is loaded and
// tinted here as well, because a tinted image also carries a fixed colour.
void _LXSignInOrRegisterPromptView_SignInAnonymouslyButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  Ref<UIColor> blue = zk_blueColor()->colorWithAlphaComponent(0.6);
  setBackgroundImage(zk_solidColorImageWithColor(blue), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(blue)), UIControlStateHighlighted);
  setTitleColor(zk_whiteColor(), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(UIImage::imageNamed("ic_next"), zk_whiteColor()), UIControlStateNormal);
}

_LXSignInOrRegisterPromptView_IconButton::_LXSignInOrRegisterPromptView_IconButton(std::string className,
                                                                                   const char* imageName)
    : UIButton(CGRectZero), className_(std::move(className)) {
  setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
}

// The highlighted image is made from the normal one, which the constructor must have set before.
// Reading the normal state, not the highlighted one, keeps repeated theme changes from laying one
// tint over another.
void _LXSignInOrRegisterPromptView_IconButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setImage(zk_tintedImageUsingColor(imageForState(UIControlStateNormal), UIColor::blackColor()->colorWithAlphaComponent(0.15)),
           UIControlStateHighlighted);
}

_LXSignInOrRegisterPromptView_SignInViaWeChatButton::_LXSignInOrRegisterPromptView_SignInViaWeChatButton()
    : _LXSignInOrRegisterPromptView_IconButton("_LXSignInOrRegisterPromptView_SignInViaWeChatButton", "ic_wechat") {
  // The button shows an image and no title, so without this label a screen reader would have no
  // proper name to read out.
  UIAccessibilitySetLabel(*this, lx_localizedString("WeChat"));
}

_LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton::_LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton()
    : _LXSignInOrRegisterPromptView_IconButton("_LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton",
                                               "ic_sina_weibo") {
  UIAccessibilitySetLabel(*this, lx_localizedString("Weibo"));
}

// Building takes two steps because connect() needs weak and shared handles to the view, and an
// object has no shared owner while its constructor is still running. Calling setUp() from the
// constructor would break the wiring of the buttons.
Ref<LXSignInOrRegisterPromptView> LXSignInOrRegisterPromptView::create(bool offersWeChat) {
  auto view = std::make_shared<LXSignInOrRegisterPromptView>();
  view->setUp(offersWeChat);
  return view;
}

// Leaves the subviews unmade. zk_themeStyleDidChange() uses them without null checks, so setUp()
// must have run before a theme change reaches the view.
LXSignInOrRegisterPromptView::LXSignInOrRegisterPromptView() : UIView(CGRectZero) {}

// With WeChat installed the answer is yes on every device. Without it, phones still get the
// button, and so does a simulator running as a phone; a tablet without WeChat gets false.
bool LXSignInOrRegisterPromptView::showsWeChatButton() {
  if (WeChatClient::shared().isWeChatInstalled()) return true;
  const ZKDeviceCategory category = zk_deviceCategory();
  if (category == ZKDeviceCategoryPhone) return true;
  return category == ZKDeviceCategorySimulator && UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPhone;
}

// Ties a button's touch-up-inside to one delegate method, given as a member pointer, so that the
// five buttons share a single handler body.
void LXSignInOrRegisterPromptView::connect(
    const Ref<UIButton>& button,
    void (LXSignInOrRegisterPromptViewDelegate::*method)(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*)) {
  // The view owns the button and the button holds this closure, so a strong handle captured here
  // would form a cycle and the view would never be freed.
  Weak<LXSignInOrRegisterPromptView> weak = weakSelfAs<LXSignInOrRegisterPromptView>();
  button->addTarget(selfAs<UIResponder>(), "prompt", UIControlEventTouchUpInside,
                    [weak, method](UIResponder&, NSObject* sender, UIEvent* event) {
                      // The lock keeps the view alive until the delegate method returns, even if
                      // that method drops the last other reference to the prompt. A tap is ignored
                      // when the view is gone, the sender is not a button or no delegate is set.
                      auto self = weak.lock();
                      auto* tapped = dynamic_cast<UIButton*>(sender);
                      if (!self || !tapped) return;
                      if (auto delegate = self->delegate()) ((*delegate).*method)(*self, *tapped, event);
                    });
}

// Order matters here: subviews and guides are made and added first, then autoresizing is switched
// off, and constraints come last, since they may only join items that already share an ancestor.
// It is meant to run once per view, as a second run would add a second set of subviews.
void LXSignInOrRegisterPromptView::setUp(bool offersWeChat) {
  const LXPromptMetrics& m = LXPromptMetrics::current();
  headerView_ = UIView::create(CGRectZero);
  headerView_->setUserInteractionEnabled(false);
  auto headerContainer = UIView::create(CGRectZero);
  headerContainer->addSubview(headerView_);
  addSubview(headerContainer);
  contentView_ = UIView::create(CGRectZero);
  // Inserted below the header's container although it is added later, so the logo and heading are
  // drawn over the content's background.
  insertSubviewBelowSubview(contentView_, headerContainer.get());

  Ref<UIImage> logo = UIImage::imageNamed("ic_halvik");
  // Template rendering drops the image's own colours and draws its shape in the view's tint, which
  // the theme change sets to green. A missing image leaves an empty bordered square of the same
  // size.
  halvikImageView_ = UIImageView::create(logo ? logo->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr);
  halvikImageView_->setClipsToBounds(true);
  halvikImageView_->setContentMode(UIViewContentModeCenter);
  // One physical pixel whatever the screen: 0.5 points at scale 2, a third of a point at scale 3.
  halvikImageView_->layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  halvikImageView_->layer()->setCornerRadius(m.logoCornerRadius);
  headerView_->addSubview(halvikImageView_);

  signInLabel_ = UILabel::create();
  signInLabel_->setText(lx_localizedString("sign-in-or-register-prompt-view.sign-in-label.text"));
  signInLabel_->setFont(zk_systemFontOfSize(m.signInLabelFontSize));
  signInLabel_->setTextAlignment(NSTextAlignmentCenter);
  signInLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  headerView_->addSubview(signInLabel_);

  // Invisible spacers: the top and bottom guides centre the two main buttons, and the third one
  // groups the third-party icons so that they can be centred as a unit.
  topGuide_ = ZKLayoutGuide::create();
  bottomGuide_ = ZKLayoutGuide::create();
  thirdPartyGuide_ = ZKLayoutGuide::create();
  zk_addLayoutGuide(*this, topGuide_);
  zk_addLayoutGuide(*this, bottomGuide_);
  zk_addLayoutGuide(*this, thirdPartyGuide_);

  signInButton_ = std::make_shared<_LXSignInOrRegisterPromptView_SignInButton>();
  connect(signInButton_, &LXSignInOrRegisterPromptViewDelegate::signInOrRegisterPromptViewDidClickSignInButton);
  contentView_->addSubview(signInButton_);
  registerButton_ = std::make_shared<_LXSignInOrRegisterPromptView_RegisterButton>();
  connect(registerButton_, &LXSignInOrRegisterPromptViewDelegate::signInOrRegisterPromptViewDidClickRegisterButton);
  contentView_->addSubview(registerButton_);

  signInViaThirdPartyLabel_ = UILabel::create();
  signInViaThirdPartyLabel_->setText(
      lx_localizedString("sign-in-or-register-prompt-view.sign-in-via-third-party-label.text"));
  signInViaThirdPartyLabel_->setFont(zk_systemFontOfSize(m.captionFontSize));
  signInViaThirdPartyLabel_->setTextAlignment(NSTextAlignmentCenter);
  signInViaThirdPartyLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  contentView_->addSubview(signInViaThirdPartyLabel_);

  // The member stays null when the button is not offered, and the code below must allow for that.
  // The caller's flag is tested first, so WeChat is not queried when the caller has ruled it out.
  if (offersWeChat && showsWeChatButton()) {
    signInViaWeChatButton_ = std::make_shared<_LXSignInOrRegisterPromptView_SignInViaWeChatButton>();
    connect(signInViaWeChatButton_,
            &LXSignInOrRegisterPromptViewDelegate::signInOrRegisterPromptViewDidClickSignInViaWeChatButton);
    contentView_->addSubview(signInViaWeChatButton_);
  }
  signInViaSinaWeiboButton_ = std::make_shared<_LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton>();
  connect(signInViaSinaWeiboButton_,
          &LXSignInOrRegisterPromptViewDelegate::signInOrRegisterPromptViewDidClickSignInViaSinaWeiboButton);
  contentView_->addSubview(signInViaSinaWeiboButton_);
  signInAnonymouslyButton_ = std::make_shared<_LXSignInOrRegisterPromptView_SignInAnonymouslyButton>();
  connect(signInAnonymouslyButton_,
          &LXSignInOrRegisterPromptViewDelegate::signInOrRegisterPromptViewDidClickSignInAnonymouslyButton);
  contentView_->addSubview(signInAnonymouslyButton_);

  Ref<UIImage> book = UIImage::imageNamed("ic_book");
  bookImageView_ = UIImageView::create(book);
  // The picture and the anonymous bar are both pinned to the bottom edge and overlap there; this
  // order keeps the translucent bar in front.
  contentView_->insertSubviewBelowSubview(bookImageView_, signInAnonymouslyButton_.get());

  for (UIView* view : std::initializer_list<UIView*>{
           headerContainer.get(), headerView_.get(), contentView_.get(), halvikImageView_.get(), signInLabel_.get(),
           signInButton_.get(), registerButton_.get(), signInViaThirdPartyLabel_.get(), signInViaWeChatButton_.get(),
           signInViaSinaWeiboButton_.get(), signInAnonymouslyButton_.get(), bookImageView_.get()}) {
    // Left on, this flag would turn each view's zero frame into constraints that conflict with the
    // ones below. The check skips the WeChat button when there is none. The prompt's own flag is
    // not touched, as its placing is up to whoever adds it.
    if (view) view->setTranslatesAutoresizingMaskIntoConstraints(false);
  }

  UIView& header = *headerView_;
  UIView& logoView = *halvikImageView_;
  UIView& label = *signInLabel_;
  UIView& signIn = *signInButton_;
  UIView& reg = *registerButton_;
  UIView& caption = *signInViaThirdPartyLabel_;
  UIView& weibo = *signInViaSinaWeiboButton_;
  UIView& bar = *signInAnonymouslyButton_;
  UIView& bookView = *bookImageView_;
  const ZKLayoutGuide& top = *topGuide_;
  const ZKLayoutGuide& bottom = *bottomGuide_;
  const ZKLayoutGuide& row = *thirdPartyGuide_;
  // The fallback of 1 by 0 makes the aspect ratio below 0 / 1 = 0, so a missing picture collapses
  // to no height and nothing is divided by zero.
  const CGSize bookSize = book ? book->size() : CGSizeMake(1, 0);
  // The sign-in and register buttons anchor the layout. The top guide fills the space above them
  // and the bottom guide the space below, and equal guide heights centre the pair: in a view 568
  // high with 45-point buttons and a gap of 8, the pair takes 98 and each guide 235. The logo and
  // heading are then stacked upwards from the sign-in button, while the icon row and its caption
  // are stacked upwards from the book picture, so neither group shifts the buttons.
  std::vector<Ref<NSLayoutConstraint>> constraints = {
      zk_leadingAnchor(*headerContainer)->constraintEqualToAnchor(zk_leadingAnchor(header)),
      zk_trailingAnchor(*headerContainer)->constraintEqualToAnchor(zk_trailingAnchor(header)),
      zk_topAnchor(*headerContainer)->constraintEqualToAnchor(zk_topAnchor(header)),
      zk_bottomAnchor(*headerContainer)->constraintEqualToAnchor(zk_bottomAnchor(header)),
      zk_topAnchor(header)->constraintEqualToAnchor(zk_topAnchor(logoView)),
      zk_bottomAnchor(header)->constraintEqualToAnchor(zk_bottomAnchor(label)),
      zk_leadingAnchor(header)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(logoView)),
      zk_leadingAnchor(header)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(label)),
      zk_trailingAnchor(header)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(logoView)),
      zk_trailingAnchor(header)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(label)),
      zk_leadingAnchor(*contentView_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*contentView_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
      zk_topAnchor(*contentView_)->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_bottomAnchor(*contentView_)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
      zk_widthAnchor(logoView)->constraintEqualToConstant(m.logoSide),
      zk_heightAnchor(logoView)->constraintEqualToAnchor(zk_widthAnchor(logoView)),
      zk_centerXAnchor(logoView)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_topAnchor(label)->constraintEqualToAnchor(zk_bottomAnchor(logoView), m.logoToLabel),
      zk_bottomAnchor(label)->constraintEqualToAnchor(zk_topAnchor(signIn), -m.labelToButton),
      zk_centerXAnchor(label)->constraintEqualToAnchor(zk_centerXAnchor(logoView)),
      zk_centerXAnchor(signIn)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_widthAnchor(signIn)->constraintEqualToConstant(m.buttonWidth),
      zk_heightAnchor(signIn)->constraintEqualToConstant(m.buttonHeight),
      zk_leadingAnchor(reg)->constraintEqualToAnchor(zk_leadingAnchor(signIn)),
      zk_trailingAnchor(reg)->constraintEqualToAnchor(zk_trailingAnchor(signIn)),
      zk_heightAnchor(reg)->constraintEqualToAnchor(zk_heightAnchor(signIn)),
      top.heightAnchor()->constraintEqualToAnchor(bottom.heightAnchor()),
      top.topAnchor()->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_topAnchor(signIn)->constraintEqualToAnchor(top.bottomAnchor()),
      zk_topAnchor(reg)->constraintEqualToAnchor(zk_bottomAnchor(signIn), m.buttonGap),
      bottom.topAnchor()->constraintEqualToAnchor(zk_bottomAnchor(reg)),
      zk_bottomAnchor(*this)->constraintEqualToAnchor(bottom.bottomAnchor()),
      zk_centerXAnchor(caption)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      row.centerXAnchor()->constraintEqualToAnchor(zk_centerXAnchor(caption)),
      row.topAnchor()->constraintEqualToAnchor(zk_bottomAnchor(caption), m.captionToRow),
      row.bottomAnchor()->constraintEqualToAnchor(zk_topAnchor(bookView), -m.rowToBook),
  };
  // With both icons the row runs from WeChat's leading edge to Weibo's trailing edge, so its width
  // follows from the icons and the gap, and centring the row centres the pair.
  if (signInViaWeChatButton_) {
    UIView& weChat = *signInViaWeChatButton_;
    constraints.insert(constraints.end(), {
                                              zk_leadingAnchor(weChat)->constraintEqualToAnchor(row.leadingAnchor()),
                                              zk_leadingAnchor(weibo)->constraintEqualToAnchor(zk_trailingAnchor(weChat),
                                                                                             m.iconGap),
                                              zk_trailingAnchor(weibo)->constraintEqualToAnchor(row.trailingAnchor()),
                                              zk_topAnchor(weChat)->constraintGreaterThanOrEqualToAnchor(row.topAnchor()),
                                              zk_bottomAnchor(weChat)->constraintLessThanOrEqualToAnchor(row.bottomAnchor()),
                                          });
  } else {
    // With Weibo alone the row shrinks to that one icon, which therefore ends up centred under the
    // caption.
    constraints.insert(constraints.end(), {
                                              zk_leadingAnchor(weibo)->constraintEqualToAnchor(row.leadingAnchor()),
                                              zk_trailingAnchor(weibo)->constraintEqualToAnchor(row.trailingAnchor()),
                                          });
  }
  // These hold with or without WeChat. The icon may not stick out of the row, but the row may be
  // taller than it. The picture spans the full width and takes its height from its aspect ratio:
  // an image of 320 by 80 has a ratio of 0.25 and is 80 points high in a view 320 wide.
  constraints.insert(constraints.end(), {
                                            zk_topAnchor(weibo)->constraintGreaterThanOrEqualToAnchor(row.topAnchor()),
                                            zk_bottomAnchor(weibo)->constraintLessThanOrEqualToAnchor(row.bottomAnchor()),
                                            zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
                                            zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
                                            zk_bottomAnchor(bar)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
                                            zk_heightAnchor(bar)->constraintEqualToConstant(m.anonymousBarHeight),
                                            zk_leadingAnchor(bookView)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
                                            zk_trailingAnchor(bookView)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
                                            zk_bottomAnchor(bookView)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
                                            zk_heightAnchor(bookView)->constraintEqualToAnchorWithMultiplier(
                                                zk_widthAnchor(bookView), bookSize.height / bookSize.width),
                                        });
  zk_activateConstraints(constraints);
}

// Recolours what this view owns directly; the buttons have overrides of their own for their fills
// and titles.
void LXSignInOrRegisterPromptView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIColor> background = dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
  contentView_->setBackgroundColor(background);
  // A layer's border takes a plain colour value that does not follow the theme, so it has to be
  // set again on each change. The value is copied into the closure.
  const ::CGColor border = (dark ? opaqueGray(0x22) : zk_lightGrayColor())->CGColor();
  zk_actionsInhibitor(*halvikImageView_->layer())->perform([border](CALayer& layer) { layer.setBorderColor(border); });
  halvikImageView_->setTintColor(zk_greenColor());
  // The same colour as the content behind it, so the logo's square stands out by its thin border
  // alone.
  halvikImageView_->setBackgroundColor(background);
  signInLabel_->setTextColor(dark ? opaqueGray(0x95) : zk_blackColor());
  // #666666 reads at 2.4:1 on the dark background; the heading's grey reaches 4.5:1.
  signInViaThirdPartyLabel_->setTextColor(dark ? opaqueGray(0x95) : zk_grayColor());
}
