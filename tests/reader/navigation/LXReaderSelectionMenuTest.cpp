/*
 * Tests the selection menu: its row of item buttons, the optional column of auxiliary items under
 * a hairline, and what it reports to its delegate. Shown sets up a window for a given device and a
 * menu over a page, and present runs the fade to its end and lays out the window before frames are
 * read. Button taps are sent as control events, and Recorder keeps what arrives. Sizes are checked
 * per device, since the row height and margins depend on it.
 */
#include "reader/navigation/LXReaderSelectionMenu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/_LXReaderSelectionMenuContentView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Items = LXReaderSelectionMenuAuxiliaryItems;

Ref<LXReaderSelectionMenuAuxiliaryItem> item(LXReaderSelectionMenuAuxiliaryItemType type, const std::string& text) {
  return LXReaderSelectionMenuAuxiliaryItem::initWithItemType(type, text);
}
Ref<LXReaderSelectionMenuAuxiliaryItem> link(const std::string& url) {
  return item(LXReaderSelectionMenuAuxiliaryItemTypeURL, url);
}
Ref<LXReaderSelectionMenuAuxiliaryItem> mail(const std::string& url) {
  return item(LXReaderSelectionMenuAuxiliaryItemTypeMailURL, url);
}

// A button without a title gives an empty string, so it shows up as a mismatch in a list of
// titles.
std::string titleOf(const LXReaderButton& button) {
  auto title = button.attributedTitleForState(UIControlStateNormal);
  return title ? title->string() : "";
}

// Keeps item types and auxiliary items in separate lists, so a test can also see that a tap did
// not reach the other callback.
class Recorder : public NSObject, public LXReaderSelectionMenuDelegate {
 public:
  void readerSelectionMenuDidSelectItemWithType(LXReaderSelectionMenu&, LXReaderSelectionMenuItemType type,
                                                LXReaderButton&, UIEvent*) override {
    types.push_back(type);
  }
  void readerSelectionMenuDidSelectAuxiliaryItem(LXReaderSelectionMenu&,
                                                 const Ref<LXReaderSelectionMenuAuxiliaryItem>& item, LXReaderButton&,
                                                 UIEvent*) override {
    auxiliary.push_back(item);
  }
  std::vector<LXReaderSelectionMenuItemType> types;
  Items auxiliary;
};

// A menu of the device shown over a page of its screen.
struct Shown {
  explicit Shown(const char* device) : profile(device) {
    window->makeKeyAndVisible();
    window->addSubview(page);
  }
  // Dismisses the menu and runs the queue while the clock and window, destroyed after this body,
  // are still there.
  ~Shown() {
    menu->dismissAnimated(false);
    clock.advance(1);
    pumpMainUntilIdle();
  }
  void present() {
    menu->presentFromRect(CGRectMake(100, 300, 80, 20), page, true);
    clock.advance(1);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
  }
  _LXReaderSelectionMenuContentView& content() { return menu->menuContentView(); }
  // Collects only the item buttons that are subviews at the moment, in subview order. The
  // separator and the auxiliary container fail the cast and are left out, and so does a button
  // that the mode has removed.
  std::vector<std::string> rowTitles() {
    std::vector<std::string> titles;
    for (const auto& view : content().subviews())
      if (auto* button = dynamic_cast<_LXReaderSelectionMenuItemButton*>(view.get())) titles.push_back(titleOf(*button));
    return titles;
  }
  std::vector<std::string> auxiliaryTitles() {
    std::vector<std::string> titles;
    for (const auto& button : content().auxiliaryItemsContainerView()->buttons()) titles.push_back(titleOf(*button));
    return titles;
  }

  // Created before the window, page and menu, all of which are made for this device.
  ScopedDeviceProfile profile;
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIView> page = UIView::create(UIScreen::mainScreen()->bounds());
  Ref<LXReaderSelectionMenu> menu = LXReaderSelectionMenu::create();
};

