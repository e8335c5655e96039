/*
 * Checks how attribute dictionaries become the settings the engine reads, and how style sheets
 * carry them there. Most tests convert a dictionary into a settings buffer and look entries up by
 * specifier; the last one follows a sheet into the engine's own model. Kit and platform attribute
 * names can set the same entry, so one test pins which of them wins. Values of the wrong kind are
 * logged and left out, and those tests open a log before converting in order to count messages.
 */
#include "vxkit/VXStyleSheet.h"

#include <gtest/gtest.h>

#include "engine/model/StyleSheet.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "tests/vxkit/KitTestSupport.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXTextDecoration.h"

namespace {

uint32_t u32Of(const VXStyleSettingsBuffer& buffer, uint32_t specifier) {
  const VTStyleSetting* entry = buffer.entryFor(specifier);
  // A missing entry gives a number that no test here expects, so it fails the comparison instead
  // of passing as 0.
  return entry ? *static_cast<const uint32_t*>(entry->value) : 0xDEADBEEF;
}

Ref<NSObject> color(double r, double g, double b, double a) { return UIColor::colorWithRed(r, g, b, a); }

// Reaches the engine's object behind the kit's sheet. The result is a reference into that sheet,
// which must outlive it.
veltrix::model::StyleSheet& engineSheet(const VXStyleSheet& sheet) {
  return *static_cast<veltrix::model::StyleSheet*>(sheet.internalStyleSheet());
}

}  // namespace

// Packed colours hold alpha, red, green and blue from the top byte down. 0.5 * 255 = 127.5 is cut
// to 0x7F, and premultiplying gives 127 * 127 / 255 = 63, or 0x3F. Transparent white keeps its
// channels when packed and loses them when stored.
TEST(VXStyleSheetTest, ColoursPackAndPremultiply) {
  struct Case {
    const char* what;
    CGColor color;
    uint32_t packed;
    uint32_t stored;
  } cases[] = {
      {"opaque red", {1, 0, 0, 1}, 0xFFFF0000, 0xFFFF0000},
      {"half grey at half alpha", CGColor::gray(0.5, 0.5), 0x7F7F7F7F, 0x7F3F3F3F},
      {"transparent white", {1, 1, 1, 0}, 0x00FFFFFF, 0x00000000},
      {"clear", CGColor::clear(), 0, 0},
      {"opaque mid blue", {0, 0, 0.5, 1}, 0xFF00007F, 0xFF00007F},
  };
  for (const Case& c : cases) {
    uint32_t packed = 0;
    ASSERT_TRUE(VXPackColorValue(UIColor::colorWithCGColor(c.color), &packed)) << c.what;
    EXPECT_EQ(packed, c.packed) << c.what;
    EXPECT_EQ(VXPremultiplyPackedColor(packed), c.stored) << c.what;
    // The same colour goes through the full conversion, to show that the buffer holds the
    // premultiplied form and not the packed one.
    VXStyleSettingsBuffer buffer;
    VXStyleSheetConvertAttributes({{VXForegroundColorAttributeName, UIColor::colorWithCGColor(c.color)}}, buffer);
    EXPECT_EQ(u32Of(buffer, kVTStyleForegroundColor), c.stored) << c.what;
  }
  // A value that is no colour must leave the output alone, and a null output is refused.
  uint32_t untouched = 7;
  EXPECT_FALSE(VXPackColorValue(std::make_shared<NSObject>(), &untouched));
  EXPECT_FALSE(VXPackColorValue(UIColor::redColor(), nullptr));
  EXPECT_EQ(untouched, 7u);
}

TEST(VXStyleSheetTest, PaddingIsStoredClockwiseFromTheTop) {
  VXStyleSettingsBuffer buffer;
  // UIEdgeInsetsMake takes top, left, bottom, right. The buffer holds top, right, bottom, left, so
  // 1, 2, 3, 4 is stored as 1, 4, 3, 2 in four doubles, or 32 bytes.
  VXStyleSheetConvertAttributes({{VXPaddingAttributeName, NSValue::valueWithUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4))}},
                                buffer);
  const VTStyleSetting* entry = buffer.entryFor(kVTStylePadding);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value_size, 32u);
  const double* values = static_cast<const double*>(entry->value);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 4);
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(values[3], 2);
}

