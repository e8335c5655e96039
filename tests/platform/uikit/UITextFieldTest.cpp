/*
 * Follows typed text from the keyboard through the first responder to the field, its delegate and
 * its control events. The delegate writes down each call with its arguments, so one comparison
 * checks which questions were asked, in what order and with which ranges. Text goes in and out as
 * UTF-8, while ranges and caret positions count UTF-16 units, so an emoji takes two positions. The
 * first responder is shared by the whole process, so each test must leave none behind.
 */
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Records the delegate calls and refuses what it is told to.
class Journal : public UITextFieldDelegate {
 public:
  bool textFieldShouldBeginEditing(UITextField&) override { return note("shouldBegin", allowBegin); }
  void textFieldDidBeginEditing(UITextField&) override { note("didBegin"); }
  bool textFieldShouldEndEditing(UITextField&) override { return note("shouldEnd", allowEnd); }
  void textFieldDidEndEditing(UITextField&) override { note("didEnd"); }
  bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
    // The call is recorded even when it is refused. Just the text "!" is refused, which lets a
    // test try a refusal without changing the journal's settings.
    return note("change " + NSStringFromRange(range) + " '" + text + "'", text != "!");
  }
  bool textFieldShouldReturn(UITextField&) override { return note("return"); }

  // Logs the call and hands back the answer in one expression. The default answer is yes, so a
  // method that sets none, such as the one for return, agrees.
  bool note(const std::string& what, bool answer = true) {
    calls.push_back(what);
    return answer;
  }
  std::vector<std::string> calls;
  bool allowBegin = true;
  bool allowEnd = true;
};

class UITextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = UIWindow::create();
    field = UITextField::create(CGRectMake(10, 100, 200, 30));
    field->setDelegate(journal);
    window->addSubview(field);
  }
  void TearDown() override {
    // The field may still be editing when a test ends, and without this it would be the first
    // responder when the next one starts. The reference keeps it alive during the call.
    if (Ref<UIResponder> first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
  }

  Ref<UIWindow> window;
  Ref<UITextField> field;
  Ref<Journal> journal = std::make_shared<Journal>();
};

TEST_F(UITextFieldTest, TypingGoesToTheFirstResponderThroughItsDelegate) {
  // Nothing is first responder yet, so the keyboard has no one to type to and says so.
  EXPECT_FALSE(UIKeyboard::typeText("x"));
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(UIKeyboard::typeText("a\xF0\x9F\x98\x80"));
  UIKeyboard::typeText("!");  // refused by the delegate
  UIKeyboard::typeText("\xE4\xB8\xAD");
  EXPECT_EQ(field->text(), "a\xF0\x9F\x98\x80\xE4\xB8\xAD");
  // Backspace takes the CJK character, then the whole emoji pair.
  UIKeyboard::typeDeleteBackward();
  UIKeyboard::typeDeleteBackward();
  EXPECT_EQ(field->text(), "a");
  // Return asks the delegate and adds nothing.
  UIKeyboard::typeText("\n");
  // The delegate agreed to the return, yet the text gets no newline and editing goes on: this
  // field has no target for the exit event.
  EXPECT_EQ(field->text(), "a");
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(field->isEditing());
  // The letter and the emoji take 1 + 2 units, so the caret stands at 3. The refused "!" leaves it
  // there, and the next character goes in at 3 too. The first backspace removes {3, 1}; the second
  // removes {1, 2}, both halves of the emoji, since half a pair would be broken text. Deletions
  // are asked about like typing, with empty text.
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change {0, 0} 'a\xF0\x9F\x98\x80'",
                                                       "change {3, 0} '!'", "change {3, 0} '\xE4\xB8\xAD'",
                                                       "change {3, 1} ''", "change {1, 2} ''", "return", "shouldEnd",
                                                       "didEnd"}));
  // Out of editing, typing does nothing.
  field->insertText("z");
  EXPECT_EQ(field->text(), "a");
}

