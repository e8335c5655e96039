// The presets loader over a fixture bundle and over the shipped one, and the
// font traits with their engine font cache.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/NSValue.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "tests/support/TempDir.h"
#include "vxkit/VXStyleSheet.h"
#include "vxkit/VXTextDecoration.h"

namespace fs = std::filesystem;

namespace {

// Checks how the presets loader turns property lists into content and theme styles, and how font
// traits become engine and interface fonts. Tests with exact numbers use a temporary bundle whose
// four content types share one plist, so a result can be traced back to the values written there.
// Tests over the shipped bundle check general rules instead, such as which styles hyphenate and
// whether each face resolves. The device profile in force decides which keys and which pixel
// rounding apply, so it is set before a loader is built.
std::string shippedBundle() { return sourceDir() + "/resources/app.bundle/LXReaderStylePresets.bundle"; }

// Each named style sets off one conversion rule: alignment fallback, a repeated face, a lone
// indent, decoration attributes, and a headline entry that the derived one must replace. The base
// is body, regular, 16, so "-qor-same-face" repeats it exactly.
Value fixtureContentStyle() {
  Value named = Value::dictionary({
      {"-qor-quote", Value::dictionary({{"textAlignment", "justified"}, {"fontSymbolicTrait", "italic"}})},
      {"-qor-same-face", Value::dictionary({{"fontTraitName", "body"}, {"fontSize", 16.0}})},
      {"-qor-indent", Value::dictionary({{"firstLineHeadIndent", 2.0}})},
      {"-qor-decorated", Value::dictionary({{"textDecoration", "underline, overline"},
                                            {"padding", "{1, 2, 3, 4}"},
                                            {"verticalAlignment", "middle"},
                                            {"cornerRadius", 3.0}})},
      {"-qor-headline1", Value::dictionary({{"fontSize", 99.0}})},
  });
  // Justification is off, which is what turns the quote's "justified" into left. "fontSize@3x" is
  // there for the scale 3 test; at scale 2 the plain 16 is read.
  return Value::dictionary({
      {"contentInsets", "{20, 15, 30, 15}"},
      {"fontTraitName", "body"},
      {"fontSymbolicTrait", "regular"},
      {"fontSize", 16.0},
      {"fontSize@3x", 18.0},
      {"minLineHeightMultiple", -30.0},
      {"naturalLineHeightMultiple", 1.0},
      {"allowsJustification", false},
      {"allowsHyphenation", false},
      {"optimizesLegibility", true},
      {"namedStyles", named},
  });
}

// A bundle of the shipped font traits and themes with a content style of
// known numbers for every type.
struct FixturePresets {
  // The body runs after the members below are initialised, so the directory exists and the device
  // profile is already in force.
  FixturePresets() {
    fs::create_directory(dir.file("P.bundle"));
    for (const char* name : {"FontTraits.plist", "ThemeStyle_Light.plist", "ThemeStyle_Dark.plist"})
      fs::copy_file(shippedBundle() + "/" + name, dir.file(std::string("P.bundle/") + name));
    // The same plist goes under all four names, so a test may ask for any content type and expect
    // the same numbers.
    for (const char* type : {"Small", "Medium", "Large", "ExtraLarge"})
      NSPropertyListSerialization::writePropertyListToFile(
          fixtureContentStyle(), dir.file(std::string("P.bundle/ContentStyle_") + type + ".plist"),
          NSPropertyListXMLFormat_v1_0);
    // The version must be exactly forty characters with no line end; one extra newline makes the
    // loader stop.
    writeTextFile(dir.file("P.bundle/.version"), std::string(40, 'a'));
  }
  TempDir dir;
  // A test needing another device declares its own profile after the fixture, and that one holds
  // until it goes out of scope.
  ScopedDeviceProfile device{"iphone-4"};  // 320 x 568 at scale 2: plain keys
};

// Null means either that the style has no paragraph attribute or that the object there is of
// another class. The pointer is borrowed, so the style must outlive it.
const VXParagraphStyle* paragraphOf(const LXReaderStyleNamedStyle& style) {
  auto it = style.attributes.find(VXParagraphStyleAttributeName);
  if (it == style.attributes.end()) return nullptr;
  return dynamic_cast<const VXParagraphStyle*>(std::get<Ref<NSObject>>(it->second).get());
}

}  // namespace

