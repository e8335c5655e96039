/*
 * Builds the views of the profile screen: two rows with an editing button, a rounded sign-out
 * button and a statement with a link, sized from one table of metrics per device class. The rows
 * and the statement are made in two steps, construction and then setUp or build, and their create
 * functions join the two. Constraints are fixed at that point, while colours and tinted images are
 * left to zk_themeStyleDidChange, which may run again on a later theme change. That method
 * dereferences the subviews, so it has to come after setUp or build. Radii that depend on a height
 * are set in layoutSubviews.
 */
#include "account/profile/LXAccountProfileRows.h"

#include <cmath>

#include "foundation/HVKLogger.h"
#include "account/LXAccountFormControls.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIAccessibility.h"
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
#include "platform/foundation/DeviceProfile.h"

namespace {

bool profileRowIsDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

double profilePageInset() { return LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset(); }

constexpr uint32_t kProfileStatementGreen = 0x47C794;

}  // namespace

// Both tables are filled by position, in the order the header declares the fields. As all fifteen
// are doubles, a field moved or inserted there shifts the later values without a type error. On a
// small phone 12 is the row title's font size, 130 the avatar row's height and the closing 36 the
// space above the sign-out button. The tables are static, so the returned reference stays valid.
const LXAccountProfileMetrics& LXAccountProfileMetrics::current() {
  static const LXAccountProfileMetrics small{12, 130, 80, 55, 15, 260, 37, 15, 36, 5, 12, 14, 12, 20, 36};
  static const LXAccountProfileMetrics other{13, 132, 82, 57, 16, 262, 39, 16, 38, 7, 14, 16, 13, 22, 38};
  return zk_isSmallPhoneDeviceClass() ? small : other;
}

// A height of 37 gives 18.5 and so 19, 39 gives 20, and the avatar's 80 gives exactly 40. For odd
// heights the radius is therefore half a point more than the true half.
double LXAccountProfileRoundedCornerRadius(double height) { return std::round(height / 2); }

// --- Editable rows

_LXAccountProfileViewController_EditableView::_LXAccountProfileViewController_EditableView(std::string titleKey)
    : UIView(CGRectZero), titleKey_(std::move(titleKey)) {}

// Makes the parts both rows share and pins them to the two ends. The subclasses call this first,
// because their own constraints refer to the title label and the editing button created here.
void _LXAccountProfileViewController_EditableView::setUp() {
  // The low horizontal priorities let the row take whatever width its container gives it. The
  // vertical ones are required, so the height from a subclass's intrinsicContentSize is neither
  // stretched nor squeezed.
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);

  _titleLabel = std::make_shared<UILabel>(CGRectZero);
  _titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  _titleLabel->setFont(zk_systemFontOfSize(LXAccountProfileMetrics::current().rowTitleFontSize));
  _titleLabel->setTextAlignment(NSTextAlignmentCenter);
  _titleLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
  _titleLabel->setText(lx_localizedString(titleKey_));
  addSubview(_titleLabel);

  _editingButton = std::make_shared<UIButton>(CGRectZero);
  _editingButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The button holds its own width at required priority, so when a row gets tight it is the title
  // or the middle content that has to shorten.
  _editingButton->setContentHuggingPriority(1000, UILayoutConstraintAxisHorizontal);
  _editingButton->setContentCompressionResistancePriority(1000, UILayoutConstraintAxisHorizontal);
  addSubview(_editingButton);

  const double inset = profilePageInset();
  // Nothing here keeps the title and the button apart. Each subclass does that by placing its
  // middle view between them with inequality constraints.
  zk_activateConstraints({
      zk_leadingAnchor(*_titleLabel)->constraintEqualToAnchor(zk_leadingAnchor(*this), inset),
      zk_centerYAnchor(*_titleLabel)->constraintEqualToAnchor(zk_centerYAnchor(*this)),
      zk_trailingAnchor(*_editingButton)->constraintEqualToAnchor(zk_trailingAnchor(*this), -inset),
      zk_centerYAnchor(*_editingButton)->constraintEqualToAnchor(zk_centerYAnchor(*this)),
  });
}

std::string _LXAccountProfileViewController_EditableView::editingButtonImageName() const {
  HVKLogger::sharedLogger()->logWithLevel(
      1, "+[_LXAccountProfileViewController_EditableView editingButtonImageName]: unrecognized selector sent to class.");
  return {};
}

