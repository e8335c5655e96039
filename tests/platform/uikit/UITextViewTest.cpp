#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"

namespace {

class Counter : public UITextViewDelegate {
 public:
  bool shouldChangeTextInRange(UITextView&, NSRange, const std::string& text) override { return text.size() < 1000; }
  void textViewDidChange(UITextView& view) override { lengths.push_back(view.utf16Text().size()); }
  std::vector<size_t> lengths;
};

TEST(UITextViewTest, TypedLinesWrapAndGrowTheFittingHeight) {
  auto window = UIWindow::create();
  auto view = UITextView::create(CGRectMake(0, 0, 160, 300));
  auto counter = std::make_shared<Counter>();
  view->setDelegate(counter);
  view->setFont(UIFont::systemFontOfSize(15));
  window->addSubview(view);
  const double empty = view->sizeThatFits({160, 0}).height;
  ASSERT_TRUE(view->becomeFirstResponder());
  UIKeyboard::typeText("One line");
  const double one = view->sizeThatFits({160, 0}).height;
  EXPECT_NEAR(one, empty, 1);
  // A newline is text here, and long text wraps at the width.
  UIKeyboard::typeText("\nand a second paragraph long enough to wrap at the width");
  EXPECT_GT(view->sizeThatFits({160, 0}).height, one + 2 * view->font()->lineHeight());
  // A paste the delegate refuses changes nothing.
  UIKeyboard::typeText(std::string(5000, 'x'));
  EXPECT_EQ(counter->lengths.size(), 2u);
  // The caret follows the end of the text, below the first line.
  EXPECT_GT(view->caretRectForPosition(view->utf16Text().size()).origin.y, view->caretRectForPosition(0).origin.y);
  EXPECT_TRUE(window->snapshotImage());
  view->resignFirstResponder();
}

}  // namespace
