#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/base/VTFont.h"
#include "platform/foundation/NSObject.h"

class NSBundle;
class UIFont;

// One engine font: a font name (or a comma-separated list of PostScript names)
// at a point size, for a device resolution and a backing scale, with the
// engine's fallback chain behind it. Sizes reach the engine cut toward zero to
// whole numbers, so fonts whose sizes differ below one point are equal.
class VXFont : public NSObject {
 public:
  // nullptr when the engine makes no font: an unknown name, or a size,
  // resolution or scale that is below 1 once cut.
  static Ref<VXFont> fontWithName(const std::string& name, double size, double deviceResolution,
                                  double backingScale);
  // At the current device resolution and backing scale.
  static Ref<VXFont> fontWithName(const std::string& name, double size);

  explicit VXFont(VTFont* owned) : font_(owned) {}
  ~VXFont() override;

  // The same name, resolution and scale at another size.
  Ref<VXFont> fontWithSize(double size) const;
  // A new engine font of the same name and sizes.
  Ref<VXFont> copy() const;
  bool isEqual(const VXFont& other) const;
  uint64_t hash() const;
  // "VXFont<fontName="…",pointSize=…>"
  std::string description() const;
  // The held reference, not retained.
  VTFont* internalFont() const { return font_; }

  std::string fontName() const;
  // Of the first face; nullopt when it has none.
  std::optional<std::string> familyName() const;
  std::optional<std::string> styleName() const;
  std::optional<std::string> postscriptName() const;
  double pointSize() const;
  double deviceResolution() const;
  double backingScale() const;
  double pixelSize() const;
  bool hasHorizontal() const;
  bool hasVertical() const;
  bool hasColorGlyphs() const;
  bool isScalable() const;
  bool isItalic() const;
  bool isBold() const;
  bool isMonospace() const;

  // --- System fonts
  static Ref<VXFont> systemFontOfSize(double size);
  static Ref<VXFont> boldSystemFontOfSize(double size);
  static Ref<VXFont> italicSystemFontOfSize(double size);
  static double systemFontSize();
  static double smallSystemFontSize();
  static double labelFontSize();

  // --- The current screen
  static double currentDeviceResolution() { return 72.0; }
  static double currentBackingScale();

  // --- Bridges
  // The platform font's installed faces, in fallback order, at its size.
  static Ref<VXFont> fontWithUIFont(const UIFont& font);
  // A kit font itself, a platform font through the bridge, anything else nullptr.
  static Ref<VXFont> fontWithArbitraryFont(const Ref<NSObject>& font);

  // --- Registration with the engine, process-wide
  static void registerFontAtPath(const std::string& path);
  static void insertSystemFallbackFontAtPath(const std::string& path);
  // Registers the font files the bundle lists under "UIAppFonts"; a missing one
  // is logged and skipped. The main bundle's list is registered once, before
  // the first font is made.
  static void registerAppFontsOfBundle(const NSBundle& bundle);

 private:
  VTFont* font_;
};