// Runs the base handler, then recolours the title and makes the button's images again. The image
// name comes through the virtual editingButtonImageName, so one body serves both rows.
void _LXAccountProfileViewController_EditableView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  _titleLabel->setTextColor(profileRowIsDark(*this) ? LXAccountColorWithRGB(0x666666) : zk_grayColor());
  const std::string name = editingButtonImageName();
  // An empty name, which is what the base class returns, skips the lookup and leaves the image
  // null.
  const Ref<UIImage> image = name.empty() ? nullptr : UIImage::imageNamed(name);
  // The colour is drawn into the image, so the pressed look needs a second image tinted with the
  // highlighted shade of the same blue.
  _editingButton->setImage(zk_tintedImageUsingColor(image, zk_lightBlueColor()), UIControlStateNormal);
  _editingButton->setImage(zk_tintedImageUsingColor(image, zk_highlightedColor(zk_lightBlueColor())),
                           UIControlStateHighlighted);
}

Ref<_LXAccountProfileViewController_AvatarView> _LXAccountProfileViewController_AvatarView::create() {
  auto row = std::make_shared<_LXAccountProfileViewController_AvatarView>();
  // setUp is virtual and runs on the finished object. Called from the base constructor, it would
  // stop at the base version and the avatar would never be added.
  row->setUp();
  return row;
}

// The string is a localization key, not text for display; the base setUp looks it up.
_LXAccountProfileViewController_AvatarView::_LXAccountProfileViewController_AvatarView()
    : _LXAccountProfileViewController_EditableView("account-profile-view-controller.avatar-view.title-label.text") {}

void _LXAccountProfileViewController_AvatarView::setUp() {
  _LXAccountProfileViewController_EditableView::setUp();
  UIAccessibilitySetLabel(*editingButton(), lx_localizedString("Change avatar"));
  _avatarImageView = UIImageView::create();
  _avatarImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Clipping is what makes the corner radius from layoutSubviews cut the picture itself, and it
  // also hides the parts that aspect fill pushes outside the square.
  _avatarImageView->setClipsToBounds(true);
  _avatarImageView->setContentMode(UIViewContentModeScaleAspectFill);
  addSubview(_avatarImageView);
  // The picture is a square centred in the row, its height tied to its width so that one metric
  // sets both. The last two constraints stop a long title or the button from running into it.
  zk_activateConstraints({
      zk_centerXAnchor(*_avatarImageView)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_centerYAnchor(*_avatarImageView)->constraintEqualToAnchor(zk_centerYAnchor(*this)),
      zk_widthAnchor(*_avatarImageView)->constraintEqualToConstant(LXAccountProfileMetrics::current().avatarImageSide),
      zk_heightAnchor(*_avatarImageView)->constraintEqualToAnchor(zk_widthAnchor(*_avatarImageView)),
      zk_leadingAnchor(*_avatarImageView)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*titleLabel())),
      zk_trailingAnchor(*_avatarImageView)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*editingButton())),
  });
}

// Gives a height only, 130 or 132 points; the width is left to the row's container.
CGSize _LXAccountProfileViewController_AvatarView::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, LXAccountProfileMetrics::current().avatarRowHeight};
}

// Follows the laid-out height on each layout pass. The superclass goes first so that the frame
// read below is the current one; a side of 80 then gives a radius of 40, a full circle.
void _LXAccountProfileViewController_AvatarView::layoutSubviews() {
  UIView::layoutSubviews();
  const double radius = LXAccountProfileRoundedCornerRadius(_avatarImageView->frame().size.height);
  zk_actionsInhibitor(*_avatarImageView->layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

Ref<_LXAccountProfileViewController_NicknameView> _LXAccountProfileViewController_NicknameView::create() {
  auto row = std::make_shared<_LXAccountProfileViewController_NicknameView>();
  row->setUp();
  return row;
}

_LXAccountProfileViewController_NicknameView::_LXAccountProfileViewController_NicknameView()
    : _LXAccountProfileViewController_EditableView(
          "account-profile-view-controller.nickname-view.title-label.text") {}

// Adds the name label without any text: the view controller fills it in when it shows the user.
void _LXAccountProfileViewController_NicknameView::setUp() {
  _LXAccountProfileViewController_EditableView::setUp();
  UIAccessibilitySetLabel(*editingButton(), lx_localizedString("Change nickname"));
  _nicknameLabel = std::make_shared<UILabel>(CGRectZero);
  _nicknameLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  _nicknameLabel->setFont(zk_systemFontOfSize(LXAccountProfileMetrics::current().nicknameFontSize));
  _nicknameLabel->setTextAlignment(NSTextAlignmentCenter);
  _nicknameLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
  addSubview(_nicknameLabel);
  // The label has no width of its own here. It stays centred and may grow until it meets the title
  // or the button, after which its tail is cut.
  zk_activateConstraints({
      zk_centerXAnchor(*_nicknameLabel)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_centerYAnchor(*_nicknameLabel)->constraintEqualToAnchor(zk_centerYAnchor(*this)),
      zk_leadingAnchor(*_nicknameLabel)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*titleLabel())),
      zk_trailingAnchor(*_nicknameLabel)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*editingButton())),
  });
}

