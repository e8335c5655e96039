#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/base/VTObject.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

// One entry of a settings list: a specifier, the value's size in bytes and the
// value's address (for a paragraph style, the first entry of a nested list).
struct VTStyleSetting {
  uint32_t specifier;
  uint64_t value_size;
  const void* value;
};

enum VTStyleSpecifier : uint32_t {
  kVTStyleVerticalAlignment = 0,
  kVTStyleTextDecoration = 1,
  kVTStyleForegroundColor = 2,
  kVTStyleBackgroundColor = 3,
  kVTStyleCornerRadius = 4,
  kVTStylePadding = 5,
  kVTStyleFont = 6,
  kVTStyleParagraphStyle = 7,
};

enum VTParagraphStyleSpecifier : uint32_t {
  kVTParagraphStyleTextAlignment = 0,
  kVTParagraphStyleLineBreakMode = 1,
  kVTParagraphStyleFirstLineHeadIndent = 2,
  kVTParagraphStyleHeadIndent = 3,
  kVTParagraphStyleTailIndent = 4,
  kVTParagraphStyleMinLineHeightMultiple = 5,
  kVTParagraphStyleNaturalLineHeightMultiple = 6,
  kVTParagraphStyleParagraphSpacingBefore = 7,
  kVTParagraphStyleParagraphSpacing = 8,
  kVTParagraphStyleAllowsHyphenation = 9,
  kVTParagraphStyleInsertSpacesBetweenCJKAndLatin = 10,
  kVTParagraphStyleTailorableIdeographicWords = 11,
  kVTParagraphStyleShouldDetectURL = 12,
  kVTParagraphStyleShouldDetectEmail = 13,
};

namespace veltrix::model {

// The engine's collection of named styles and the last-resort style behind
// them. Built on one thread before layout; afterwards only read. Layout engines
// mark the sheet as in use while they hold it, and a sheet in use refuses every
// change: resolved styles point into the stored styles, and replacing one would
// free values a layout still reads.
class StyleSheet final : public VTObject {
 public:
  static VTTypeID type_identifier();
  VTTypeID type_id() const override { return type_identifier(); }

  // A new sheet (one reference) whose last-resort style has the listed settings.
  static StyleSheet* create_with_last_resort(const VTStyleSetting* settings, uint64_t settings_size);

  // Stores a new style under the name, or amends the last-resort style in place
  // when the name is null. Malformed lists and entries are logged and skipped.
  void add_style(const char* name, const VTStyleSetting* settings, uint64_t settings_size);

  // The place the table is kept: absent until the first named style.
  const std::unique_ptr<StyleTable>& table() const { return table_; }
  Style* last_resort() const { return last_resort_.get(); }
  const StyleRef& last_resort_ref() const { return last_resort_; }

  // A layout engine calls these around the time it holds the sheet.
  void begin_layout_use() { layout_users_.fetch_add(1, std::memory_order_acq_rel); }
  void end_layout_use() { layout_users_.fetch_sub(1, std::memory_order_acq_rel); }
  bool is_frozen() const { return layout_users_.load(std::memory_order_acquire) > 0; }

 private:
  StyleSheet();

  std::unique_ptr<StyleTable> table_;
  StyleRef last_resort_;
  std::atomic<uint64_t> layout_users_{0};
};

}  // namespace veltrix::model
