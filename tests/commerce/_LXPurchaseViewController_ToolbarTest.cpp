/*
 * Drives the purchase toolbar through its amount setters and reads back what it shows: the amount
 * text, the title and free-of-charge state of the confirmation button, and which of the two
 * buttons is visible. Bar builds one laid-out toolbar per case under a chosen device, so no state
 * passes from one case to the next. The table of amounts covers unknown, zero and near-equal
 * values, and the remaining tests cover equal amounts, sizes, the arrow's place and the dark look.
 */
#include "commerce/purchase/_LXPurchaseViewController_Toolbar.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKThemeStyle.h"

namespace {

// These are localization keys: the tests compare the button's title with what lx_localizedString
// gives for the key, so they hold in whatever language is loaded.
const std::string kPaid = "purchase-view-controller.toolbar.confirmation-button.title[freeOfCharge=NO]";
const std::string kFree = "purchase-view-controller.toolbar.confirmation-button.title[freeOfCharge=YES]";

// A null pointer becomes an empty optional, which lets a table row tell an unknown amount
// (nullptr) from a known zero ("0").
std::optional<NSDecimalNumber> amount(const char* text) {
  if (!text) return std::nullopt;
  return NSDecimalNumber::fromString(text);
}

// A bar at the bottom of a window, as the sheet holds it.
struct Bar {
  explicit Bar(const char* device) : profile(device) {
    window->addSubview(toolbar);
    // The width matches the window's 320 points and the height is the toolbar's own, so the layout
    // below gives the buttons the frames that the size tests read.
    toolbar->setFrame({{0, 0}, {320, toolbar->intrinsicContentSize().height}});
    toolbar->layoutIfNeeded();
  }
  // A label without attributed text reads as "", the same as one with an empty text.
  std::string amountText() const {
    auto text = toolbar->amountDueLabel()->attributedText();
    return text ? text->string() : "";
  }
  std::string confirmationTitle() const { return toolbar->confirmationButton()->titleForState(UIControlStateNormal); }

  // Members are built in the order they are declared, so the profile is in place before the window
  // and the toolbar are created. Moving it below them would create both under the previous device.
  ScopedDeviceProfile profile;
  Ref<UIWindow> window = UIWindow::create({{0, 0}, {320, 480}});
  Ref<_LXPurchaseViewController_Toolbar> toolbar = _LXPurchaseViewController_Toolbar::create();
};

TEST(_LXPurchaseViewController_ToolbarTest, AFreshBarShowsNothingDueAndOffersToConfirm) {
  Bar bar("iphone-4.7");
  EXPECT_EQ(bar.amountText(), "");
  EXPECT_EQ(bar.confirmationTitle(), lx_localizedString(kPaid));
  EXPECT_FALSE(bar.toolbar->confirmationButton()->isHidden());
  EXPECT_TRUE(bar.toolbar->topupButton()->isHidden());
}

TEST(_LXPurchaseViewController_ToolbarTest, TheAmountsDecideTheTextTheTitleAndTheButton) {
  struct Case {
    const char* what;
    const char* due;
    const char* waived;
    const char* balance;
    const char* text;  // after the coin and its blank
    bool free;
    bool topup;
  };
  const Case cases[] = {
      {"two fraction digits", "12.5", nullptr, nullptr, "12.50", false, false},
      {"nothing due and nothing waived is free", "0", "0", nullptr, "0.00", true, false},
      {"something waived is not free", "0", "1", nullptr, "0.00", false, false},
      {"an unknown waiver is not free", "0", nullptr, nullptr, "0.00", false, false},
      {"a balance short by a cent asks for a top-up", "5", nullptr, "4.99", "5.00", false, true},
      {"a balance that just covers confirms", "5", nullptr, "5", "5.00", false, false},
      {"an unknown balance confirms", "5", nullptr, nullptr, "5.00", false, false},
  };
  for (const Case& c : cases) {
    Bar bar("iphone-4.7");
    bar.toolbar->setAmountDue(amount(c.due));
    bar.toolbar->setAmountWaived(amount(c.waived));
    // The balance is set last, after the due amount it is compared with: 4.99 against 5 asks for a
    // top-up, 5 against 5 does not.
    bar.toolbar->setBalance(amount(c.balance));
    const std::string text = bar.amountText();
    ASSERT_GE(text.size(), 4u) << c.what;
    // Compares only the tail: for "12.50" the last six characters must be the blank and the
    // amount.
    EXPECT_EQ(text.substr(text.size() - std::string(c.text).size() - 1), " " + std::string(c.text)) << c.what;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("\xEF\xBF\xBC", 0), 0u) << c.what << ": the coin comes first";
    EXPECT_EQ(bar.toolbar->confirmationButton()->isFreeOfCharge(), c.free) << c.what;
    EXPECT_EQ(bar.confirmationTitle(), lx_localizedString(c.free ? kFree : kPaid)) << c.what;
    // The two buttons exclude each other: whenever one is hidden the other must be visible.
    EXPECT_EQ(bar.toolbar->confirmationButton()->isHidden(), c.topup) << c.what;
    EXPECT_EQ(bar.toolbar->topupButton()->isHidden(), !c.topup) << c.what;
  }
}