TEST(LXReaderSelectionMenuTest, TheModeSwapsTheFirstOfFiveButtonsAndTheWidthFollowsIt) {
  Shown shown("iphone-4.7");
  shown.present();
  EXPECT_EQ(shown.rowTitles(),
            (std::vector<std::string>{"Underline", "Note", "Share", "Copy", "Typo"}));
  // Remembered so that switching back can be checked to restore exactly this width.
  double underlineWidth = shown.menu->contentSize().width;
  shown.menu->setMode(LXReaderSelectionMenuModeCancelUnderline);
  EXPECT_EQ(shown.rowTitles(),
            (std::vector<std::string>{"Remove", "Note", "Share", "Copy", "Typo"}));
  EXPECT_NE(shown.menu->contentSize().width, underlineWidth);
  shown.menu->setMode(LXReaderSelectionMenuModeUnderline);
  EXPECT_EQ(shown.rowTitles().size(), 5u);
  EXPECT_EQ(shown.menu->contentSize().width, underlineWidth);
  EXPECT_EQ(shown.menu->contentSize().height, 57);

  // The row: margins of 22, gaps of 32, one height, one baseline.
  shown.window->layoutIfNeeded();
  // Follows the expected left edge from button to button: it starts at the margin of 22 and grows
  // by each button's width plus the gap of 32.
  double x = 22;
  for (const auto& view : shown.content().subviews()) {
    auto* button = dynamic_cast<_LXReaderSelectionMenuItemButton*>(view.get());
    if (!button) continue;
    EXPECT_EQ(button->frame().origin.x, x);
    EXPECT_EQ(button->frame().size.height, 57);
    EXPECT_EQ(button->frame().origin.y, 0);
    x += button->frame().size.width + 32;
  }
  // After the last button x is one gap too far, so 32 comes off and the right margin of 22 goes
  // on. The sum may be smaller than the menu's width but not larger.
  EXPECT_LE(x - 32 + 22, shown.menu->contentSize().width);
  EXPECT_EQ(shown.menu->backgroundColor()->CGColor(), zk_blueColor()->CGColor());
  EXPECT_EQ(shown.menu->cornerRadius(), 4);
  EXPECT_EQ(shown.menu->shadowRadius(), 6);
  EXPECT_NEAR(shown.menu->shadowColor()->CGColor().alpha, 0.35, 1e-9);
}

