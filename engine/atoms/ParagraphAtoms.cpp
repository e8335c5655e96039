#include "engine/atoms/ParagraphAtoms.h"

#include <algorithm>
#include <cmath>

#include "engine/model/StyleResolution.h"

namespace veltrix::atoms {

uint64_t first_line_indent_for(float indent, uint64_t pixel_size) {
  // Anything below the double epsilon counts as no indent; a hanging indent
  // has no box to stand for it.
  if (!(indent >= 2.220446e-16)) return 0;
  // Saturated before the conversion: an indent of 1e30 em does not fit any integer.
  return uint64_t(std::min(std::ceil(double(indent) * double(pixel_size)), kLengthLimit));
}

bool build_paragraph_atoms(const model::EntityContentNode& root, const uint16_t* text, uint64_t text_length,
                           const std::unique_ptr<model::StyleTable>* styles, const model::StyleRef& last_resort,
                           ClassStackBuffer& class_stack, ParagraphLineBreakInfo& info,
                           WordBreakMemo* word_breaks) {
  model::ResolvedStyle paragraph;
  // The enclosing lists (a caption's image classes) count for the paragraph as for its runs.
  model::compute_style(styles, model::ClassStack(class_stack.data(), class_stack.size()), root.class_list(),
                       last_resort.get(), paragraph);
  if (!paragraph.paragraph_style) return false;
  const model::ParagraphStyle& settings = *paragraph.paragraph_style;
  const bool centred = settings.text_alignment == model::kTextAlignmentCenter;
  if (!centred && !paragraph.font) return false;
  info.style = paragraph;

  atom_builder builder;
  builder.line_break_info = &info;
  builder.root = &root;
  builder.text = text;
  builder.text_length = text_length;
  builder.styles = styles;
  builder.fallback_style = last_resort;
  builder.class_stack = &class_stack;
  builder.alignment = centred ? model::kTextAlignmentLeft : model::TextAlignment(settings.text_alignment);
  builder.first_line_indent =
      centred ? 0 : first_line_indent_for(settings.first_line_head_indent, paragraph.font->sized_face(0).pixel_size());
  builder.allows_hyphenation = settings.has_flag(model::kAllowsHyphenation);
  builder.cjk_latin_spaces = settings.has_flag(model::kInsertSpacesBetweenCJKAndLatin);
  builder.tailorable_ideographic_words = settings.has_flag(model::kTailorableIdeographicWords);
  builder.detect_url = settings.has_flag(model::kShouldDetectURL);
  builder.detect_email = settings.has_flag(model::kShouldDetectEmail);
  builder.word_breaks = word_breaks;
  builder.build();

  if (info.atoms.empty()) return false;
  if (centred) {
    // A centred line is balanced on both sides: the last character keeps its own width.
    for (size_t i = info.atoms.size(); i-- > 0;) {
      Atom& atom = info.atoms[i];
      if (!atom.is_box() || atom.length() == 0) continue;
      if (atom.length() == 1 && (atom.adjust() & kAdjustDoubleWidth)) {
        atom.set_adjust(atom.adjust() & ~kAdjustDoubleWidth);
      }
      break;
    }
  }
  return true;
}

}  // namespace veltrix::atoms