TEST(LXReaderStylePresetsTest, HeadlinesDeriveFromTheBaseSizeAndLineHeight) {
  FixturePresets fixture;
  LXReaderStylePresets presets(fixture.dir.file("P.bundle"));
  EXPECT_EQ(presets.version(), std::string(40, 'a'));
  auto content = presets.contentStyleWithType(LXReaderStyleContentStyleTypeMedium);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->contentInsets, UIEdgeInsetsMake(20, 15, 30, 15));

  struct Level {
    double size, lineHeight, before, after;
  };
  // Sizes are rounded to device pixels, which at scale 2 means half points: level 1 is round(2 *
  // 1.5 * 16) / 2 = 24, and level 2 can be 22.5. Level 6 keeps the content's own 16 and -30.
  const Level levels[] = {{24, -29, -125, -120}, {22.5, -27, -95, -30}, {21, -25, -65, -30},
                          {19, -23, -35, -30},  {17.5, -21, -35, -30}, {16, -30, -35, 0}};
  for (int level = 1; level <= 6; ++level) {
    SCOPED_TRACE(level);
    const Level& want = levels[level - 1];
    const auto& style = content->namedStyles.at("-qor-headline" + std::to_string(level));
    ASSERT_TRUE(style.font);  // bold
    EXPECT_EQ(style.font->fontSymbolicTrait, LXReaderStyleFontSymbolicTraitBold);
    EXPECT_EQ(style.font->fontSize, want.size) << "the plist's own -qor-headline1 is replaced";
    const VXParagraphStyle* paragraph = paragraphOf(style);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->minLineHeightMultiple(), want.lineHeight);
    EXPECT_EQ(paragraph->paragraphSpacingBefore(), want.before);
    EXPECT_EQ(paragraph->paragraphSpacing(), want.after);
    // Even levels are centred and odd levels are left-aligned, whatever the content's alignment.
    EXPECT_EQ(paragraph->textAlignment(), level % 2 == 0 ? VXTextAlignmentCenter : VXTextAlignmentLeft);
  }
  // The title shares headline 1's size and space before, but has no space after. Headline 1's -120
  // sits on "-qor-style-meta-container-after" instead, a style that brings no font and a zero line
  // height multiple.
  const auto& title = content->namedStyles.at("-qor-style-title");
  EXPECT_EQ(title.font->fontSize, 24);
  EXPECT_EQ(paragraphOf(title)->paragraphSpacingBefore(), -125);
  EXPECT_EQ(paragraphOf(title)->paragraphSpacing(), 0);
  const auto& after = content->namedStyles.at("-qor-style-meta-container-after");
  EXPECT_FALSE(after.font);
  EXPECT_EQ(paragraphOf(after)->minLineHeightMultiple(), 0);
  EXPECT_EQ(paragraphOf(after)->paragraphSpacing(), -120);
}

TEST(LXReaderStylePresetsTest, DeviceVariantsWinForTheModelButNotForTheBase) {
  FixturePresets fixture;
  // This replaces the fixture's profile and has to come before the loader is built and asked for a
  // style.
  ScopedDeviceProfile device("iphone-5.5");  // @3x
  LXReaderStylePresets presets(fixture.dir.file("P.bundle"));
  auto content = presets.contentStyleWithType(LXReaderStyleContentStyleTypeSmall);
  // The model's own size takes the variant, 18, while the headline is worked out from the plain
  // 16. Starting from 18 would give 27 plus one, 28, instead of 25.
  EXPECT_EQ(content->fontSize, 18);
  // Scale 3: round(3 * 1.5 * 16) / 3 = 24, then the variant adds one.
  EXPECT_EQ(content->namedStyles.at("-qor-headline1").font->fontSize, 25);
}