TEST(LXReaderSelectionMenuTest, EveryItemButtonReportsItsTypeTheHiddenOneToo) {
  Shown shown("iphone-4.7");
  auto recorder = std::make_shared<Recorder>();
  shown.menu->setDelegate(recorder);
  shown.present();
  // The events are sent directly and not through touches, so the button that is out of the view
  // tree can be triggered as well.
  for (const auto& button : shown.content().itemButtons()) button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The expected order also shows that itemButtons lists all six buttons by ascending type,
  // whichever mode is set.
  EXPECT_EQ(recorder->types, (std::vector<LXReaderSelectionMenuItemType>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(shown.content().itemButtons()[1]->superview(), nullptr);  // Cancel Underline is not shown
}

TEST(LXReaderSelectionMenuTest, TheAuxiliaryColumnAddsAHairlineAndRowsOfTheDevice) {
  struct Case {
    const char* device;
    double height;
    double margin;
  };
  // On the first device the height is the row of 57, a hairline of 0.5 and one auxiliary row of
  // 37, together 94.5 and rounded up to 95.
  for (const Case& c : {Case{"iphone-4.7", 95, 13}, Case{"iphone-3.5", 91, 10}, Case{"ipad", 95, 13}}) {
    SCOPED_TRACE(c.device);
    Shown shown(c.device);
    shown.menu->setAuxiliaryItems(Items{link("http://example.com/a/very/long/path/that/the/menu/never/widens/for")});
    shown.present();
    CGSize size = shown.menu->contentSize();
    EXPECT_EQ(size.height, c.height);
    auto container = shown.content().auxiliaryItemsContainerView();
    EXPECT_EQ(container->frame().origin.x, c.margin);
    // The container spans the menu's width less the two margins, so the long link has to fit in
    // that space.
    EXPECT_EQ(container->frame().size.width, size.width - 2 * c.margin);
    EXPECT_EQ(CGRectGetMaxY(container->frame()), size.height);
    EXPECT_EQ(CGRectGetMaxY(shown.content().separator()->frame()), container->frame().origin.y);
    ASSERT_EQ(container->buttons().size(), 1u);
    EXPECT_EQ(container->buttons()[0]->frame().size.width, container->frame().size.width);

    shown.menu->setAuxiliaryItems(std::nullopt);
    // Taking the items away while the menu is shown brings back the bare row at once: 57 points on
    // the devices that had 95, and 55 on the one that had 91.
    EXPECT_EQ(shown.menu->contentSize().height, c.height > 91 ? 57 : 55);
    EXPECT_EQ(shown.content().separator()->superview(), nullptr);
    EXPECT_EQ(container->superview(), nullptr);
  }
}

// The first item decides which kind is listed. Items of other kinds are dropped and the rest keep
// their order, except that a term gives a single row titled Define.
TEST(LXReaderSelectionMenuTest, OnlyItemsOfTheFirstItemsKindGetARowAndATermGetsOneDefine) {
  Shown shown("iphone-4.7");
  shown.present();
  struct Case {
    const char* what;
    Items items;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"a term first: one Define whatever follows",
       {item(LXReaderSelectionMenuAuxiliaryItemTypeTerminology, "ink"), link("http://a.example")},
       {"Define"}},
      {"an e-mail link first hides the web link", {mail("mailto:a@example.com"), link("http://a.example")},
       {"mailto:a@example.com"}},
      {"two e-mail links and a web link: the two e-mail links",
       {mail("mailto:a@example.com"), mail("mailto:b@example.com"), link("http://a.example")},
       {"mailto:a@example.com", "mailto:b@example.com"}},
      {"web links in order", {link("http://a.example"), link("http://b.example")},
       {"http://a.example", "http://b.example"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.menu->setAuxiliaryItems(c.items);
    EXPECT_EQ(shown.auxiliaryTitles(), c.titles);
    // One row gives 57 + 0.5 + 37 = 94.5, rounded up to 95; two rows give 131.5, rounded up to
    // 132.
    EXPECT_EQ(shown.menu->contentSize().height, std::ceil(57 + 0.5 + 37 * c.titles.size()));
  }
  // The loop ended with web links, so the term is set again before its row's layout is checked.
  shown.menu->setAuxiliaryItems(cases[0].items);
  EXPECT_EQ(shown.content().auxiliaryItemsContainerView()->buttons()[0]->contentsLayoutStrategy(),
            LXReaderButtonContentsLayoutStrategyCentered);
}

TEST(LXReaderSelectionMenuTest, AnAuxiliaryTapReachesTheDelegateWithItsItem) {
  Shown shown("iphone-4.7");
  auto recorder = std::make_shared<Recorder>();
  shown.menu->setDelegate(recorder);
  Items items{link("http://a.example"), link("http://b.example")};
  shown.menu->setAuxiliaryItems(items);
  shown.present();
  shown.content().auxiliaryItemsContainerView()->buttons()[1]->sendActionsForControlEvents(
      UIControlEventTouchUpInside);
  ASSERT_EQ(recorder->auxiliary.size(), 1u);
  // Compares references, so the delegate must receive the very item that was set and not an equal
  // copy.
  EXPECT_EQ(recorder->auxiliary[0], items[1]);
  EXPECT_TRUE(recorder->types.empty());
}

TEST(LXReaderSelectionMenuTest, AZeroWidthFrameTakesTheScreensWidth) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto content = _LXReaderSelectionMenuContentView::create();
  // The width of 0 is replaced by the 375 points of the phone's screen, while the 120 set further
  // down is kept as it is.
  content->setFrame(CGRectMake(0, 0, 0, 57));
  EXPECT_EQ(content->frame().size.width, 375);
  content->setFrame(CGRectMake(0, 0, 120, 57));
  EXPECT_EQ(content->frame().size.width, 120);
}

TEST(LXReaderSelectionMenuDeathTest, UnknownModesAndAuxiliaryTypesStop) {
  ScopedDeviceProfile phone("iphone-4.7");
  EXPECT_DEATH(LXReaderSelectionMenu::create()->setMode(2), "Unrecognized menu mode 2\\.");
  // The helper puts the number 7 into an item unchecked by the test, and the expected message has
  // to name that number.
  EXPECT_DEATH(LXReaderSelectionMenu::create()->setAuxiliaryItems(Items{item(7, "x")}),
               "Unrecognized auxiliary item type 7\\.");
}

}  // namespace
