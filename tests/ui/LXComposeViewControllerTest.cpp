/*
 * Presents the compose sheet from a window's root controller and checks its text, counter, submit
 * button, header, accessory and keyboard handling. Time is a manual clock, so presentation and
 * dismissal only finish when a test calls settle. Most tests go through present, then type or set
 * text and read the sheet's views; those that need the sheet before its view loads, or a theme set
 * first, build it themselves. The title-shortening test at the end is a plain function check
 * without a window.
 */
#include "ui/share/LXComposeViewController.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/KeyPathRecorder.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class ComposeBaseTest : public ::testing::Test {
 public:
  void SetUp() override {
    ZKKitInstall();
    window = UIWindow::create();
    // The root controller is what presents each sheet, so it has to be in place before present is
    // called.
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // The progress HUD is dismissed through a static call and does not belong to the sheet, so it is
  // cleared here, with two seconds of manual time for what is still pending, before the next test
  // starts.
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    settle(2);
  }
  // The clock moves first, so that work coming due in that time is there for the main queue to
  // run.
  void settle(double seconds = 0.5) {
    clock.advance(seconds);
    pumpMainUntilIdle();
  }
  // The limit is set before the view is presented, and the closing layout pass lets callers read
  // frames at once.
  Ref<LXComposeViewController> present(bool limit) {
    auto sheet = std::make_shared<LXComposeViewController>();
    sheet->setShouldLimitMessageLength(limit);
    window->rootViewController()->presentViewController(sheet, false);
    settle();
    sheet->view()->layoutIfNeeded();
    return sheet;
  }
  // Moves the caret to the end, counted in UTF-16 units as ranges are, then inserts at the caret
  // as typing does. Text already there is kept.
  static void type(LXComposeViewController& sheet, const std::string& text) {
    sheet.textView()->setSelectedRange({sheet.textView()->utf16Text().size(), 0});
    sheet.textView()->insertText(text);
  }
  static std::string counterText(LXComposeViewController& sheet) {
    return sheet.messageLengthCounterLabel()->label()->text();
  }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
};

std::string repeated(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

TEST_F(ComposeBaseTest, AnEmptySheetShowsThePlaceholderAndTheFullCountWithSubmitOff) {
  auto sheet = present(true);
  sheet->setPlaceholderText("Say something");
  EXPECT_FALSE(sheet->textView()->placeholderLabel()->isHidden());
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  EXPECT_FALSE(sheet->messageLengthCounterLabel()->isHidden());
  EXPECT_EQ(counterText(*sheet), "140");
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  // Under every other view, so the text runs beneath the bar.
  EXPECT_EQ(sheet->view()->subviews().front(), sheet->textView());
}

// One row of the counting table. The counter and red values are compared only when limit is true;
// without a limit the test just checks that the counter is hidden.
struct CountCase {
  const char* name;
  std::string text;
  bool limit;
  std::string counter;
  bool submit;
  bool red;
};

// The counter shows 140 minus the length, going negative and red past the limit, and submit is on
// from 1 to 140. Length is counted in characters as a reader sees them: the family is 8 UTF-16
// units and the flag 4, yet each adds one to the 139 letters and brings the counter to 0. Spaces
// count like other characters and are enough to enable submit.
TEST_F(ComposeBaseTest, TheCounterAndSubmitFollowTheComposedLength) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ woman ZWJ girl
  const std::string flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
  const std::string accented = "e\xCC\x81";
  const CountCase cases[] = {
      {"140 letters", repeated("a", 140), true, "0", true, false},
      {"141 letters", repeated("a", 141), true, "-1", false, true},
      {"143 letters", repeated("a", 143), true, "-3", false, true},
      {"no limit, 1000 letters", repeated("a", 1000), false, "", true, false},
      {"spaces only", "   ", true, "137", true, false},
      {"139 + family", repeated("a", 139) + family, true, "0", true, false},
      {"139 + flag", repeated("a", 139) + flag, true, "0", true, false},
      {"139 + e and an accent", repeated("a", 139) + accented, true, "0", true, false},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = present(c.limit);
    type(*sheet, c.text);
    EXPECT_EQ(sheet->submitButton()->isEnabled(), c.submit);
    EXPECT_EQ(sheet->messageLengthCounterLabel()->isHidden(), !c.limit);
    if (c.limit) {
      EXPECT_EQ(counterText(*sheet), c.counter);
      Ref<NSAttributedString> shown = sheet->messageLengthCounterLabel()->label()->attributedText();
      ASSERT_TRUE(shown);
      // The red is read from the attributes of the first character, since the counter's colour is
      // carried by its attributed text.
      auto color = std::dynamic_pointer_cast<UIColor>(
          std::get<Ref<NSObject>>(shown->attributesAtIndex(0, nullptr).at(NSForegroundColorAttributeName)));
      EXPECT_EQ(UIColorsEqual(color, zk_redColor()), c.red);
    }
    // The same root controller presents a new sheet for each row, so the current one must be gone
    // first.
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();
  }
}

