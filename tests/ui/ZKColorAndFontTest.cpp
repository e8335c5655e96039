/*
 * Pins down the colours and fonts of the interface, by value and by identity. Palette colours and
 * font descriptors are shared objects and are compared by pointer, while some theme colours and
 * the fonts are made anew for each call. The colour helpers are checked at their light and dark
 * bound and for the components they keep or change. Tables of function pointers put many colours
 * and fonts through the same checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/look/LXColor.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKFontDescriptorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Strings = std::vector<std::string>;

::CGColor rgb(int red, int green, int blue, double alpha = 1) {
  // The divisor is a double because an integer division would turn every component below 255 into
  // 0. For example, 0x33 is 51, and 51 / 255.0 is 0.2.
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

double brightnessOf(const UIColor& color) {
  // Lies outside the range of 0 to 1, so a brightness that was never filled in shows up.
  // Components that are not wanted are passed as null.
  double brightness = -1;
  color.getHue(nullptr, nullptr, &brightness, nullptr);
  return brightness;
}

TEST(ZKPaletteTest, EveryColourIsOneSharedObjectOfItsValue) {
  struct Entry {
    Ref<UIColor> (*color)();
    ::CGColor value;
  } palette[] = {
      {zk_blackColor, rgb(0x33, 0x33, 0x33)},           {zk_lightGrayColor, rgb(0xDD, 0xDD, 0xDD)},
      {zk_whiteColor, rgb(0xFF, 0xFF, 0xFF)},           {zk_grayColor, rgb(0xA6, 0xA6, 0xA6)},
      {zk_redColor, rgb(0xFA, 0x59, 0x5F)},             {zk_greenColor, rgb(0x71, 0xCE, 0xB5)},
      {zk_darkGreenColor, rgb(0x66, 0xB3, 0x9C)},       {zk_lightBlueColor, rgb(0xAB, 0xC6, 0xCF)},
      {zk_blueColor, rgb(0x77, 0xA4, 0xB3)},            {zk_yellowColor, rgb(0xFF, 0xD8, 0x00)},
      {zk_lightBackgroundColor, rgb(0xF8, 0xF9, 0xF9)}, {zk_darkBackgroundColor, rgb(0x2C, 0x2C, 0x2C)},
      {zk_lightUnderlineColor, rgb(0x77, 0xA4, 0xB3)},  {zk_darkUnderlineColor, rgb(0x77, 0xA4, 0xB3, 0.6)},
  };
  for (size_t i = 0; i < std::size(palette); ++i) {
    Ref<UIColor> first = palette[i].color();
    ASSERT_NE(first, nullptr) << i;
    // The first result is still held, so a newly made colour could not have the same address.
    EXPECT_EQ(first, palette[i].color()) << i;
    EXPECT_EQ(first->CGColor(), palette[i].value) << i;
  }
  // Equal values, yet two palette entries.
  EXPECT_NE(zk_blueColor(), zk_lightUnderlineColor());
}

TEST(LXColorTest, ThemeZeroGivesThePaletteObjectsAndEveryOtherValueTheDarkOnes) {
  EXPECT_EQ(lx_defaultTextColorForTheme(LXColorThemeLight), zk_blackColor());
  EXPECT_EQ(lx_defaultBackgroundColorForTheme(0), zk_lightBackgroundColor());
  // 1 is the dark value of the two-valued theme, not "light" as in the view theme style.
  EXPECT_EQ(lx_defaultBackgroundColorForTheme(LXColorThemeDark), zk_darkBackgroundColor());
  EXPECT_EQ(lx_defaultBackgroundColorForTheme(2), zk_darkBackgroundColor());

  // The dark text colour is made anew each time, so two results match by isEqual but not by
  // pointer. The dark background above is a palette object instead.
  Ref<UIColor> dark = lx_defaultTextColorForTheme(1);
  Ref<UIColor> again = lx_defaultTextColorForTheme(1);
  EXPECT_NE(dark, again);
  EXPECT_TRUE(dark->isEqual(*again));

  // A null light value marks the row whose light colour is not in the palette; that one is checked
  // by value after the loop.
  struct Case {
    Ref<UIColor> (*color)(LXColorTheme);
    Ref<UIColor> light;
    ::CGColor dark;
  } cases[] = {
      {lx_defaultButtonBorderColorForTheme, zk_lightGrayColor(), rgb(34, 34, 34)},
      {lx_defaultButtonBackgroundColorForTheme, zk_whiteColor(), rgb(52, 53, 53)},
      {lx_actionSheetBackgroundColorForTheme, zk_whiteColor(), rgb(52, 53, 53)},
      {lx_actionSheetShadowColorForTheme, nullptr, rgb(0, 0, 0)},
      {lx_defaultBackgroundColorForTheme, zk_lightBackgroundColor(), rgb(0x2C, 0x2C, 0x2C)},
      {lx_defaultActiveViewBackgroundColorForTheme, zk_whiteColor(), rgb(52, 53, 53)},
      {lx_defaultTextColorForTheme, zk_blackColor(), rgb(149, 149, 149)},
      {lx_defaultEmphasizedTextColorForTheme, zk_blackColor(), rgb(149, 149, 149)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].light) {
      EXPECT_EQ(cases[i].color(0), cases[i].light) << i;
    }
    // The choice hangs on zero alone: 2 and 99 name no theme, yet give the same dark colour as 1.
    // Values are compared here because some of these objects are fresh.
    for (LXColorTheme theme : {1, 2, 99}) EXPECT_EQ(cases[i].color(theme)->CGColor(), cases[i].dark) << i << " " << theme;
  }
  // The one light value that is no palette colour: a fresh #666666 each time.
  Ref<UIColor> shadow = lx_actionSheetShadowColorForTheme(0);
  EXPECT_EQ(shadow->CGColor(), rgb(0x66, 0x66, 0x66));
  EXPECT_NE(shadow, lx_actionSheetShadowColorForTheme(0));
}

TEST(ZKColorUtilitiesTest, LightDarkAndClear) {
  // Brightness is the largest of red, green and blue: 0.2 for this black, about 0.87 for the light
  // grey below.
  EXPECT_TRUE(zk_isDarkColor(*zk_blackColor()));
  EXPECT_FALSE(zk_isLightColor(*zk_blackColor()));
  EXPECT_TRUE(zk_isLightColor(*zk_lightGrayColor()));
  // The bound itself counts as light, and 0.49 in the next line is already dark. The other two
  // components are smaller and play no part.
  EXPECT_TRUE(zk_isLightColor(*UIColor::colorWithRed(0.5, 0.1, 0.2, 1)));  // brightness exactly 0.5
  EXPECT_TRUE(zk_isDarkColor(*UIColor::colorWithRed(0.49, 0.1, 0.2, 1)));
  EXPECT_TRUE(zk_isClearColor(*UIColor::clearColor()));
  // Partly transparent is not clear; this colour has an alpha of 0.6.
  EXPECT_FALSE(zk_isClearColor(*zk_darkUnderlineColor()));
  EXPECT_DOUBLE_EQ(zk_alphaComponent(*zk_darkUnderlineColor()), 0.6);
}

TEST(ZKColorUtilitiesTest, HighlightedAndDesaturatedForms) {
  Ref<UIColor> pressedWhite = zk_highlightedColor(zk_whiteColor());
  EXPECT_NEAR(brightnessOf(*pressedWhite), 0.85, 1e-12);
  // Pressing multiplies the brightness by 0.85, so 0.2 becomes 0.17 and 0.9 becomes 0.765. A grey
  // must come back with no hue or saturation, or it would take on a tint.
  for (double white : {0.2, 0.5, 0.9}) {
    Ref<UIColor> pressed = zk_highlightedColor(UIColor::colorWithWhite(white, 1));
    double hue = -1, saturation = -1;
    pressed->getHue(&hue, &saturation, nullptr, nullptr);
    EXPECT_EQ(hue, 0);
    EXPECT_EQ(saturation, 0);
    EXPECT_NEAR(brightnessOf(*pressed), 0.85 * white, 1e-12) << white;
  }
  // Hue and alpha survive the press.
  Ref<UIColor> pressedUnderline = zk_highlightedColor(zk_darkUnderlineColor());
  EXPECT_NEAR(pressedUnderline->alpha(), 0.6, 1e-12);
  // The largest component is 0xB3, about 0.702, which the press lowers to about 0.597.
  EXPECT_NEAR(brightnessOf(*pressedUnderline), 0.85 * brightnessOf(*zk_darkUnderlineColor()), 1e-12);

  Ref<UIColor> grey = zk_desaturatedColor(zk_redColor());
  ::CGColor c = grey->CGColor();
  // Taking the saturation to zero at the same brightness lifts every component to the largest one.
  // FA 59 5F thus becomes FA FA FA, much lighter than a grey weighted by luminance.
  EXPECT_NEAR(c.red, 0xFA / 255.0, 1e-12);
  EXPECT_NEAR(c.green, 0xFA / 255.0, 1e-12);
  EXPECT_NEAR(c.blue, 0xFA / 255.0, 1e-12);
  // No colour in gives no colour out, so callers can pass an optional colour straight through.
  EXPECT_EQ(zk_highlightedColor(nullptr), nullptr);
  EXPECT_EQ(zk_desaturatedColor(nullptr), nullptr);
}

TEST(ZKColorUtilitiesTest, ModifiersHandOverTheComponentsInOrder) {
  std::vector<double> seen;
  Ref<UIColor> swapped = zk_colorByModifyingRGBA(*zk_redColor(), [&](double* r, double* g, double* b, double* a) {
    // Copied before the swap, because the block changes the components in place through its
    // pointers.
    seen = {*r, *g, *b, *a};
    std::swap(*r, *b);
    *a = 0.5;
  });
  EXPECT_EQ(seen, (std::vector<double>{0xFA / 255.0, 0x59 / 255.0, 0x5F / 255.0, 1}));
  // Red and blue have changed places: FA 59 5F is now 5F 59 FA. The comparison is exact, so the
  // components are not rounded to bytes on the way.
  EXPECT_EQ(swapped->CGColor(), rgb(0x5F, 0x59, 0xFA, 0.5));

  // A grey has hue and saturation 0, so the values handed over are known exactly. Halving 0.8 then
  // gives 0.4.
  Ref<UIColor> halfBright = zk_colorByModifyingHSBA(*UIColor::colorWithWhite(0.8, 1),
                                                    [&](double* h, double* s, double* b, double* a) {
                                                      seen = {*h, *s, *b, *a};
                                                      *b /= 2;
                                                    });
  EXPECT_EQ(seen, (std::vector<double>{0, 0, 0.8, 1}));
  EXPECT_NEAR(brightnessOf(*halfBright), 0.4, 1e-12);
}

TEST(ZKFontTest, DescriptorsFromNames) {
  // An empty list has no first face to build on, so there is no descriptor.
  EXPECT_EQ(zk_fontDescriptorWithNames({}), nullptr);
  Ref<UIFontDescriptor> single = zk_fontDescriptorWithNames({"ArialMT"});
  EXPECT_EQ(single->postscriptName(), "ArialMT");
  EXPECT_FALSE(single->fontAttributes().cascadeList.has_value());
  // The size stays open, so one descriptor can serve fonts of any size.
  EXPECT_FALSE(single->fontAttributes().size.has_value());

  Ref<UIFontDescriptor> chain = zk_fontDescriptorWithNames({"A", "B", "C"});
  ASSERT_TRUE(chain->fontAttributes().cascadeList.has_value());
  // The first name is the face itself and only the other two are fallbacks, hence 2 and not 3. The
  // list is flat: an entry has no fallbacks of its own.
  ASSERT_EQ(chain->fontAttributes().cascadeList->size(), 2u);
  EXPECT_FALSE((*chain->fontAttributes().cascadeList)[0]->fontAttributes().cascadeList.has_value());
  EXPECT_EQ(chain->faceNames(), (Strings{"A", "B", "C"}));
}

TEST(ZKFontTest, TheFourInterfaceChains) {
  // The names are the faces asked for, in order of preference, and mapped holds the faces found
  // for them. The italic rows have four names but three mapped faces.
  struct Case {
    Ref<UIFontDescriptor> (*descriptor)();
    Ref<UIFont> (*font)(double);
    Strings names;
    Strings mapped;
  } cases[] = {
      {zk_systemFontDescriptor, zk_systemFontOfSize, {"HelveticaNeue", "ArialMT", "HiraginoSansGB-W3"},
       {"LiberationSans", "LiberationSans", "NotoSansCJKsc-Regular"}},
      {zk_boldSystemFontDescriptor, zk_boldSystemFontOfSize, {"HelveticaNeue-Bold", "Arial-BoldMT", "HiraginoSansGB-W6"},
       {"LiberationSans-Bold", "LiberationSans-Bold", "NotoSansCJKsc-Bold"}},
      // The italic chains' third faces have no stand-in and are passed over.
      {zk_italicSystemFontDescriptor, zk_italicSystemFontOfSize,
       {"HelveticaNeue-Italic", "Arial-ItalicMT", "hyc1", "HiraginoSansGB-W3"},
       {"LiberationSans-Italic", "LiberationSans-Italic", "NotoSansCJKsc-Regular"}},
      {zk_boldItalicSystemFontDescriptor, zk_boldItalicSystemFontOfSize,
       {"HelveticaNeue-BoldItalic", "Arial-BoldItalicMT", "HYc3gj", "HiraginoSansGB-W6"},
       {"LiberationSans-BoldItalic", "LiberationSans-BoldItalic", "NotoSansCJKsc-Bold"}},
  };
  for (const Case& c : cases) {
    Ref<UIFontDescriptor> descriptor = c.descriptor();
    // The descriptor is shared between calls, while the font made from it further down is new each
    // time. The point size therefore belongs to the font and leaves the shared descriptor alone.
    EXPECT_EQ(descriptor, c.descriptor());
    EXPECT_EQ(descriptor->faceNames(), c.names);
    Ref<UIFont> font = c.font(15.5);
    EXPECT_EQ(font->fontDescriptor(), descriptor);
    EXPECT_EQ(font->pointSize(), 15.5);
    EXPECT_NE(font, c.font(15.5));
    EXPECT_EQ(font->mappedFaceNames(), c.mapped) << c.names.front();
  }
}

}  // namespace
