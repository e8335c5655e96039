/*
 * Turns attribute dictionaries into the engine's list of style settings and hands that list to an
 * engine style sheet. Each name is looked up in a table of converters; the converter checks the
 * value's kind, writes the result into a slot of the VXStyleSettingsBuffer and makes sure an entry
 * points at that slot. Fonts go first because a platform paragraph style is converted with the em
 * size of the font already in the buffer. The entries hold addresses inside the buffer, so it has
 * to stay alive and in place until the engine call returns.
 */
#include "vxkit/VXStyleSheet.h"

#include <cmath>
#include <map>
#include <string_view>

#include "platform/uikit/NSValue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXTextDecoration.h"

namespace {

using Converter = void (*)(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer);

// The result points into the variant, so it lasts no longer than value does; nullptr means the
// attribute holds no number.
const double* numberOf(const NSAttributeValue& value) { return std::get_if<double>(&value); }

// A number comes back as a null object, so one failed dynamic_pointer_cast in a converter covers
// numbers, null objects and objects of another class alike.
Ref<NSObject> objectOf(const NSAttributeValue& value) {
  const Ref<NSObject>* object = std::get_if<Ref<NSObject>>(&value);
  return object ? *object : nullptr;
}

// The integer a number stands for; out-of-range and NaN values count as 0.
int64_t integerOf(double number) {
  // The range test is negated because NaN fails both comparisons and would slip past the direct
  // form. The bounds lie just inside the int64_t range, outside which the cast is undefined.
  // Within them the fraction is dropped: 2.9 gives 2 and -2.9 gives -2.
  if (!(number > -9.2e18 && number < 9.2e18)) return 0;
  return static_cast<int64_t>(number);
}

// What the attribute shows in a log line.
std::string describe(const NSAttributeValue& value) {
  if (const double* number = numberOf(value)) return Value(*number).description();
  Ref<NSObject> object = objectOf(value);
  if (auto color = std::dynamic_pointer_cast<UIColor>(object)) {
    ::CGColor c = color->CGColor();
    char text[96];
    std::snprintf(text, sizeof text, "UIColor(%g, %g, %g, %g)", c.red, c.green, c.blue, c.alpha);
    return text;
  }
  if (auto font = std::dynamic_pointer_cast<VXFont>(object)) return font->description();
  return object ? "<object>" : "(null)";
}

void convertVerticalAlignment(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  const double* number = numberOf(value);
  if (number == nullptr) return VXLog("Vertcial alignment value is not a number object.");
  // The low 32 bits are kept without a check against the VXVerticalAlignment values: 1 stays 1,
  // while -1 reaches the engine as 4294967295.
  buffer.verticalAlignment = static_cast<uint32_t>(static_cast<uint64_t>(integerOf(*number)));
  buffer.ensureEntry(kVTStyleVerticalAlignment);
}

void convertCornerRadius(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  const double* number = numberOf(value);
  if (number == nullptr) return VXLog("Corner radius value is not a number object.");
  buffer.cornerRadius = *number;
  buffer.ensureEntry(kVTStyleCornerRadius);
}

void convertPadding(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  auto boxed = std::dynamic_pointer_cast<NSValue>(objectOf(value));
  if (!boxed) return VXLog("Padding value is not a value object.");
  UIEdgeInsets insets = boxed->UIEdgeInsetsValue();
  // The engine reads padding clockwise from the top.
  buffer.padding[0] = insets.top;
  // Right and left trade places against the order of UIEdgeInsets (top, left, bottom, right):
  // insets of 1, 2, 3, 4 are stored as 1, 4, 3, 2.
  buffer.padding[1] = insets.right;
  buffer.padding[2] = insets.bottom;
  buffer.padding[3] = insets.left;
  buffer.ensureEntry(kVTStylePadding);
}

void convertTextDecoration(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  auto decoration = std::dynamic_pointer_cast<VXTextDecoration>(objectOf(value));
  if (!decoration) return VXLog("Text decoration value is not a text decoration object.");
  buffer.ensureEntry(kVTStyleTextDecoration);
  // The three flags combine into one number: underline with line-through gives 1 | 4 = 5. No flags
  // give a mask of 0, which is still sent as a setting.
  uint32_t mask = 0;
  if (decoration->hasUnderline()) mask |= VXTextDecorationMaskUnderline;
  if (decoration->hasOverline()) mask |= VXTextDecorationMaskOverline;
  if (decoration->hasLineThrough()) mask |= VXTextDecorationMaskLineThrough;
  buffer.decorationMask = mask;
}

// The platform's single style adds one bit to the decoration mask; none adds
// nothing; other styles have no engine counterpart.
void convertLineStyle(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer, const char* kind, uint32_t bit) {
  const double* number = numberOf(value);
  if (number == nullptr) return VXLog("%s value is not a number object.", kind);
  // Underline and strikethrough share one mask, so it is cleared just when the entry is first
  // made. With bits already there the new one is added: an overline (2) followed by a single
  // underline (1) gives 3. The entry is made before the style is looked at, so a none style also
  // leaves a decoration setting.
  if (buffer.entryFor(kVTStyleTextDecoration) == nullptr) {
    buffer.ensureEntry(kVTStyleTextDecoration);
    buffer.decorationMask = 0;
  }
  int64_t style = integerOf(*number);
  if (style == NSUnderlineStyleSingle) {
    buffer.decorationMask |= bit;
  } else if (style != NSUnderlineStyleNone) {
    VXLog("%s value %ld is not supported.", kind, static_cast<long>(style));
  }
}

void convertUnderlineStyle(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  convertLineStyle(value, buffer, "NSUnderlineStyle", VXTextDecorationMaskUnderline);
}

void convertStrikethroughStyle(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  convertLineStyle(value, buffer, "NSStrikethroughStyle", VXTextDecorationMaskLineThrough);
}

// Shared by both colour kinds; foreground picks the slot, the specifier and the log wording. The
// slot receives the premultiplied colour, whereas VXPackColorValue returns it with the channels
// unscaled.
void convertColor(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer, bool foreground) {
  const char* which = foreground ? "Foreground" : "Background";
  Ref<NSObject> object = objectOf(value);
  if (!std::dynamic_pointer_cast<UIColor>(object)) return VXLog("%s color value is not a color object.", which);
  uint32_t packed = 0;
  if (!VXPackColorValue(object, &packed)) {
    return VXLog("%s color value \"%s\" is not supported.", which, describe(value).c_str());
  }
  (foreground ? buffer.foregroundColor : buffer.backgroundColor) = VXPremultiplyPackedColor(packed);
  buffer.ensureEntry(foreground ? kVTStyleForegroundColor : kVTStyleBackgroundColor);
}

void convertForegroundColor(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  convertColor(value, buffer, true);
}

void convertBackgroundColor(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  convertColor(value, buffer, false);
}

void convertFont(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  Ref<NSObject> object = objectOf(value);
  if (!std::dynamic_pointer_cast<VXFont>(object) && !std::dynamic_pointer_cast<UIFont>(object)) {
    return VXLog("Font value is not a font object.");
  }
  Ref<VXFont> font = VXFont::fontWithArbitraryFont(object);
  // Both checks come before the buffer is touched, so a rejected font leaves an earlier one in
  // place.
  if (!font || font->internalFont() == nullptr) {
    return VXLog("Font value \"%s\" is not supported.", describe(value).c_str());
  }
  // A font named twice: the later one wins and the earlier reference goes.
  if (buffer.font != nullptr) VTRelease(buffer.font);
  // The buffer takes a reference of its own, since the local wrapper is let go when this function
  // returns. The buffer's destructor gives it back.
  buffer.font = static_cast<VTFont*>(VTRetain(font->internalFont()));
  buffer.ensureEntry(kVTStyleFont);
}

void convertParagraphStyle(const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  Ref<NSObject> object = objectOf(value);
  Ref<VXParagraphStyle> style = std::dynamic_pointer_cast<VXParagraphStyle>(object);
  if (!style) {
    if (!std::dynamic_pointer_cast<NSParagraphStyle>(object)) {
      return VXLog("Paragraph style value is not a paragraph style object.");
    }
    // The size comes from the font in the buffer, which is why font attributes are converted in an
    // earlier pass. 0 covers both a missing font and one of size 0. A VXParagraphStyle skips this
    // branch and needs no font.
    uint64_t emSize = buffer.font != nullptr ? VTFontGetPixelSize(buffer.font) : 0;
    if (emSize == 0) return VXLog("Paragraph style requires em size from font in order to use Apple bridge.");
    style = VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(object, static_cast<double>(emSize));
    if (!style) return VXLog("Paragraph style value \"%s\" is not supported.", describe(value).c_str());
  }
  style->getVTParagraphStyleSettings(&buffer.paragraphStyle);
  buffer.ensureEntry(kVTStyleParagraphStyle);
}

// Kit and platform names share converters, so fourteen names lead to eight kinds of setting,
// exactly the number of entries a buffer can hold. A new kind needs a larger entries array, a slot
// in the buffer and a case in ensureEntry as well as a row here. The table is built on the first
// call and kept.
const std::map<std::string, Converter, std::less<>>& attributeConverters() {
  static const std::map<std::string, Converter, std::less<>> table = {
      {VXVerticalAlignmentAttributeName, convertVerticalAlignment},
      {VXCornerRadiusAttributeName, convertCornerRadius},
      {VXPaddingAttributeName, convertPadding},
      {VXTextDecorationAttributeName, convertTextDecoration},
      {NSUnderlineStyleAttributeName, convertUnderlineStyle},
      {NSStrikethroughStyleAttributeName, convertStrikethroughStyle},
      {VXForegroundColorAttributeName, convertForegroundColor},
      {NSForegroundColorAttributeName, convertForegroundColor},
      {VXBackgroundColorAttributeName, convertBackgroundColor},
      {NSBackgroundColorAttributeName, convertBackgroundColor},
      {VXFontAttributeName, convertFont},
      {NSFontAttributeName, convertFont},
      {VXParagraphStyleAttributeName, convertParagraphStyle},
      {NSParagraphStyleAttributeName, convertParagraphStyle},
  };
  return table;
}

void convertAttribute(const std::string& name, const NSAttributeValue& value, VXStyleSettingsBuffer& buffer) {
  const auto& table = attributeConverters();
  auto found = table.find(name);
  if (found == table.end()) return VXLog("Attribute name \"%s\" is not unrecognized.", name.c_str());
  found->second(value, buffer);
}

// Taking a string_view makes the comparisons go by text; comparing the constants as char pointers
// would compare addresses.
bool isFontAttribute(std::string_view name) { return name == VXFontAttributeName || name == NSFontAttributeName; }

// The engine calls take the list's length in bytes, not in entries.
uint64_t settingsSize(const VXStyleSettingsBuffer& buffer) { return buffer.count * sizeof(VTStyleSetting); }

}  // namespace

