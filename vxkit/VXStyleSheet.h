#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/base/VTFont.h"
#include "engine/model/VTStyleSheet.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/graphics/CGColor.h"
#include "vxkit/VXParagraphStyle.h"

// The kit's attribute names; each value is its own name.
inline constexpr const char* VXVerticalAlignmentAttributeName = "VXVerticalAlignmentAttributeName";
inline constexpr const char* VXCornerRadiusAttributeName = "VXCornerRadiusAttributeName";
inline constexpr const char* VXPaddingAttributeName = "VXPaddingAttributeName";
inline constexpr const char* VXTextDecorationAttributeName = "VXTextDecorationAttributeName";
inline constexpr const char* VXForegroundColorAttributeName = "VXForegroundColorAttributeName";
inline constexpr const char* VXBackgroundColorAttributeName = "VXBackgroundColorAttributeName";
inline constexpr const char* VXFontAttributeName = "VXFontAttributeName";
inline constexpr const char* VXParagraphStyleAttributeName = "VXParagraphStyleAttributeName";

enum VXVerticalAlignment : uint64_t {
  VXVerticalAlignmentBaseline = 0,
  VXVerticalAlignmentMiddle = 1,
  VXVerticalAlignmentTop = 2,
};

// Text decoration mask bits.
enum : uint32_t {
  VXTextDecorationMaskUnderline = 1,
  VXTextDecorationMaskOverline = 2,
  VXTextDecorationMaskLineThrough = 4,
};

// One conversion's settings list and the values its entries point at. Every
// kind of setting has one slot; a kind named twice (a font under two names)
// amends its entry, so there are never more than eight.
struct VXStyleSettingsBuffer {
  VXStyleSettingsBuffer() = default;
  VXStyleSettingsBuffer(const VXStyleSettingsBuffer&) = delete;
  VXStyleSettingsBuffer& operator=(const VXStyleSettingsBuffer&) = delete;
  // Drops the font reference the conversion took.
  ~VXStyleSettingsBuffer();

  // The entry of the specifier, or nullptr.
  const VTStyleSetting* entryFor(uint32_t specifier) const;
  // The entry of the specifier, appended (pointing at its slot) when missing.
  VTStyleSetting& ensureEntry(uint32_t specifier);

  VTStyleSetting entries[8] = {};
  uint64_t count = 0;
  uint32_t verticalAlignment = 0;
  uint32_t decorationMask = 0;
  uint32_t foregroundColor = 0;
  uint32_t backgroundColor = 0;
  double cornerRadius = 0;
  double padding[4] = {};  // top, right, bottom, left
  VTFont* font = nullptr;  // one reference
  VTParagraphStyleSettings paragraphStyle = {};
};

// Fills the buffer from an attribute dictionary. Font attributes are converted
// first, so a platform paragraph style always finds the run's em size; values
// that cannot be converted are logged and skipped.
void VXStyleSheetConvertAttributes(const NSAttributes& attributes, VXStyleSettingsBuffer& buffer);

// Alpha in bits 24-31, then red, green, blue; not premultiplied. Each component
// times 255, cut toward zero.
uint32_t VXPackCGColor(const CGColor& color);
// Packs a platform colour; false for anything else or a null out-parameter.
bool VXPackColorValue(const Ref<NSObject>& value, uint32_t* packed);
// Each colour channel scaled by alpha as the engine stores colours (unchanged when opaque).
uint32_t VXPremultiplyPackedColor(uint32_t packed);

// One engine style sheet: a last-resort style and named styles, each given as
// an attribute dictionary. The identifier names the layout file of the sheet.
class VXStyleSheet : public NSObject {
 public:
  // A last-resort style of the system font at the system font size.
  static Ref<VXStyleSheet> styleSheet();
  // Without a font attribute the system font at its size is added; nullptr
  // when the engine makes no sheet.
  static Ref<VXStyleSheet> styleSheetWithLastResort(const NSAttributes& attributes);

  explicit VXStyleSheet(VTStyleSheet* owned) : styleSheet_(owned) {}
  ~VXStyleSheet() override;

  // A nullopt name amends the last-resort style.
  void addStyleNamed(const std::optional<std::string>& name, const NSAttributes& attributes);

  const std::optional<std::string>& identifier() const { return identifier_; }
  void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
  // The held reference, not retained.
  VTStyleSheet* internalStyleSheet() const { return styleSheet_; }

 private:
  VTStyleSheet* styleSheet_;
  std::optional<std::string> identifier_;
};
