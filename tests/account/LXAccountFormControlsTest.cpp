/*
 * Puts the sign-in form's text fields and pill button in a window and checks placeholders,
 * keyboard traits, device-dependent sizes, the clear and reveal buttons, and theme colours.
 * Controls go below the fixture's root view through show(), which gives them a 300 by 52 frame and
 * a theme; the tests then tap, type or measure, and many expected numbers rest on that frame. The
 * password manager's availability is shared state, so it is set before a field is built and put
 * back in TearDown.
 */
#include "account/LXAccountFormControls.h"

#include "platform/uikit/UIColor.h"
#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "tests/account/AccountFixture.h"
#include "ui/controls/ZKSeparatorView.h"

namespace {

class LXAccountFormControlsTest : public AccountFixture {
 public:
  void TearDown() override {
    // A test that stops at a failed ASSERT leaves the shared extension as it was, so the reset
    // sits here and not at the end of a test body.
    LXPasswordManagerExtension::sharedExtension().reset();
    AccountFixture::TearDown();
  }
  // Puts the view in the window with an own theme style.
  void show(const Ref<UIView>& control, ZKThemeStyle style = ZKThemeStyleLight) {
    control->setFrame(CGRectMake(0, 100, 300, 52));
    root->view()->addSubview(control);
    // The style goes on the root view and the control takes it from there, so a later change on
    // the root also restyles a control already showing.
    zk_setThemeStyle(*root->view(), style);
  }
};

// Answers no to a clear request and counts the questions, so a test can tell a refused clear from
// one the delegate was not asked about.
class RefusingDelegate : public UITextFieldDelegate {
 public:
  bool textFieldShouldClear(UITextField&) override {
    ++asked;
    return false;
  }
  int asked = 0;
};

TEST_F(LXAccountFormControlsTest, AFieldWithoutPlaceholderTextShowsNoneInEitherTheme) {
  auto field = std::make_shared<LXAccountTextField>("_LXSignInViewController_TextField");
  for (ZKThemeStyle style : {ZKThemeStyleLight, ZKThemeStyleDark}) {
    show(field, style);
    EXPECT_EQ(field->placeholderText(), "");
    EXPECT_FALSE(field->attributedPlaceholder()) << style;
  }
  // Counter-case: a field that has placeholder text does show it, so the empty results above are
  // not a fault of the lookup itself.
  auto name = LXMakeSignInUserNameTextField();
  show(name, ZKThemeStyleDark);
  ASSERT_TRUE(name->attributedPlaceholder());
  EXPECT_EQ(name->attributedPlaceholder()->string(), "Email or user name");
  EXPECT_EQ(name->keyboardAppearance(), UIKeyboardAppearanceDark);
}

TEST_F(LXAccountFormControlsTest, FieldsHaveNoCapitalisationOrCorrectionAndReturnOnlyWithText) {
  auto name = LXMakeSignInUserNameTextField();
  show(name);
  EXPECT_EQ(name->autocapitalizationType(), UITextAutocapitalizationTypeNone);
  EXPECT_EQ(name->autocorrectionType(), UITextAutocorrectionTypeNo);
  EXPECT_EQ(name->spellCheckingType(), UITextAutocorrectionTypeNo);
  EXPECT_EQ(name->keyboardType(), UIKeyboardTypeEmailAddress);
  EXPECT_EQ(name->returnKeyType(), UIReturnKeyNext);
  int returns = 0;
  name->addTarget(root, "return", UIControlEventEditingDidEndOnExit,
                  [&](UIResponder&, NSObject*, UIEvent*) { ++returns; });
  // Typed keys go to the first responder, so the field needs focus first. The first newline meets
  // an empty field and must send no event; after "a" the same key sends one.
  ASSERT_TRUE(name->becomeFirstResponder());
  UIKeyboard::typeText("\n");
  EXPECT_EQ(returns, 0);
  UIKeyboard::typeText("a");
  UIKeyboard::typeText("\n");
  EXPECT_EQ(returns, 1);
}

TEST_F(LXAccountFormControlsTest, HeightsAndFontsFollowTheDeviceTable) {
  struct Case {
    const char* device;
    double height, font, caret;
  } cases[] = {{"iphone-4", 50, 15, 20}, {"iphone-3.5", 50, 15, 20}, {"iphone-4.7", 52, 16, 22},
               {"iphone-5.5", 52, 16, 22}, {"ipad", 52, 16, 22}};
  for (const Case& c : cases) {
    // The profile is in force before the field is made, since the field's font and measures must
    // come from it.
    ScopedDeviceProfile device(c.device);
    auto field = LXMakeSignInPasswordTextField();
    show(field);
    EXPECT_EQ(field->intrinsicContentSize().height, c.height) << c.device;
    EXPECT_EQ(field->font()->pointSize(), c.font) << c.device;
    const CGRect caret = field->caretRectForPosition(0);
    EXPECT_EQ(caret.size, CGSizeMake(2, c.caret)) << c.device;
    EXPECT_EQ(caret.origin.x, std::round(caret.origin.x));
    // The text spans the whole height; the right view lies inside the insets.
    const CGRect text = field->textRectForBounds(field->bounds());
    // show() makes the field 52 high even where its intrinsic height is 50, so the text height is
    // the same for all the devices.
    EXPECT_EQ(text.origin.y, 0);
    EXPECT_EQ(text.size.height, 52);
    // The right inset is 13 points on the two small phones and 15 elsewhere, so in the 300-point
    // field the right view must end by 287 or 285.
    EXPECT_LE(CGRectGetMaxX(field->rightViewRectForBounds(field->bounds())), 300 - (c.height == 50 ? 13 : 15));
    field->removeFromSuperview();
  }
}

TEST_F(LXAccountFormControlsTest, TheClearButtonEmptiesWithoutAnEventAndAsksTheDelegate) {
  auto field = LXMakeSignInUserNameTextField();
  show(field);
  int changes = 0;
  field->addTarget(root, "changed", UIControlEventEditingChanged, [&](UIResponder&, NSObject*, UIEvent*) { ++changes; });
  EXPECT_TRUE(field->clearButton()->isHidden() || !field->clearButton()->superview());

  auto refusing = std::make_shared<RefusingDelegate>();
  field->setDelegate(refusing);
  // Empty: nothing happens, not even the question.
  field->clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(refusing->asked, 0);
  field->setText("reader");
  field->clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_EQ(field->text(), "reader");

  field->setDelegate(nullptr);
  // With the delegate gone the tap does clear. The button shows once the field has both text and
  // focus, after a layout pass.
  ASSERT_TRUE(field->becomeFirstResponder());
  field->layoutIfNeeded();
  EXPECT_FALSE(field->clearButton()->isHidden());
  field->clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(changes, 0);
  // The drawn disc has the clear image's size at the screen's scale.
  Ref<UIImage> disc = field->clearButton()->imageForState(UIControlStateNormal);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->size(), CGSizeMake(16, 16));
}