VXStyleSettingsBuffer::~VXStyleSettingsBuffer() {
  if (font != nullptr) VTRelease(font);
}

const VTStyleSetting* VXStyleSettingsBuffer::entryFor(uint32_t specifier) const {
  for (uint64_t i = 0; i < count; ++i) {
    if (entries[i].specifier == specifier) return &entries[i];
  }
  return nullptr;
}

// A converter may call this before or after it writes its value, because the entry holds the
// slot's address and not a copy. An existing entry is returned as it is, which keeps the list at
// one entry for each specifier.
VTStyleSetting& VXStyleSettingsBuffer::ensureEntry(uint32_t specifier) {
  for (uint64_t i = 0; i < count; ++i) {
    if (entries[i].specifier == specifier) return entries[i];
  }
  VTStyleSetting& entry = entries[count++];
  entry.specifier = specifier;
  switch (specifier) {
    case kVTStyleVerticalAlignment: entry.value_size = 4; entry.value = &verticalAlignment; break;
    case kVTStyleTextDecoration: entry.value_size = 4; entry.value = &decorationMask; break;
    case kVTStyleForegroundColor: entry.value_size = 4; entry.value = &foregroundColor; break;
    case kVTStyleBackgroundColor: entry.value_size = 4; entry.value = &backgroundColor; break;
    case kVTStyleCornerRadius: entry.value_size = 8; entry.value = &cornerRadius; break;
    case kVTStylePadding: entry.value_size = 32; entry.value = padding; break;
    // The value is the address of the font pointer, not the font itself, hence the pointer's 8
    // bytes. A later font replaces the pointer and the entry needs no change.
    case kVTStyleFont: entry.value_size = 8; entry.value = &font; break;
    // Paragraph style has no case of its own: a specifier not listed above lands here and is given
    // the paragraph slot, a nested list of 14 settings.
    default:
      entry.value_size = 14 * sizeof(VTStyleSetting);
      entry.value = paragraphStyle.entries;
      break;
  }
  return entry;
}

