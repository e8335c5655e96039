#include "engine/atoms/AtomBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/FormulaSource.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/BreakIterator.h"
#include "engine/base/CharacterClasses.h"
#include "engine/base/Fatal.h"
#include "engine/base/GlyphRun.h"
#include "engine/base/Hyphenation.h"
#include "engine/base/LinkDetector.h"
#include "engine/base/Logger.h"
#include "engine/base/SmallBitVector.h"
#include "engine/base/TextConversion.h"
#include "engine/math/Formula.h"
#include "engine/math/LaTeXNode.h"
#include "engine/math/MathFontSet.h"

namespace veltrix::atoms {

namespace {

using model::EntityContentKind;
using model::EntityContentNode;
using model::EntityDisplay;

constexpr uint32_t kSpacingCharacter = 0x2005;  // FOUR-PER-EM SPACE: the unit of every break opportunity
constexpr double kStretchFactor = 0.2;
constexpr int64_t kHyphenPenalty = 50;

void log_message(int level, const std::string& text) { utility::Logger::default_logger()->log(level, "%s", text.c_str()); }
void warn(const std::string& text) { log_message(4, text); }

[[noreturn]] void fail(const std::string& text) {
  log_message(2, text);
  VELTRIX_FATAL();
}

std::string hex(uint32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%x", value);
  return digits;
}

bool is_high_surrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
uint32_t combine(uint32_t high, uint32_t low) { return (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000; }

enum class Decoded { Character, Stray, End };

// The character at i of [i, end): its code point and unit count. A malformed
// surrogate is reported: a stray unit is skipped alone (what follows it is
// text of its own), and a high surrogate that ends the range ends it.
Decoded decode_character(const uint16_t* text, uint64_t i, uint64_t end, uint32_t* code_point, uint64_t* units) {
  const uint32_t unit = text[i];
  *code_point = unit;
  *units = 1;
  if (is_high_surrogate(unit)) {
    if (i + 1 >= end) {
      warn("atom_builder: An unpaired surrogate was encountered.");
      return Decoded::End;
    }
    if (!is_low_surrogate(text[i + 1])) {
      warn("atom_builder: Low surrogate expected.");
      return Decoded::Stray;
    }
    *code_point = combine(unit, text[i + 1]);
    *units = 2;
  } else if (is_low_surrogate(unit)) {
    warn("atom_builder: Unexpected low surrogate.");
    return Decoded::Stray;
  }
  return Decoded::Character;
}

// Calls visit(position, code point, units) for each character of [start, end),
// passing over malformed surrogates as decode_character reports them.
template <typename Visit>
void for_each_character(const uint16_t* text, uint64_t start, uint64_t end, Visit visit) {
  for (uint64_t i = start; i < end;) {
    uint32_t code_point;
    uint64_t units;
    const Decoded decoded = decode_character(text, i, end, &code_point, &units);
    if (decoded == Decoded::End) return;
    if (decoded == Decoded::Stray) {
      ++i;
      continue;
    }
    visit(i, code_point, units);
    i += units;
  }
}

// Round half away from zero, as every length taken from a style is. Huge
// lengths saturate before the conversion, which would overflow (1e300 em of
// padding); NaN is no length.
int64_t round_half_away(double value) {
  if (std::isnan(value)) return 0;
  return std::llround(std::clamp(value, -kLengthLimit, kLengthLimit));
}

// k of a breakable space of measure w: a fifth of w, rounded.
int16_t stretch_step(uint64_t measure) { return clamp16(round_half_away(kStretchFactor * double(measure))); }

// A length in pixels rounded up to a whole width; nothing below 0.
uint64_t rounded_up(double pixels) {
  const double width = std::ceil(pixels);
  return width > 0 ? uint64_t(std::min(width, kLengthLimit)) : 0;
}

// A style length in em as a width; negative products give 0.
uint64_t inset_width(double value, double em) {
  int64_t width = round_half_away(value * em);
  return width > 0 ? uint64_t(width) : 0;
}

// Stand-ins for the inset and padding of a run whose own classes set none;
// style runs keep pointing at them after the walk.
const model::EdgeInsets& zero_edges() {
  static const model::EdgeInsets zero;
  return zero;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry and paragraph end

void atom_builder::build() {
  if (!atoms().empty()) return;
  if (first_line_indent != 0) append(Atom::box(0, 0, int64_t(std::min<uint64_t>(first_line_indent, INT64_MAX))));
  build_atoms(*root);
  end_paragraph();
}

void atom_builder::end_paragraph() {
  drop_trailing_forced_break();
  guard_lone_last_character();
  append_forced_break();
}

void atom_builder::drop_trailing_forced_break() {
  auto& list = atoms();
  for (size_t i = list.size(); i-- > 0;) {
    const Atom atom = list[i];
    if (atom.is_glue()) continue;
    VELTRIX_CHECK(atom.is_box() || atom.is_penalty());
    if (atom.is_penalty() && atom.value() <= kForcedBreakPenalty) remove_from(list, i);
    return;
  }
}

void atom_builder::guard_lone_last_character() {
  auto& list = atoms();
  size_t i = list.size();
  bool joined = false;  // boxes tied to the one found follow it
  while (i-- > 0) {
    const Atom& atom = list[i];
    if (atom.is_glue() || atom.is_penalty()) continue;
    VELTRIX_CHECK(atom.is_box());
    if (i == 0) return;
    // A box glued to a penalty before it (the tail of a hyphenated word) is
    // passed over with that penalty.
    if (list[i - 1].is_penalty()) {
      joined = true;
      --i;
      continue;
    }
    if (atom.length() != 1) return;
    // An opening quote or bracket before its word is no lone character: tied,
    // a justified paragraph could not break before a quotation that ends it.
    if (joined && atom.start() < text_length) {
      const unicode::LineBreakClass line_class = unicode::line_break_class(text[atom.start()]);
      if (line_class == unicode::QU || line_class == unicode::OP) return;
    }
    size_t insert_at = i;
    while (insert_at > 0 && list[insert_at - 1].is_glue()) --insert_at;
    if (insert_at == 0) return;
    // A space that a prohibition kept is tied already.
    if (list[insert_at - 1].is_penalty() && list[insert_at - 1].value() >= kNoBreakPenalty) return;
    insert_into(list, insert_at, Atom::penalty(kNoBreakPenalty, false));
    return;
  }
}

// ---------------------------------------------------------------------------
// Content walk

void atom_builder::build_atoms(const EntityContentNode& node) {
  const uint8_t kind = node.kind_byte & 0x0F;
  VELTRIX_CHECK(kind <= model::kLastContentKind);
  const EntityDisplay display = node.display();
  switch (EntityContentKind(kind)) {
    case EntityContentKind::Concatenation:
      fail("atom_builder: Nested concatenation was found.");
    case EntityContentKind::StyledContainer:
      return build_container(node);
    case EntityContentKind::Text:
      if (display != EntityDisplay::Inline && display != EntityDisplay::Block) {
        fail("atom_builder: Non-{block,inline} text was found.");
      }
      return build_text(node);
    case EntityContentKind::Image:
      if (display != EntityDisplay::InlineBlock) fail("atom_builder: Non-inline-block image was found.");
      return build_image(node);
    case EntityContentKind::LaTeX:
      if (display != EntityDisplay::Inline && display != EntityDisplay::Block) {
        fail("atom_builder: Non-{block,inline} latex was found.");
      }
      return build_formula(node);
  }
}

void atom_builder::build_container(const EntityContentNode& node) {
  append_to(*class_stack, node.class_list());
  if (const model::NodeList* children = model::children_of(node)) {
    for (const auto& child : *children) build_atoms(*child);
  }
  if (!class_stack->empty()) class_stack->pop_back();
}

void atom_builder::check_font(const EntityContentNode& node, model::ResolvedStyle& resolved) {
  model::compute_style(styles, model::ClassStack(class_stack->data(), class_stack->size()), node.class_list(),
                       fallback_style.get(), resolved);
  if (!resolved.font) fail("atom_builder: Font is missing.");
  font = resolved.font;
  code_run = resolved.is_code();
  whole_word_boxes = !code_run;
}

double atom_builder::em() const { return double(font->sized_face(0).pixel_size()); }

void atom_builder::build_text(const EntityContentNode& node) {
  model::ResolvedStyle resolved;
  check_font(node, resolved);
  const bool is_inline = node.display() == EntityDisplay::Inline;
  if (is_inline) {
    // A run is framed only by what its own classes set, never by its containers.
    bool has_inset = false, has_padding = false;
    for (const model::ByteString& name : node.class_list()) {
      if (name.empty()) {
        warn("atom_builder: encountered empty class name");
        continue;
      }
      const model::Style* style = (styles && *styles) ? (*styles)->find(model::view_of(name)) : nullptr;
      if (!style) {
        warn("atom_builder: cannot find style matching class \"" + std::string(model::view_of(name)) + "\"");
        continue;
      }
      has_inset = has_inset || style->inset;
      has_padding = has_padding || style->padding;
      if (has_inset && has_padding) break;
    }
    if (!has_inset || !resolved.inset) resolved.inset = &zero_edges();
    if (!has_padding || !resolved.padding) resolved.padding = &zero_edges();

    const double size = em();
    if (resolved.inset->left > 0) {
      uint64_t width = inset_width(resolved.inset->left, size);
      append_breakable_space(width, width);
    }
    if (resolved.padding->left > 0) {
      append(Atom::box(0, 0, round_half_away(resolved.padding->left * size)));
      append(Atom::penalty(kNoBreakPenalty, false));
    }
  }

  const model::CharacterRange& range = *model::range_of(node);
  append_to(line_break_info->style_runs, StyleRun{range.location, range.length, resolved});
  segment_text(node, range.location, range.length);

  if (is_inline) {
    const double size = em();
    if (resolved.padding->right > 0) {
      append_prohibition();
      append(Atom::box(0, 0, round_half_away(resolved.padding->right * size)));
    }
    if (resolved.inset->right > 0) {
      uint64_t width = inset_width(resolved.inset->right, size);
      append_breakable_space(width, width);
    }
  }
}

// ---------------------------------------------------------------------------
// Text segmentation

void atom_builder::segment_text(const EntityContentNode& node, uint64_t location, uint64_t length) {
  unicode::WordBreakIterator* iterator = unicode::WordBreakIterator::current_thread_instance();
  if (length == 0 || text == nullptr || length > uint64_t(INT32_MAX)) return;
  WordBreakMemo::Segments segments;
  if (word_breaks != nullptr && word_breaks->take(location, length, segments)) {
    segment_kept_text(node, location, length, segments);
    return;
  }
  // An iterator that refuses the text still holds an earlier node's: walk nothing.
  if (!iterator->set_text(unicode::TextRef::utf16(text + location, int32_t(length)))) return;

  // Kept only when ICU walked the run from end to end and used its dictionary.
  bool keeps = word_breaks != nullptr && WordBreakMemo::fits(length);
  bool by_dictionary = false;
  int32_t start = iterator->first();
  int32_t end = iterator->next();
  while (end != -1) {
    const uint32_t kind = iterator->word_kind();
    VELTRIX_CHECK(kind <= unicode::word_ideographs);
    if (keeps) segments.push_back({uint32_t(end), unicode::WordKind(kind)});
    by_dictionary = by_dictionary || kind == unicode::word_kana || kind == unicode::word_ideographs;
    const uint64_t link_length = append_segment(node, location, length, start, end, kind);
    if (link_length == 0) {
      start = end;
      end = iterator->next();
      continue;
    }
    keeps = false;
    // A link may reach over several segments: go on from its end.
    const uint64_t link_end = uint64_t(start) + link_length;
    if (link_end >= length) {
      iterator->last();
      break;
    }
    start = int32_t(link_end);
    end = iterator->following(start);
  }
  if (keeps && by_dictionary) word_breaks->keep(location, length, segments);
}

void atom_builder::segment_kept_text(const EntityContentNode& node, uint64_t location, uint64_t length,
                                     const WordBreakMemo::Segments& segments) {
  int32_t start = 0;
  for (size_t i = 0; i < segments.size();) {
    const int32_t end = int32_t(segments[i].end);
    const uint64_t link_length = append_segment(node, location, length, start, end, segments[i].kind);
    if (link_length == 0) {
      start = end;
      ++i;
      continue;
    }
    // As ICU's following(): the first boundary past the link's end.
    const uint64_t link_end = uint64_t(start) + link_length;
    if (link_end >= length) break;
    start = int32_t(link_end);
    while (i < segments.size() && int64_t(segments[i].end) <= start) ++i;
  }
}

uint64_t atom_builder::append_segment(const EntityContentNode& node, uint64_t location, uint64_t length,
                                      int32_t start, int32_t end, uint32_t kind) {
  append_boundary_group(kind);
  const uint64_t s = location + uint64_t(start), e = location + uint64_t(end);
  uint64_t link_length = 0;
  switch (kind) {
    case unicode::word_none:
      append_text_run(s, e);
      if (e - s == 1) adjust_cjk_punctuation(s);
      break;
    case unicode::word_number:
    case unicode::word_letters:
      if (!code_run) link_length = append_link(node, s, location + length);
      if (link_length == 0) {
        if (allows_hyphenation) {
          append_hyphenated_word(s, e);
        } else {
          append_text_box(s, e);
        }
      }
      break;
    case unicode::word_kana:
      append_text_box(s, e);
      break;
    case unicode::word_ideographs:
      if (tailorable_ideographic_words) {
        append_character_boxes(s, e);
      } else {
        append_text_box(s, e);
      }
      break;
  }
  if (kind != unicode::word_none && previous_class == unicode::word_none) adjust_cjk_punctuation(s);
  previous_class = kind;
  return link_length;
}

// ---------------------------------------------------------------------------
// Links

uint64_t atom_builder::append_link(const EntityContentNode& node, uint64_t start, uint64_t node_end) {
  bool is_url = false, is_email = false;
  size_t length = 0;
  if (!unicode::detect_url_or_email(text + start, size_t(node_end - start), detect_url, detect_email, &is_url,
                                    &is_email, &length) ||
      length == 0) {
    return 0;
  }
  // The pseudo-class first, so that a "$url" or "$email" style outranks the run's own.
  model::ClassNames names;
  names.reserve(1 + node.class_list().size());
  names.push_back(model::ByteString(is_url ? "$url" : "$email", is_url ? 4 : 6));
  for (const model::ByteString& name : node.class_list()) names.push_back(name);
  model::ResolvedStyle link_style;
  model::compute_style(styles, model::ClassStack(class_stack->data(), class_stack->size()),
                       model::ClassList(names.data(), names.size()), fallback_style.get(), link_style);
  (is_url ? link_style.url_link : link_style.email_link) = model::CharacterRange{start, length};
  split_style_run(start, length, link_style);
  // Any character of an address may end a line.
  append_character_boxes(start, start + length);
  return length;
}

void atom_builder::split_style_run(uint64_t start, uint64_t length, const model::ResolvedStyle& link_style) {
  auto& runs = line_break_info->style_runs;
  // Links are found as the walk goes, so the run holding one is among the last:
  // searching from the end keeps a paragraph of many links linear.
  for (size_t i = runs.size(); i-- > 0;) {
    const StyleRun run = runs[i];
    if (run.start > start || start + length > run.start + run.length) continue;
    remove_from(runs, i);
    size_t at = i;
    if (start != run.start) insert_into(runs, at++, StyleRun{run.start, start - run.start, run.style});
    insert_into(runs, at++, StyleRun{start, length, link_style});
    const uint64_t after = run.start + run.length - start - length;
    if (after != 0) insert_into(runs, at, StyleRun{start + length, after, run.style});
    return;
  }
}

void atom_builder::append_boundary_group(uint32_t kind) {
  VELTRIX_CHECK(previous_class <= unicode::word_ideographs && kind <= unicode::word_ideographs);
  const bool latin_before = previous_class == unicode::word_number || previous_class == unicode::word_letters;
  const bool latin_next = kind == unicode::word_number || kind == unicode::word_letters;
  const bool script_boundary = (latin_before && kind == unicode::word_ideographs) ||
                               (previous_class == unicode::word_ideographs && latin_next);
  const uint64_t unit = spacing_unit();
  append_breakable_space(unit, script_boundary && cjk_latin_spaces ? unit : 0);
}

void atom_builder::adjust_cjk_punctuation(uint64_t position) {
  auto& list = atoms();
  size_t later = list.size();
  // Text boxes are appended in text order: past a box that starts before the
  // position none can start at it, and a space (glue, no box) costs no scan of
  // the whole paragraph.
  while (later-- > 0) {
    const Atom& atom = list[later];
    if (!atom.is_box() || atom.length() == 0) continue;
    if (atom.start() == position) break;
    if (atom.start() < position) return;
  }
  if (later == size_t(-1)) return;
  size_t earlier = later;
  while (earlier-- > 0) {
    if (list[earlier].is_box() && list[earlier].length() != 0) break;
  }
  if (earlier == size_t(-1)) return;
  Atom& a = list[later];
  Atom& b = list[earlier];
  if (a.length() != 1 && b.length() != 1) return;

  auto is_wide = [this](const Atom& box) {
    if (box.adjust() & kAdjustDoubleWidth) return true;
    const uint32_t width = unicode::east_asian_width(text[box.start()]);
    return width == 3 || width == 5;
  };
  const bool b_wide = is_wide(b), a_wide = is_wide(a);
  const uint32_t b_kind = unicode::cjk_punctuation_kind(text[b.start()]);
  const uint32_t a_kind = unicode::cjk_punctuation_kind(text[a.start()]);
  VELTRIX_CHECK(a_kind <= unicode::cjk_ideographic_space && b_kind <= unicode::cjk_ideographic_space);

  uint32_t change_b = 0, change_a = 0;
  if (b_kind == unicode::cjk_none) {
    if (a_kind == unicode::cjk_opening && b_wide && !a_wide) change_a = kAdjustDoubleWidth | kAdjustLeading;
    if (a_kind == unicode::cjk_closing && b_wide && !a_wide) change_a = kAdjustDoubleWidth;
  } else if (a_kind == unicode::cjk_opening) {
    if (a_wide) change_a = kAdjustHalfWidth | kAdjustLeading;
  } else if (b_kind == unicode::cjk_closing) {
    if (a_kind == unicode::cjk_none && a_wide && !b_wide) change_b = kAdjustDoubleWidth;
    if (a_kind != unicode::cjk_none && b_wide) change_b = kAdjustHalfWidth;
  } else if (b_kind == unicode::cjk_other && a_kind == unicode::cjk_closing && b_wide) {
    change_b = kAdjustHalfWidth;
  }

  // Halving a closing mark or a stop takes away its trailing blank half;
  // where the glyph has none (a face that centres it) the mark keeps its
  // width, so that the mark after it is never drawn over it.
  auto halvable = [this](const Atom& box, uint32_t change) {
    return !(change & kAdjustHalfWidth) || (change & kAdjustLeading) || (box.adjust() & kAdjustDoubleWidth) ||
           ink_fits_leading_half(text[box.start()]);
  };
  if (change_b && !halvable(b, change_b)) change_b = 0;
  if (change_a && !halvable(a, change_a)) change_a = 0;

  auto apply = [](Atom& box, uint32_t change) {
    const uint32_t before = box.adjust();
    const uint32_t now = before | change;
    const uint32_t added = now & ~before;
    if (added & kAdjustHalfWidth) {
      box.width = int16_t(box.width >> 1);
      box.set_adjust(before & kAdjustDoubleWidth ? 0 : now);
    } else if (added & kAdjustDoubleWidth) {
      box.width = clamp16(int64_t(box.width) * 2);
      box.set_adjust(before & kAdjustHalfWidth ? 0 : now);
    } else {
      box.set_adjust(now);
    }
  };
  if (b.length() == 1) apply(b, change_b);
  if (a.length() == 1) apply(a, change_a);
}

// ---------------------------------------------------------------------------
// Atom groups

void atom_builder::append_breakable_space(uint64_t measure, uint64_t natural_width) {
  const int16_t k = stretch_step(measure);
  const int64_t width = int64_t(std::min<uint64_t>(natural_width, INT16_MAX));
  if (hold_ != BreakHold::none) {
    // No break here, and no stretch between a character and what it holds;
    // a space keeps its width (and, justified, its flexibility).
    if (width > 0) append(justified() ? Atom::glue(width, k, k) : Atom::glue(width, 0, 0));
    return;
  }
  if (justified()) {
    append(Atom::glue(width, k, k));
    return;
  }
  // Held at the field's limit on both glues, so the two stretches still cancel.
  const int16_t stretch = clamp16(int64_t(k) * int64_t(std::min<uint64_t>(measure, INT32_MAX)));
  append(Atom::glue(0, stretch, 0));
  append(Atom::penalty(0, false));
  append(Atom::glue(width, -stretch, 0));
}

void atom_builder::append_forced_break() {
  append(Atom::glue(0, kFillStretch, 0));
  append(Atom::penalty(kForcedBreakPenalty, false));
}

void atom_builder::append_prohibition() {
  auto& list = atoms();
  while (!list.empty() && list.back().is_glue()) list.pop_back();
  append(Atom::penalty(kNoBreakPenalty, false));
}

void atom_builder::append_character_prohibition(bool after_space) {
  // Every break opportunity back to the last box or forced break goes: in the
  // ragged form the first glue and the penalty 0 of a breakable space would
  // otherwise still let a line end there. Only a space of the text keeps its
  // width, behind the penalty, where no line may end; the spacing the builder
  // puts around a formula or an image goes, so that a full stop follows it closely.
  auto& list = atoms();
  int64_t width = 0, stretch = 0, shrink = 0;
  while (!list.empty()) {
    const Atom& last = list.back();
    if (last.is_box() || (last.is_penalty() && last.value() <= kForcedBreakPenalty)) break;
    if (last.is_glue() && last.width > 0) {
      width += last.width;
      stretch += last.stretch();
      shrink += last.shrink();
    }
    list.pop_back();
  }
  append(Atom::penalty(kNoBreakPenalty, false));
  // The ragged glues of a space cancel their stretch; a justified space keeps its own.
  if (width > 0 && after_space) append(justified() ? Atom::glue(width, stretch, shrink) : Atom::glue(width, 0, 0));
}

void atom_builder::append_by_behavior(uint32_t behavior, bool after_space) {
  switch (behavior) {
    case unicode::Allowed:
      return append_breakable_space(spacing_unit(), 0);
    case unicode::Mandatory:
      return append_forced_break();
    case unicode::Prohibited:
      // Code may break anywhere.
      if (whole_word_boxes) return append_character_prohibition(after_space);
      return append_breakable_space(spacing_unit(), 0);
    default:
      VELTRIX_FATAL();
  }
}

void atom_builder::append_space(uint64_t width) {
  // A space is a break of its own after a character that may not end a line
  // (a closing quote, a no-break space); only an opening bracket holds it.
  if (hold_ == BreakHold::next) {
    hold_ = BreakHold::none;
    // Justified glue breaks only right after a box, and a penalty 1000 stands before it.
    if (justified()) append(Atom::penalty(0, false));
  }
  append_breakable_space(width, width);
}

void atom_builder::append_flagged_break(int64_t value, uint64_t width) {
  const int64_t shown = int64_t(std::min<uint64_t>(width, INT64_MAX));
  if (justified()) {
    append(Atom::penalty(value, true, shown));
    return;
  }
  // The ragged glue of a space, whose only break is the flagged penalty.
  const uint64_t space = glyph_width(0x20);
  const int16_t stretch = clamp16(int64_t(stretch_step(space)) * int64_t(std::min<uint64_t>(space, INT32_MAX)));
  append(Atom::penalty(kNoBreakPenalty, false));
  append(Atom::glue(0, stretch, 0));
  append(Atom::penalty(value, true, shown));
  append(Atom::glue(0, -stretch, 0));
}

namespace {

// Letters, digits and ideographs: what an explicit hyphen joins into one word.
bool is_word_character(uint32_t code_point) {
  switch (unicode::line_break_class(code_point)) {
    case unicode::AL:
    case unicode::HL:
    case unicode::NU:
    case unicode::ID:
    case unicode::AI:
    case unicode::CJ:
    case unicode::H2:
    case unicode::H3:
    case unicode::JL:
    case unicode::JV:
    case unicode::JT:
    case unicode::SA:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Marks and ends that may not start a line: a quote just before one of them
// closes what it quotes.
bool ends_a_quotation(uint32_t code_point) {
  switch (unicode::line_break_class(code_point)) {
    case unicode::SP:
    case unicode::GL:
    case unicode::WJ:
    case unicode::ZW:
    case unicode::CL:
    case unicode::CP:
    case unicode::EX:
    case unicode::IS:
    case unicode::SY:
    case unicode::BK:
    case unicode::CR:
    case unicode::LF:
    case unicode::NL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool atom_builder::opens_quotation(uint64_t position, uint32_t code_point, uint64_t units) const {
  const unicode::GeneralCategory category = unicode::general_category(code_point);
  if (category == unicode::Pi) return true;
  // A straight or final quote opens when a word follows it, past any quotes
  // nested in it; before a space, a closing mark or the end it closes.
  uint64_t next = position + units;
  while (next < text_length) {
    uint32_t after = text[next];
    uint64_t length = 1;
    if (is_high_surrogate(after) && next + 1 < text_length && is_low_surrogate(text[next + 1])) {
      after = combine(after, text[next + 1]);
      length = 2;
    }
    if (unicode::line_break_class(after) != unicode::QU) return !ends_a_quotation(after);
    next += length;
  }
  return false;
}

bool atom_builder::joins_words(uint64_t position) const {
  if (position == 0 || position + 1 >= text_length) return false;
  uint32_t before = text[position - 1];
  if (is_low_surrogate(before) && position >= 2 && is_high_surrogate(text[position - 2])) {
    before = combine(text[position - 2], before);
  }
  uint32_t after = text[position + 1];
  if (is_high_surrogate(after) && position + 2 < text_length && is_low_surrogate(text[position + 2])) {
    after = combine(after, text[position + 2]);
  }
  return is_word_character(before) && is_word_character(after);
}

// ---------------------------------------------------------------------------
// Text operations

void atom_builder::append_text_run(uint64_t start, uint64_t end) {
  for_each_character(text, start, end, [&](uint64_t i, uint32_t code_point, uint64_t units) {
    unicode::BreakBehavior before = unicode::Allowed, after = unicode::Allowed;
    const unicode::LineBreakClass line_class = unicode::line_break_behavior_of(code_point, &before, &after);
    if (line_class == unicode::ZW) {
      append_breakable_space(spacing_unit(), 0);
      return;
    }
    if (line_class == unicode::IN) {
      // Two equal leaders or dashes in a row stay together; the neighbours may
      // lie outside the run and the paragraph.
      before = after = unicode::Allowed;
      if (code_point < 0x10000) {
        if (i > 0 && text[i - 1] == code_point) before = unicode::Prohibited;
        if (i + 1 < text_length && text[i + 1] == code_point) after = unicode::Prohibited;
      }
    }
    if (line_class == unicode::SP && whole_word_boxes) {
      append_space(glyph_width(code_point));
      return;
    }
    const bool hyphen = line_class == unicode::HY && whole_word_boxes;
    if (hyphen) {
      // A hyphen never starts a line, and two stay together. The hyphen of a
      // compound belongs to its word: the one break is after it, flagged, and
      // shows nothing more than the hyphen itself.
      before = unicode::Prohibited;
      if (i + 1 < text_length && text[i + 1] == code_point) after = unicode::Prohibited;
      if (joins_words(i)) {
        append_character_prohibition(false);
        append(Atom::box(i, units, int64_t(std::min<uint64_t>(glyph_width(code_point), INT64_MAX))));
        append_flagged_break(kHyphenPenalty, 0);
        hold_ = BreakHold::next;
        return;
      }
    }
    const bool after_space = i > 0 && text[i - 1] == u' ';
    // A space before an opening quote is a break like any other between
    // words; only a closing quote holds on to the word before it.
    if (line_class == unicode::QU && after_space && whole_word_boxes && opens_quotation(i, code_point, units)) {
      before = unicode::Allowed;
    }
    append_by_behavior(before, after_space);
    // A line feed (or another line end) forces the break that follows; it has no glyph to measure.
    const uint64_t width = after == unicode::Mandatory ? 0 : glyph_width(code_point);
    append(Atom::box(i, units, int64_t(std::min<uint64_t>(width, INT64_MAX))));
    append_by_behavior(after);
    if (after == unicode::Prohibited && whole_word_boxes) {
      hold_ = line_class == unicode::OP ? BreakHold::next_and_spaces : BreakHold::next;
    }
    if (line_class == unicode::HY && after != unicode::Prohibited) append(Atom::penalty(kHyphenPenalty, true));
  });
}

void atom_builder::append_text_box(uint64_t start, uint64_t end) {
  if (whole_word_boxes) {
    const uint64_t n = end - start;
    const bool one_character = n == 1 || (n == 2 && is_high_surrogate(text[start]));
    const uint64_t width = one_character ? measure_code_point(start, end) : measure_text_run(start, end);
    append(Atom::box(start, n, int64_t(std::min<uint64_t>(width, INT64_MAX))));
    return;
  }
  for (uint64_t i = start; i < end;) {
    const uint64_t units = i + 1 < end && is_high_surrogate(text[i]) ? 2 : 1;
    append(Atom::box(i, units, int64_t(std::min<uint64_t>(measure_code_point(i, i + units), INT64_MAX))));
    append_breakable_space(spacing_unit(), 0);
    i += units;
  }
}

void atom_builder::append_character_boxes(uint64_t start, uint64_t end) {
  for_each_character(text, start, end, [&](uint64_t i, uint32_t, uint64_t units) {
    append_text_box(i, i + units);
    // A break between characters; units skipped at the end keep the one before
    // them. A hyphen never starts a line, not even in an address.
    if (i + units < end && text[i + units] != u'-') append_breakable_space(spacing_unit(), 0);
  });
}

void atom_builder::append_hyphenated_word(uint64_t start, uint64_t end) {
  utility::SmallBitVector points;
  if (!unicode::hyphenate(text + start, size_t(end - start), &points, 2, 3) || points.count() == 0) {
    append_text_box(start, end);
    return;
  }
  uint64_t piece_start = start;
  for (size_t p = points.find_first(); p != utility::SmallBitVector::npos; p = points.find_next(p)) {
    append_text_box(piece_start, start + p);
    append_hyphenation_point();
    piece_start = start + p;
  }
  append_text_box(piece_start, end);
}

void atom_builder::append_hyphenation_point() {
  // Ragged lines hyphenate less readily.
  append_flagged_break(justified() ? kHyphenPenalty : 500, find_hyphen_width());
}

uint64_t atom_builder::find_hyphen_width() {
  if (hyphen_width != 0 || hyphen_search_failed_) return hyphen_width;
  for (uint32_t candidate : {0xADu, 0x2010u, 0x2Du}) {
    const uint64_t width = glyph_width(candidate);
    if (width == 0) continue;
    hyphen_width = width;
    return hyphen_width;
  }
  // A reader must not stop on a font: the points keep no hyphen width.
  log_message(2, "atom_builder: no available hyphen glyphs were found");
  hyphen_search_failed_ = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Measuring

uint64_t atom_builder::glyph_width(uint32_t code_point) {
  const uint32_t record = font::glyph_record_index(*font, code_point);
  if (record == 0) {
    warn("atom_builder: no glyph found for U+" + hex(code_point));
    return 0;
  }
  return rounded_up(font::glyph_record_advance(*font, record));
}

bool atom_builder::ink_fits_leading_half(uint32_t code_point) {
  const uint32_t record = font::glyph_record_index(*font, code_point);
  if (record == 0) return true;
  const font::GlyphRunRecord glyph = font->glyph_record(record);
  font::SizedFontFace& face = font->sized_face(size_t(glyph.chain_index));
  const double half = face.advance(glyph.glyph) / 2;
  const font::GlyphMetrics ink = face.glyph_metrics(glyph.glyph);
  // Half a pixel of slack: antialiasing at the edge overlaps nothing.
  constexpr double kSlack = 0.5;
  return ink.bearing_x + ink.width <= half + kSlack;
}

uint64_t atom_builder::measure_code_point(uint64_t start, uint64_t end) {
  const uint32_t unit = text[start];
  uint32_t code_point = unit;
  if (end - start == 1) {
    if (is_high_surrogate(unit)) {
      warn("atom_builder: An unpaired surrogate was encountered.");
      return 0;
    }
    if (is_low_surrogate(unit)) {
      warn("atom_builder: Unexpected low surrogate.");
      return 0;
    }
  } else {
    if (!is_low_surrogate(text[start + 1])) {
      warn("atom_builder: Low surrogate expected.");
      return 0;
    }
    code_point = combine(unit, text[start + 1]);
  }
  return glyph_width(code_point);
}

uint64_t atom_builder::measure_text_run(uint64_t start, uint64_t end) {
  // Measured as the line will draw it, so a line's boxes and its runs agree;
  // only the advances are wanted, not the ink.
  layout::TextualRunNode run;
  unicode::convert_utf16_to_utf32(text + start, size_t(end - start), run.code_points);
  run.advances.resize(run.code_points.size());
  run.font = font;
  run.flags = layout::kAdvanceLastGlyph | layout::kApplyKerning | layout::kSkipInkExtents;
  run.layout();
  return rounded_up(run.frame.w);
}

// ---------------------------------------------------------------------------
// Inline images and formulas

void atom_builder::build_image(const EntityContentNode& node) {
  model::ResolvedStyle resolved;
  check_font(node, resolved);
  const model::EdgeInsets& inset = resolved.inset ? *resolved.inset : zero_edges();
  const model::EdgeInsets& padding = resolved.padding ? *resolved.padding : zero_edges();
  const double size = em();

  auto object = utility::IntrusivePtr<EntityContentNode>::adopt(
      new ImageObjectNode(utility::IntrusivePtr<EntityContentNode>(const_cast<EntityContentNode*>(&node)), resolved));
  append_to(line_break_info->nodes, object.get());
  append_to(line_break_info->owned_nodes, object);
  const uint64_t position = line_break_info->nodes.size();

  append_prohibition();
  const uint64_t leading = inset_width(inset.left, size);
  append_breakable_space(leading, leading);
  if (padding.left > 0) append(Atom::box(0, 0, round_half_away(padding.left * size)));
  uint64_t unit = spacing_unit();
  append_breakable_space(unit, unit);

  auto& image = static_cast<model::EntityImageNode&>(const_cast<EntityContentNode&>(node));
  if (image.width == 0) image.compute_natural_size();
  append(Atom::box(position, 0, int64_t(std::min<uint64_t>(image.width, INT64_MAX))));

  unit = spacing_unit();
  append_breakable_space(unit, unit);
  if (padding.right > 0) append(Atom::box(0, 0, round_half_away(padding.right * size)));
  const uint64_t trailing = inset_width(inset.right, size);
  append_breakable_space(trailing, trailing);
  previous_class = unicode::word_none;
}

void atom_builder::append_formula_pieces(const EntityContentNode& node, const model::ResolvedStyle& resolved,
                                         const std::vector<utility::IntrusivePtr<layout::TextualLikeNode>>& pieces,
                                         bool laid_out) {
  // No space in front of a formula that opens the paragraph (after the indent at most).
  const auto& list = atoms();
  const bool opens_paragraph =
      list.empty() || (list.size() == 1 && list[0].is_box() && list[0].start() == 0 && list[0].length() == 0);
  if (!opens_paragraph) {
    const uint64_t unit = spacing_unit();
    append_breakable_space(unit, unit);
  }
  auto source_node = utility::IntrusivePtr<EntityContentNode>(const_cast<EntityContentNode*>(&node));
  uint64_t joint = 0;  // the spacing between the piece before and the next
  for (size_t i = 0; i < pieces.size(); ++i) {
    const layout::TextualLikeNode& piece = *pieces[i];
    uint8_t flags = (i == 0 ? FormulaPieceNode::kFirstPiece : 0) |
                    (i + 1 == pieces.size() ? FormulaPieceNode::kLastPiece : 0);
    auto object = utility::IntrusivePtr<EntityContentNode>::adopt(
        new FormulaPieceNode(source_node, resolved, pieces[i], flags));
    append_to(line_break_info->nodes, object.get());
    append_to(line_break_info->owned_nodes, object);
    const uint64_t position = line_break_info->nodes.size();
    const uint64_t leading = rounded_up(piece.margin.left), trailing = rounded_up(piece.margin.right);
    if (i == 0) {
      append_breakable_space(leading, leading);
    } else if (laid_out) {
      // A formula is set whole: "E" must not end a line that "= mc²" starts.
      // Only a formula wider than the line breaks between its pieces (line
      // breaking opens the joint), and then the line it ends is ragged.
      const uint64_t unit = spacing_unit();
      const int16_t stretch = clamp16(int64_t(stretch_step(unit)) * int64_t(std::min<uint64_t>(unit, INT32_MAX)));
      append(Atom::penalty(kNoBreakPenalty, false));
      append(Atom::glue(0, stretch, 0));
      append(Atom::penalty(kLastResortPenalty, false));
      append(Atom::glue(int64_t(std::min<uint64_t>(joint + leading, INT16_MAX)), -stretch, 0));
    } else {
      append_breakable_space(joint, joint);
      append_breakable_space(leading, leading);
    }
    append(Atom::box(position, 0, int64_t(std::min<uint64_t>(rounded_up(piece.frame.w), INT64_MAX))));
    joint = trailing;
  }
  append_breakable_space(joint, joint);
  const uint64_t unit = spacing_unit();
  append_breakable_space(unit, unit);
}

void atom_builder::build_formula(const EntityContentNode& node) {
  model::ResolvedStyle resolved;
  check_font(node, resolved);
  const bool is_inline = node.display() == EntityDisplay::Inline;
  const model::EdgeInsets& inset = resolved.inset ? *resolved.inset : zero_edges();
  const model::EdgeInsets& padding = resolved.padding ? *resolved.padding : zero_edges();
  const double size = em();
  if (is_inline) {
    if (inset.left > 0) {
      const uint64_t width = inset_width(inset.left, size);
      append_breakable_space(width, width);
    }
    if (padding.left > 0) {
      append(Atom::box(0, 0, round_half_away(padding.left * size)));
      append_prohibition();
    }
  }

  const model::CharacterRange& range = *model::range_of(node);
  latex::SourceBuffer source;
  auto convert = [&] {
    source.clear();
    unicode::convert_utf16_to_utf8(text + range.location, size_t(range.length), source);
    return std::string(source.view().substr(0, source.view().find('\0')));
  };
  convert();
  utility::IntrusivePtr<latex::Formula> formula = latex::create_formula(source, 0);
  std::vector<utility::IntrusivePtr<layout::TextualLikeNode>> pieces;
  const bool shown_as_source = !formula || !formula->shows_whole_source();
  if (shown_as_source) {
    // Never lose content silently: the reader sees the source instead, a
    // displayed formula on a line of its own.
    const std::string text = convert();
    warn(formula ? "atom_builder: LaTeX source \"" + text + "\" holds a part that cannot be laid out."
                 : "atom_builder: Failed to parse non-inline LaTeX source \"" + text + "\".");
    pieces = formula_source_pieces(text, is_inline ? "\\(" : "\\[", is_inline ? "\\)" : "\\]",
                                   formula_source_font(styles ? styles->get() : nullptr, font));
    const bool after_indent_only = atoms().size() == 1 && atoms()[0].is_box() && atoms()[0].length() == 0;
    if (!is_inline && !atoms().empty() && !after_indent_only) append_forced_break();
  } else {
    const font::SizedFontFace& face = font->sized_face(0);
    utility::IntrusivePtr<latex::FontSet> fonts =
        latex::font_set_for(face.point_size(), face.device_resolution(), face.backing_scale());
    if (!fonts) fail("atom_builder: LaTeX font is not available.");
    utility::IntrusivePtr<latex::LaTeXNode> layout = latex::create_latex_node(formula.get(), fonts.get());
    if (!layout) fail("atom_builder: Failed to create LaTeX node.");
    layout->layout_within(DBL_MAX);
    pieces = latex::take_formula_pieces(*layout);
    if (pieces.empty()) {
      warn("atom_builder: Non-inline LaTeX source \"" + convert() + "\" does not produce any outputs.");
      return;
    }
  }

  append_formula_pieces(node, resolved, pieces, !shown_as_source);
  if (!is_inline && shown_as_source) append_forced_break();

  if (is_inline) {
    if (padding.right > 0) {
      append_prohibition();
      append(Atom::box(0, 0, round_half_away(padding.right * size)));
    }
    if (inset.right > 0) {
      const uint64_t width = inset_width(inset.right, size);
      append_breakable_space(width, width);
    }
  }
  previous_class = unicode::word_letters;
}

}  // namespace veltrix::atoms