TEST_F(LXAccountFormControlsTest, RevealingTwiceReturnsToSecureEntryWithTheSameText) {
  auto field = LXMakeSignInPasswordTextField();
  show(field);
  EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_EQ(field->keyboardType(), UIKeyboardTypeASCIICapable);
  EXPECT_EQ(field->returnKeyType(), UIReturnKeyDone);
  field->setText("fixture-pass-1");
  field->revealButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_FALSE(field->isSecureTextEntry());
  EXPECT_TRUE(field->revealButton()->isSelected());
  EXPECT_EQ(field->text(), "fixture-pass-1");
  field->revealButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_EQ(field->text(), "fixture-pass-1");
}

TEST_F(LXAccountFormControlsTest, ThePasswordManagerButtonIsThereOnlyWithTheManager) {
  // Built while no manager is available, and kept as the yardstick for the width comparison below.
  auto without = LXMakeSignInPasswordTextField();
  EXPECT_FALSE(without->passwordManagerButton());
  EXPECT_FALSE(without->rightViewSeparatorView());
  EXPECT_EQ(without->revealButton()->superview(), without->rightView());

  LXPasswordManagerExtension::sharedExtension().setAvailable(true);
  auto with = LXMakeSignInPasswordTextField();
  show(with, ZKThemeStyleDark);
  ASSERT_TRUE(with->passwordManagerButton());
  ASSERT_TRUE(with->rightViewSeparatorView());
  EXPECT_EQ(with->rightViewSeparatorView()->separatorAxis(), 1u);
  // Reveal, gap, separator, gap, manager: the container is wider than the first alone.
  EXPECT_GT(with->rightView()->frame().size.width, without->rightView()->frame().size.width + 20);
  with->rightView()->layoutIfNeeded();
  EXPECT_EQ(CGRectGetMaxX(with->passwordManagerButton()->frame()), with->rightView()->frame().size.width);
  // A manager installed later is not noticed by an existing field.
  LXPasswordManagerExtension::sharedExtension().setAvailable(false);
  EXPECT_TRUE(with->passwordManagerButton());
}

