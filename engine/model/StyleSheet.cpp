/*
 * Turns arrays of settings entries into styles and keeps them by name, with one last-resort style
 * beside them. add_style checks its arguments and passes each entry to apply_entry, which sets one
 * attribute; a paragraph style entry carries an array of its own, whose entries go to
 * apply_paragraph_entry. A malformed entry is logged and skipped while the others still apply.
 * Once the sheet is frozen, no style is added or changed.
 */
#include "engine/model/StyleSheet.h"

#include <cstring>
#include <string>

#include "engine/base/Logger.h"
#include "engine/base/VTFont.h"

namespace veltrix::model {

namespace {

// Array lengths arrive in bytes and are divided by this size, so caller and engine must agree on
// the layout of an entry.
constexpr uint64_t kEntrySize = sizeof(VTStyleSetting);
static_assert(kEntrySize == 24, "a settings entry is 24 bytes");

void warn(const char* message) { utility::Logger::default_logger()->log(4, "%s", message); }

// Reads a value of the exact size the specifier takes; false (after the
// entry's malformed-value warning) for any other size or a null value.
template <typename T>
bool read_value(const VTStyleSetting& entry, T& value, const char* malformed) {
  if (entry.value_size != sizeof(T) || entry.value == nullptr) {
    warn(malformed);
    return false;
  }
  // Copying the bytes makes no demand on the alignment of the caller's value.
  std::memcpy(&value, entry.value, sizeof(T));
  return true;
}

// `initial` is used only when the attribute is absent. A present value keeps its allocation, and
// so its address, and the caller writes through the returned reference.
template <typename T>
T& make_present(std::unique_ptr<T>& field, T initial) {
  if (!field) field = std::make_unique<T>(initial);
  return *field;
}

void set_flag(uint8_t& flags, uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// Keeps a flag's bit and its warning together, so that one index finds both.
struct FlagSetting {
  uint8_t bit;
  const char* malformed;
};

// Specifiers are tested in ascending groups: the two enumerated settings, then the lengths and
// multiples, then the flags. Within the last two groups the offset from the group's first
// specifier is the index into a table, so the order of the tests and of the table rows must follow
// the order of the specifiers.
void apply_paragraph_entry(ParagraphStyle& style, const VTStyleSetting& entry) {
  static const char* const kFloatMessages[] = {
      "VTStyleSheetAddStyle: Malformed first line head indent value.",
      "VTStyleSheetAddStyle: Malformed head indent value.",
      "VTStyleSheetAddStyle: Malformed tail indent value.",
      "VTStyleSheetAddStyle: Malformed min line height multiple value.",
      "VTStyleSheetAddStyle: Malformed natural line height multiple value.",
      "VTStyleSheetAddStyle: Malformed paragraph spacing before value.",
      "VTStyleSheetAddStyle: Malformed paragraph spacing value.",
  };
  // Must keep the order of kFloatMessages, since one index picks both the field and its warning.
  float* const float_fields[] = {&style.first_line_head_indent,
                                 &style.head_indent,
                                 &style.tail_indent,
                                 &style.min_line_height_multiple,
                                 &style.natural_line_height_multiple,
                                 &style.paragraph_spacing_before,
                                 &style.paragraph_spacing};
  // The rows follow the specifiers from kVTParagraphStyleAllowsHyphenation on; a row out of place
  // would set another setting's bit.
  static const FlagSetting kFlags[] = {
      {kAllowsHyphenation, "VTStyleSheetAddStyle: Malformed allows hyphenation value."},
      {kInsertSpacesBetweenCJKAndLatin, "VTStyleSheetAddStyle: Malformed insert spaces between cjk and latin value."},
      {kTailorableIdeographicWords, "VTStyleSheetAddStyle: Malformed tailorable ideographic words value."},
      {kShouldDetectURL, "VTStyleSheetAddStyle: Malformed should detect url value."},
      {kShouldDetectEmail, "VTStyleSheetAddStyle: Malformed should detect email value."},
  };

  uint32_t specifier = entry.specifier;
  if (specifier == kVTParagraphStyleTextAlignment) {
    uint32_t value;
    if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed text alignment value.")) return;
    if (value > kTextAlignmentJustified) return warn("VTStyleSheetAddStyle: Unrecognized text alignment.");
    style.text_alignment = value;
  } else if (specifier == kVTParagraphStyleLineBreakMode) {
    uint32_t value;
    if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed line break mode value.")) return;
    if (value > kLineBreakByTruncatingMiddle) return warn("VTStyleSheetAddStyle: Unrecognized line break mode.");
    style.line_break_mode = value;
  } else if (specifier <= kVTParagraphStyleParagraphSpacing) {
    size_t index = specifier - kVTParagraphStyleFirstLineHeadIndent;
    // The value comes in as a double and is stored as a float, so an entry holding a 4-byte float
    // is refused as malformed.
    double value;
    if (!read_value(entry, value, kFloatMessages[index])) return;
    *float_fields[index] = static_cast<float>(value);
  } else if (specifier <= kVTParagraphStyleShouldDetectEmail) {
    const FlagSetting& flag = kFlags[specifier - kVTParagraphStyleAllowsHyphenation];
    uint8_t value;
    if (!read_value(entry, value, flag.malformed)) return;
    // A flag is one byte that must be 0 or 1; other values leave the flag as it was.
    if (value > 1) return warn(flag.malformed);
    set_flag(style.flags, flag.bit, value == 1);
  } else {
    warn("VTStyleSheetAddStyle: Unrecognized paragraph style specifier.");
  }
}

// Applies one entry to the style. Entries run in array order, so a later one for the same
// attribute overwrites the earlier.
void apply_entry(Style& style, const VTStyleSetting& entry) {
  switch (entry.specifier) {
    case kVTStyleVerticalAlignment: {
      uint32_t value;
      if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed vertical alignment value.")) return;
      uint32_t& alignment = make_present(style.vertical_alignment, uint32_t{kVerticalAlignmentBaseline});
      if (value > kVerticalAlignmentTop) return warn("VTStyleSheetAddStyle: Unrecognized vertical alignment.");
      alignment = value;
      return;
    }
    case kVTStyleTextDecoration: {
      uint32_t value;
      if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed text decoration value.")) return;
      // The value arrives in four bytes but only the three decoration bits are kept: 0x0D becomes
      // 0x05, underline and line-through.
      make_present(style.text_decoration, uint8_t{0}) = static_cast<uint8_t>(value & 0x07);
      return;
    }
    case kVTStyleForegroundColor: {
      uint32_t value;
      if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed foreground color value.")) return;
      make_present(style.foreground_color, kOpaqueBlack) = value;
      return;
    }
    case kVTStyleBackgroundColor: {
      uint32_t value;
      if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed background color value.")) return;
      make_present(style.background_color, uint32_t{0}) = value;
      return;
    }
    case kVTStyleCornerRadius: {
      double value;
      if (!read_value(entry, value, "VTStyleSheetAddStyle: Malformed corner radius value.")) return;
      make_present(style.corner_radius, 0.0) = value;
      return;
    }
    case kVTStylePadding: {
      // The four doubles must come as one 32-byte value in the order top, right, bottom, left.
      double values[4];
      if (!read_value(entry, values, "VTStyleSheetAddStyle: Malformed padding value.")) return;
      make_present(style.padding, EdgeInsets{}) = EdgeInsets{values[0], values[1], values[2], values[3]};
      return;
    }
    case kVTStyleFont: {
      // The entry's value points to a place that holds the object pointer, not to the object
      // itself, so the expected size is that of a pointer. A null can therefore turn up at either
      // level, and each has its own check.
      VTObject* object;
      if (!read_value(entry, object, "VTStyleSheetAddStyle: Malformed font value.")) return;
      if (object == nullptr) return warn("VTStyleSheetAddStyle: Font value cannot be NULL.");
      // Has to precede the cast below, which checks nothing itself.
      utility::check_object_type(object, VTFontGetTypeID());
      style.font = static_cast<VTFont*>(object)->font_ref();
      return;
    }
    case kVTStyleParagraphStyle: {
      // Size 0 is valid, even with a null value. It makes the paragraph style present with its
      // defaults, and because that style is taken as a whole, classes later in resolution then add
      // nothing to it.
      if (entry.value_size % kEntrySize != 0 || (entry.value == nullptr && entry.value_size != 0)) {
        return warn("VTStyleSheetAddStyle: Malformed paragraph style value.");
      }
      // A second paragraph style entry in the same settings edits the first one's result instead
      // of starting again from the defaults.
      ParagraphStyle& paragraph = make_present(style.paragraph_style, ParagraphStyle{});
      const auto* nested = static_cast<const VTStyleSetting*>(entry.value);
      for (uint64_t i = 0; i < entry.value_size / kEntrySize; ++i) apply_paragraph_entry(paragraph, nested[i]);
      return;
    }
    default:
      warn("VTStyleSheetAddStyle: Unrecognized style specifier.");
  }
}

}  // namespace

VTTypeID StyleSheet::type_identifier() {
  VELTRIX_DEFINE_TYPE_ID(kStyleSheetTypeID);
  return kStyleSheetTypeID;
}

StyleSheet::StyleSheet() : last_resort_(create_last_resort_style()) {}

// The settings go to the last resort through the null name. Bad settings only cause warnings, so a
// sheet is returned even then, with the built-in defaults where nothing was applied.
StyleSheet* StyleSheet::create_with_last_resort(const VTStyleSetting* settings, uint64_t settings_size) {
  auto* sheet = new StyleSheet();
  sheet->add_style(nullptr, settings, settings_size);
  return sheet;
}

// A null name selects the last-resort style, while an empty one is refused. The argument checks
// come before the first entry is applied, so a refused call changes neither the table nor the last
// resort.
void StyleSheet::add_style(const char* name, const VTStyleSetting* settings, uint64_t settings_size) {
  if (name != nullptr && *name == '\0') return warn("VTStyleSheetAddStyle: Style name cannot be empty.");
  // Resolved styles hold addresses of values inside these styles, and the last resort is edited in
  // place, so a change now would show through in results already handed out.
  if (is_frozen()) {
    std::string message = "VTStyleSheetAddStyle: Style sheet is in use by a layout; ";
    message += name ? "style \"" + std::string(name) + "\" was not added." : "last resort style was not changed.";
    return warn(message.c_str());
  }
  // A named style starts fresh from create_style, so adding a name again does not build on the
  // settings given for it before.
  StyleRef target = name ? create_style() : last_resort_;
  if (settings_size % kEntrySize != 0) return warn("VTStyleSheetAddStyle: Invalid parameter \"settings_size\".");
  if (settings == nullptr && settings_size != 0) return warn("VTStyleSheetAddStyle: Invalid parameter \"settings\".");
  for (uint64_t i = 0; i < settings_size / kEntrySize; ++i) apply_entry(*target, settings[i]);
  if (name == nullptr) return;
  // The table is made with the first named style; a sheet with only a last resort has none, a case
  // compute_style accepts.
  if (!table_) table_ = std::make_unique<StyleTable>();
  table_->insert(name, std::move(target));
}

}  // namespace veltrix::model