void VXStyleSheetConvertAttributes(const NSAttributes& attributes, VXStyleSettingsBuffer& buffer) {
  buffer.count = 0;
  for (const auto& [name, value] : attributes) {
    if (isFontAttribute(name)) convertAttribute(name, value, buffer);
  }
  // The second pass takes the remaining names, so the order of the dictionary cannot put a
  // paragraph style ahead of its font.
  for (const auto& [name, value] : attributes) {
    if (!isFontAttribute(name)) convertAttribute(name, value, buffer);
  }
}

uint32_t VXPackCGColor(const CGColor& color) {
  auto channel = [](double component) -> uint32_t {
    double scaled = component * 255.0;
    // The negated test sends NaN to 0 along with negative values. The next test keeps numbers too
    // large for uint32_t away from the cast, where they would be undefined. A component of 0.5
    // scales to 127.5 and is stored as 127.
    if (!(scaled > 0)) return 0;
    if (scaled >= 4294967295.0) return 0xFF;
    return static_cast<uint32_t>(scaled) & 0xFF;
  };
  return channel(color.alpha) << 24 | channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
}

bool VXPackColorValue(const Ref<NSObject>& value, uint32_t* packed) {
  auto color = std::dynamic_pointer_cast<UIColor>(value);
  if (!color || packed == nullptr) return false;
  *packed = VXPackCGColor(color->CGColor());
  return true;
}

