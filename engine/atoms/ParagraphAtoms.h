#pragma once

#include <cstdint>
#include <memory>

#include "engine/atoms/AtomBuilder.h"
#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

namespace veltrix::atoms {

// What line breaking needs of one paragraph before it breaks: the paragraph's
// own style decides the alignment, the first-line indent and the five
// paragraph flags; the builder then fills `info`. Centred paragraphs are built
// as left-aligned ones without indent, and a doubled last character is
// brought back to its natural place. False when the paragraph's style has no
// paragraph settings, or (not centred) no font, or no atoms came out. With a
// memo, word segments ICU found by dictionary are kept there and read back.
bool build_paragraph_atoms(const model::EntityContentNode& root, const uint16_t* text, uint64_t text_length,
                           const std::unique_ptr<model::StyleTable>* styles, const model::StyleRef& last_resort,
                           ClassStackBuffer& class_stack, ParagraphLineBreakInfo& info,
                           WordBreakMemo* word_breaks = nullptr);

// The first-line indent in device pixels: an indent in em of a font of
// `pixel_size`, rounded up; 0 for none and for a negative one.
uint64_t first_line_indent_for(float indent, uint64_t pixel_size);

}  // namespace veltrix::atoms
