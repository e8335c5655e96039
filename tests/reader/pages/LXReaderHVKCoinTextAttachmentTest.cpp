/*
 * These tests check a coin glyph that lives in attributed text as an attachment and takes its size
 * and colour from the attributes at its own index. Most build a short string around a coin and ask
 * the attachment for its bounds or image with that string passed in. Others give the string to a
 * label, which makes itself the container of coins that have none, so that the attachment can find
 * the text on its own. The last test covers the states in which the attachment ends the process.
 */
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"

namespace {

// The index must be that of the attachment character itself, since the attribute covers just that
// one place.
Ref<LXReaderHVKCoinTextAttachment> coinOf(const NSAttributedString& text, uint64_t index) {
  return text.attributeAtIndexAs<LXReaderHVKCoinTextAttachment>(NSAttachmentAttributeName, index);
}

// A coin at index 1 of "x" + coin + "y", with the attributes over all of it.
Ref<NSMutableAttributedString> textWithCoin(NSAttributes attributes, uint64_t sizeClass = 0) {
  auto text = NSMutableAttributedString::create("x");
  text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(sizeClass));
  text->appendAttributedString(NSAttributedString("y"));
  // The attributes go on after the three pieces are joined, over the range {0, 3}, so the coin's
  // own character carries them too; that is where the attachment looks.
  for (const auto& [name, value] : attributes) text->addAttribute(name, value, {0, text->length()});
  return text;
}

TEST(LXReaderHVKCoinTextAttachmentTest, AutomaticSizeFollowsTheFontAtItsPlace) {
  const Ref<UIImage> small = UIImage::imageNamed("ic_hvkcoin_s");
  const Ref<UIImage> regular = UIImage::imageNamed("ic_hvkcoin");
  ASSERT_TRUE(small && regular);
  struct Row {
    std::optional<double> fontSize;
    uint64_t sizeClass;
    CGSize expected;
  };
  const Row rows[] = {
      {13, 0, small->size()},      // 13 pt is not above 13: small
      {13.5, 0, regular->size()},  // above 13: regular
      {14, 0, regular->size()},
      {std::nullopt, 0, regular->size()},  // no font: the standard system size (14)
      {40, 1, small->size()},              // a chosen class overrides the font
      {8, 2, regular->size()},
  };
  for (const Row& row : rows) {
    NSAttributes attributes;
    // A row without a size leaves the font attribute out altogether, which is a different case
    // from a font of standard size.
    if (row.fontSize) attributes[NSFontAttributeName] = UIFont::systemFontOfSize(*row.fontSize);
    auto text = textWithCoin(attributes, row.sizeClass);
    auto coin = coinOf(*text, 1);
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->attachmentBoundsForCharacterIndex(*text, 1).size, row.expected)
        << "font " << row.fontSize.value_or(-1) << " class " << row.sizeClass;
    // Image and bounds are separate calls that must choose the same size, or the glyph would be
    // drawn stretched.
    EXPECT_EQ(coin->imageForCharacterIndex(*text, 1)->size(), row.expected);
  }
}

TEST(LXReaderHVKCoinTextAttachmentTest, GlyphTakesTheTextColourOrBlack) {
  // The second round sets no colour, so the glyph must fall back to black. Red and black differ in
  // the red channel alone, hence the one expectation that varies.
  for (bool red : {true, false}) {
    NSAttributes attributes;
    if (red) attributes[NSForegroundColorAttributeName] = UIColor::redColor();
    auto text = textWithCoin(attributes, 2);
    Ref<UIImage> image = coinOf(*text, 1)->imageForCharacterIndex(*text, 1);
    const CGImage& pixels = *image->CGImage();
    // The coin's rim is solid; its corners are clear.
    const CGColor rim = pixels.colorAt(pixels.width() / 2, 1);
    EXPECT_GT(rim.alpha, 0.9);
    EXPECT_NEAR(rim.red, red ? 1 : 0, 0.02);
    EXPECT_NEAR(rim.green, 0, 0.02);
    EXPECT_NEAR(rim.blue, 0, 0.02);
    // Tinting has to keep the picture's transparency; a plain colour fill would turn the corner
    // solid.
    EXPECT_LT(pixels.colorAt(0, 0).alpha, 0.1);
  }
}

TEST(LXReaderHVKCoinTextAttachmentTest, BoundsSitOneDevicePixelBelowTheBaseline) {
  // One pixel in points is 1 divided by the screen scale: 1/2, 1/3 and 1 for the three profiles,
  // negative because the glyph drops below the baseline.
  const struct {
    const char* device;
    double y;
  } rows[] = {{"iphone-4.7", -0.5}, {"iphone-5.5", -1.0 / 3}, {"ipad", -1}};
  for (const auto& row : rows) {
    // The profile is bound to this scope, so the bounds must be asked for before the iteration
    // ends.
    ScopedDeviceProfile device(row.device);
    auto text = textWithCoin({});
    const CGRect bounds = coinOf(*text, 1)->attachmentBoundsForCharacterIndex(*text, 1);
    EXPECT_DOUBLE_EQ(bounds.origin.y, row.y) << row.device;
    EXPECT_EQ(bounds.origin.x, 0);
  }
}

