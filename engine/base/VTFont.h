#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/VTObject.h"

// The interface object of a font: one Font made by name and size, with the name
// it was made from. Every query reads the first face of the chain, the one named
// first at creation; fallbacks never change the answers.
class VTFont : public VTObject {
 public:
  VTFont(std::string name, veltrix::utility::IntrusivePtr<veltrix::font::Font> font);
  VTTypeID type_id() const override;

  const std::string& name() const { return name_; }
  veltrix::font::Font& font() const { return *font_; }
  const veltrix::utility::IntrusivePtr<veltrix::font::Font>& font_ref() const { return font_; }

 private:
  std::string name_;
  veltrix::utility::IntrusivePtr<veltrix::font::Font> font_;
};

// A font for a comma-separated list of PostScript names at a size, followed by
// the system fallbacks; one reference for the caller. Null, with a warning,
// when a name is empty or cannot be opened; null silently for a null name or a
// size of 0.
VTFont* VTFontCreateWithName(const char* name, uint64_t pointSize, uint64_t deviceResolution, uint64_t backingScale);
// The whole name the font was made from, commas included.
const char* VTFontGetName(VTFont* font);
const char* VTFontGetFamilyName(VTFont* font);
const char* VTFontGetStyleName(VTFont* font);
const char* VTFontGetPostScriptName(VTFont* font);
uint64_t VTFontGetPointSize(VTFont* font);
uint64_t VTFontGetDeviceResolution(VTFont* font);
uint64_t VTFontGetBackingScale(VTFont* font);
uint64_t VTFontGetPixelSize(VTFont* font);
bool VTFontHasHorizontal(VTFont* font);
bool VTFontHasVertical(VTFont* font);
// Always false: faces with bitmap strikes are never opened.
bool VTFontHasColorGlyphs(VTFont* font);
bool VTFontIsScalable(VTFont* font);
bool VTFontIsItalic(VTFont* font);
bool VTFontIsBold(VTFont* font);
bool VTFontIsMonospace(VTFont* font);
// Registers every face of a font file under its PostScript name.
void VTFontRegisterFontAtPath(const char* path);
// Registers a font file and appends its faces to the system fallback lists.
void VTFontInsertSystemFallbackFontAtPath(const char* path);
VTTypeID VTFontGetTypeID();
