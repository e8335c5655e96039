/*
 * Checks how default property values registered for a view class reach its instances: which of
 * several matching rules wins, when the value is applied, and how a chain of containers is
 * matched. A test registers a rule through UIAppearance, places views under the fixture's window,
 * and reads the resulting colour back as one number. The rules are reached through static calls
 * and would outlive a test, so the fixture empties them before and after.
 */
#include "platform/uikit/UIAppearance.h"

#include <gtest/gtest.h>

#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Toolbar, Panel and BrandSwitch add no behaviour. They exist as distinct types for the rules to
// match on.
class Toolbar : public UIView {};
class Panel : public UIView {};
class BrandSwitch : public UISwitch {};

Ref<UIColor> colour(double white) { return UIColor::colorWithWhite(white, 1); }
// The colours here are greys, so the red channel stands for the white value. A null colour gives
// -1, which no expectation uses, so a missing colour fails the comparison instead of being
// dereferenced.
double whiteOf(const Ref<UIColor>& c) { return c ? c->CGColor().red : -1; }

class UIAppearanceTest : public ::testing::Test {
 public:
  void SetUp() override { UIAppearanceRules::removeAll(); }
  void TearDown() override { UIAppearanceRules::removeAll(); }

  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
};

// Each row adds its rule to the ones before, so the value seen shows which rule wins.
TEST_F(UIAppearanceTest, ClassThenContainedThenSubclassThenExplicit) {
  struct Case {
    const char* sentence;
    std::function<void()> rule;
    bool subclass;     // the switch under test is a BrandSwitch
    bool inToolbar;    // it sits inside a Toolbar (inside a Panel)
    bool explicitly;   // its own code set the colour
    double expected;
  } cases[] = {
      {"a class default reaches every switch", [] { UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, colour(0.1)); },
       false, true, false, 0.1},
      {"a default for switches in toolbars beats the class default",
       [] { UIAppearance<UISwitch>::appearanceWhenContainedIn<Toolbar>().set("onTintColor", &UISwitch::setOnTintColor, colour(0.2)); },
       false, true, false, 0.2},
      {"outside a toolbar the class default still holds", [] {}, false, false, false, 0.1},
      {"a subclass default beats both for the subclass",
       [] { UIAppearance<BrandSwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, colour(0.3)); },
       true, true, false, 0.3},
      {"the base switch keeps the contained default", [] {}, false, true, false, 0.2},
      {"an explicit value beats every default", [] {}, true, true, true, 0.9},
      {"a later setting of the same rule replaces it",
       [] { UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, colour(0.15)); },
       false, false, false, 0.15},
  };
  // The order of the rows matters because the rules pile up. The third row expects 0.1 from the
  // first row's rule although 0.2 was added in between, and the last row swaps that 0.1 for 0.15.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    c.rule();
    Ref<UISwitch> control = c.subclass ? std::make_shared<BrandSwitch>() : std::make_shared<UISwitch>();
    // Set before the switch enters the window, so 0.9 has to survive the moment when the
    // BrandSwitch default of 0.3 would be applied.
    if (c.explicitly) control->setOnTintColor(colour(0.9));
    // This plain view sits between the switch and the toolbar, so a contained rule has to look
    // past the direct superview.
    Ref<UIView> holder = UIView::create();
    if (c.inToolbar) {
      auto panel = std::make_shared<Panel>();
      auto toolbar = std::make_shared<Toolbar>();
      panel->addSubview(toolbar);
      toolbar->addSubview(holder);
      window->addSubview(panel);
    } else {
      window->addSubview(holder);
    }
    // Defaults arrive when the view enters a window, not before.
    holder->addSubview(control);
    EXPECT_DOUBLE_EQ(whiteOf(control->onTintColor()), c.expected);
  }
}

TEST_F(UIAppearanceTest, AppliedOnEnteringAWindowAndLeftAloneAfter) {
  UIAppearance<UIView>::appearance().set("tintColor", &UIView::setTintColor, colour(0.4));
  Ref<UISwitch> control = std::make_shared<UISwitch>();
  // Rules out the default's 0.4 without fixing which tint the switch has before it enters a
  // window.
  EXPECT_NE(whiteOf(control->tintColor()), 0.4);  // not yet in a window
  Ref<UIView> detached = UIView::create();
  detached->addSubview(control);
  EXPECT_NE(whiteOf(control->tintColor()), 0.4);
  window->addSubview(detached);
  EXPECT_DOUBLE_EQ(whiteOf(control->tintColor()), 0.4);
  // What the view's code sets later stays, also across a move to another window.
  control->setTintColor(colour(0.7));
  Ref<UIWindow> other = UIWindow::create(CGRectMake(0, 0, 100, 100));
  other->addSubview(control);
  EXPECT_DOUBLE_EQ(whiteOf(control->tintColor()), 0.7);
  EXPECT_TRUE(control->isAppearancePropertySet("tintColor"));
}

TEST_F(UIAppearanceTest, ContainersMatchInOrderAndThroughControllers) {
  // The containers are listed from the innermost outwards: a switch in a Toolbar in a Panel
  // matches and gets 0.25, while a switch in a Panel in a Toolbar keeps 1.
  UIAppearance<UISwitch>::appearanceWhenContainedIn<Toolbar, Panel>().set("thumbTintColor", &UISwitch::setThumbTintColor,
                                                                          colour(0.25));
  auto make = [&](bool toolbarInsidePanel) {
    auto panel = std::make_shared<Panel>();
    auto toolbar = std::make_shared<Toolbar>();
    auto control = std::make_shared<UISwitch>();
    if (toolbarInsidePanel) {
      panel->addSubview(toolbar);
      toolbar->addSubview(control);
      window->addSubview(panel);
    } else {
      toolbar->addSubview(panel);
      panel->addSubview(control);
      window->addSubview(toolbar);
    }
    return control;
  };
  EXPECT_DOUBLE_EQ(whiteOf(make(true)->thumbTintColor()), 0.25);
  EXPECT_DOUBLE_EQ(whiteOf(make(false)->thumbTintColor()), 1);  // the order is wrong: no match
}

TEST(UIAppearanceDepth, SubclassesAreDeeperThanTheirBases) {
  // Depths are compared with one another, not with fixed numbers, so another base class in the
  // hierarchy would not break the test.
  EXPECT_GT(UIAppearanceRules::classDepth(typeid(BrandSwitch)), UIAppearanceRules::classDepth(typeid(UISwitch)));
  EXPECT_GT(UIAppearanceRules::classDepth(typeid(UISwitch)), UIAppearanceRules::classDepth(typeid(UIView)));
}

}  // namespace
