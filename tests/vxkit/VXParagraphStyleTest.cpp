/*
 * Checks paragraph styles in each form they take: as kit objects with defaults and copies, as an
 * archive, as the record handed to the engine, and as a conversion from platform styles. Kit
 * styles measure indents and spacing in em, so the platform conversion needs a font size to divide
 * by. Several checks pin values that stored data or the engine depends on, such as key spellings,
 * entry order and entry sizes.
 */
#include "vxkit/VXParagraphStyle.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(VXParagraphStyleTest, NewStylesHaveTheDefaults) {
  // The three ways to get a fresh style, among them a mutable one held through its base type, must
  // agree on each default.
  for (const Ref<VXParagraphStyle>& style :
       {std::make_shared<VXParagraphStyle>(), VXParagraphStyle::defaultParagraphStyle(),
        Ref<VXParagraphStyle>(VXMutableParagraphStyle::defaultParagraphStyle())}) {
    EXPECT_EQ(style->textAlignment(), VXTextAlignmentLeft);
    EXPECT_EQ(style->lineBreakMode(), VXLineBreakModeWordWrapping);
    EXPECT_EQ(style->firstLineHeadIndent(), 0);
    EXPECT_EQ(style->headIndent(), 0);
    EXPECT_EQ(style->tailIndent(), 0);
    EXPECT_EQ(style->minLineHeightMultiple(), 1.0);
    EXPECT_EQ(style->naturalLineHeightMultiple(), 1.0);
    EXPECT_EQ(style->paragraphSpacingBefore(), 0);
    EXPECT_EQ(style->paragraphSpacing(), 0);
    EXPECT_FALSE(style->allowsHyphenation());
    EXPECT_FALSE(style->insertSpacesBetweenCJKAndLatin());
    EXPECT_TRUE(style->tailorableIdeographicsWords());
    EXPECT_TRUE(style->shouldDetectURL());
    EXPECT_TRUE(style->shouldDetectEmail());
  }
  EXPECT_TRUE(VXMutableParagraphStyle::defaultParagraphStyle()->isMutable());
}

TEST(VXParagraphStyleTest, CopiesFollowMutability) {
  Ref<VXParagraphStyle> immutable = VXParagraphStyle::defaultParagraphStyle();
  // An immutable style is its own copy: the same object comes back, as the pointers show.
  EXPECT_EQ(immutable->copy(), immutable);
  Ref<VXMutableParagraphStyle> mutableStyle = immutable->mutableCopy();
  EXPECT_NE(Ref<VXParagraphStyle>(mutableStyle), immutable);
  mutableStyle->setTextAlignment(VXTextAlignmentCenter);
  mutableStyle->setHeadIndent(2.5);
  mutableStyle->setShouldDetectEmail(false);
  // Copying a mutable style gives a separate immutable object, so later changes to the original
  // cannot reach it. The settings are therefore compared by value, the objects by pointer.
  Ref<VXParagraphStyle> frozen = mutableStyle->copy();
  EXPECT_FALSE(frozen->isMutable());
  EXPECT_NE(frozen, Ref<VXParagraphStyle>(mutableStyle));
  EXPECT_TRUE(frozen->hasSameSettings(*mutableStyle));
  EXPECT_NE(mutableStyle->mutableCopy(), mutableStyle);
}

TEST(VXParagraphStyleTest, ArchiveRoundTripKeepsEverySettingUnderTheStoredKeys) {
  Ref<VXMutableParagraphStyle> style = VXMutableParagraphStyle::defaultParagraphStyle();
  // The values set here differ from the defaults. The e-mail setting stays true, which also
  // reveals a lost key, because a missing key decodes as false.
  style->setTextAlignment(VXTextAlignmentJustified);
  style->setLineBreakMode(VXLineBreakModeTruncatingTail);
  style->setFirstLineHeadIndent(2);
  style->setHeadIndent(0.5);
  style->setTailIndent(-1.25);
  style->setMinLineHeightMultiple(1.5);
  style->setNaturalLineHeightMultiple(1.2);
  style->setParagraphSpacingBefore(0.75);
  style->setParagraphSpacing(1);
  style->setAllowsHyphenation(true);
  style->setInsertSpacesBetweenCJKAndLatin(true);
  style->setTailorableIdeographicsWords(false);
  style->setShouldDetectURL(false);
  Value archive;
  style->encodeWithCoder(archive);
  // The stored key has no s after "Ideographic", unlike the setter. Were the key renamed to match,
  // archives with the stored spelling would decode this setting as false.
  EXPECT_TRUE(archive["tailorableIdeographicWords"].isBool());
  EXPECT_FALSE(archive.find("tailorableIdeographicsWords"));
  // The alignment must be archived as an unsigned integer, not as a floating point number like the
  // indents.
  EXPECT_TRUE(archive["textAlignment"].isUInt());
  EXPECT_TRUE(VXParagraphStyle::initWithCoder(archive)->hasSameSettings(*style));
  EXPECT_TRUE(VXMutableParagraphStyle::initWithCoder(archive)->isMutable());
}

TEST(VXParagraphStyleTest, DecodingMissingKeysGivesZeroNotTheDefaults) {
  // Decoding does not start from the defaults. With one key present, the line height multiple is 0
  // and not 1, and URL detection is off although a new style has it on.
  Ref<VXParagraphStyle> style = VXParagraphStyle::initWithCoder(Value::dictionary({{"headIndent", 3.0}}));
  EXPECT_EQ(style->headIndent(), 3.0);
  EXPECT_EQ(style->minLineHeightMultiple(), 0.0);
  EXPECT_FALSE(style->shouldDetectURL());
  EXPECT_FALSE(style->tailorableIdeographicsWords());
  // Not a dictionary at all: every setting zero.
  EXPECT_EQ(VXParagraphStyle::initWithCoder(Value("junk"))->naturalLineHeightMultiple(), 0.0);
}