TEST(LXReaderStylePresetsTest, NamedStylesConvertAgainstTheContentStyle) {
  FixturePresets fixture;
  LXReaderStylePresets presets(fixture.dir.file("P.bundle"));
  auto content = presets.contentStyleWithType(LXReaderStyleContentStyleTypeLarge);

  // Justified without justification reads as left, the content's own alignment:
  // no paragraph style of its own; the italic face is kept.
  const auto& quote = content->namedStyles.at("-qor-quote");
  EXPECT_EQ(paragraphOf(quote), nullptr);
  ASSERT_TRUE(quote.font);
  // The quote names only the italic trait, so the trait name and the size 16 come from the content
  // style.
  EXPECT_EQ(*quote.font, (LXReaderStyleFontDescription{"body", LXReaderStyleFontSymbolicTraitItalic, 16}));

  // Repeating the content face adds no font, and nothing else: an empty style.
  EXPECT_TRUE(content->namedStyles.at("-qor-same-face").attributes.empty());
  EXPECT_FALSE(content->namedStyles.at("-qor-same-face").font);

  // A left-aligned, unhyphenated paragraph detects no links.
  const VXParagraphStyle* indent = paragraphOf(content->namedStyles.at("-qor-indent"));
  ASSERT_NE(indent, nullptr);
  EXPECT_EQ(indent->firstLineHeadIndent(), 2);
  EXPECT_FALSE(indent->shouldDetectURL());
  EXPECT_FALSE(indent->shouldDetectEmail());
  EXPECT_TRUE(indent->insertSpacesBetweenCJKAndLatin());

  const NSAttributes& decorated = content->namedStyles.at("-qor-decorated").attributes;
  // The cast gives null if the attribute holds another class, so the assertion after it must come
  // before any use of `decoration`.
  auto decoration = std::dynamic_pointer_cast<VXTextDecoration>(
      std::get<Ref<NSObject>>(decorated.at(VXTextDecorationAttributeName)));
  ASSERT_TRUE(decoration);
  // The list is split at the comma without trimming, which leaves " overline" with its leading
  // space. An unknown item is passed over, and the items around it still count.
  EXPECT_TRUE(decoration->hasUnderline());
  EXPECT_FALSE(decoration->hasOverline()) << "\" overline\" is no item";
  auto padding = std::dynamic_pointer_cast<NSValue>(std::get<Ref<NSObject>>(decorated.at(VXPaddingAttributeName)));
  // The four numbers are read as top, left, bottom, right.
  EXPECT_EQ(padding->UIEdgeInsetsValue(), UIEdgeInsetsMake(1, 2, 3, 4));
  // The word "middle" is stored as the number 1.0, so readers of this attribute must ask for a
  // double and not a string.
  EXPECT_EQ(std::get<double>(decorated.at(VXVerticalAlignmentAttributeName)), 1.0);
  EXPECT_EQ(std::get<double>(decorated.at(VXCornerRadiusAttributeName)), 3.0);
  // Decoration, padding, vertical alignment and corner radius are attributes in their own right
  // and do not bring a paragraph style with them.
  EXPECT_EQ(decorated.count(VXParagraphStyleAttributeName), 0u);
}

