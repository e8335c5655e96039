/*
 * Checks how font names turn into faces, widths and metrics. A descriptor holds a name, a size and
 * a cascade of further names; UIFont maps these to installed faces, and the tests compare the
 * mapped faces, then the sizes, then the advances measured by CTLine. The expected widths are
 * computed by FreeType from the font file itself, so the layout code is not compared with its own
 * results. That file must exist at the path given in the width test.
 */
#include "platform/uikit/UIFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstring>

#include "platform/uikit/CTFramesetter.h"

namespace {

Ref<UIFontDescriptor> named(const std::string& name) { return UIFontDescriptor::fontDescriptorWithName(name, 0); }

// Builds a font request in order of preference: the first name is the base descriptor and the
// others become its cascade. The list needs at least one name, because names[0] is read without a
// check.
Ref<UIFontDescriptor> cascade(const std::vector<std::string>& names) {
  std::vector<Ref<UIFontDescriptor>> rest;
  for (size_t i = 1; i < names.size(); ++i) rest.push_back(named(names[i]));
  return named(names[0])->fontDescriptorByAddingAttributes({std::nullopt, std::nullopt, rest});
}

TEST(UIFontTest, NamesMapToTheTablesFaces) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> faces;
    std::string family;
  };
  const std::vector<Case> cases = {
      {{"HelveticaNeue", "ArialMT", "HiraginoSansGB-W3"}, {"LiberationSans", "LiberationSans", "NotoSansCJKsc-Regular"},
       "Liberation Sans"},
      {{"HelveticaNeue-Bold", "Arial-BoldMT", "HiraginoSansGB-W6"},
       {"LiberationSans-Bold", "LiberationSans-Bold", "NotoSansCJKsc-Bold"}, "Liberation Sans"},
      // Unknown names in a cascade are skipped.
      {{"HelveticaNeue-Italic", "Arial-ItalicMT", "hyc1", "HiraginoSansGB-W3"},
       {"LiberationSans-Italic", "LiberationSans-Italic", "NotoSansCJKsc-Regular"}, "Liberation Sans"},
      {{"Arial-BoldItalicMT", "HYc3gj"}, {"LiberationSans-BoldItalic"}, "Liberation Sans"},
      {{"HiraginoSansGB-W3"}, {"NotoSansCJKsc-Regular"}, "Noto Sans CJK SC"},
      // A font of unknown names alone takes the default face; no error.
      {{"NoSuchFace-Regular"}, {"LiberationSans"}, "Liberation Sans"},
      {{""}, {"LiberationSans"}, "Liberation Sans"},
  };
  for (const Case& c : cases) {
    // The descriptors carry size 0, so the 15 passed here is the size that counts.
    Ref<UIFont> font = UIFont::fontWithDescriptor(cascade(c.names), 15);
    EXPECT_EQ(font->mappedFaceNames(), c.faces) << c.names[0];
    EXPECT_EQ(font->familyName(), c.family) << c.names[0];
    // The font still reports the name it was asked for, not the face it was mapped to, even when
    // that name is unknown or empty.
    EXPECT_EQ(font->fontName(), c.names[0]);
    EXPECT_EQ(font->pointSize(), 15);
  }
}

TEST(UIFontTest, DescriptorsKeepTheirAttributes) {
  Ref<UIFontDescriptor> base = UIFontDescriptor::fontDescriptorWithName("ArialMT", 12);
  Ref<UIFontDescriptor> withCascade = cascade({"ArialMT", "HiraginoSansGB-W3"});
  EXPECT_EQ(withCascade->faceNames(), (std::vector<std::string>{"ArialMT", "HiraginoSansGB-W3"}));
  EXPECT_EQ(base->faceNames(), std::vector<std::string>{"ArialMT"});
  // A size of 0 takes the descriptor's own.
  EXPECT_EQ(UIFont::fontWithDescriptor(base, 0)->pointSize(), 12);
  // Attributes left as nullopt are kept, so only the size changes here, from 12 to 20.
  EXPECT_EQ(base->fontDescriptorByAddingAttributes({std::nullopt, 20.0, std::nullopt})->pointSize(), 20);
  // A negative size is raised to 0.
  EXPECT_EQ(UIFont::fontWithName("ArialMT", -3)->pointSize(), 0);
  EXPECT_TRUE(UIFont::fontWithName("ArialMT", 9)->isEqual(*UIFont::fontWithName("ArialMT", 9)));
  EXPECT_FALSE(UIFont::fontWithName("ArialMT", 9)->isEqual(*UIFont::fontWithName("ArialMT", 10)));
}

// The unhinted advances of the face, read with FreeType itself.
double freetypeWidth(const std::string& file, const std::string& text, double size) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
  double width = 0;
  for (unsigned char c : text) {
    FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    // Without scaling, the advance is in font units. An advance of 1024 in an em of 2048 adds 6.5
    // points at size 13.
    width += face->glyph->advance.x * size / face->units_per_EM;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return width;
}

TEST(UIFontTest, WidthsAreTheMappedFacesUnhintedAdvances) {
  // Texts without kerning pairs, at sizes where hinting would round.
  for (double size : {9.0, 13.0, 17.5}) {
    for (const char* text : {"Hill", "minimum", "0123456789"}) {
      NSAttributedString s(text, {{NSFontAttributeName, UIFont::fontWithName("ArialMT", size)}});
      const double width = CTLine::createWithAttributedString(s)->typographicBounds(nullptr, nullptr, nullptr);
      // Pango keeps each advance to 1/1024 point.
      EXPECT_NEAR(width, freetypeWidth("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", text, size),
                  std::strlen(text) / 1024.0)
          << text << " at " << size;
    }
  }
}

TEST(UIFontTest, MetricsComeFromTheFirstFace) {
  Ref<UIFont> font = UIFont::systemFontOfSize(20);
  // Liberation Sans: ascent 1854, descent 434 units of 2048 in its horizontal header.
  EXPECT_NEAR(font->ascender(), 20 * 1854 / 2048.0, 0.05);
  // The descender is negative, about -4.24 at size 20, so subtracting it from the ascender of
  // about 18.11 gives a line height of about 22.34.
  EXPECT_NEAR(font->descender(), -20 * 434 / 2048.0, 0.05);
  EXPECT_NEAR(font->lineHeight(), font->ascender() - font->descender(), 1e-9);
}

}  // namespace
