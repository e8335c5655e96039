/*
 * Holds the kit's palette colours and its four system font families. Colours and font descriptors
 * are made on first use and then shared, while fonts are made anew for each call from the shared
 * descriptor and the requested size. The make functions pass every creation failure to ZKFatal
 * together with the name of the public function that asked, so the message tells which entry
 * failed.
 */
#include "ui/look/ZKUIInterface.h"

#include "foundation/ZKFatal.h"
#include "ui/look/ZKFontDescriptorUtilities.h"

namespace {

// Channels are 0 to 255 and get scaled here, while alpha is already 0 to 1 and passes through
// unchanged: 0xDD is 221, which gives about 0.867.
Ref<UIColor> makeColor(const char* operation, int red, int green, int blue, double alpha) {
  Ref<UIColor> color = UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
  if (!color) ZKFatal("\"%s\" failed to create color.", operation);
  return color;
}

// An empty name list is one way to get nullptr here, so each chain below needs at least one name.
Ref<UIFontDescriptor> makeDescriptor(const char* operation, const std::vector<std::string>& names) {
  Ref<UIFontDescriptor> descriptor = zk_fontDescriptorWithNames(names);
  if (!descriptor) ZKFatal("\"%s\" failed to create font descriptor.", operation);
  return descriptor;
}

// The size goes into the message because it is the one input that varies between calls of the same
// font function.
Ref<UIFont> makeFont(const char* operation, const Ref<UIFontDescriptor>& descriptor, double size) {
  Ref<UIFont> font = UIFont::fontWithDescriptor(descriptor, size);
  if (!font) ZKFatal("\"%s\" failed to create font of size %f pt.", operation, size);
  return font;
}

}  // namespace

// Function-local statics: made once, safely, whichever thread asks first.
#define ZK_PALETTE_COLOR(name, red, green, blue, alpha)                             \
  Ref<UIColor> name() {                                                            \
    static const Ref<UIColor> color = makeColor(#name, red, green, blue, alpha);   \
    return color;                                                                  \
  }

// The macro turns the name into both the function and the text used in the failure message, so the
// two cannot drift apart. Callers receive another reference to the same object, not a copy of the
// colour.
ZK_PALETTE_COLOR(zk_blackColor, 0x33, 0x33, 0x33, 1)
ZK_PALETTE_COLOR(zk_lightGrayColor, 0xDD, 0xDD, 0xDD, 1)
ZK_PALETTE_COLOR(zk_whiteColor, 0xFF, 0xFF, 0xFF, 1)
ZK_PALETTE_COLOR(zk_grayColor, 0xA6, 0xA6, 0xA6, 1)
ZK_PALETTE_COLOR(zk_redColor, 0xFA, 0x59, 0x5F, 1)
ZK_PALETTE_COLOR(zk_greenColor, 0x71, 0xCE, 0xB5, 1)
ZK_PALETTE_COLOR(zk_darkGreenColor, 0x66, 0xB3, 0x9C, 1)
ZK_PALETTE_COLOR(zk_lightBlueColor, 0xAB, 0xC6, 0xCF, 1)
ZK_PALETTE_COLOR(zk_blueColor, 0x77, 0xA4, 0xB3, 1)
ZK_PALETTE_COLOR(zk_yellowColor, 0xFF, 0xD8, 0x00, 1)
ZK_PALETTE_COLOR(zk_lightBackgroundColor, 0xF8, 0xF9, 0xF9, 1)
ZK_PALETTE_COLOR(zk_darkBackgroundColor, 0x2C, 0x2C, 0x2C, 1)
ZK_PALETTE_COLOR(zk_lightUnderlineColor, 0x77, 0xA4, 0xB3, 1)
ZK_PALETTE_COLOR(zk_darkUnderlineColor, 0x77, 0xA4, 0xB3, 0.6)

#undef ZK_PALETTE_COLOR

// The italic chains carry one face of their own ("hyc1", "HYc3gj") that no
// installed font stands in for; the platform passes over it.
Ref<UIFontDescriptor> zk_systemFontDescriptor() {
  // Order matters: the first name is the main face, and the later ones are consulted in turn for
  // characters it lacks, such as Chinese ones that the last face covers.
  static const Ref<UIFontDescriptor> descriptor =
      makeDescriptor("zk_systemFontDescriptor", {"HelveticaNeue", "ArialMT", "HiraginoSansGB-W3"});
  return descriptor;
}

Ref<UIFontDescriptor> zk_boldSystemFontDescriptor() {
  // The fallbacks are bold as well, W6 in place of W3, so mixed text keeps an even weight.
  static const Ref<UIFontDescriptor> descriptor =
      makeDescriptor("zk_boldSystemFontDescriptor", {"HelveticaNeue-Bold", "Arial-BoldMT", "HiraginoSansGB-W6"});
  return descriptor;
}

Ref<UIFontDescriptor> zk_italicSystemFontDescriptor() {
  static const Ref<UIFontDescriptor> descriptor = makeDescriptor(
      "zk_italicSystemFontDescriptor", {"HelveticaNeue-Italic", "Arial-ItalicMT", "hyc1", "HiraginoSansGB-W3"});
  return descriptor;
}

Ref<UIFontDescriptor> zk_boldItalicSystemFontDescriptor() {
  // The last face is the same W6 as in the bold chain, so characters that fall through to it keep
  // the weight but not the slant.
  static const Ref<UIFontDescriptor> descriptor =
      makeDescriptor("zk_boldItalicSystemFontDescriptor",
                     {"HelveticaNeue-BoldItalic", "Arial-BoldItalicMT", "HYc3gj", "HiraginoSansGB-W6"});
  return descriptor;
}

// The descriptor names no size of its own, so the size given here decides. Nothing is cached by
// size, and repeated calls go through font creation again.
Ref<UIFont> zk_systemFontOfSize(double size) {
  return makeFont("zk_systemFontOfSize", zk_systemFontDescriptor(), size);
}

Ref<UIFont> zk_boldSystemFontOfSize(double size) {
  return makeFont("zk_boldSystemFontOfSize", zk_boldSystemFontDescriptor(), size);
}

Ref<UIFont> zk_italicSystemFontOfSize(double size) {
  return makeFont("zk_italicSystemFontOfSize", zk_italicSystemFontDescriptor(), size);
}

Ref<UIFont> zk_boldItalicSystemFontOfSize(double size) {
  return makeFont("zk_boldItalicSystemFontOfSize", zk_boldItalicSystemFontDescriptor(), size);
}
