/*
 * Checks how style names map to numeric codes and how a base font size, a line height and one more
 * number become a dictionary of named styles. The first test drives the name conversions with
 * exact, misspelt and out-of-range input to pin their fallbacks. The second derives the styles,
 * compares six headlines with a table, looks at the title and at a container style, and finally
 * repeats the derivation with a positive line height.
 */
#include "reader/core/styles/LXReaderStyleTypes.h"

#include <gtest/gtest.h>

#include "reader/core/styles/LXReaderStyleDerivedStyles.h"

TEST(LXReaderStyleTypesTest, NamesAndTheirDefaults) {
  struct Case {
    const char* text;
    LXReaderStyleContentStyleType type;
  };
  // Matching is case-sensitive: "extralarge" gives 1, the code of Medium, instead of 3. The row
  // with a trailing space gives 1 too, as Medium is also the fallback.
  const Case cases[] = {{"Small", 0},  {"Medium", 1},  {"Large", 2},      {"ExtraLarge", 3},
                        {"medium", 1}, {"Medium ", 1}, {"", 1},           {"extralarge", 1}};
  for (const Case& c : cases) EXPECT_EQ(LXReaderStyleContentStyleTypeFromString(c.text), c.type) << c.text;
  EXPECT_EQ(LXReaderStyleContentStyleTypeToString(3), "ExtraLarge");
  EXPECT_EQ(LXReaderStyleContentStyleTypeToString(9), "Medium");
  EXPECT_EQ(LXReaderStyleThemeStyleTypeToString(1), "Dark");
  EXPECT_EQ(LXReaderStyleThemeStyleTypeToString(7), "Light");
  EXPECT_EQ(LXReaderStyleThemeStyleTypeFromString("Dark"), 1u);
  EXPECT_EQ(LXReaderStyleThemeStyleTypeFromString("dark"), 0u);
}

TEST(LXReaderStyleTypesTest, HeadlinesDeriveFromTheBaseSizeAndLineHeight) {
  Value styles = LXReaderStyleDerivedNamedStyles(16, -30, 2);
  struct Level {
    const char* name;
    double size, lineHeight, before, after;  // 0: absent
    bool centered;
  };
  const Level levels[] = {
      {"-qor-headline1", 24, -29, -125, -120, false}, {"-qor-headline2", 22.5, -27, -95, -30, true},
      {"-qor-headline3", 21, -25, -65, -30, false},   {"-qor-headline4", 19, -23, -35, -30, true},
      {"-qor-headline5", 17.5, -21, -35, -30, false}, {"-qor-headline6", 0, 0, -35, 0, true},
  };
  for (const Level& level : levels) {
    SCOPED_TRACE(level.name);
    const Value& style = styles[level.name];
    ASSERT_TRUE(style.isDictionary());
    EXPECT_EQ(style["fontSymbolicTrait"], Value("bold"));
    EXPECT_EQ(style["allowsHyphenation"], Value(false));
    EXPECT_EQ(style["textAlignment"], Value(level.centered ? "center" : "left"));
    auto expect = [&](const char* key, double plain, double variantOffset) {
      // Zero in the table means the plain key must be missing, so the suffixed forms are not
      // looked up for it.
      if (plain == 0) {
        EXPECT_EQ(style.find(key), nullptr) << key;
        return;
      }
      EXPECT_EQ(style[key].asDouble(), plain) << key;
      // Device variants are the plain value plus a fixed offset: fontSize 24 goes with 25 under
      // each suffix, minLineHeightMultiple -29 with -31.
      for (const char* suffix : {"-667h@2x", "@3x", "~ipad"})
        EXPECT_EQ(style[std::string(key) + suffix].asDouble(), plain + variantOffset) << key << suffix;
    };
    expect("fontSize", level.size, 1);
    expect("minLineHeightMultiple", level.lineHeight, -2);
    expect("paragraphSpacingBefore", level.before, -2);
    expect("paragraphSpacing", level.after, -2);
  }
  const Value& title = styles["-qor-style-title"];
  EXPECT_EQ(title.count(), 15u);
  EXPECT_EQ(title["allowsHyphenation"], Value(false));
  EXPECT_EQ(title["textAlignment"], Value("left"));
  EXPECT_EQ(title["fontSize"].asDouble(), 24);
  EXPECT_EQ(title["minLineHeightMultiple"].asDouble(), -29);
  EXPECT_EQ(title["paragraphSpacingBefore"].asDouble(), -125);
  // The title repeats the headline 1 numbers but has no paragraphSpacing; that -120 turns up in
  // the container style checked next.
  EXPECT_EQ(title.find("paragraphSpacing"), nullptr);
  const Value& afterMeta = styles["-qor-style-meta-container-after"];
  EXPECT_EQ(afterMeta.count(), 5u);
  EXPECT_EQ(afterMeta["minLineHeightMultiple"].asDouble(), 0);
  EXPECT_EQ(afterMeta["paragraphSpacing"].asDouble(), -120);
  EXPECT_EQ(afterMeta["paragraphSpacing~ipad"].asDouble(), -122);

  // A base line height that is not negative leaves the spacings out, also in the copies.
  Value positive = LXReaderStyleDerivedNamedStyles(16, 1.5, 2);
  EXPECT_EQ(positive["-qor-headline1"].find("paragraphSpacingBefore"), nullptr);
  EXPECT_EQ(positive["-qor-style-meta-container-after"].count(), 1u);
}