TEST(_LXPurchaseViewController_ToolbarTest, AnEqualAmountRebuildsNothing) {
  Bar bar("iphone-4.7");
  bar.toolbar->setAmountDue(amount("5"));
  // The count is taken after the first amount is in, so it rises only if one of the next two
  // setters rebuilds. "5" and "5.00" are the same decimal, and the balance was never set, so
  // setting none changes nothing.
  const uint64_t updates = bar.toolbar->numberOfUpdates();
  bar.toolbar->setAmountDue(amount("5.00"));
  bar.toolbar->setBalance(std::nullopt);
  EXPECT_EQ(bar.toolbar->numberOfUpdates(), updates);
  bar.toolbar->setAmountDue(std::nullopt);
  EXPECT_EQ(bar.amountText(), "");
}

TEST(_LXPurchaseViewController_ToolbarTest, HeightAndButtonWidthFollowTheDevice) {
  struct Case {
    const char* device;
    double height;
    double width;
  };
  // Each row gets its own Bar, because the device has to be chosen before the toolbar is created
  // and measured.
  for (const Case& c : {Case{"iphone-4", 45, 100}, Case{"iphone-4.7", 47, 102}, Case{"ipad", 47, 102}}) {
    Bar bar(c.device);
    EXPECT_EQ(bar.toolbar->intrinsicContentSize().height, c.height) << c.device;
    EXPECT_EQ(bar.toolbar->confirmationButton()->frame().size.width, c.width) << c.device;
  }
}

TEST(_LXPurchaseViewController_ToolbarTest, TheTopupArrowFollowsItsTitle) {
  Bar bar("iphone-4.7");
  bar.toolbar->setAmountDue(amount("5"));
  // A balance of 1 against 5 due brings up the top-up button, which a fresh toolbar keeps hidden.
  bar.toolbar->setBalance(amount("1"));
  bar.toolbar->layoutIfNeeded();
  auto& button = *bar.toolbar->topupButton();
  // The toolbar's layout places the button; the button's own layout places the title and image
  // whose frames are compared below.
  button.layoutIfNeeded();
  ASSERT_TRUE(button.imageView() && button.titleLabel());
  // The image may start at most half a point before the title's right edge, which leaves room for
  // rounding.
  EXPECT_GE(button.imageView()->frame().origin.x, CGRectGetMaxX(button.titleLabel()->frame()) - 0.5);
}

TEST(_LXPurchaseViewController_ToolbarTest, TheDarkLookKeepsTheButtonColours) {
  Bar bar("iphone-4.7");
  // The style is set on the window and not on the toolbar, so the toolbar must take it from the
  // view that holds it.
  zk_setThemeStyle(*bar.window, ZKThemeStyleDark);
  auto background = bar.toolbar->backgroundColor();
  ASSERT_TRUE(background);
  double r = 0, g = 0, b = 0, a = 0;
  background->getRed(&r, &g, &b, &a);
  // Components run from 0 to 1, so they are scaled to 255 and may be off by half a step.
  EXPECT_NEAR(r * 255, 52, 0.5);
  EXPECT_NEAR(b * 255, 53, 0.5);
  EXPECT_TRUE(bar.toolbar->confirmationButton()->backgroundImageForState(UIControlStateNormal));
}

}  // namespace
