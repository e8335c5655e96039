/*
 * Checks text layout from attributed strings through lines and frames to painted pixels. A
 * framesetter is made from a string and yields frames for a given rectangle, and each frame holds
 * its lines and their baseline origins; a single line can also be made and truncated without a
 * frame. Many checks compare one measurement with another instead of with fixed numbers, so they
 * rest little on the exact metrics of a font. Passing INFINITY as the height lets a frame take the
 * whole text.
 */
#include "platform/uikit/CTFramesetter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"

namespace {

// The style key is added only when a style is given, so plain strings are laid out with the
// default paragraph settings.
NSAttributes font(double size, Ref<NSParagraphStyle> style = nullptr) {
  NSAttributes attributes{{NSFontAttributeName, UIFont::systemFontOfSize(size)}};
  if (style) attributes[NSParagraphStyleAttributeName] = style;
  return attributes;
}

Ref<NSParagraphStyle> style(NSLineBreakMode mode, NSTextAlignment alignment = NSTextAlignmentNatural) {
  auto s = std::make_shared<NSParagraphStyle>();
  s->lineBreakMode = mode;
  s->alignment = alignment;
  return s;
}

// The height of 0 sets no limit: wrapped text still reports the height of all its lines.
CGSize measure(const std::string& text, double width, uint64_t options = NSStringDrawingUsesLineFragmentOrigin,
               const NSAttributes& attributes = font(15)) {
  return boundingRectWithSize(text, {width, 0}, options, attributes).size;
}

const std::string kProse =
    "The quick brown fox jumps over the lazy dog while the cat watches from the warm windowsill.";

TEST(CTFramesetterTest, BoundsGrowWithTextAndWrapAtTheWidth) {
  const CGSize one = measure("Hello", 1000);
  const CGSize two = measure("Hello, world", 1000);
  EXPECT_GT(one.width, 0);
  EXPECT_GT(two.width, one.width);
  EXPECT_EQ(two.height, one.height);
  const CGSize wrapped = measure(kProse, 120);
  EXPECT_LE(wrapped.width, 120);
  EXPECT_GT(wrapped.height, 4 * one.height);
  // Without the line-fragment option the text is one line.
  EXPECT_EQ(measure(kProse, 120, 0).height, one.height);
  // Empty text has no line at all, so it does not even take the height of one.
  EXPECT_EQ(measure("", 100).height, 0);
}

// The first string is nine bytes of UTF-8 but three ideographs, so at 20 points it must measure 3
// * 20 = 60.
TEST(CTFramesetterTest, ChineseFallsBackToTheCjkFace) {
  // The CJK face's ideographs are one em wide; Liberation Sans has none.
  EXPECT_NEAR(measure("\xE4\xB8\xAD\xE6\x96\x87\xE4\xB9\xA6", 1000, 0, font(20)).width, 60, 1e-6);
  // The emoji is in no face of the table: it still measures, as a missing glyph.
  EXPECT_GT(measure("\xF0\x9F\x98\x80", 1000).width, 0);
}

TEST(CTFramesetterTest, FramesHoldTheLinesThatFit) {
  auto setter = CTFramesetter::createWithAttributedString(NSAttributedString(kProse, font(15)));
  // The range {0, 0} stands for the whole text, as the visible range below confirms.
  Ref<CTFrame> all = setter->createFrame({0, 0}, CGRectMake(0, 0, 100, INFINITY));
  ASSERT_GT(all->lines().size(), 4u);
  EXPECT_EQ(all->visibleStringRange().length, NSAttributedString(kProse).length());
  // Lines cover the text in order, and baselines go down.
  uint64_t next = 0;
  for (size_t i = 0; i < all->lines().size(); ++i) {
    // Starting exactly where the previous line ended means no character is dropped or doubled at a
    // break, the spaces there included.
    EXPECT_EQ(all->lines()[i]->stringRange().location, next);
    next = all->lines()[i]->stringRange().end();
    if (i > 0) {
      EXPECT_GT(all->lineOrigins()[i].y, all->lineOrigins()[i - 1].y);
    }
  }
  double ascent = 0, descent = 0;
  // The lines share one font, so the first line's descent also serves for the second. Its baseline
  // plus that descent, with 1 point to spare, is just enough height for two lines.
  all->lines()[0]->typographicBounds(&ascent, &descent, nullptr);
  // A height for two lines holds two; a limit of three lines holds three.
  Ref<CTFrame> two = setter->createFrame({0, 0}, CGRectMake(0, 0, 100, all->lineOrigins()[1].y + descent + 1));
  EXPECT_EQ(two->lines().size(), 2u);
  EXPECT_EQ(two->visibleStringRange().length, all->lines()[1]->stringRange().end());
  EXPECT_EQ(setter->createFrame({0, 0}, CGRectMake(0, 0, 100, INFINITY), {3, false})->lines().size(), 3u);
  // When not even one line fits, the result is a frame without lines, not a null frame.
  EXPECT_EQ(setter->createFrame({0, 0}, CGRectMake(0, 0, 100, 1))->lines().size(), 0u);
}

TEST(CTFramesetterTest, TruncatedLastLineEndsInAnEllipsis) {
  const NSAttributedString text(kProse, font(15, style(NSLineBreakByTruncatingTail)));
  auto setter = CTFramesetter::createWithAttributedString(text);
  Ref<CTFrame> frame = setter->createFrame({0, 0}, CGRectMake(0, 0, 150, INFINITY), {2, true});
  ASSERT_EQ(frame->lines().size(), 2u);
  EXPECT_LE(frame->usedSize().width, 150);
  // The last line stands for the rest of the text and ends in "…".
  EXPECT_EQ(frame->lines()[1]->stringRange().end(), text.length());
  const Ref<CTLine> line = CTLine::createWithAttributedString(text);
  const Ref<CTLine> cut = line->truncatedLine(80, kCTLineTruncationEnd);
  EXPECT_LE(cut->typographicBounds(nullptr, nullptr, nullptr), 80);
  // The lower bound catches a cut that removes more than it has to: the truncated line should
  // nearly fill its 80 points.
  EXPECT_GT(cut->typographicBounds(nullptr, nullptr, nullptr), 60);
  // Text that fits is not cut.
  const Ref<CTLine> fits = CTLine::createWithAttributedString(NSAttributedString("Hi", font(15)));
  EXPECT_EQ(fits->truncatedLine(80, kCTLineTruncationEnd)->typographicBounds(nullptr, nullptr, nullptr),
            fits->typographicBounds(nullptr, nullptr, nullptr));
  // A break in the rest counts as text left out: "…" follows the first paragraph.
  const Ref<CTLine> broken = CTLine::createWithAttributedString(NSAttributedString("Hi\nthere", font(15)));
  EXPECT_GT(broken->truncatedLine(80, kCTLineTruncationEnd)->typographicBounds(nullptr, nullptr, nullptr),
            fits->typographicBounds(nullptr, nullptr, nullptr));
}

TEST(CTFramesetterTest, ParagraphStyleSetsLineHeightsAndSpacing) {
  auto base = CTFramesetter::createWithAttributedString(NSAttributedString(kProse, font(15)))
                  ->createFrame({0, 0}, CGRectMake(0, 0, 100, INFINITY));
  // The distance between baselines without a style is the yardstick for the cases that are
  // relative to the font.
  const double natural = base->lineOrigins()[1].y - base->lineOrigins()[0].y;
  // Each case changes one field of a fresh style; step is the baseline distance it should produce.
  // A minimum of 30 stretches the lines and a maximum of 12 squeezes them, whatever the font asks
  // for.
  struct Case {
    const char* name;
    std::function<void(NSParagraphStyle&)> set;
    double step;
  };
  const std::vector<Case> cases = {
      {"line spacing", [](auto& s) { s.lineSpacing = 4; }, natural + 4},
      {"minimum line height", [](auto& s) { s.minimumLineHeight = 30; }, 30},
      {"maximum line height", [](auto& s) { s.maximumLineHeight = 12; }, 12},
      {"multiple", [](auto& s) { s.lineHeightMultiple = 2; }, 2 * natural},
  };
  for (const Case& c : cases) {
    auto s = std::make_shared<NSParagraphStyle>();
    c.set(*s);
    auto frame = CTFramesetter::createWithAttributedString(NSAttributedString(kProse, font(15, s)))
                     ->createFrame({0, 0}, CGRectMake(0, 0, 100, INFINITY));
    EXPECT_NEAR(frame->lineOrigins()[2].y - frame->lineOrigins()[1].y, c.step, 1e-6) << c.name;
  }
}

TEST(CTFramesetterTest, JustifiedLinesFillTheWidthButTheLast) {
  auto frame = CTFramesetter::createWithAttributedString(
                   NSAttributedString(kProse, font(15, style(NSLineBreakByWordWrapping, NSTextAlignmentJustified))))
                   ->createFrame({0, 0}, CGRectMake(0, 0, 160, INFINITY));
  ASSERT_GT(frame->lines().size(), 2u);
  // Writing i + 1 < size() leaves out the last line, which justification does not stretch.
  for (size_t i = 0; i + 1 < frame->lines().size(); ++i) {
    EXPECT_NEAR(frame->lines()[i]->typographicBounds(nullptr, nullptr, nullptr), 160, 0.01) << i;
  }
  EXPECT_LT(frame->lines().back()->typographicBounds(nullptr, nullptr, nullptr), 150);
}

TEST(CTFramesetterTest, AttachmentsTakeTheirBoundsInTheLine) {
  auto attachment = std::make_shared<NSTextAttachment>();
  attachment->bounds = CGRectMake(0, -2, 30, 14);
  auto text = std::make_shared<NSMutableAttributedString>("ab", font(15));
  // Measured before the insertions, so that the attachments' widths can be told from those of the
  // letters.
  const double plain = CTLine::createWithAttributedString(*text)->typographicBounds(nullptr, nullptr, nullptr);
  // The attachment goes in as one character between the two letters, which makes the length 3 and
  // widens the line by its 30 points.
  text->insertAttributedString(*NSTextAttachment::attributedStringWithAttachment(attachment), 1);
  EXPECT_EQ(text->length(), 3u);
  EXPECT_NEAR(CTLine::createWithAttributedString(*text)->typographicBounds(nullptr, nullptr, nullptr), plain + 30, 1e-3);

  // A box with a width and no height is a gap of that width.
  auto gap = std::make_shared<NSTextAttachment>();
  gap->bounds = CGRectMake(0, 0, 10, 0);
  // The gap lands in front of the first attachment, and the widths add up: 30 + 10 = 40 over the
  // plain text.
  text->insertAttributedString(*NSTextAttachment::attributedStringWithAttachment(gap), 1);
  EXPECT_NEAR(CTLine::createWithAttributedString(*text)->typographicBounds(nullptr, nullptr, nullptr), plain + 40, 1e-3);
}

TEST(CTFramesetterTest, DrawingPaintsTheTextColour) {
  UIGraphicsBeginImageContextWithOptions({120, 30}, true, 1);
  // On white, an unpainted pixel has full green and blue, so it cannot pass for red in the count
  // below.
  UIGraphicsGetCurrentContext()->setFillColor({1, 1, 1, 1});
  UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 120, 30));
  NSAttributes attributes = font(20);
  attributes[NSForegroundColorAttributeName] = UIColor::redColor();
  attributes[NSUnderlineStyleAttributeName] = double(NSUnderlineStyleSingle);
  drawInRect("HHHH", CGRectMake(5, 2, 110, 26), attributes);
  // The image has to be taken before the context is ended, while it is still the current one.
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(image);
  // Somewhere a stem of an H is red.
  int red = 0;
  const CGImage& bitmap = *image->CGImage();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      const uint32_t p = bitmap.pixelAt(x, y);
      // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. The tight limits
      // skip the pale pixels where glyph edges blend into the white.
      if (((p >> 16) & 0xff) > 230 && ((p >> 8) & 0xff) < 25 && (p & 0xff) < 25) ++red;
    }
  }
  EXPECT_GT(red, 40);
}

