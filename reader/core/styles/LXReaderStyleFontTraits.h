#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "reader/core/styles/LXReaderStyleTypes.h"
#include "vxkit/VXFont.h"

// One font family of the presets: the PostScript names of its four faces.
struct LXReaderStyleFontFamily {
  std::string familyName;
  std::string displayName;
  std::string postscriptName;
  std::string postscriptBoldName;
  std::string postscriptItalicName;
  std::string postscriptBoldItalicName;
  // LXReaderStyleFontFamily<familyName="…">
  std::string description() const;
};

// A font role: families in cascade order, the first preferred, the others for
// characters the earlier ones lack. Immutable once loaded.
class LXReaderStyleFontTrait {
 public:
  LXReaderStyleFontTrait(std::string traitName, std::vector<std::shared_ptr<const LXReaderStyleFontFamily>> families)
      : traitName_(std::move(traitName)), fontFamilies_(std::move(families)) {}

  const std::string& traitName() const { return traitName_; }
  const std::vector<std::shared_ptr<const LXReaderStyleFontFamily>>& fontFamilies() const { return fontFamilies_; }
  // LXReaderStyleFontTrait<traitName="…">
  std::string description() const;

  // The face's PostScript name of every family, joined with ",".
  std::string cascadedFontNameOfSymbolicTrait(LXReaderStyleFontSymbolicTrait trait) const;
  // Through the process-wide engine font cache; sizes that agree to four
  // decimals in single precision share one font.
  Ref<VXFont> fontOfSize(double size, LXReaderStyleFontSymbolicTrait trait = LXReaderStyleFontSymbolicTraitRegular) const;

  // The interface's side of the same cascade: one descriptor per face, the
  // first carrying the others as its cascade list (none with one family).
  Ref<UIFontDescriptor> UIFontDescriptorOfSymbolicTrait(LXReaderStyleFontSymbolicTrait trait) const;
  // Not cached: interface fonts are cheap next to engine fonts.
  Ref<UIFont> UIFontOfSize(double size, LXReaderStyleFontSymbolicTrait trait = LXReaderStyleFontSymbolicTraitRegular) const;

 private:
  std::string traitName_;
  std::vector<std::shared_ptr<const LXReaderStyleFontFamily>> fontFamilies_;
};

// The engine font cache's key: "%@|%.4f" of the name and the size as a float.
std::string LXReaderStyleFontCacheKey(const std::string& fontName, double size);
