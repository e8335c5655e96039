#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/atoms/WordBreakMemo.h"
#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"
#include "engine/math/LaTeXNode.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/Style.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleTable.h"

namespace veltrix::atoms {

// The class lists of the styled containers around the node being walked,
// outermost first.
using ClassStackBuffer = utility::SmallBuffer<model::ClassList, 16>;

// Turns one paragraph's content tree into boxes, glue and penalties. The
// caller fills the fields above the line, calls build() once and reads the
// atoms from `line_break_info`. One algorithm serves every alignment: left,
// right and centred paragraphs get the same atoms (the caller gives centred ones
// no indent), and a justified paragraph gets one glue that stretches and shrinks
// wherever the others get glue, penalty 0, glue.
class atom_builder {
 public:
  atom_builder() = default;
  atom_builder(const atom_builder&) = delete;
  atom_builder& operator=(const atom_builder&) = delete;

  ParagraphLineBreakInfo* line_break_info = nullptr;
  const model::EntityContentNode* root = nullptr;
  const uint16_t* text = nullptr;  // the entity's whole text
  uint64_t text_length = 0;
  const std::unique_ptr<model::StyleTable>* styles = nullptr;
  model::StyleRef fallback_style;
  ClassStackBuffer* class_stack = nullptr;
  uint64_t first_line_indent = 0;  // device pixels
  model::TextAlignment alignment = model::kTextAlignmentLeft;
  bool allows_hyphenation = false;
  bool cjk_latin_spaces = false;
  bool tailorable_ideographic_words = false;
  bool detect_url = false;
  bool detect_email = false;
  // Where the word segments of runs ICU breaks by dictionary are kept and
  // found again; null to ask ICU every time.
  WordBreakMemo* word_breaks = nullptr;
  // ------------------------------------------------------------------------
  // State of the walk.
  utility::IntrusivePtr<font::Font> font;  // the Font of the node being emitted
  bool whole_word_boxes = true;            // false in code runs
  bool code_run = false;
  uint32_t previous_class = 0;  // WordKind of what was emitted last
  uint64_t hyphen_width = 0;    // found at the paragraph's first hyphenation point

  // Fills the atom list; does nothing when it already holds atoms.
  void build();
  // Appends the atoms of one node and its subtree.
  void build_atoms(const model::EntityContentNode& node);
  // Resolves the node's style into `resolved` and makes its Font the current one.
  void check_font(const model::EntityContentNode& node, model::ResolvedStyle& resolved);

  // Text operations on [start, end) of `text`.
  void append_text_run(uint64_t start, uint64_t end);         // a non-word segment
  void append_hyphenated_word(uint64_t start, uint64_t end);  // a word split at its hyphenation points
  void append_text_box(uint64_t start, uint64_t end);         // one box (one per character in code)
  void append_character_boxes(uint64_t start, uint64_t end);  // one box per character, breakable between
  // Widths in device pixels, rounded up.
  uint64_t measure_code_point(uint64_t start, uint64_t end);
  uint64_t measure_text_run(uint64_t start, uint64_t end);

  // The object boxes of a laid-out formula's top-level elements (in reading
  // order), between U+2005 spaces, with their object nodes. The pieces of a
  // laid-out formula hold together; those of a source shown instead
  // (`laid_out` false) break like code.
  void append_formula_pieces(const model::EntityContentNode& node, const model::ResolvedStyle& resolved,
                             const std::vector<utility::IntrusivePtr<layout::TextualLikeNode>>& pieces,
                             bool laid_out = true);

  // The break opportunity in front of a segment of `kind`.
  void append_boundary_group(uint32_t kind);
  // Narrows or widens the one-unit punctuation box at `position` or the box before it.
  void adjust_cjk_punctuation(uint64_t position);

 private:
  // Whether the end of the atom list may take a break: a character that may
  // not end a line holds the break opportunities that follow it, up to the
  // next box; after an opening bracket spaces are held too.
  enum class BreakHold : uint8_t { none, next, next_and_spaces };

  bool justified() const { return alignment == model::kTextAlignmentJustified; }
  utility::SmallBuffer<Atom, 128>& atoms() { return line_break_info->atoms; }
  void append(const Atom& atom) {
    if (atom.is_box() || (atom.is_penalty() && atom.value() < kNoBreakPenalty)) hold_ = BreakHold::none;
    append_to(atoms(), atom);
  }

  void build_container(const model::EntityContentNode& node);
  void build_text(const model::EntityContentNode& node);
  void build_image(const model::EntityContentNode& node);
  void build_formula(const model::EntityContentNode& node);
  void segment_text(const model::EntityContentNode& node, uint64_t location, uint64_t length);
  // The segments kept for a run, walked as ICU would walk them.
  void segment_kept_text(const model::EntityContentNode& node, uint64_t location, uint64_t length,
                         const WordBreakMemo::Segments& segments);
  // The atoms of the segment [start, end) of the run at `location` (offsets
  // relative to the run); the length of a link starting there, 0 for none.
  uint64_t append_segment(const model::EntityContentNode& node, uint64_t location, uint64_t length, int32_t start,
                          int32_t end, uint32_t kind);
  // A URL or e-mail address starting at `start`: its style run and boxes; the
  // link's length, 0 when none starts there.
  uint64_t append_link(const model::EntityContentNode& node, uint64_t start, uint64_t node_end);
  void split_style_run(uint64_t start, uint64_t length, const model::ResolvedStyle& link_style);

  void end_paragraph();
  void drop_trailing_forced_break();
  void guard_lone_last_character();

  // Atom groups.
  void append_breakable_space(uint64_t measure, uint64_t natural_width);
  void append_forced_break();
  void append_prohibition();
  // The prohibition at a character: takes the break opportunities at the end
  // of the list away; after a space of the text (`after_space`) it keeps that
  // space's width, unbreakable.
  void append_character_prohibition(bool after_space);
  void append_by_behavior(uint32_t behavior, bool after_space = false);
  void append_space(uint64_t width);
  void append_hyphenation_point();
  // A flagged break that adds `width` to a line ending there; ragged lines get a space's stretch at it.
  void append_flagged_break(int64_t value, uint64_t width);
  // True when the quote at `position` opens a quotation rather than closing one.
  bool opens_quotation(uint64_t position, uint32_t code_point, uint64_t units) const;
  // True when the hyphen-minus at `position` joins two words ("apt-get", "中文-English").
  bool joins_words(uint64_t position) const;

  // Glyph widths in the current Font, rounded up; 0 with the no-glyph warning.
  uint64_t glyph_width(uint32_t code_point);
  // Whether the ink of the glyph in the current Font lies in the leading half
  // of its advance, which a closing mark's halving keeps: a face that centres
  // its brackets has no trailing blank to take away. Both boxes a punctuation
  // pair adjusts are measured in it.
  bool ink_fits_leading_half(uint32_t code_point);
  uint64_t spacing_unit() { return glyph_width(0x2005); }
  uint64_t find_hyphen_width();
  double em() const;

  bool hyphen_search_failed_ = false;
  BreakHold hold_ = BreakHold::none;
};

}  // namespace veltrix::atoms