TEST(CTFramesetterTest, AMegabyteMeasuresAndDrawsInLinearTime) {
  std::string text;
  text.reserve(1 << 20);
  while (text.size() < (1u << 20)) text += "word \xE4\xB8\xAD\xE6\x96\x87 longerword ";
  NSAttributedString string(text, font(12));
  auto setter = CTFramesetter::createWithAttributedString(string);
  Ref<CTFrame> frame = setter->createFrame({0, 0}, CGRectMake(0, 0, 300, INFINITY));
  // About 40,000 repeats of the phrase go in, so a step that is quadratic in the text or in its
  // lines would make this test very slow.
  EXPECT_GT(frame->lines().size(), 10000u);
  EXPECT_EQ(frame->visibleStringRange().length, string.length());
  // One unwrapped line of it, truncated, and drawn where only a window shows.
  EXPECT_LE(CTLine::createWithAttributedString(string)->truncatedLine(200, kCTLineTruncationMiddle)->typographicBounds(
                nullptr, nullptr, nullptr),
            200);
  UIGraphicsBeginImageContextWithOptions({300, 200}, false, 1);
  // The rectangle has no lower end, but the bitmap shows only its first 200 points.
  drawInRect(string, CGRectMake(0, 0, 300, INFINITY));
  UIGraphicsEndImageContext();
}

}  // namespace
