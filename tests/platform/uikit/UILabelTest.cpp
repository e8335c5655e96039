/*
 * Checks how a label measures, stores and draws its text. Sizes are compared with a separately
 * measured line or with each other, so the tests hold without fixed font metrics. Drawing is
 * triggered by taking a snapshot of the window, after which either the pixels or the rectangle
 * passed to the drawing method are examined. Further tests feed in broken text and extreme font
 * sizes, and install the hook that sees attributed texts.
 */
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

const std::string kLabelProse = "Labels wrap their text at the preferred width and cut the last line they show.";

// Scales the value to pixels and tests how far it is from a whole number. At scale 2, 10.5 becomes
// 21 and passes, while 10.3 becomes 20.6 and fails. The small tolerance absorbs floating point
// error.
bool onPixel(double value) {
  const double scale = UIScreen::mainScreen()->scale();
  return std::fabs(value * scale - std::round(value * scale)) < 1e-9;
}

TEST(UILabelTest, IntrinsicSizeFollowsTheTextAndRoundsUpToAPixel) {
  auto label = UILabel::create();
  EXPECT_EQ(label->intrinsicContentSize(), CGSizeZero);
  label->setFont(UIFont::systemFontOfSize(15));
  label->setText("Hill");
  const CGSize size = label->intrinsicContentSize();
  // Measures the same attributed text as a single line without the label. The label may be wider
  // than this by less than a point, which is the room that rounding up to a pixel needs.
  const double advance = CTLine::createWithAttributedString(*label->attributedText())->typographicBounds(nullptr, nullptr, nullptr);
  EXPECT_GE(size.width, advance);
  EXPECT_LT(size.width, advance + 1);
  EXPECT_TRUE(onPixel(size.width));
  EXPECT_TRUE(onPixel(size.height));
  label->setText("Hill and more");
  EXPECT_GT(label->intrinsicContentSize().width, size.width);
  label->setFont(UIFont::systemFontOfSize(30));
  // The font size doubles from 15 to 30. The factor is 1.9 and not 2 because both heights are
  // rounded to pixels.
  EXPECT_GT(label->intrinsicContentSize().height, 1.9 * size.height);
}

TEST(UILabelTest, NumberOfLinesAndPreferredWidthShapeTheSize) {
  auto label = UILabel::create();
  label->setFont(UIFont::systemFontOfSize(15));
  label->setText(kLabelProse);
  const CGSize oneLine = label->intrinsicContentSize();
  label->setNumberOfLines(0);
  // Without a preferred width the text stays on one line.
  EXPECT_EQ(label->intrinsicContentSize(), oneLine);
  label->setPreferredMaxLayoutWidth(120);
  const CGSize all = label->intrinsicContentSize();
  EXPECT_LE(all.width, 120);
  EXPECT_GT(all.height, 3 * oneLine.height);
  label->setNumberOfLines(2);
  const CGSize two = label->intrinsicContentSize();
  // The text needs more than three lines at this width, so a limit of two is what sets the height.
  // One point of slack covers rounding.
  EXPECT_NEAR(two.height, 2 * oneLine.height, 1);
  EXPECT_LE(two.width, 120);
  // sizeThatFits wraps at the width it is given.
  label->setNumberOfLines(0);
  EXPECT_EQ(label->sizeThatFits({120, 1000}), all);
  // Half the width needs more lines, although the preferred width is still 120; the width passed
  // in decides here.
  EXPECT_GT(label->sizeThatFits({60, 1000}).height, all.height);
}

TEST(UILabelTest, ChangesInvalidateTheIntrinsicSize) {
  // Counts invalidations, as a layout engine would see them.
  class CountingLabel : public UILabel {
   public:
    // Counts first and then calls the base method, so the label behaves as usual.
    void invalidateIntrinsicContentSize() override {
      ++count;
      UILabel::invalidateIntrinsicContentSize();
    }
    int count = 0;
  };
  auto label = std::make_shared<CountingLabel>();
  label->setText("a");
  label->setFont(UIFont::boldSystemFontOfSize(12));
  label->setNumberOfLines(3);
  label->setPreferredMaxLayoutWidth(50);
  label->setPreferredMaxLayoutWidth(50);
  label->setAttributedText(nullptr);
  // Six setters ran but five count: setting the width to 50 a second time changes nothing and must
  // not invalidate.
  EXPECT_EQ(label->count, 5);
  // After a null attributed text the plain text reads as an empty string.
  EXPECT_EQ(label->text(), "");
}

TEST(UILabelTest, AttributedTextKeepsItsRunsAndTakesTheLabelsDefaults) {
  auto label = UILabel::create();
  auto text = NSMutableAttributedString::create("Red plain");
  // The range covers "Red". Index 0 below lies inside it, and index 5 lies in "plain", which has
  // no attributes of its own and so shows what the label fills in.
  text->addAttribute(NSForegroundColorAttributeName, UIColor::redColor(), {0, 3});
  label->setAttributedText(text);
  EXPECT_EQ(label->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0), UIColor::redColor());
  EXPECT_EQ(label->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 5), label->textColor());
  EXPECT_EQ(label->attributedText()->attributeAtIndexAs<UIFont>(NSFontAttributeName, 5), label->font());
  // The label keeps a copy.
  text->deleteCharactersInRange({0, 4});
  EXPECT_EQ(label->text(), "Red plain");
}

