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

namespace {

TEST(UITextViewTest, TypingPastTheBottomScrollsTheCaretIntoSight) {
  auto window = UIWindow::create(CGRectMake(0, 0, 200, 200));
  window->makeKeyAndVisible();
  window->setBackgroundColor(UIColor::whiteColor());
  auto view = UITextView::create(CGRectMake(0, 0, 200, 80));
  view->setFont(UIFont::systemFontOfSize(15));
  window->addSubview(view);
  ASSERT_TRUE(view->becomeFirstResponder());
  for (int i = 0; i < 20; ++i) UIKeyboard::typeText(i ? "\nline" : "line");
  window->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(view->contentSize().height, view->sizeThatFits({200, 0}).height);
  ASSERT_GT(view->contentSize().height, 80);
  const CGRect caret = view->caretRectForPosition(view->selectedRange().location);
  const double top = view->contentOffset().y;
  EXPECT_GT(top, 0);
  EXPECT_GE(caret.origin.y, top);
  EXPECT_LE(CGRectGetMaxY(caret), top + 80 + 1e-9);

  // What shows is the end of the text: dark pixels near the bottom of the view.
  Ref<CGImage> image = window->snapshotImage();
  ASSERT_TRUE(image);
  const double scale = double(image->width()) / 200;
  auto darkInRow = [&](double y) {
    int dark = 0;
    for (double x = 0; x < 200; x += 0.5)
      if ((image->pixelAt(size_t(x * scale), size_t(y * scale)) & 0xff) < 0x60) ++dark;
    return dark;
  };
  int dark = 0;
  for (double y = caret.origin.y - top; y < CGRectGetMaxY(caret) - top; y += 0.5) dark += darkInRow(y);
  EXPECT_GT(dark, 10);
  // The scroll view moved the content, not the view.
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 0);
  view->resignFirstResponder();
}

}  // namespace