TEST(LXReaderHVKCoinTextAttachmentTest, LabelBindsItsUnboundCoinsAndLeavesOthers) {
  auto label = UILabel::create();
  auto button = UIButton::create();
  auto text = NSMutableAttributedString::create("a ");
  text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment());
  text->appendAttributedString(NSAttributedString(" b "));
  text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(1));
  text->appendAttributedString(NSAttributedString(" c "));
  // This coin already has a container, the button, which the label must not replace.
  text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(0, button));
  // "a " fills 0 and 1, so the first coin is at 2; " b " fills 3 to 5, the second is at 6; " c "
  // fills 7 to 9, the third is at 10.
  const uint64_t first = 2, second = 6, third = 10;
  ASSERT_TRUE(coinOf(*text, first) && coinOf(*text, second) && coinOf(*text, third));

  label->setAttributedText(text);
  EXPECT_EQ(coinOf(*text, first)->container(), label);
  EXPECT_EQ(coinOf(*text, second)->container(), label);
  EXPECT_EQ(coinOf(*text, third)->container(), button);
  // The label's own copy shares the attachments, which read the label's text.
  EXPECT_EQ(coinOf(*label->attributedText(), first), coinOf(*text, first));
  EXPECT_TRUE(coinOf(*text, first)->imageForContainerAtCharacterIndex(first));

  // Empty and missing texts pass straight through.
  label->setAttributedText(std::make_shared<NSAttributedString>());
  EXPECT_EQ(label->text(), "");
  label->setAttributedText(nullptr);
  EXPECT_EQ(label->text(), "");

  // The container is weak: it goes with the label.
  Ref<LXReaderHVKCoinTextAttachment> coin = coinOf(*text, first);
  // The local reference keeps the coin alive while its label goes, so the container can be seen to
  // turn empty.
  label = nullptr;
  text = nullptr;
  EXPECT_FALSE(coin->container());
}

TEST(LXReaderHVKCoinTextAttachmentTest, PrefixedTitleHasCoinAndBlankOnlyWhenNotEmpty) {
  auto empty = lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(NSAttributedString(""));
  EXPECT_EQ(empty->length(), 0u);
  auto priced = lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(NSAttributedString("128"));
  // One coin, one blank and the three digits of "128" make five characters.
  ASSERT_EQ(priced->length(), 5u);
  auto coin = coinOf(*priced, 0);
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->sizeClass(), 2u);
  // The first unit is the attachment character, so the comparison starts after it.
  EXPECT_EQ(priced->utf16().substr(1), u" 128");
}

TEST(LXReaderHVKCoinTextAttachmentTest, LabelBindsTwentyThousandCoinsInOnePass) {
  // Each round appends a coin and " 1", three characters, so the coins sit at 0, 3, 6 and so on in
  // a text of 60,000. Searching from the start again for each coin would make the work grow with
  // the square of the count.
  auto text = NSMutableAttributedString::create();
  const size_t count = 20000;
  for (size_t i = 0; i < count; ++i) {
    text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment());
    text->appendAttributedString(NSAttributedString(" 1"));
  }
  auto label = UILabel::create();
  label->setAttributedText(text);
  size_t bound = 0;
  // The comparison adds 1 for each coin bound to this label, so the sum equals the count when none
  // was missed.
  for (uint64_t i = 0; i < text->length(); i += 3) bound += coinOf(*text, i)->container() == label;
  EXPECT_EQ(bound, count);
}

TEST(LXReaderHVKCoinTextAttachmentDeathTest, UnknownSizeClassOrContainerStops) {
  // Class 7 is accepted when the coin is made; the stop comes when the image is asked for.
  auto text = textWithCoin({}, 7);
  EXPECT_DEATH(coinOf(*text, 1)->imageForCharacterIndex(*text, 1), "Unrecognized size class 7.");
  auto unbound = std::make_shared<LXReaderHVKCoinTextAttachment>();
  EXPECT_DEATH(unbound->imageForContainerAtCharacterIndex(0), "Failed to retrieve attributed string.");
  // Held in a local because the container reference is weak: a temporary would be gone at once,
  // and the coin would look unbound instead of wrongly bound.
  auto object = std::make_shared<NSObject>();
  auto odd = std::make_shared<LXReaderHVKCoinTextAttachment>(0, object);
  EXPECT_DEATH(odd->imageForContainerAtCharacterIndex(0), "Invalid container");
}

}  // namespace