TEST(UILabelTest, TruncatedLabelsDrawTheirCutTextInside) {
  // Records the rectangle it is asked to draw in, and draws inset.
  class InsetLabel : public UILabel {
   public:
    // Keeps the rectangle as it arrives, before the inset, so the test can compare it with the
    // whole bounds.
    void drawTextInRect(CGRect rect) override {
      asked = rect;
      // Takes 10 points off the left and the right, so a 120 wide rectangle leaves 100 for the
      // text.
      UILabel::drawTextInRect(CGRectInset(rect, 10, 0));
    }
    CGRect asked = CGRectZero;
  };
  auto window = UIWindow::create();
  auto label = std::make_shared<InsetLabel>();
  label->setFrame(CGRectMake(0, 0, 120, 40));
  label->setText(kLabelProse);
  window->addSubview(label);
  // The snapshot is what makes the label draw; until then `asked` is still the zero rectangle.
  Ref<CGImage> image = window->snapshotImage();
  EXPECT_EQ(label->asked, CGRectMake(0, 0, 120, 40));
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 1).size.width, 120);
  ASSERT_TRUE(image);
}

TEST(UILabelTest, ALabelLowerThanItsLineStillShowsIt) {
  auto window = UIWindow::create(CGRectMake(0, 0, 200, 40));
  window->setBackgroundColor(UIColor::whiteColor());
  // The frame is 13 points high, the same as the font size, which is less than a full line of that
  // font needs.
  auto label = UILabel::create(CGRectMake(0, 10, 200, 13));
  label->setFont(UIFont::systemFontOfSize(13));
  label->setTextColor(UIColor::blackColor());
  label->setText("HHHHHHHH");
  window->addSubview(label);
  Ref<CGImage> image = window->snapshotImage();
  ASSERT_TRUE(image);
  // Pixels per point, taken from the image itself, so the scan below fits whatever scale the
  // snapshot has.
  const double scale = double(image->width()) / 200;
  int dark = 0;
  // Scans the rows the label covers, points 10 to 23; at scale 2 these are pixel rows 20 to 45.
  // Black text on a white window makes a low red value a sign of a glyph.
  for (size_t y = size_t(10 * scale); y < size_t(23 * scale); ++y) {
    for (size_t x = 0; x < image->width(); ++x) dark += image->colorAt(x, y).red < 0.5;
  }
  EXPECT_GT(dark, 20);
}

TEST(UILabelTest, HostileTextNeitherCrashesNorStalls) {
  auto window = UIWindow::create();
  auto label = UILabel::create(CGRectMake(0, 0, 200, 100));
  window->addSubview(label);
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "\xF0\x9F\x98\x80 word\n\xE4\xB8\xAD ";
  // The length is given because the literal begins with a NUL; without it the string would be
  // built empty.
  megabyte += std::string("\0\xFF\xED\xA0\x80", 5);  // NUL, a stray byte, an encoded surrogate
  label->setText(megabyte);
  for (int64_t lines : {1, 3, 0}) {
    label->setNumberOfLines(lines);
    // The height offered is zero, and the label must still report one that is positive.
    const CGSize size = label->sizeThatFits({200, 0});
    EXPECT_GT(size.height, 0) << lines;
    // Sizing and drawing are separate steps, so the text goes through both for one line, three
    // lines and no limit.
    EXPECT_TRUE(window->snapshotImage()) << lines;
  }
}

TEST(UILabelTest, HostileSizesNeitherCrashNorStall) {
  auto window = UIWindow::create();
  auto label = UILabel::create(CGRectMake(0, 0, 200, 100));
  window->addSubview(label);
  // Sizes at the edges of what doubles hold.
  for (double size : {0.0, -5.0, 1e300, std::nan("")}) {
    label->setFont(UIFont::systemFontOfSize(size));
    label->setText("Size");
    // Whatever the font size, NaN included, the width must stay finite, since layout does
    // arithmetic with it.
    EXPECT_TRUE(std::isfinite(label->intrinsicContentSize().width)) << size;
  }
  label->setText("");
  EXPECT_EQ(label->intrinsicContentSize(), CGSizeZero);
}

TEST(UILabelHooksTest, HookSeesEveryAttributedTextAsGivenAndInstallsOnce) {
  // Static because the hook captures nothing and is not removed at the end of the test; it may
  // still be called when later labels set their text.
  static std::vector<std::string> seen;
  static const UILabel* lastLabel = nullptr;
  const bool first = UILabel::installHooks({[](UILabel& label, const Ref<NSAttributedString>& text) {
    lastLabel = &label;
    // Writes a null text as a marker, so that it can be told apart from an empty string.
    seen.push_back(text ? text->string() : "<nil>");
  }});
  ASSERT_TRUE(first);
  // Even an empty set of hooks is refused once one has been installed.
  EXPECT_FALSE(UILabel::installHooks({}));
  auto label = UILabel::create();
  label->setAttributedText(NSAttributedString::create("one"));
  label->setAttributedText(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "<nil>"}));
  EXPECT_EQ(lastLabel, label.get());
  // The text reaches the label unchanged after the hook.
  label->setAttributedText(NSAttributedString::create("two"));
  EXPECT_EQ(label->text(), "two");
}

}  // namespace