// The mask has 1 for underline, 2 for overline and 4 for a line through the text; overline and
// line through together make 6.
TEST(VXStyleSheetTest, LineStylesCombineIntoOneDecorationSetting) {
  KitLog log;
  struct Case {
    const char* what;
    NSAttributes attributes;
    uint32_t mask;
    const char* message;
  } cases[] = {
      {"no underline", {{NSUnderlineStyleAttributeName, 0.0}}, 0, nullptr},
      {"single underline", {{NSUnderlineStyleAttributeName, 1.0}}, 1, nullptr},
      {"no underline with a strikethrough", {{NSUnderlineStyleAttributeName, 0.0}, {NSStrikethroughStyleAttributeName, 1.0}},
       4, nullptr},
      {"double underline", {{NSUnderlineStyleAttributeName, 9.0}}, 0,
       "--- VeltrixKit: NSUnderlineStyle value 9 is not supported."},
      {"thick strikethrough", {{NSStrikethroughStyleAttributeName, 2.0}}, 0,
       "--- VeltrixKit: NSStrikethroughStyle value 2 is not supported."},
  };
  for (const Case& c : cases) {
    VXStyleSettingsBuffer buffer;
    VXStyleSheetConvertAttributes(c.attributes, buffer);
    // An unsupported line style still leaves an entry, with mask 0. Underline and strikethrough
    // given together share one entry.
    EXPECT_EQ(buffer.count, 1u) << c.what;
    EXPECT_EQ(u32Of(buffer, kVTStyleTextDecoration), c.mask) << c.what;
    if (c.message) {
      // The log spans all cases, so a count of 1 relies on each message belonging to a single
      // case.
      EXPECT_EQ(log.count(c.message), 1u) << c.what;
    }
  }
  Ref<VXTextDecoration> decoration = VXTextDecoration::textDecoration();
  decoration->setOverline(true);
  decoration->setLineThrough(true);
  VXStyleSettingsBuffer buffer;
  VXStyleSheetConvertAttributes({{VXTextDecorationAttributeName, decoration}}, buffer);
  EXPECT_EQ(u32Of(buffer, kVTStyleTextDecoration), 6u);
}

// Ten attributes, ten messages, no entries: one bad value does not stop the conversion of the
// rest.
TEST(VXStyleSheetTest, ValuesOfTheWrongKindAreLoggedAndSkipped) {
  KitLog log;
  Ref<NSObject> object = std::make_shared<NSObject>();
  VXStyleSettingsBuffer buffer;
  VXStyleSheetConvertAttributes({{VXVerticalAlignmentAttributeName, object},
                                 {VXCornerRadiusAttributeName, object},
                                 {VXPaddingAttributeName, 3.0},
                                 {VXTextDecorationAttributeName, 1.0},
                                 {NSUnderlineStyleAttributeName, object},
                                 {NSForegroundColorAttributeName, 1.0},
                                 {VXBackgroundColorAttributeName, object},
                                 {NSFontAttributeName, object},
                                 {VXParagraphStyleAttributeName, object},
                                 {"NSKern", 2.0}},
                                buffer);
  EXPECT_EQ(buffer.count, 0u);
  // The wording is matched as the kit logs it, so a change to a message there has to be repeated
  // here.
  for (const char* message : {"Vertcial alignment value is not a number object.",
                              "Corner radius value is not a number object.", "Padding value is not a value object.",
                              "Text decoration value is not a text decoration object.",
                              "NSUnderlineStyle value is not a number object.",
                              "Foreground color value is not a color object.",
                              "Background color value is not a color object.", "Font value is not a font object.",
                              "Paragraph style value is not a paragraph style object.",
                              "Attribute name \"NSKern\" is not unrecognized."}) {
    EXPECT_EQ(log.count(std::string("--- VeltrixKit: ") + message), 1u) << message;
  }
}