TEST_F(UITextFieldTest, ATapStartsEditingAndEditingSendsControlEvents) {
  ScopedManualClock clock;
  window->makeKeyAndVisible();
  std::vector<std::string> events;
  auto receiver = std::make_shared<UIResponder>();
  const std::pair<uint64_t, const char*> names[] = {{UIControlEventEditingDidBegin, "begin"},
                                                    {UIControlEventEditingChanged, "changed"},
                                                    {UIControlEventEditingDidEnd, "end"},
                                                    {UIControlEventEditingDidEndOnExit, "exit"}};
  for (auto [bit, name] : names) {
    // The lambda needs a variable of its own, since C++17 does not let it capture a structured
    // binding.
    std::string n = name;
    field->addTarget(receiver, n, bit, [&events, n](UIResponder&, NSObject*, UIEvent*) { events.push_back(n); });
  }
  UITouchDriver driver{window, clock.clock()};
  // The point lies inside the field, which covers x 10 to 210 and y 100 to 130.
  driver.tap({100, 115});
  // Work queued by the tap has to run before the field is checked.
  pumpMainUntilIdle();
  ASSERT_TRUE(field->isEditing());
  UIKeyboard::typeText("ok");
  // Return with a target for it ends editing: the keyboard goes.
  UIKeyboard::typeText("\n");
  EXPECT_FALSE(field->isEditing());
  // Two letters typed in one call send one change event. On return the exit event comes before the
  // end event, so a target hears why editing stops before it has stopped.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed", "exit", "end"}));
  EXPECT_EQ(field->text(), "ok");

  // A delegate answering NO to return keeps the field editing and sends nothing.
  events.clear();
  // Only the question about return is answered here; the rest falls to the base class, which lets
  // editing begin.
  struct Stay : UITextFieldDelegate {
    bool textFieldShouldReturn(UITextField&) override { return false; }
  };
  auto stay = std::make_shared<Stay>();
  field->setDelegate(stay);
  ASSERT_TRUE(field->becomeFirstResponder());
  UIKeyboard::typeText("\n");
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
}

TEST_F(UITextFieldTest, DelegatesCanRefuseToBeginOrEnd) {
  journal->allowBegin = false;
  // A refused beginning has no side effects: the call returns false and the keyboard stays away.
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(UIKeyboard::isVisible());
  journal->allowBegin = true;
  ASSERT_TRUE(field->becomeFirstResponder());
  journal->allowEnd = false;
  EXPECT_FALSE(field->resignFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  journal->allowEnd = true;
  // A field outside a window cannot edit.
  auto loose = UITextField::create();
  // This field was never added to a window, so it is turned down, with no delegate involved.
  EXPECT_FALSE(loose->becomeFirstResponder());
  // Leaving the window ends editing without asking.
  journal->allowEnd = false;
  // The delegate would refuse here, but a field that has left its window cannot stay first
  // responder, so removal does not depend on its answer.
  field->removeFromSuperview();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(UIKeyboard::isVisible());
}

TEST_F(UITextFieldTest, SecureEntryShowsBulletsAndKeepsTheText) {
  field->setSecureTextEntry(true);
  field->setText("pa\xF0\x9F\x98\x80");
  EXPECT_EQ(field->text(), "pa\xF0\x9F\x98\x80");
  ASSERT_TRUE(field->becomeFirstResponder());
  // Three bullets: the caret after the last sits three bullet widths in.
  const double one = field->caretRectForPosition(1).origin.x - field->caretRectForPosition(0).origin.x;
  // The text is 2 + 2 = 4 units long, so position 4 is its end, but it shows three bullets because
  // the emoji counts as one character.
  EXPECT_NEAR(field->caretRectForPosition(4).origin.x - field->caretRectForPosition(0).origin.x, 3 * one, 1e-6);
  field->setSecureTextEntry(false);
  EXPECT_GT(field->caretRectForPosition(4).origin.x - field->caretRectForPosition(0).origin.x, 3 * one);
}

TEST_F(UITextFieldTest, RightViewShowsByModeAndNarrowsTheText) {
  auto button = UIView::create(CGRectMake(0, 0, 24, 24));
  field->setRightView(button);
  // In this mode the view joins the field's hierarchy when editing starts; until then it has no
  // superview and the text keeps the full 200 points.
  field->setRightViewMode(UITextFieldViewModeWhileEditing);
  field->layoutIfNeeded();
  EXPECT_EQ(button->superview(), nullptr);
  EXPECT_EQ(field->textRectForBounds(field->bounds()).size.width, 200);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->layoutIfNeeded();
  EXPECT_EQ(button->superview(), field);
  // Flush right and centred: x is 200 - 24 = 176 and y is (30 - 24) / 2 = 3. The text gets the 176
  // points left of it.
  EXPECT_EQ(button->frame(), CGRectMake(176, 3, 24, 24));
  EXPECT_EQ(field->editingRectForBounds(field->bounds()).size.width, 176);
}

TEST_F(UITextFieldTest, PlaceholderAndTextSizeTheField) {
  field->setFont(UIFont::systemFontOfSize(15));
  field->setPlaceholder("Email address");
  const CGSize placeholder = field->intrinsicContentSize();
  EXPECT_GT(placeholder.width, 50);
  // One line of the font, rounded up to a whole screen pixel.
  EXPECT_EQ(placeholder.height, ceilToScreenPixel(field->font()->lineHeight()));
  field->setText("a");
  // Once there is text the placeholder no longer counts, so a single letter makes the field
  // narrower.
  EXPECT_LT(field->intrinsicContentSize().width, placeholder.width);
  // A long placeholder is drawn cut, without trouble.
  field->setText("");
  field->setPlaceholder(std::string(100000, 'w'));
  // Taking a snapshot forces the field to draw, which is where a very long line would cause
  // trouble.
  EXPECT_TRUE(window->snapshotImage());
}

}  // namespace
