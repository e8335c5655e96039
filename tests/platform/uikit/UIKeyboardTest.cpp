/*
 * Checks that the keyboard follows the first responder. One test records the frame change
 * notifications while editing starts, moves to another field and ends; the other reads the visible
 * flag while a text view switches between editable and read-only. The recording observer reads the
 * frames, the timing and the current first responder inside the callback, so it captures the state
 * at the moment of posting.
 */
#include "platform/uikit/UIKeyboard.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

namespace {

TEST(UIKeyboardTest, PostsFrameChangesWhenEditingStartsAndEnds) {
  auto window = UIWindow::create();
  auto first = UITextField::create(CGRectMake(0, 0, 100, 30));
  auto second = UITextField::create(CGRectMake(0, 40, 100, 30));
  window->addSubview(first);
  window->addSubview(second);
  std::vector<std::pair<CGRect, CGRect>> frames;
  std::vector<double> durations;
  std::vector<int64_t> curves;
  std::vector<Ref<UIResponder>> responders;
  // Its address is the observer's identity, for adding and for removing; the value is not used.
  int observer = 0;
  NSNotificationCenter::defaultCenter()->addObserver(
      &observer,
      [&](const Ref<NSNotification>& n) {
        // The user info carries both frames as strings, so they are parsed back before they are
        // compared.
        frames.emplace_back(CGRectFromString(n->userInfo()[UIKeyboardFrameBeginUserInfoKey].string()),
                            CGRectFromString(n->userInfo()[UIKeyboardFrameEndUserInfoKey].string()));
        durations.push_back(n->userInfo()[UIKeyboardAnimationDurationUserInfoKey].asDouble());
        curves.push_back(n->userInfo()[UIKeyboardAnimationCurveUserInfoKey].asInt64());
        responders.push_back(UIResponder::currentFirstResponder());
      },
      UIKeyboardWillChangeFrameNotification);
  const CGRect screen = window->bounds();
  ASSERT_TRUE(first->becomeFirstResponder());
  // Moving between fields keeps the keyboard up: nothing is posted.
  ASSERT_TRUE(second->becomeFirstResponder());
  ASSERT_TRUE(second->resignFirstResponder());
  // The default center outlives this test and the callback refers to locals, so it is removed
  // before they go.
  NSNotificationCenter::defaultCenter()->removeObserver(&observer);
  // Three responder changes give two notifications, one for going up and one for going down.
  ASSERT_EQ(frames.size(), 2u);
  const CGRect up = frames[0].second;
  EXPECT_EQ(CGRectGetMaxY(up), CGRectGetMaxY(screen));
  EXPECT_EQ(up.size.width, screen.size.width);
  EXPECT_GT(up.size.height, 200);
  // A hidden keyboard has its top on the lower edge of the screen. The rise starts there and the
  // fall ends there.
  EXPECT_EQ(frames[0].first.origin.y, CGRectGetMaxY(screen));
  EXPECT_EQ(frames[1].first, up);
  EXPECT_EQ(frames[1].second.origin.y, CGRectGetMaxY(screen));
  EXPECT_EQ(durations, (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ(curves, (std::vector<int64_t>{7, 7}));
  // Both changes are told while the input is still first responder.
  EXPECT_EQ(responders, (std::vector<Ref<UIResponder>>{first, second}));
}

TEST(UIKeyboardTest, ReadOnlyTextViewsBringNoKeyboard) {
  auto window = UIWindow::create();
  auto view = UITextView::create(CGRectMake(0, 0, 100, 100));
  window->addSubview(view);
  view->setEditable(false);
  // The refusal must also leave the keyboard down, which the next line reads from the global
  // state.
  EXPECT_FALSE(view->becomeFirstResponder());
  EXPECT_FALSE(UIKeyboard::isVisible());
  view->setEditable(true);
  ASSERT_TRUE(view->becomeFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  // Making it read-only while editing ends the editing.
  view->setEditable(false);
  EXPECT_FALSE(UIKeyboard::isVisible());
}

}  // namespace