TEST(VXStyleSheetTest, PlatformParagraphStylesNeedTheRunsFont) {
  KitLog log;
  auto platform = std::make_shared<NSParagraphStyle>();
  platform->headIndent = 48;
  {
    // Without a font in the same dictionary there is no em size to divide 48 by, so the style is
    // logged and dropped.
    VXStyleSettingsBuffer buffer;
    VXStyleSheetConvertAttributes({{NSParagraphStyleAttributeName, platform}}, buffer);
    EXPECT_FALSE(buffer.entryFor(kVTStyleParagraphStyle));
    EXPECT_EQ(log.count("--- VeltrixKit: Paragraph style requires em size from font in order to use Apple bridge."),
              1u);
  }
  {
    // The font's name sorts after the paragraph style's, and is still converted first.
    VXStyleSettingsBuffer buffer;
    VXStyleSheetConvertAttributes(
        {{NSParagraphStyleAttributeName, platform}, {VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 12, 72, 2)}},
        buffer);
    const VTStyleSetting* entry = buffer.entryFor(kVTStyleParagraphStyle);
    ASSERT_TRUE(entry);
    // The entry's value is itself a table of 14 settings, the record a paragraph style fills for
    // the engine.
    EXPECT_EQ(entry->value_size, 14 * sizeof(VTStyleSetting));
    EXPECT_EQ(buffer.paragraphStyle.headIndent, 2.0);  // 48 pixels over a 24-pixel em
  }
  {
    VXStyleSettingsBuffer buffer;
    // A kit style needs no font, since its lengths are in em already. Justified alignment is
    // stored as 3.
    Ref<VXMutableParagraphStyle> kit = VXMutableParagraphStyle::defaultParagraphStyle();
    kit->setTextAlignment(VXTextAlignmentJustified);
    VXStyleSheetConvertAttributes({{VXParagraphStyleAttributeName, kit}}, buffer);
    ASSERT_TRUE(buffer.entryFor(kVTStyleParagraphStyle));
    EXPECT_EQ(buffer.paragraphStyle.textAlignment, 3u);
  }
}

TEST(VXStyleSheetTest, RepeatedKindsShareOneEntryAndOneFontReference) {
  Ref<VXFont> first = VXFont::fontWithName("DejaVuSans", 12, 72, 1);
  Ref<VXFont> second = VXFont::fontWithName("DejaVuSans", 20, 72, 1);
  VXStyleSettingsBuffer buffer;
  VXStyleSheetConvertAttributes({{VXFontAttributeName, first},
                                 {NSFontAttributeName, second},
                                 {VXForegroundColorAttributeName, color(1, 0, 0, 1)},
                                 {NSForegroundColorAttributeName, color(0, 0, 1, 1)},
                                 {VXVerticalAlignmentAttributeName, 2.0},
                                 {VXCornerRadiusAttributeName, 4.5}},
                                buffer);
  // Six attributes make four entries, because the two fonts share one and the two foreground
  // colours share another.
  EXPECT_EQ(buffer.count, 4u);
  ASSERT_TRUE(buffer.font);
  // Names are taken in sorted order, so the kit's names come after the platform's and win.
  EXPECT_EQ(VTFontGetPointSize(buffer.font), 12u);
  EXPECT_EQ(u32Of(buffer, kVTStyleForegroundColor), 0xFFFF0000u);
  EXPECT_EQ(u32Of(buffer, kVTStyleVerticalAlignment), 2u);
  EXPECT_EQ(*static_cast<const double*>(buffer.entryFor(kVTStyleCornerRadius)->value), 4.5);
}

TEST(VXStyleSheetTest, SheetsReachTheEngine) {
  Ref<VXStyleSheet> plain = VXStyleSheet::styleSheet();
  ASSERT_TRUE(plain);
  // A sheet made without attributes still has a font to fall back on, at the system font size.
  EXPECT_TRUE(engineSheet(*plain).last_resort()->font);
  EXPECT_EQ(engineSheet(*plain).last_resort()->font->sized_face(0).point_size(),
            static_cast<uint64_t>(VXFont::systemFontSize()));

  Ref<VXFont> font = VXFont::fontWithName("DejaVuSans", 30, 72, 1);
  Ref<VXStyleSheet> sheet = VXStyleSheet::styleSheetWithLastResort({{NSFontAttributeName, font}});
  ASSERT_TRUE(sheet);
  // Compares addresses: the engine uses the very font object the kit font wraps, not a second one
  // made from the same name and size.
  EXPECT_EQ(engineSheet(*sheet).last_resort()->font.get(), &font->internalFont()->font());
  sheet->addStyleNamed("em", {{VXForegroundColorAttributeName, color(1, 0, 0, 1)},
                              {VXBackgroundColorAttributeName, color(0, 0, 0, 0.5)},
                              {VXPaddingAttributeName, NSValue::valueWithUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4))}});
  veltrix::model::Style* em = engineSheet(*sheet).table()->find("em");
  ASSERT_TRUE(em);
  // The named style arrives converted: opaque red unchanged, black at half alpha as 0x7F000000,
  // and the insets with left 2 and right 4 on their proper sides.
  EXPECT_EQ(*em->foreground_color, 0xFFFF0000u);
  EXPECT_EQ(*em->background_color, 0x7F000000u);
  EXPECT_EQ(em->padding->right, 4);
  EXPECT_EQ(em->padding->left, 2);
  sheet->setIdentifier("reader-16");
  EXPECT_EQ(sheet->identifier(), "reader-16");
}