CGSize _LXAccountProfileViewController_NicknameView::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, LXAccountProfileMetrics::current().nicknameRowHeight};
}

// The base version paints the title and the button, so only the name is left to do. In the dark
// theme the name gets a lighter grey than the title and stands out from it.
void _LXAccountProfileViewController_NicknameView::zk_themeStyleDidChange() {
  _LXAccountProfileViewController_EditableView::zk_themeStyleDidChange();
  _nicknameLabel->setTextColor(profileRowIsDark(*this) ? LXAccountColorWithRGB(0x959595) : zk_blackColor());
}

// --- Sign-out pill

_LXAccountProfileViewController_SignOutButton::_LXAccountProfileViewController_SignOutButton()
    : UIButton(CGRectZero) {
  // Without clipping, the background images set for the theme would show square corners beyond the
  // rounded border.
  setClipsToBounds(true);
  // One device pixel whatever the screen: 0.5 points at scale 2, a third of a point at scale 3.
  layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  setTitle(lx_localizedString("account-profile-view-controller.sign-out-button.title"), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(LXAccountProfileMetrics::current().signOutTitleFontSize));
}

// The width is a wish that the container may override with stronger constraints, as the profile
// screen does on phones.
CGSize _LXAccountProfileViewController_SignOutButton::intrinsicContentSize() const {
  const auto& m = LXAccountProfileMetrics::current();
  return {m.signOutButtonWidth, m.signOutButtonHeight};
}

// The radius comes from the real height after layout, not from the metric, so the ends stay round
// if the button is given another height. At 37 points it is 19.
void _LXAccountProfileViewController_SignOutButton::layoutSubviews() {
  UIButton::layoutSubviews();
  const double radius = LXAccountProfileRoundedCornerRadius(frame().size.height);
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

// Sets everything that depends on the theme. The constructor gives the button no colours, so it
// has its final look only after this has run.
void _LXAccountProfileViewController_SignOutButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = profileRowIsDark(*this);
  const Ref<UIColor> background = dark ? LXAccountColorWithRGB(0x343535) : zk_whiteColor();
  // A button takes its background per state as an image, hence the plain colour images, one for
  // rest and one for touch.
  setBackgroundImage(zk_solidColorImageWithColor(background), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(background)), UIControlStateHighlighted);
  setTitleColor(zk_blueColor(), UIControlStateNormal);
  // A layer keeps a fixed colour value that does not follow the theme, so the border is worked out
  // and assigned again on each change.
  const ::CGColor border = (dark ? LXAccountColorWithRGB(0x222222) : zk_lightGrayColor())->CGColor();
  zk_actionsInhibitor(*layer())->perform([border](CALayer& layer) { layer.setBorderColor(border); });
}

// --- Statement

Ref<_LXAccountProfileViewController_HalvikAccountStatementView>
_LXAccountProfileViewController_HalvikAccountStatementView::create() {
  auto statement = std::make_shared<_LXAccountProfileViewController_HalvikAccountStatementView>();
  // The constructor leaves both subviews null, so build has to finish before the statement is
  // handed out and asked to colour itself.
  statement->build();
  return statement;
}