TEST(VXParagraphStyleTest, EngineRecordHasFourteenEntriesOfTheRightSizes) {
  Ref<VXMutableParagraphStyle> style = VXMutableParagraphStyle::defaultParagraphStyle();
  style->setTextAlignment(VXTextAlignmentCenter);
  style->setParagraphSpacing(1.5);
  style->setAllowsHyphenation(true);
  VTParagraphStyleSettings settings;
  // Fills the record with a pattern first, so an entry that is never written cannot pass by
  // chance.
  std::memset(&settings, 0xAB, sizeof settings);
  style->getVTParagraphStyleSettings(&settings);
  for (uint32_t i = 0; i < 14; ++i) {
    EXPECT_EQ(settings.entries[i].specifier, i);
    // Entries 0 and 1 are 4-byte enumerations, 2 to 8 are doubles and 9 to 13 are single-byte
    // flags.
    EXPECT_EQ(settings.entries[i].value_size, i < 2 ? 4u : i < 9 ? 8u : 1u) << i;
  }
  // Each entry points to its value. Centred alignment reaches the engine as 2, entry 8 holds the
  // paragraph spacing and entry 9 the hyphenation flag.
  EXPECT_EQ(*static_cast<const uint32_t*>(settings.entries[0].value), 2u);
  EXPECT_EQ(*static_cast<const double*>(settings.entries[8].value), 1.5);
  EXPECT_EQ(*static_cast<const uint8_t*>(settings.entries[9].value), 1u);
  EXPECT_EQ(*static_cast<const uint8_t*>(settings.entries[10].value), 0u);
  EXPECT_EQ(*static_cast<const uint8_t*>(settings.entries[13].value), 1u);
}

TEST(VXParagraphStyleTest, PlatformStylesBridgeIntoEm) {
  struct Case {
    const char* what;
    NSTextAlignment alignment;
    NSLineBreakMode lineBreak;
    VXTextAlignment expectedAlignment;
    VXLineBreakMode expectedLineBreak;
  } cases[] = {
      {"natural is left", NSTextAlignmentNatural, NSLineBreakByWordWrapping, VXTextAlignmentLeft,
       VXLineBreakModeWordWrapping},
      {"center", NSTextAlignmentCenter, NSLineBreakByClipping, VXTextAlignmentCenter, VXLineBreakModeWordWrapping},
      {"right", NSTextAlignmentRight, NSLineBreakByTruncatingTail, VXTextAlignmentRight,
       VXLineBreakModeTruncatingTail},
      {"justified", NSTextAlignmentJustified, NSLineBreakByTruncatingMiddle, VXTextAlignmentJustified,
       VXLineBreakModeWordWrapping},
  };
  for (const Case& c : cases) {
    NSParagraphStyle platform;
    platform.alignment = c.alignment;
    platform.lineBreakMode = c.lineBreak;
    platform.headIndent = 32;
    platform.firstLineHeadIndent = 16;
    platform.tailIndent = -8;
    platform.minimumLineHeight = 24;
    platform.paragraphSpacingBefore = 4;
    platform.paragraphSpacing = 8;
    // Lengths are divided by the em size of 16: a head indent of 32 becomes 2, a tail indent of -8
    // becomes -0.5 and a minimum line height of 24 becomes a multiple of 1.5.
    Ref<VXParagraphStyle> style = VXParagraphStyle::paragraphStyleWithNSParagraphStyle(platform, 16);
    EXPECT_EQ(style->textAlignment(), c.expectedAlignment) << c.what;
    EXPECT_EQ(style->lineBreakMode(), c.expectedLineBreak) << c.what;
    EXPECT_EQ(style->headIndent(), 2.0);
    EXPECT_EQ(style->firstLineHeadIndent(), 1.0);
    EXPECT_EQ(style->tailIndent(), -0.5);
    EXPECT_EQ(style->minLineHeightMultiple(), 1.5);
    EXPECT_EQ(style->paragraphSpacingBefore(), 0.25);
    EXPECT_EQ(style->paragraphSpacing(), 0.5);
    // The platform's 0 multiple (its default) is copied unchanged.
    EXPECT_EQ(style->naturalLineHeightMultiple(), 0.0);
    EXPECT_FALSE(style->allowsHyphenation());
    // The platform style is given no link setting here, so the kit's default stays in force.
    EXPECT_TRUE(style->shouldDetectURL());
  }
  NSParagraphStyle hyphenating;
  // The kit has just a flag where the platform has a factor; 0.5 turns it on, while the untouched
  // factor in the cases above leaves it off.
  hyphenating.hyphenationFactor = 0.5f;
  EXPECT_TRUE(VXParagraphStyle::paragraphStyleWithNSParagraphStyle(hyphenating, 12)->allowsHyphenation());
}

TEST(VXParagraphStyleTest, ArbitraryStylesBridgeByKind) {
  Ref<VXParagraphStyle> kit = VXParagraphStyle::defaultParagraphStyle();
  // A kit style is passed through as the same object, and the em size plays no part, as its
  // lengths are in em already.
  EXPECT_EQ(VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(kit, 16), kit);
  auto platform = std::make_shared<NSParagraphStyle>();
  platform->alignment = NSTextAlignmentCenter;
  EXPECT_EQ(VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(platform, 16)->textAlignment(),
            VXTextAlignmentCenter);
  // An object of another kind and a null both give null.
  EXPECT_FALSE(VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(std::make_shared<NSObject>(), 16));
  EXPECT_FALSE(VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(nullptr, 16));
}
