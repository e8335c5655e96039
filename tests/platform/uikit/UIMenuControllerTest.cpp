/*
 * Checks which commands the shared edit menu offers and where a picked one goes. Two nested views
 * record what they are asked to perform, and the inner one is first responder, so the chain runs
 * from it to the outer view. The tests set the actions that each view answers for, show the menu,
 * and read its titles or pick a command by title.
 */
#include "platform/uikit/UIMenuController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/uikit/UIWindow.h"

namespace {

// A view that answers for the actions it is given and records what it performs.
class Answering : public UIView {
 public:
  // Actions this view says yes to. Others are refused without asking the base class, so the tables
  // decide alone what the menu may show.
  std::set<std::string> handles;
  std::vector<std::string> performed;
  bool focusable = false;
  bool canBecomeFirstResponder() const override { return focusable; }
  bool canPerformAction(const std::string& action, NSObject*) const override { return handles.count(action) > 0; }
  void performEditAction(const std::string& action, NSObject*) override { performed.push_back(action); }
};

class UIMenuControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(outer);
    outer->setFrame(CGRectMake(0, 100, 320, 200));
    outer->addSubview(inner);
    inner->setFrame(CGRectMake(100, 50, 120, 30));
    inner->focusable = true;
    // The chain that the menu asks starts at the first responder, so without this the cases would
    // prove nothing.
    ASSERT_TRUE(inner->becomeFirstResponder());
    menu->setMenuItems({UIMenuItem::create("Copy ID", "_copyUserID:", [this](UIResponder& receiver, NSObject*, UIEvent*) {
      receivers.push_back(&receiver);
    })});
    // The rectangle is in the coordinates of `inner`, whose top is at 100 + 50 = 150 in the
    // window. The frame test below relies on that number.
    menu->setTargetRect(inner->bounds(), inner.get());
  }
  // The controller is shared by the whole process, so the menu is hidden and its items cleared, or
  // they would reach the next test. The handler also captures `this`.
  void TearDown() override {
    menu->setMenuVisible(false);
    menu->setMenuItems({});
    inner->resignFirstResponder();
  }

  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<Answering> outer = std::make_shared<Answering>();
  Ref<Answering> inner = std::make_shared<Answering>();
  Ref<UIMenuController> menu = UIMenuController::sharedMenuController();
  std::vector<UIResponder*> receivers;
};

TEST_F(UIMenuControllerTest, CommandsComeFromTheChainOfTheFirstResponder) {
  struct Case {
    const char* sentence;
    std::set<std::string> inner, outer;
    // Expected order as well as content: standard commands come before the custom item, even when
    // a view further out answers for them.
    std::vector<std::string> titles;
  } cases[] = {
      {"nobody answers: the menu stays hidden", {}, {}, {}},
      {"only the custom action: no other item shows", {"_copyUserID:"}, {}, {"Copy ID"}},
      {"a standard action further up the chain shows too", {"_copyUserID:"}, {"copy:", "paste:"}, {"Copy", "Paste", "Copy ID"}},
      {"the outer view alone can answer for the custom action", {}, {"_copyUserID:"}, {"Copy ID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    inner->handles = c.inner;
    outer->handles = c.outer;
    menu->setMenuVisible(true);
    // An empty list of titles means that the request to show the menu has no effect.
    EXPECT_EQ(menu->isMenuVisible(), !c.titles.empty());
    EXPECT_EQ(menu->visibleTitles(), c.titles);
    menu->setMenuVisible(false);
  }
}

TEST_F(UIMenuControllerTest, PickingACommandSendsItToItsTargetOnceAndHides) {
  inner->handles = {"_copyUserID:"};
  outer->handles = {"copy:"};
  menu->setMenuVisible(true);
  CGRect frame = menu->menuFrame();
  EXPECT_LE(CGRectGetMaxY(frame), 150);  // above the target rectangle
  EXPECT_GT(frame.size.width, 0);
  EXPECT_TRUE(menu->performCommandWithTitle("Copy ID"));
  // The handler gets the view that answered for the action, here the inner one, and gets it once.
  EXPECT_EQ(receivers, (std::vector<UIResponder*>{inner.get()}));
  EXPECT_FALSE(menu->isMenuVisible());
  EXPECT_FALSE(menu->performCommandWithTitle("Copy ID"));  // hidden now

  menu->setMenuVisible(true);
  // Nobody answers for pasting, so this fails. It must also leave the menu up, or the next pick
  // would fail too.
  EXPECT_FALSE(menu->performCommandWithTitle("Paste"));
  EXPECT_TRUE(menu->performCommandWithTitle("Copy"));
  // The inner view does not answer for copying, so the command passes it by and reaches the outer
  // view.
  EXPECT_EQ(outer->performed, (std::vector<std::string>{"copy:"}));
  EXPECT_TRUE(inner->performed.empty());
}

}  // namespace