uint32_t VXPremultiplyPackedColor(uint32_t packed) {
  uint32_t alpha = packed >> 24;
  if (alpha == 255) return packed;
  uint32_t result = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // Divides by 255 with rounding, using shifts alone. For 0x80FF0000 alpha is 128 and red 255: t
    // = 32640 + 128 = 32768, then (32768 + 128) >> 8 = 128, so the result is 0x80800000.
    uint32_t t = ((packed >> shift) & 0xFF) * alpha + 128;
    result |= ((t + (t >> 8)) >> 8) << shift;
  }
  return result;
}

// Style sheets ----------------------------------------------------------------

Ref<VXStyleSheet> VXStyleSheet::styleSheet() { return styleSheetWithLastResort({}); }

Ref<VXStyleSheet> VXStyleSheet::styleSheetWithLastResort(const NSAttributes& attributes) {
  NSAttributes lastResort = attributes;
  // A font under either name counts. The added font also gives a platform paragraph style in the
  // same dictionary its em size.
  if (!lastResort.contains(VXFontAttributeName) && !lastResort.contains(NSFontAttributeName)) {
    Ref<VXFont> systemFont = VXFont::systemFontOfSize(VXFont::systemFontSize());
    if (systemFont) lastResort[VXFontAttributeName] = Ref<NSObject>(systemFont);
  }
  VXStyleSettingsBuffer buffer;
  VXStyleSheetConvertAttributes(lastResort, buffer);
  VTStyleSheet* created = VTStyleSheetCreateWithLastResort(buffer.entries, settingsSize(buffer));
  if (created == nullptr) return nullptr;
  // The new object takes over the engine's reference, and its destructor releases it.
  return std::make_shared<VXStyleSheet>(created);
}

VXStyleSheet::~VXStyleSheet() {
  if (styleSheet_ != nullptr) VTRelease(styleSheet_);
}

void VXStyleSheet::addStyleNamed(const std::optional<std::string>& name, const NSAttributes& attributes) {
  VXStyleSettingsBuffer buffer;
  VXStyleSheetConvertAttributes(attributes, buffer);
  // A missing name is passed as a null pointer, which is distinct from an empty string.
  VTStyleSheetAddStyle(styleSheet_, name ? name->c_str() : nullptr, buffer.entries, settingsSize(buffer));
}