TEST(LXReaderStylePresetsTest, ColoursAndInsetsReadAsTheirTexts) {
  struct Case {
    const char* text;
    double red, green, blue, alpha;
  };
  // The text is one hexadecimal number with alpha in the top byte, then red, green and blue. Six
  // digits leave the top byte zero, so 336699 reads as 00336699. Leading spaces and "0x" are
  // accepted, and reading ends at the first character that is not a digit of the number.
  const Case cases[] = {
      {"FF336699", 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1},
      {"336699", 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0},  // six digits: transparent
      {"  0x80FFFFFF and a comment", 1, 1, 1, 0x80 / 255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value plist = Value::dictionary({{"color", c.text}});
    Ref<UIColor> color = LXReaderStylePresetsUIColorForKey(plist, "color", false);
    double r, g, b, a;
    color->getRed(&r, &g, &b, &a);
    EXPECT_DOUBLE_EQ(r, c.red);
    EXPECT_DOUBLE_EQ(g, c.green);
    EXPECT_DOUBLE_EQ(b, c.blue);
    EXPECT_DOUBLE_EQ(a, c.alpha);
  }
  // Nine digits do not fit in 32 bits, and -1 would wrap to FFFFFFFF, opaque white. Both stop the
  // process rather than give a wrong colour.
  EXPECT_DEATH(LXReaderStylePresetsUIColorForKey(Value::dictionary({{"c", "1FFFFFFFF"}}), "c", false),
               "Invalid color representation");
  EXPECT_DEATH(LXReaderStylePresetsUIColorForKey(Value::dictionary({{"c", "-1"}}), "c", false),
               "Invalid color representation");
  // A string is not converted even when its text is a number; the plist has to hold a real number.
  EXPECT_DEATH(LXReaderStylePresetsCGFloatForKey(Value::dictionary({{"n", "12"}}), "n", false),
               "Invalid number value for key \"n\"");

  // Inset texts round-trip through our writer and reader; an absent key gives the default.
  UIEdgeInsets insets = UIEdgeInsetsMake(20, 15.5, -30, 1e6);
  Value plist = Value::dictionary({{"insets", NSStringFromUIEdgeInsets(insets)}, {"bad", "{1, 2}"}});
  EXPECT_EQ(LXReaderStylePresetsUIEdgeInsetsForKey(plist, "insets", false), insets);
  // Two numbers instead of four give zero insets. Malformed insets do not stop the process, unlike
  // malformed colours and numbers.
  EXPECT_EQ(LXReaderStylePresetsUIEdgeInsetsForKey(plist, "bad", false), UIEdgeInsetsZero);
  EXPECT_EQ(LXReaderStylePresetsUIEdgeInsetsForKey(plist, "none", true, insets), insets);
}

TEST(LXReaderStylePresetsTest, OutOfRangeTypesAndPurgesLoadAfresh) {
  FixturePresets fixture;
  LXReaderStylePresets presets(fixture.dir.file("P.bundle"));
  // Type 9 loads the Medium plist, and the model reports Medium as its type rather than 9.
  auto nine = presets.contentStyleWithType(9);
  EXPECT_EQ(nine->type(), LXReaderStyleContentStyleTypeMedium);
  // The cache is keyed by the type asked for, so a second request for 9 finds the same object,
  // while asking for Medium loads a separate one with the same contents.
  EXPECT_EQ(presets.contentStyleWithType(9), nine);
  auto medium = presets.contentStyleWithType(LXReaderStyleContentStyleTypeMedium);
  EXPECT_NE(medium, nine) << "kept under the asked type";
  EXPECT_EQ(presets.themeStyleWithType(7)->type(), LXReaderStyleThemeStyleTypeLight);

  // `dark` is held across the purge, so it stays readable and its address cannot be reused. The
  // inequality below therefore proves a fresh load.
  auto dark = presets.themeStyleWithType(LXReaderStyleThemeStyleTypeDark);
  presets.purge();
  auto again = presets.themeStyleWithType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_NE(again, dark);
  EXPECT_EQ(again->namedStyles.size(), dark->namedStyles.size());
  // The reloaded colours are different objects, so their packed values are compared instead of the
  // references.
  EXPECT_EQ(VXPackCGColor(again->textColor->CGColor()), VXPackCGColor(dark->textColor->CGColor()));
}

TEST(LXReaderStylePresetsTest, ATruncatedVersionStops) {
  FixturePresets fixture;
  // Forty characters and a newline make 41, so the check has to count the file's raw contents
  // without trimming the line end.
  writeTextFile(fixture.dir.file("P.bundle/.version"), std::string(40, 'a') + "\n");
  // The process stops in the constructor, before any style is asked for.
  EXPECT_DEATH(LXReaderStylePresets(fixture.dir.file("P.bundle")), "Invalid \".version\" file.");
}

TEST(LXReaderStylePresetsTest, TheShippedPresetsLoadWithEveryFace) {
  LXReaderStylePresets& presets = LXReaderStylePresets::sharedPresets();
  EXPECT_EQ(presets.version().size(), 40u);
  for (LXReaderStyleThemeStyleType theme : {LXReaderStyleThemeStyleTypeLight, LXReaderStyleThemeStyleTypeDark}) {
    auto model = presets.themeStyleWithType(theme);
    EXPECT_TRUE(model->textColor && model->backgroundColor);
  }
  for (LXReaderStyleContentStyleType type = 0; type <= LXReaderStyleContentStyleTypeExtraLarge; ++type) {
    auto model = presets.contentStyleWithType(type);
    EXPECT_EQ(model->type(), type);
    EXPECT_GT(model->fontSize, 0);
    // The count is a loose lower bound, so named styles can be added to the shipped plists without
    // touching this test.
    EXPECT_GT(model->namedStyles.size(), 20u);
    // Body text hyphenates; headlines and the title keep their words whole,
    // and the title page's lines share the title's alignment.
    EXPECT_TRUE(model->allowsHyphenation);
    for (const char* name : {"-qor-headline1", "-qor-headline2", "-qor-headline3", "-qor-headline4", "-qor-headline5",
                             "-qor-headline6", "-qor-style-title"}) {
      // A null paragraph is a failure here: the content hyphenates, so a headline can switch that
      // off only with a paragraph style of its own.
      const VXParagraphStyle* paragraph = paragraphOf(model->namedStyles.at(name));
      ASSERT_NE(paragraph, nullptr) << name;
      EXPECT_FALSE(paragraph->allowsHyphenation()) << name;
      EXPECT_NE(paragraph->textAlignment(), VXTextAlignmentJustified) << name;
    }
    for (const char* name : {"-qor-style-subtitle", "-qor-style-author", "-qor-style-translator"}) {
      const VXParagraphStyle* paragraph = paragraphOf(model->namedStyles.at(name));
      // Null is accepted here because a style that agrees with the content's alignment may have no
      // paragraph style and simply inherit.
      EXPECT_TRUE(paragraph == nullptr || paragraph->textAlignment() != VXTextAlignmentCenter) << name;
    }
  }
  // Every face of every trait resolves through the engine to its own first face.
  for (const auto& [name, trait] : presets.fontTraits()) {
    for (LXReaderStyleFontSymbolicTrait face = 0; face <= LXReaderStyleFontSymbolicTraitBoldItalic; ++face) {
      SCOPED_TRACE(name + " " + std::to_string(face));
      Ref<VXFont> font = presets.fontWithTraitName(name, 16, face);
      ASSERT_TRUE(font);
      // The cascade is a comma-separated list of face names. With a single name find returns npos,
      // and substr then gives the whole string.
      std::string cascade = trait->cascadedFontNameOfSymbolicTrait(face);
      // The engine could quietly substitute another font for a missing one; comparing the
      // PostScript name catches that, and a font without a name fails instead of throwing.
      EXPECT_EQ(font->postscriptName().value_or(""), cascade.substr(0, cascade.find(',')));
    }
  }
  EXPECT_TRUE(presets.fontTraits().count("ui-default"));
  // An unknown trait name gives null rather than stopping the process, so callers have to check
  // the result.
  EXPECT_EQ(presets.fontWithTraitName("no-such-trait", 16, 0), nullptr);
}

TEST(LXReaderStyleFontTraitsTest, InterfaceFontsCascadeLikeEngineFonts) {
  // The last four names are the regular, bold, italic and bold italic faces. This family repeats
  // its upright names in the italic places, so asking for italic gives "DejaVuSerif".
  auto serif = std::make_shared<LXReaderStyleFontFamily>(
      LXReaderStyleFontFamily{"Serif", "Serif", "DejaVuSerif", "DejaVuSerif-Bold", "DejaVuSerif", "DejaVuSerif-Bold"});
  auto sans = std::make_shared<LXReaderStyleFontFamily>(LXReaderStyleFontFamily{
      "Sans", "Sans", "DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"});
  Ref<UIFontDescriptor> plain = LXReaderStyleFontTrait("one", {sans}).UIFontDescriptorOfSymbolicTrait(
      LXReaderStyleFontSymbolicTraitBold);
  EXPECT_EQ(plain->postscriptName(), "DejaVuSans-Bold");
  EXPECT_FALSE(plain->fontAttributes().cascadeList) << "one family: no cascade list";
  LXReaderStyleFontTrait two("two", {serif, sans});
  Ref<UIFontDescriptor> cascaded = two.UIFontDescriptorOfSymbolicTrait(LXReaderStyleFontSymbolicTraitItalic);
  // The first family names the descriptor itself and only the later ones go into the cascade list,
  // so two families make a list of one.
  EXPECT_EQ(cascaded->postscriptName(), "DejaVuSerif");
  // The descriptor leaves the size open as zero, and UIFontOfSize fills it in, here with 13.
  EXPECT_EQ(cascaded->pointSize(), 0);
  ASSERT_TRUE(cascaded->fontAttributes().cascadeList);
  ASSERT_EQ(cascaded->fontAttributes().cascadeList->size(), 1u);
  EXPECT_EQ(cascaded->fontAttributes().cascadeList->front()->postscriptName(), "DejaVuSans-Oblique");
  Ref<UIFont> font = two.UIFontOfSize(13, LXReaderStyleFontSymbolicTraitItalic);
  EXPECT_EQ(font->pointSize(), 13);
  EXPECT_EQ(font->mappedFaceNames(), (std::vector<std::string>{"DejaVuSerif", "DejaVuSans-Oblique"}));

  // Every face of every shipped trait is installed for the interface too.
  LXReaderStylePresets& presets = LXReaderStylePresets::sharedPresets();
  for (const auto& [name, trait] : presets.fontTraits()) {
    for (LXReaderStyleFontSymbolicTrait face = 0; face <= LXReaderStyleFontSymbolicTraitBoldItalic; ++face) {
      SCOPED_TRACE(name + " " + std::to_string(face));
      Ref<UIFont> shipped = presets.UIFontWithTraitName(name, 16, face);
      ASSERT_TRUE(shipped);
      std::vector<std::string> expected;
      std::string cascade = trait->cascadedFontNameOfSymbolicTrait(face);
      // Splits at commas and keeps the last name too. For "A,B", start 0 finds the comma at 1 and
      // gives "A"; start 2 finds none, is clamped to the length 3 and gives "B"; start 4 ends the
      // loop. Without the clamp, npos + 1 would wrap to 0 and the loop would never end.
      for (size_t start = 0, comma; start <= cascade.size(); start = comma + 1) {
        comma = std::min(cascade.find(',', start), cascade.size());
        expected.push_back(cascade.substr(start, comma - start));
      }
      // The whole list is compared in order, so a face that is not installed shows up even when it
      // is only a fallback.
      EXPECT_EQ(shipped->mappedFaceNames(), expected);
      EXPECT_EQ(presets.UIFontDescriptorWithTraitName(name, face)->faceNames(), expected);
    }
  }
  EXPECT_EQ(presets.UIFontWithTraitName("no-such-trait", 16, 0), nullptr);
  EXPECT_EQ(presets.UIFontDescriptorWithTraitName("no-such-trait", 0), nullptr);
}

TEST(LXReaderStyleFontTraitsTest, CascadedNamesFollowTheFamilies) {
  auto serif = std::make_shared<LXReaderStyleFontFamily>(
      LXReaderStyleFontFamily{"Serif", "Serif", "DejaVuSerif", "DejaVuSerif-Bold", "DejaVuSerif", "DejaVuSerif-Bold"});
  auto sans = std::make_shared<LXReaderStyleFontFamily>(LXReaderStyleFontFamily{
      "Sans", "Sans", "DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"});
  LXReaderStyleFontTrait one("one", {sans});
  // With one family the result is the bare face name, without a comma.
  EXPECT_EQ(one.cascadedFontNameOfSymbolicTrait(LXReaderStyleFontSymbolicTraitBold), "DejaVuSans-Bold");
  LXReaderStyleFontTrait two("two", {serif, sans});
  EXPECT_EQ(two.cascadedFontNameOfSymbolicTrait(LXReaderStyleFontSymbolicTraitItalic),
            "DejaVuSerif,DejaVuSans-Oblique");
  EXPECT_EQ(two.description(), "LXReaderStyleFontTrait<traitName=\"two\">");
  // A face value outside the known ones stops the process instead of falling back to the regular
  // face.
  EXPECT_DEATH(two.cascadedFontNameOfSymbolicTrait(4), "Unrecognized LXReaderStyleFontSymbolicTrait value 4.");

  // Sizes equal to four decimals in single precision share one engine font.
  EXPECT_EQ(LXReaderStyleFontCacheKey("A", 16.00001), "A|16.0000");
  // Holding the first font keeps its address taken, so the comparisons below are between live
  // objects.
  Ref<VXFont> sixteen = two.fontOfSize(16);
  EXPECT_EQ(two.fontOfSize(16.00001), sixteen);
  // A half point changes the printed size to "16.5000", so it must get an engine font of its own.
  EXPECT_NE(two.fontOfSize(16.5), sixteen);
  // The engine font was made for a cascade of two families but reports only the first face as its
  // name.
  EXPECT_EQ(sixteen->postscriptName().value_or(""), "DejaVuSerif");
}
