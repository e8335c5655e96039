/*
 * Checks style sheets from the public calls down to the stored styles: defaults, validation of
 * setting lists, replacement of names, growth of the table, the lock during layout, and font
 * ownership. SheetHandle creates a sheet, passes settings through VTStyleSheetAddStyle and looks
 * the result up in the internal table. Rejected settings show up as log messages, so LogCapture is
 * set up before the calls it counts. Wrong object kinds end the process instead and are covered by
 * death tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "engine/base/VTFont.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/VTEntity.h"
#include "engine/model/VTStyleSheet.h"

using namespace veltrix::model;

using ::testing::HasSubstr;

namespace {

// A style sheet released with the object.
class SheetHandle {
 public:
  // Sizes are passed in bytes, not entries, and an empty list goes in as a null pointer with size
  // 0. The handle owns the reference that the create call returns.
  explicit SheetHandle(const std::vector<VTStyleSetting>& last_resort = {})
      : sheet_(static_cast<StyleSheet*>(VTStyleSheetCreateWithLastResort(
            last_resort.empty() ? nullptr : last_resort.data(), last_resort.size() * sizeof(VTStyleSetting)))) {}
  ~SheetHandle() { VTRelease(sheet_); }
  StyleSheet* operator->() const { return sheet_; }
  StyleSheet* get() const { return sheet_; }

  void add(const char* name, const std::vector<VTStyleSetting>& settings) {
    VTStyleSheetAddStyle(sheet_, name, settings.empty() ? nullptr : settings.data(),
                         settings.size() * sizeof(VTStyleSetting));
  }
  // The table pointer may be null; a lookup then counts as not found.
  Style* find(const char* name) const { return sheet_->table() ? sheet_->table()->find(name) : nullptr; }

 private:
  StyleSheet* sheet_;
};

// The setting points at the caller's variable without copying it, so that variable must live until
// the style has been added. Size follows from the type: 4 for uint32_t, 32 for double[4]. Passing
// a wrongly typed variable is how the tests make a malformed value.
template <typename T>
VTStyleSetting setting(uint32_t specifier, const T& value) {
  return {specifier, sizeof(T), &value};
}

TEST(Styles, NamedAndLastResortStylesStartWithTheirDefaults) {
  StyleRef named = create_style();
  // Attributes left unset let the resolution look further, through other classes to the last
  // resort. The box attributes below are present from the start, so a known class decides them
  // even if it never mentioned them.
  EXPECT_FALSE(named->vertical_alignment);
  EXPECT_FALSE(named->paragraph_style);
  EXPECT_FALSE(named->text_decoration);
  EXPECT_FALSE(named->foreground_color);
  EXPECT_FALSE(named->font);
  ASSERT_TRUE(named->background_color && named->corner_radius && named->inset && named->padding);
  EXPECT_EQ(*named->background_color, 0u);
  EXPECT_EQ(*named->corner_radius, 0.0);
  EXPECT_EQ(named->padding->left, 0.0);

  SheetHandle sheet;
  Style& last = *sheet->last_resort();
  ASSERT_TRUE(last.vertical_alignment && last.paragraph_style && last.text_decoration && last.foreground_color);
  // The font is the one attribute here without a fallback, so a resolved style can end up with no
  // font.
  EXPECT_FALSE(last.font);
  EXPECT_EQ(*last.foreground_color, 0xFF000000u);
  EXPECT_EQ(*last.text_decoration, 0);
  EXPECT_EQ(last.paragraph_style->flags, 0x1C);
  EXPECT_EQ(last.paragraph_style->min_line_height_multiple, 1.0f);
}

TEST(StyleSheet, SettingsAreCheckedAndApplied) {
  uint32_t middle = 1, bad_alignment = 3, decoration = 0xFF, red = 0xFFFF0000, blue = 0xFF0000FF, grey = 0x80404040;
  double radius = 4.5;
  double padding[4] = {1, 2, 3, 4};
  uint64_t wrong_size = 7;
  SheetHandle sheet;
  LogCapture log;
  // Settings apply in order and the later one wins, so red gives way to blue. The eight-byte
  // alignment and the null colour are reported and skipped, leaving the earlier 1 and blue in
  // place; specifier 9 is unknown and does not stop the list.
  sheet.add("title", {setting(0, middle), setting(1, decoration), setting(2, red), setting(2, blue), setting(3, grey),
                      setting(4, radius), setting(5, padding), setting(0, wrong_size), VTStyleSetting{9, 4, &middle},
                      VTStyleSetting{2, 4, nullptr}});
  Style* title = sheet.find("title");
  ASSERT_TRUE(title);
  EXPECT_EQ(*title->vertical_alignment, 1u);
  // Just the low three bits of 0xFF are kept.
  EXPECT_EQ(*title->text_decoration, 0x07);
  EXPECT_EQ(*title->foreground_color, blue);
  EXPECT_EQ(*title->background_color, grey);
  EXPECT_EQ(*title->corner_radius, 4.5);
  // Padding is given with top first and left last, so {1, 2, 3, 4} puts 4 on the left.
  EXPECT_EQ(title->padding->top, 1.0);
  EXPECT_EQ(title->padding->left, 4.0);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Malformed vertical alignment value."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Unrecognized style specifier."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Malformed foreground color value."), 1u);

  sheet.add("odd", {setting(0, bad_alignment)});
  ASSERT_TRUE(sheet.find("odd")->vertical_alignment);
  // A value of the right size but outside the known range stores 0, unlike a malformed one, which
  // stores nothing.
  EXPECT_EQ(*sheet.find("odd")->vertical_alignment, 0u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Unrecognized vertical alignment."), 1u);
}

TEST(StyleSheet, MalformedListsStoreNothing) {
  SheetHandle sheet;
  LogCapture log;
  uint32_t colour = 1;
  VTStyleSetting entry = setting(2, colour);
  // An entry takes 24 bytes, so 25 is no whole number of entries. The next call promises one entry
  // but passes no list, and the third has a valid list under an empty name.
  VTStyleSheetAddStyle(sheet.get(), "a", &entry, 25);
  VTStyleSheetAddStyle(sheet.get(), "b", nullptr, 24);
  VTStyleSheetAddStyle(sheet.get(), "", &entry, 24);
  EXPECT_FALSE(sheet.find("a"));
  EXPECT_FALSE(sheet.find("b"));
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Invalid parameter \"settings_size\"."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Invalid parameter \"settings\"."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Style name cannot be empty."), 1u);

  // No settings at all is valid: the style is stored with its defaults and adds no message, so the
  // total below stays at 3.
  sheet.add("plain", {});
  ASSERT_TRUE(sheet.find("plain"));
  EXPECT_FALSE(sheet.find("plain")->foreground_color);
  EXPECT_EQ(log.messages().size(), 3u);
}

TEST(StyleSheet, ParagraphSettingsFillACompleteParagraphStyle) {
  uint32_t justified = 3, bad_alignment = 4, tail = 4;
  double indent = 0.1, spacing = 1.5;
  uint8_t yes = 1, no = 0, two = 2;
  // The value of specifier 7 is itself a list of settings, with its size in bytes. The unknown
  // alignment 4 comes after 3 but leaves 3 standing, where an unknown vertical alignment would
  // have stored 0.
  std::vector<VTStyleSetting> paragraph = {setting(0, justified), setting(0, bad_alignment), setting(2, indent),
                                           setting(8, spacing),   setting(9, yes),           setting(12, no),
                                           setting(13, two),      setting(14, yes)};
  std::vector<VTStyleSetting> only_mode = {setting(1, tail)};
  SheetHandle sheet;
  LogCapture log;
  sheet.add("body", {VTStyleSetting{7, paragraph.size() * sizeof(VTStyleSetting), paragraph.data()}});
  sheet.add("mode", {VTStyleSetting{7, sizeof(VTStyleSetting), only_mode.data()}});
  sheet.add("empty", {VTStyleSetting{7, 0, nullptr}});
  sheet.add("broken", {VTStyleSetting{7, 24, nullptr}});

  const ParagraphStyle& body = *sheet.find("body")->paragraph_style;
  EXPECT_EQ(body.text_alignment, 3u);
  EXPECT_EQ(body.first_line_head_indent, 0.1f);
  EXPECT_EQ(body.paragraph_spacing, 1.5f);
  // From the default 0x1C, setting 9 adds 0x01 and setting 12 clears 0x08, giving 0x15. The
  // malformed email value and the unknown specifier 14 change no bits.
  EXPECT_EQ(body.flags, 0x15);  // hyphenation on, URL detection off
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Unrecognized text alignment."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Malformed should detect email value."), 1u);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Unrecognized paragraph style specifier."), 1u);

  // One setting is enough to create the whole paragraph style; the other fields keep their
  // defaults.
  const ParagraphStyle& mode = *sheet.find("mode")->paragraph_style;
  EXPECT_EQ(mode.line_break_mode, 4u);
  EXPECT_EQ(mode.text_alignment, 0u);
  EXPECT_EQ(mode.natural_line_height_multiple, 1.0f);
  EXPECT_EQ(mode.flags, 0x1C);
  // An empty nested list still creates a default paragraph style, while a null list with a nonzero
  // size creates none.
  ASSERT_TRUE(sheet.find("empty")->paragraph_style);
  EXPECT_FALSE(sheet.find("broken")->paragraph_style);
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Malformed paragraph style value."), 1u);
}

TEST(StyleSheet, NamesAreCaseSensitiveAndALaterStyleReplacesAnEarlier) {
  uint32_t first = 1, second = 2;
  SheetHandle sheet;
  sheet.add("title", {setting(2, first)});
  sheet.add("title", {setting(2, second)});
  sheet.add("Title", {});
  EXPECT_EQ(sheet->table()->count(), 2u);
  EXPECT_EQ(*sheet.find("title")->foreground_color, 2u);
  EXPECT_FALSE(sheet.find("Title")->foreground_color);
}

TEST(StyleTable, GrowsBeforeItIsThreeQuartersFull) {
  StyleTable table;
  for (int i = 1; i <= 24; ++i) {
    table.insert("style-" + std::to_string(i), create_style());
    // The table doubles as soon as an insertion brings it to three quarters: the 12th entry of 16
    // gives 32, the 24th of 32 gives 64.
    uint64_t expected = i < 12 ? 16 : (i < 24 ? 32 : 64);
    EXPECT_EQ(table.capacity(), expected) << i;
  }
  // Each entry must still be found after both growths.
  for (int i = 1; i <= 24; ++i) EXPECT_TRUE(table.find("style-" + std::to_string(i))) << i;
  EXPECT_FALSE(table.find("style-25"));
  EXPECT_EQ(table.count(), 24u);
}

TEST(StyleSheet, ANullNameAmendsTheLastResortInPlace) {
  uint32_t green = 0xFF00FF00;
  SheetHandle sheet;
  StyleRef held = sheet->last_resort_ref();  // as a typesetter holds it
  // The address is kept as well as the value, because holders of the style must see the change:
  // the colour is overwritten where it lies, not replaced by a new allocation.
  const uint32_t* colour = held->foreground_color.get();
  sheet.add(nullptr, {setting(2, green)});
  EXPECT_EQ(*held->foreground_color, green);
  EXPECT_EQ(held->foreground_color.get(), colour);
}

TEST(StyleSheet, ASheetInUseByALayoutRefusesChanges) {
  uint32_t first = 1, second = 2;
  SheetHandle sheet;
  sheet.add("title", {setting(2, first)});
  const uint32_t* value = sheet.find("title")->foreground_color.get();
  // Until the matching end_layout_use, both named styles and the last resort refuse changes. The
  // unchanged address below shows that the stored value was not even swapped.
  sheet->begin_layout_use();
  LogCapture log;
  sheet.add("title", {setting(2, second)});
  sheet.add(nullptr, {setting(2, second)});
  EXPECT_EQ(sheet.find("title")->foreground_color.get(), value);
  EXPECT_EQ(*value, 1u);
  EXPECT_EQ(*sheet->last_resort()->foreground_color, 0xFF000000u);
  EXPECT_EQ(log.count_prefix("VTStyleSheetAddStyle: Style sheet is in use by a layout"), 2u);
  sheet->end_layout_use();
  sheet.add("title", {setting(2, second)});
  EXPECT_EQ(*sheet.find("title")->foreground_color, 2u);
}

using StyleSheetDeathTest = ::testing::Test;

TEST_F(StyleSheetDeathTest, ForeignObjectsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // These mix-ups compile, because the interface types convert to one another, so the kind of
  // object has to be checked at run time.
  EXPECT_DEATH(VTStyleSheetAddStyle(nullptr, "a", nullptr, 0), HasSubstr(""));
  EXPECT_DEATH(
      {
        VTEntity* entity = VTEntityCreateMutableWithOptions(1);
        VTStyleSheetAddStyle(entity, "a", nullptr, 0);
      },
      HasSubstr(""));
  EXPECT_DEATH(
      {
        VTStyleSheet* sheet = VTStyleSheetCreateWithLastResort(nullptr, 0);
        VTEntityGetNumberOfParagraphs(sheet);
      },
      HasSubstr(""));
}

}  // namespace

namespace {

// Fonts come from the system's DejaVu Sans (fonts-dejavu-core).
TEST(StyleSheetFonts, AStyleHoldsTheFontItselfNotTheInterfaceObject) {
  VTFont* font = VTFontCreateWithName("DejaVuSans", 16, 72, 1);
  ASSERT_NE(font, nullptr);
  veltrix::utility::IntrusivePtr<veltrix::font::Font> inner = font->font_ref();
  // Counted while the test holds its own reference, so the sheet's share shows up as exactly one
  // more.
  uint64_t before = inner->reference_count();
  SheetHandle sheet;
  // The setting carries the address of a variable holding the object pointer, not the object
  // pointer itself.
  VTObject* value = font;
  sheet.add("body", {setting(6, value)});
  EXPECT_EQ(inner->reference_count(), before + 1);
  EXPECT_EQ(font->reference_count(), 1u);
  // The style keeps the inner font after the interface object has been released.
  VTRelease(font);
  EXPECT_EQ(sheet.find("body")->font.get(), inner.get());

  // Resolving twice into one record leaves the count where one resolution put it.
  ClassNames own;
  own.emplace_back("body", 4);
  ResolvedStyle result;
  compute_style(&sheet->table(), {}, ClassList(own.data(), own.size()), sheet->last_resort(), result);
  uint64_t resolved = inner->reference_count();
  // Reusing a record must drop the font reference it already holds; otherwise each resolution
  // would add one to the count.
  compute_style(&sheet->table(), {}, ClassList(own.data(), own.size()), sheet->last_resort(), result);
  EXPECT_EQ(inner->reference_count(), resolved);
  EXPECT_EQ(result.font.get(), inner.get());
  result = ResolvedStyle();

  LogCapture log;
  // The setting's own pointer is valid here; the font pointer it leads to is null. The style is
  // still stored, without a font.
  VTObject* null_font = nullptr;
  sheet.add("nofont", {setting(6, null_font)});
  EXPECT_EQ(log.count("VTStyleSheetAddStyle: Font value cannot be NULL."), 1u);
  EXPECT_FALSE(sheet.find("nofont")->font);
}

// The value has the right size and points to a live object, but that object is a style sheet, so
// the check has to look at its kind.
TEST_F(StyleSheetDeathTest, AFontSettingHoldingAnotherObjectStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SheetHandle sheet;
        SheetHandle other;
        VTObject* value = other.get();
        sheet.add("x", {setting(6, value)});
      },
      HasSubstr(">>> stack backtrace"));
}

}  // namespace