TEST_F(LXAccountFormControlsTest, ThePillIsRoundedToWholePixels) {
  // Half the height is rounded in pixels, then turned back into points. 47 at scale 3 is 70.5
  // pixels, rounded to 71, hence 71/3; 45 at scale 2 is 45 whole pixels, so 22.5 stays; at scale
  // 1, 22.5 and 23.5 go up to 23 and 24.
  EXPECT_DOUBLE_EQ(LXAccountPrimaryButton::cornerRadiusForHeight(47, 3), 71.0 / 3);
  EXPECT_DOUBLE_EQ(LXAccountPrimaryButton::cornerRadiusForHeight(45, 2), 22.5);
  EXPECT_DOUBLE_EQ(LXAccountPrimaryButton::cornerRadiusForHeight(45, 1), 23);
  EXPECT_DOUBLE_EQ(LXAccountPrimaryButton::cornerRadiusForHeight(47, 1), 24);
  auto button = LXMakeSignInButton();
  show(button);
  button->setFrame(CGRectMake(0, 0, 200, 47));
  button->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(button->layer()->cornerRadius(), 23.5);
  EXPECT_EQ(button->titleForState(UIControlStateNormal), "Sign In");
}

TEST_F(LXAccountFormControlsTest, ADisabledPillShowsTheThemesDisabledColourAndRestylesInPlace) {
  auto button = LXMakeSignInButton();
  button->setEnabled(false);
  show(button, ZKThemeStyleLight);
  // Fetches the image anew on every call, as a theme change may replace it. A missing image gives
  // 0, which matches neither expected colour.
  auto pixel = [&] {
    Ref<UIImage> image = button->backgroundImageForState(UIControlStateDisabled);
    return image && image->CGImage() ? image->CGImage()->pixelAt(0, 0) : 0u;
  };
  EXPECT_EQ(pixel(), 0xffd1dfe4u);
  zk_setThemeStyle(*root->view(), ZKThemeStyleDark);
  EXPECT_EQ(pixel(), 0xff3b3f41u);
}

}  // namespace

namespace {

TEST_F(LXAccountFormControlsTest, ThePlaceholderIsDrawnBesideTheRightView) {
  auto field = LXMakeSignInPasswordTextField();
  show(field);
  window->layoutIfNeeded();
  Ref<CGImage> shot = window->snapshotImage();
  ASSERT_TRUE(shot);
  const double scale = double(shot->width()) / window->bounds().size.width;
  size_t dark = 0;
  // The field starts at y 100, so rows 110 to 142 stay 10 points clear of its top and bottom, and
  // x 15 is where its text begins. At scale 2 that means pixel rows 220 to 283 and columns 30 to
  // 239.
  for (size_t y = size_t(110 * scale); y < size_t(142 * scale); ++y)
    for (size_t x = size_t(15 * scale); x < size_t(120 * scale); ++x) dark += (shot->pixelAt(x, y) & 0xff) < 0xd0;
  EXPECT_GT(dark, 20u) << field->attributedPlaceholder()->string();
  const CGRect text = field->textRectForBounds(field->bounds());
  EXPECT_EQ(text, CGRectMake(15, 0, CGRectGetMinX(field->rightViewRectForBounds(field->bounds())) - 15, 52));
}

}  // namespace
