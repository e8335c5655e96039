/*
 * Builds a starting style for named classes and, on top of it, the fuller last-resort style, by
 * allocating those attributes that are to count as present.
 */
#include "engine/model/Style.h"

namespace veltrix::model {

StyleRef create_style() {
  StyleRef style = StyleRef::adopt(new Style());
  // Being present from the start, these four are settled by the first style found in resolution,
  // even when no setting named them.
  style->background_color = std::make_unique<uint32_t>(0);
  style->corner_radius = std::make_unique<double>(0.0);
  style->inset = std::make_unique<EdgeInsets>();
  style->padding = std::make_unique<EdgeInsets>();
  return style;
}

StyleRef create_last_resort_style() {
  StyleRef style = create_style();
  style->vertical_alignment = std::make_unique<uint32_t>(kVerticalAlignmentBaseline);
  style->text_decoration = std::make_unique<uint8_t>(0);
  style->foreground_color = std::make_unique<uint32_t>(kOpaqueBlack);
  style->paragraph_style = std::make_unique<ParagraphStyle>();
  return style;
}

}  // namespace veltrix::model
