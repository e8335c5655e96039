/*
 * Exercises the search for views by their text, along with labels set from outside. Most tests
 * build a 320 by 480 window, fill it with controls, and compare the views found, and sometimes
 * their order, with the ones a finger could reach. No transition has to run, so no clock or main
 * loop is driven here. Views must be in the window before a search, since the search starts from
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

// An empty title gives a button with no text of its own, so a name must come from a label or a
// subview.
Ref<UIButton> titledButton(CGRect frame, const std::string& title) {
  Ref<UIButton> button = UIButton::create(frame);
  button->setTitle(title, UIControlStateNormal);
  return button;
}

Ref<UILabel> textLabel(CGRect frame, const std::string& text) {
  Ref<UILabel> label = UILabel::create(frame);
  label->setText(text);
  return label;
}

}  // namespace

TEST(UIAccessibility, LabelsSetFromOutsideWinAndGoWithTheView) {
  Ref<UIButton> button = titledButton({0, 0, 44, 44}, "");
  EXPECT_EQ(UIAccessibilityTextOfView(*button), "");
  UIAccessibilitySetLabel(*button, "Back");
  EXPECT_EQ(UIAccessibilityLabelOfView(*button), "Back");
  button->setTitle("Go", UIControlStateNormal);
  EXPECT_EQ(UIAccessibilityTextOfView(*button), "Back");
  UIAccessibilitySetLabel(*button, "");
  EXPECT_EQ(UIAccessibilityTextOfView(*button), "Go");
  // A dead view's label is not inherited by whatever comes at its address next.
  UIAccessibilitySetLabel(*button, "Back");
  // Kept only to compare addresses; after reset() it must not be dereferenced.
  const UIView* address = button.get();
  button.reset();
  // Each view is freed at the end of its turn. The allocator decides whether an address comes
  // back, so the check runs only on a match.
  for (int i = 0; i < 100; ++i) {
    Ref<UIView> view = UIView::create();
    if (view.get() == address) {
      EXPECT_EQ(UIAccessibilityLabelOfView(*view), "");
    }
  }
}

TEST(UIAccessibility, FindsTheFrontMostViewAFingerReaches) {
  Ref<UIWindow> window = UIWindow::create({0, 0, 320, 480});
  window->makeKeyAndVisible();
  Ref<UIButton> back = titledButton({10, 10, 100, 40}, "Open");
  Ref<UIButton> front = titledButton({10, 100, 100, 40}, "Open");
  Ref<UIButton> hidden = titledButton({10, 200, 100, 40}, "Open");
  hidden->setHidden(true);
  Ref<UIButton> outside = titledButton({400, 10, 100, 40}, "Open");
  // Under a view that takes the touch itself.
  Ref<UIButton> covered = titledButton({10, 300, 100, 40}, "Open");
  // Spans y 290 to 350 and so encloses the covered button at 300 to 340. It is added last, which
  // puts it in front.
  Ref<UIView> cover = UIView::create({0, 290, 320, 60});
  for (const Ref<UIView>& view : {Ref<UIView>(back), Ref<UIView>(front), Ref<UIView>(hidden), Ref<UIView>(outside),
                                  Ref<UIView>(covered), cover})
    window->addSubview(view);
  // Of five equal titles two remain: one button is hidden, one starts at x 400 in a window 320
  // wide, and one lies under the cover.
  const auto found = UIAccessibilityFindTouchableViewsWithText(*window, "Open");
  ASSERT_EQ(found.size(), 2u);
  // A button and its own title label count once; the later sibling is in front.
  EXPECT_EQ(found[0], front);
  EXPECT_EQ(found[1], back);
  EXPECT_TRUE(UIAccessibilityFindTouchableViewsWithText(*window, "Shut").empty());
  // Shown but out of reach still reads.
  EXPECT_EQ(UIAccessibilityFindVisibleViewsWithText(*window, "Open").size(), 3u);
}

TEST(UIAccessibility, ALabelInsideACellIsReachedThroughTheCell) {
  Ref<UIWindow> window = UIWindow::create({0, 0, 320, 480});
  window->makeKeyAndVisible();
  Ref<UIButton> cell = titledButton({0, 0, 320, 60}, "");
  cell->addSubview(textLabel({10, 10, 200, 40}, "Settings"));
  window->addSubview(cell);
  // The same text outside any button: it must not add a second match.
  window->addSubview(textLabel({10, 100, 200, 40}, "Settings"));
  const auto found = UIAccessibilityFindTouchableViewsWithText(*window, "Settings");
  ASSERT_EQ(found.size(), 1u);
  // The match is the label itself, not the button around it.
  EXPECT_EQ(found[0]->superview(), cell);
}

TEST(UIAccessibility, TabsAnswerWithTheirTitles) {
  Ref<UIWindow> window = UIWindow::create({0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto bar = std::make_shared<UITabBar>(CGRect{0, 431, 320, 49});
  window->addSubview(bar);
  Ref<UITabBarItem> store = UITabBarItem::create("Store", nullptr, 0);
  Ref<UITabBarItem> local = UITabBarItem::create("Local", nullptr, 1);
  bar->setItems({store, local});
  // Laid out by hand, since nothing in this test runs the main loop before the search.
  bar->layoutIfNeeded();
  const auto found = UIAccessibilityFindTouchableViewsWithText(*window, "Local");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], bar->buttonForItem(local.get()));
}

TEST(UIAccessibility, AnEmptyFieldAnswersWithItsPlaceholder) {
  Ref<UIWindow> window = UIWindow::create({0, 0, 320, 480});
  window->makeKeyAndVisible();
  Ref<UITextField> plain = UITextField::create({10, 10, 300, 30});
  plain->setPlaceholder("Name");
  Ref<UITextField> styled = UITextField::create({10, 60, 300, 30});
  styled->setAttributedPlaceholder(NSAttributedString::create("Search books in shelf", {}));
  window->addSubview(plain);
  window->addSubview(styled);
  // Comparing whole vectors also proves that nothing inside the field is returned as a second
  // match.
  EXPECT_EQ(UIAccessibilityFindTouchableViewsWithText(*window, "Name"), (std::vector<Ref<UIView>>{plain}));
  EXPECT_EQ(UIAccessibilityFindTouchableViewsWithText(*window, "Search books in shelf"),
            (std::vector<Ref<UIView>>{styled}));
  // Once it holds text the prompt no longer names it.
  plain->setText("Ann");
  EXPECT_TRUE(UIAccessibilityFindTouchableViewsWithText(*window, "Name").empty());
}