// The limit is inclusive: at 141 submit is off, and one deletion brings the text to 140, the
// counter to 0 and submit back on.
TEST_F(ComposeBaseTest, DeletingBackToTheLimitEnablesSubmitAgain) {
  auto sheet = present(true);
  type(*sheet, repeated("b", 141));
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  sheet->textView()->deleteBackward();
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  EXPECT_EQ(counterText(*sheet), "0");
}

TEST_F(ComposeBaseTest, SettingTheTextHidesThePlaceholderAndIsHeardAsMessage) {
  auto sheet = std::make_shared<LXComposeViewController>();
  EXPECT_EQ(sheet->message(), "");
  // Reading message on a fresh sheet gives an empty string without loading the view, whereas
  // reading the maximum length loads it. The order of these checks therefore matters.
  EXPECT_FALSE(sheet->isViewLoaded());
  EXPECT_EQ(sheet->maximumLengthOfMessage(), 140u);  // loads the view
  auto recorder = std::make_shared<KeyPathRecorder>();
  sheet->addObserver(recorder.get(), "message", NSKeyValueObservingOptionNew, nullptr);
  sheet->addObserver(recorder.get(), "maximumLengthOfMessage", NSKeyValueObservingOptionNew, nullptr);
  sheet->setPlaceholderText("Erratum");
  sheet->textView()->setText("hello");
  EXPECT_TRUE(sheet->textView()->placeholderLabel()->isHidden());
  EXPECT_EQ(sheet->message(), "hello");
  EXPECT_EQ(sheet->valueForKey("message").string(), "hello");
  sheet->setMaximumLengthOfMessage(10);
  // Exactly one notification for each change, in order, and none for the placeholder. The list is
  // compared before the text is set again, which would change message once more.
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"message", "maximumLengthOfMessage"}));
  sheet->textView()->setText("");
  EXPECT_FALSE(sheet->textView()->placeholderLabel()->isHidden());
  // The observer was registered as a raw pointer, so both registrations are removed while the
  // recorder is still alive.
  sheet->removeObserver(recorder.get(), "message");
  sheet->removeObserver(recorder.get(), "maximumLengthOfMessage");
}

TEST_F(ComposeBaseTest, ANilHeaderPutsTheOverlaysBottomBackAtTheTitleBar) {
  auto sheet = present(false);
  const double barBottom = CGRectGetMaxY(sheet->titleBarView()->frame());
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->titleBarOverlayView()->frame()), barBottom);
  Ref<UIView> header = UIView::create(CGRectZero);
  sheet->setHeaderView(header);
  // The header starts with a zero frame and gets its height from this constraint, which pushes the
  // overlay's bottom down by 30.
  zk_setActive(zk_heightAnchor(*header)->constraintEqualToConstant(30), true);
  sheet->view()->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->titleBarOverlayView()->frame()), barBottom + 30);
  Ref<NSLayoutConstraint> kept = sheet->titleBarOverlayViewBottomLayoutConstraint();
  sheet->setHeaderView(header);  // the same header changes nothing
  // Comparing pointers shows that the bottom constraint was not rebuilt, which equal frames alone
  // would not tell.
  EXPECT_EQ(sheet->titleBarOverlayViewBottomLayoutConstraint(), kept);
  sheet->setHeaderView(nullptr);
  sheet->view()->layoutIfNeeded();
  EXPECT_EQ(header->superview(), nullptr);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->titleBarOverlayView()->frame()), barBottom);
  // The text starts under the separator.
  EXPECT_DOUBLE_EQ(sheet->textView()->contentInset().top, CGRectGetMaxY(sheet->titleBarSeparatorView()->frame()));
}