void _LXAccountProfileViewController_HalvikAccountStatementView::build() {
  const auto& m = LXAccountProfileMetrics::current();
  // Template rendering makes the mark take the view's tint colour instead of its own. If the image
  // cannot be found, the view is created without one and the coloured square remains.
  Ref<UIImage> mark = UIImage::imageNamed("ic_halvik_broadcast");
  _halvikImageView = UIImageView::create(mark ? mark->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr);
  _halvikImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _halvikImageView->setClipsToBounds(true);
  _halvikImageView->setContentMode(UIViewContentModeCenter);
  // The square has a constant side, so this radius can be set once here rather than at layout.
  _halvikImageView->layer()->setCornerRadius(m.statementImageCornerRadius);
  addSubview(_halvikImageView);

  _halvikAccountButton = std::make_shared<UIButton>(CGRectZero);
  _halvikAccountButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Zero means no limit on lines, so a long translation wraps.
  _halvikAccountButton->titleLabel()->setNumberOfLines(0);
  addSubview(_halvikAccountButton);

  UIView &image = *_halvikImageView, &button = *_halvikAccountButton;
  // The vertical chain from the top edge through image and button to the bottom edge gives the
  // statement its height. On a small phone that is 36 + 12 + 14 = 62 points plus the button,
  // elsewhere 38 + 14 + 16 = 68 plus the button.
  zk_activateConstraints({
      zk_widthAnchor(image)->constraintEqualToConstant(m.statementImageSide),
      zk_heightAnchor(image)->constraintEqualToAnchor(zk_widthAnchor(image)),
      zk_centerXAnchor(image)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_topAnchor(image)->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_leadingAnchor(button)->constraintGreaterThanOrEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(button)->constraintLessThanOrEqualToAnchor(zk_trailingAnchor(*this)),
      zk_centerXAnchor(button)->constraintEqualToAnchor(zk_centerXAnchor(*this)),
      zk_topAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(image), m.statementImageToButtonSpacing),
      zk_bottomAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(*this), -m.statementButtonBottomInset),
  });
}

// Colours the mark and rebuilds the whole sentence, since an attributed title carries its colours
// inside the text. The green and white are the same in both themes; only the plain words differ.
void _LXAccountProfileViewController_HalvikAccountStatementView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const auto& m = LXAccountProfileMetrics::current();
  _halvikImageView->setTintColor(zk_whiteColor());
  _halvikImageView->setBackgroundColor(LXAccountColorWithRGB(kProfileStatementGreen));

  const Ref<UIColor> plain = profileRowIsDark(*this) ? LXAccountColorWithRGB(0x666666) : zk_grayColor();
  const Ref<UIColor> interactive = LXAccountColorWithRGB(kProfileStatementGreen);
  // The default style is shared, so a copy is changed instead.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentCenter;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  paragraph->minimumLineHeight = m.statementTitleMinimumLineHeight;
  const NSAttributes base{{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(m.statementTitleFontSize))},
                          {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}};
  // The prefix ends in a dot and the three keys are formed by adding to it, so searching the code
  // for a full key finds nothing.
  const std::string prefix = "account-profile-view-controller.halvik-account-statement-view.halvik-account-button.";
  // The pieces are joined as they are, so any space around the link has to be part of the
  // translated strings.
  const std::string before = lx_localizedString(prefix + "title-before");
  const std::string link = lx_localizedString(prefix + "interactive-title");
  const std::string after = lx_localizedString(prefix + "title-after");
  const auto titleWith = [&](const Ref<UIColor>& linkColor) {
    // Both sets start from the same font and paragraph style and differ in colour alone, so the
    // words around the link match it in size and line height.
    NSAttributes plainAttributes = base, linkAttributes = base;
    plainAttributes[NSForegroundColorAttributeName] = Ref<NSObject>(plain);
    linkAttributes[NSForegroundColorAttributeName] = Ref<NSObject>(linkColor);
    auto title = std::make_shared<NSMutableAttributedString>(NSAttributedString(before, plainAttributes));
    title->appendAttributedString(NSAttributedString(link, linkAttributes));
    title->appendAttributedString(NSAttributedString(after, plainAttributes));
    return title;
  };
  _halvikAccountButton->setAttributedTitle(titleWith(interactive), UIControlStateNormal);
  // On touch only the link's words change shade; the rest of the sentence is built with the same
  // plain colour as before.
  _halvikAccountButton->setAttributedTitle(titleWith(zk_highlightedColor(interactive)), UIControlStateHighlighted);
}
