/*
 * Turns a font role and a face into fonts for the engine and for the interface. Both start from
 * one comma-joined list of face names: fontOfSize passes it whole to the engine and caches the
 * result, while UIFontOfSize has it split again into descriptors, the first carrying the rest as
 * fallbacks. A role without families, an unknown face or a font that cannot be made stops the
 * process.
 */
#include "reader/core/styles/LXReaderStyleFontTraits.h"

#include <algorithm>

#include <cstdio>

#include "foundation/ZKFatal.h"
#include "platform/foundation/NSCache.h"

std::string LXReaderStyleFontFamily::description() const {
  return "LXReaderStyleFontFamily<familyName=\"" + familyName + "\">";
}

std::string LXReaderStyleFontTrait::description() const {
  return "LXReaderStyleFontTrait<traitName=\"" + traitName_ + "\">";
}

std::string LXReaderStyleFontTrait::cascadedFontNameOfSymbolicTrait(LXReaderStyleFontSymbolicTrait trait) const {
  // Values past bold italic stop here, which leaves the `default` case below to bold italic.
  if (trait > LXReaderStyleFontSymbolicTraitBoldItalic)
    ZKFatal("Unrecognized LXReaderStyleFontSymbolicTrait value %llu.", static_cast<unsigned long long>(trait));
  if (fontFamilies_.empty()) ZKFatal("Empty \"fontFamilies\".");
  std::string name;
  for (const auto& family : fontFamilies_) {
    // Families with the bold faces A-Bold and B-Bold give "A-Bold,B-Bold"; a single family gives
    // its bare name.
    if (!name.empty()) name += ',';
    switch (trait) {
      case LXReaderStyleFontSymbolicTraitRegular: name += family->postscriptName; break;
      case LXReaderStyleFontSymbolicTraitBold: name += family->postscriptBoldName; break;
      case LXReaderStyleFontSymbolicTraitItalic: name += family->postscriptItalicName; break;
      default: name += family->postscriptBoldItalicName; break;
    }
  }
  return name;
}

std::string LXReaderStyleFontCacheKey(const std::string& fontName, double size) {
  char digits[64];
  // Size 17 for "A,B" gives "A,B|17.0000", and so does 17.00001. The longest finite float takes 46
  // characters with its sign and the bar, so the buffer holds it.
  std::snprintf(digits, sizeof digits, "|%.4f", static_cast<double>(static_cast<float>(size)));
  return fontName + digits;
}

namespace {

// Engine fonts open and measure font files: each name and size is made once
// while memory allows.
NSCache<std::string, VXFont>& engineFontCache() {
  // Made on first use and never deleted, so it stays valid while other statics are destroyed at
  // exit.
  static auto* cache = [] {
    auto* made = new NSCache<std::string, VXFont>();
    made->setName("com.halvik.LXReaderCore.VXFontCache");
    return made;
  }();
  return *cache;
}

}  // namespace

Ref<VXFont> LXReaderStyleFontTrait::fontOfSize(double size, LXReaderStyleFontSymbolicTrait trait) const {
  std::string name = cascadedFontNameOfSymbolicTrait(trait);
  std::string key = LXReaderStyleFontCacheKey(name, size);
  if (Ref<VXFont> cached = engineFontCache().objectForKey(key)) return cached;
  // A font the cache has dropped is made again here. The font gets the unrounded size of the call
  // that missed.
  Ref<VXFont> font = VXFont::fontWithName(name, size);
  if (!font) ZKFatal("Failed to create font with trait named \"%s\".", traitName_.c_str());
  engineFontCache().setObject(font, key);
  return font;
}

Ref<UIFontDescriptor> LXReaderStyleFontTrait::UIFontDescriptorOfSymbolicTrait(LXReaderStyleFontSymbolicTrait trait) const {
  std::vector<Ref<UIFontDescriptor>> descriptors;
  std::string names = cascadedFontNameOfSymbolicTrait(trait);
  // For "AB,C" the first pass takes "AB" and moves to 3; the second finds no comma, takes "C" up
  // to the end at 4 and moves to 5, which ends the loop.
  for (size_t start = 0; start <= names.size();) {
    size_t comma = std::min(names.find(',', start), names.size());
    descriptors.push_back(UIFontDescriptor::fontDescriptorWithName(names.substr(start, comma - start), 0));
    start = comma + 1;
  }
  if (descriptors.empty()) return nullptr;
  if (descriptors.size() == 1) return descriptors.front();
  UIFontDescriptorAttributes cascade;
  cascade.cascadeList = std::vector<Ref<UIFontDescriptor>>(descriptors.begin() + 1, descriptors.end());
  return descriptors.front()->fontDescriptorByAddingAttributes(cascade);
}

Ref<UIFont> LXReaderStyleFontTrait::UIFontOfSize(double size, LXReaderStyleFontSymbolicTrait trait) const {
  Ref<UIFontDescriptor> descriptor = UIFontDescriptorOfSymbolicTrait(trait);
  if (!descriptor) ZKFatal("Failed to create font descriptor with trait named \"%s\".", traitName_.c_str());
  Ref<UIFont> font = UIFont::fontWithDescriptor(descriptor, size);
  if (!font) ZKFatal("Failed to create font with trait named \"%s\".", traitName_.c_str());
  return font;
}