TEST_F(ComposeBaseTest, TheKeyboardMovesTheBottomOfTheTextColumn) {
  auto sheet = present(false);
  // The keyboard frames below are worked out against a height of 667, so another size would make
  // them meaningless.
  ASSERT_DOUBLE_EQ(sheet->view()->bounds().size.height, 667);
  int animations = 0;
  // Stands in for the keyboard animation: it runs the steps at once, counts the call and checks
  // that no completion was passed.
  ZKKeyboardAnimateHandler animate = [&](const std::function<void()>& steps, std::function<void(bool)> done) {
    ++animations;
    steps();
    EXPECT_FALSE(done);
  };
  sheet->zk_keyboardWillChangeToFrame({0, 400, 375, 267}, animate);
  // The keyboard's top at 400 covers 667 - 400 = 267 points of the view, and the constraint moves
  // the text up by that much.
  EXPECT_DOUBLE_EQ(sheet->textViewBottomLayoutConstraint()->constant(), -267);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->textView()->frame()), 400);
  sheet->zk_keyboardWillChangeToFrame({0, 700, 375, 267}, animate);
  // A keyboard top at 700 lies below the view's bottom. The difference would be +33, but the
  // constant stops at 0 so the text never runs past the view.
  EXPECT_DOUBLE_EQ(sheet->textViewBottomLayoutConstraint()->constant(), 0);
  EXPECT_EQ(animations, 2);
  // An accessory takes over the bottom; the text view ends on its top.
  Ref<UIView> accessory = UIView::create(CGRectZero);
  sheet->setAccessoryView(accessory);
  zk_setActive(zk_heightAnchor(*accessory)->constraintEqualToConstant(80), true);
  sheet->zk_keyboardWillChangeToFrame({0, 400, 375, 267}, animate);
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(accessory->frame()), 400);
  // The accessory ends at the keyboard's top, 400, and is 80 high, so the text ends at 320.
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->textView()->frame()), 320);
}

TEST_F(ComposeBaseTest, TheCaretIsTheKitsOwnSizeCentredOnThePlatforms) {
  // The platform caret's middle is at 10 + 9 = 19. A 22-point caret around it starts at 8, and the
  // 20-point one of the smaller profile at 9. The x stays as given and the width becomes 2.
  EXPECT_EQ(_LXComposeViewController_TextView::caretRectAroundPlatformCaret({10, 10, 1, 18}), CGRectMake(10, 8, 2, 22));
  ScopedDeviceProfile small{"iphone-4"};
  EXPECT_EQ(_LXComposeViewController_TextView::caretRectAroundPlatformCaret({10, 10, 1, 18}), CGRectMake(10, 9, 2, 20));
}

TEST_F(ComposeBaseTest, DismissalEndsEditingAndTheDarkThemeColoursTheSheet) {
  auto sheet = std::make_shared<LXComposeViewController>();
  // The theme is set before presentation, so the view has to pick it up when it loads.
  sheet->setThemeStyle(ZKThemeStyleDark);
  window->rootViewController()->presentViewController(sheet, false);
  settle();
  EXPECT_TRUE(UIColorsEqual(sheet->view()->backgroundColor(), zk_darkBackgroundColor()));
  EXPECT_EQ(sheet->titleBarOverlayView()->style(), 1u);
  EXPECT_EQ(sheet->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  window->rootViewController()->dismissViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(sheet->textView()->isFirstResponder());
}

// Titles of up to 15 UTF-16 units pass unchanged; longer ones are cut to at most 15 and get an
// ellipsis. With 13 letters the emoji fills units 14 and 15 and stays, with 14 it would straddle
// the cut and is dropped. The three-byte character shows that bytes are not what is counted.
TEST(ComposeTitleTest, LongTitlesAreCutAtACharacterBoundary) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct {
    std::string title;
    std::string shown;
  } cases[] = {
      {"", ""},
      {repeated("t", 15), repeated("t", 15)},
      {repeated("t", 16), repeated("t", 15) + "…"},
      {repeated("t", 14) + emoji, repeated("t", 14) + "…"},            // 16 units: the pair is not split
      {repeated("t", 14) + emoji + "x", repeated("t", 14) + "…"},      // the pair across unit 15 goes whole
      {repeated("t", 13) + emoji + "xy", repeated("t", 13) + emoji + "…"},
      {repeated("\xE4\xB9\xA6", 20), repeated("\xE4\xB9\xA6", 15) + "…"},
      {repeated("t", 100000), repeated("t", 15) + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(lx_shortenedWorksTitle(c.title), c.shown) << c.title.substr(0, 40);
}

}  // namespace
