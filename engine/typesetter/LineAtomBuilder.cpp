/*
 * Turns broken paragraphs into one flat list of boxes, glue and penalties for page breaking to
 * cut. Paragraphs are appended in reading order, and finish() closes the list with a forced break.
 * Each one goes in as space before, top margin and padding, its lines, then bottom padding, margin
 * and space after. Line heights come from laying out real line nodes. Two values carry over
 * between paragraphs: the last space after, so neighbouring spacings do not add up, and the depth
 * of the last measured line, which block images use.
 */
#include "engine/typesetter/LineAtomBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/atoms/Atom.h"
#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/base/TextConversion.h"
#include "engine/typesetter/EntityNodes.h"
#include "engine/typesetter/LineNodes.h"

namespace veltrix::typesetter {

namespace {

constexpr int64_t kNeverBreak = 1000;
constexpr int64_t kForcedBreak = -1000;

// A length in whole pixels: negative and NaN lengths are 0, huge ones are held
// at the atoms' length limit instead of overflowing the conversion.
uint64_t whole_pixels_up(double length) {
  if (!(length > 0)) return 0;
  return uint64_t(std::ceil(std::min(length, atoms::kLengthLimit)));
}

// A height as the vertical list holds it, so that adding two never overflows.
int32_t signed_pixels(uint64_t length) { return VerticalItem::clamped<int32_t>(length); }

font::SizedFontFace& paragraph_face(const atoms::ParagraphLineBreakInfo& info) {
  if (!info.style.font || info.style.font->chain_size() == 0) line_builder_failure("Font is missing.");
  return info.style.font->sized_face(0);
}

// Spacing before or after: em above the smallest positive double step, points below its negative.
uint64_t spacing_length(float value, const font::SizedFontFace& face) {
  const float epsilon = float(2.220446049250313e-16);
  if (value >= epsilon) return whole_pixels_up(double(value * float(face.pixel_size())));
  if (value <= -epsilon) return whole_pixels_up(double(-(value * float(face.backing_scale()))));
  return 0;
}

// A negative em value comes out as 0, because whole_pixels_up drops it.
uint64_t em_length(double value, const font::SizedFontFace& face) {
  return value != 0 ? whole_pixels_up(value * double(face.pixel_size())) : 0;
}

// Follows the sign convention of spacing_length: 1.5 means one and a half times the face's line
// height, while -20 at a backing scale of 2 means a fixed 40 pixels. Without settings the multiple
// is 1.
double minimum_line_height(const model::ParagraphStyle* settings, const font::SizedFontFace& face) {
  const float multiple = settings ? settings->min_line_height_multiple : 1.0f;
  if (multiple >= 0) return double(multiple) * face.metrics().line_height;
  return double(-(multiple * float(face.backing_scale())));
}

// A box of length 0 stands for an object, and its start is then the node's index plus one: start 3
// names nodes[2], start 0 names no node. The kind byte is checked before the cast.
const atoms::FormulaPieceNode* formula_object(const atoms::ParagraphLineBreakInfo& info, const atoms::Atom& atom) {
  if (!atom.is_box() || atom.length() != 0 || atom.start() == 0 || atom.start() > info.nodes.size()) return nullptr;
  const model::EntityContentNode* node = info.nodes[atom.start() - 1];
  if (node->kind_byte != atoms::FormulaPieceNode::kKindByte) return nullptr;
  return static_cast<const atoms::FormulaPieceNode*>(node);
}

model::CharacterRange formula_source_range(const atoms::FormulaPieceNode& object) {
  if (!object.source) return {};
  if (object.source->kind() == model::EntityContentKind::LaTeX) {
    return static_cast<const model::EntityLaTeXNode&>(*object.source).range;
  }
  return {};
}

bool is_text_box(const atoms::Atom& atom) { return atom.is_box() && atom.length() != 0; }

// The text position a line starts at: its first box with text, or the start
// of a formula whose first piece it holds; none when it has neither.
uint64_t line_start(const atoms::ParagraphLineBreakInfo& info, const atoms::BrokenLine& line) {
  for (uint64_t i = line.first; i < line.first + line.count; ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (is_text_box(atom)) return atom.start();
    const atoms::FormulaPieceNode* formula = formula_object(info, atom);
    if (formula && (formula->piece_flags & atoms::FormulaPieceNode::kFirstPiece)) {
      const model::CharacterRange range = formula_source_range(*formula);
      if (!range.is_absent()) return range.location;
    }
  }
  return model::kNone;
}

// Mirrors line_start from the other end and returns the position after the last character: a text
// box at 40 with length 5 gives 45.
uint64_t line_end(const atoms::ParagraphLineBreakInfo& info, const atoms::BrokenLine& line) {
  for (uint64_t i = line.first + line.count; i-- > line.first;) {
    const atoms::Atom& atom = info.atoms[i];
    if (is_text_box(atom)) return uint64_t(atom.start()) + atom.length();
    const atoms::FormulaPieceNode* formula = formula_object(info, atom);
    if (formula && (formula->piece_flags & atoms::FormulaPieceNode::kLastPiece)) {
      const model::CharacterRange range = formula_source_range(*formula);
      if (!range.is_absent()) return range.end();
    }
  }
  return model::kNone;
}

// The length test must come first: in a box of length 0 the start is a node number, not an index
// into the text.
bool is_form_feed_box(const atoms::Atom& atom, const uint16_t* text) {
  return atom.length() == 1 && text[atom.start()] == 0x0C;
}

}  // namespace

// Merges with plain glue at the end of the list, so 6 followed by 4 leaves one glue of 10.
void LineAtomBuilder::add_space(int32_t height) {
  if (!items_->empty() && items_->back().is_plain_glue()) {
    items_->back().height = VerticalItem::clamped<int32_t>(int64_t{items_->back().height} + height);
    return;
  }
  items_->push_back(VerticalItem::glue(height));
}

// Zero-height glue at the end goes first, stretchable or not, so that the penalty directly follows
// the item before it. In the usual box and glue model, glue right after a box is itself a place to
// break.
void LineAtomBuilder::forbid_break() {
  while (!items_->empty() && items_->back().kind == VerticalItemKind::Glue && items_->back().height == 0) {
    items_->pop_back();
  }
  items_->push_back(VerticalItem::penalty(kNeverBreak));
}

void LineAtomBuilder::force_break() {
  if (!items_->empty() && items_->back().kind == VerticalItemKind::Penalty && items_->back().value <= kForcedBreak) {
    return;
  }
  items_->push_back(VerticalItem::penalty(kForcedBreak));
}

void LineAtomBuilder::append_paragraph(const atoms::ParagraphLineBreakInfo& info, const uint16_t* text,
                                       uint64_t paragraph_index) {
  if (info.lines.empty()) return;
  // is_for() compares addresses only, so a cursor kept from an earlier paragraph at the same
  // address would pass for this one while standing past its first runs.
  cursor_ = std::make_unique<StyleRunCursor>(info);
  const font::SizedFontFace& face = paragraph_face(info);
  const model::ParagraphStyle* settings = info.style.paragraph_style;
  const bool headline = info.style.is_headline();
  const model::EdgeInsets margin = info.style.inset ? *info.style.inset : model::EdgeInsets{};
  const model::EdgeInsets padding = info.style.padding ? *info.style.padding : model::EdgeInsets{};

  if (info.style.is_headline1()) force_break();

  bool spaced = false;
  const uint64_t before = settings ? spacing_length(settings->paragraph_spacing_before, face) : 0;
  // The previous space after is already in the list, so only the excess is added and the gap
  // becomes the larger of the two. With 10 after and 16 before, 6 more go in; with 8 before, none.
  if (before > previousSpaceAfter_) {
    const int64_t extra = signed_pixels(before - previousSpaceAfter_);
    if (headline) {
      const double minimum = std::ceil(minimum_line_height(settings, face));
      // A headline gets stretch worth a fifth of its minimum line height above it. The spacer box
      // that follows keeps forbid_break from popping this zero-height glue.
      items_->push_back(VerticalItem::glue(0, int64_t(std::round(0.2 * std::min(minimum, atoms::kLengthLimit)))));
      items_->push_back(VerticalItem::spacer(paragraph_index, extra));
      forbid_break();
    } else {
      add_space(extra);
    }
    spaced = true;
  }
  if (uint64_t top = em_length(margin.top, face)) add_space(signed_pixels(top));
  if (uint64_t top = em_length(padding.top, face)) items_->push_back(VerticalItem::spacer(paragraph_index, signed_pixels(top)));

  uint64_t first_character = model::kNone;
  for (const atoms::BrokenLine& line : info.lines) {
    first_character = line_start(info, line);
    if (first_character != model::kNone) break;
  }

  const size_t count = info.lines.size();
  for (size_t k = 0; k < count; ++k) {
    const atoms::BrokenLine& line = info.lines[k];
    if (count >= 2) {
      if (k == 1 && (!allows_orphan_ || headline)) {
        forbid_break();
      } else if (k == count - 1 && (!allows_widow_ || headline)) {
        forbid_break();
      }
    }
    uint64_t offset = 0, length = 0;
    if (first_character != model::kNone) {
      const uint64_t start = line_start(info, line);
      // If the paragraph's text starts at 100, a line covering 140 to 180 gets offset 40 and
      // length 40.
      offset = start != model::kNone && start >= first_character ? start - first_character : 0;
      const uint64_t end = line_end(info, line);
      length = end != model::kNone && end >= offset + first_character ? end - (offset + first_character) : 0;
    }

    const atoms::Atom* first_box = nullptr;
    const atoms::Atom* last_box = nullptr;
    for (uint64_t i = line.first; i < line.first + line.count; ++i) {
      if (!info.atoms[i].is_box()) continue;
      if (!first_box) first_box = &info.atoms[i];
      last_box = &info.atoms[i];
    }
    const bool starts_with_feed = first_box && is_form_feed_box(*first_box, text);
    const bool ends_with_feed = last_box && is_form_feed_box(*last_box, text);
    // A line whose whole text is one form feed becomes a forced break without a box, and is not
    // measured.
    if (length == 1 && (starts_with_feed || ends_with_feed)) {
      force_break();
      continue;
    }

    const LineMeasure measure = measure_line(info, line, text);
    // The first line drops its leading when paragraph spacing already stands above it, added just
    // now or left by the previous paragraph. Zero glue takes its place unless the list ends in
    // plain glue, as it does not after a headline's penalty.
    if (k > 0 || (!spaced && previousSpaceAfter_ == 0)) {
      add_space(signed_pixels(measure.leading));
    } else if (items_->empty() || !items_->back().is_plain_glue()) {
      items_->push_back(VerticalItem::glue(0));
    }
    if (starts_with_feed) force_break();
    if (measure.height != 0) {
      items_->push_back(VerticalItem::line_box(paragraph_index, k, offset, length, signed_pixels(measure.height)));
    }
    if (ends_with_feed) force_break();
  }

  if (uint64_t bottom = em_length(padding.bottom, face)) {
    items_->push_back(VerticalItem::spacer(paragraph_index, signed_pixels(bottom)));
  }
  // Must precede the bottom margin and the space after, so that the penalty stands between the
  // headline's last box and that glue.
  if (headline) forbid_break();
  if (uint64_t bottom = em_length(margin.bottom, face)) add_space(signed_pixels(bottom));
  const uint64_t after = settings ? spacing_length(settings->paragraph_spacing, face) : 0;
  if (after != 0) {
    if (headline) {
      items_->push_back(VerticalItem::glue(signed_pixels(after), int64_t(std::round(0.2 * double(after)))));
    } else {
      add_space(signed_pixels(after));
    }
  }
  previousSpaceAfter_ = after;
}

LineMeasure LineAtomBuilder::measure_line(const atoms::ParagraphLineBreakInfo& info, const atoms::BrokenLine& line,
                                          const uint16_t* text) {
  // The nodes page creation would show, measured and dropped: one way of
  // building a line, so the heights agree with the drawn lines.
  if (!cursor_ || !cursor_->is_for(info)) cursor_ = std::make_unique<StyleRunCursor>(info);
  bool has_block_image = false;
  const utility::IntrusivePtr<EntityNode_TextualLine> container =
      build_line_node(info, line, model::kTextAlignmentLeft, text, *cursor_, &has_block_image);
  const bool has_formula = container->has_formula;
  const font::SizedFontFace& face = paragraph_face(info);
  const model::ParagraphStyle* settings = info.style.paragraph_style;
  const double natural = (container->frame.h + face.metrics().line_gap) *
                         double(settings ? settings->natural_line_height_multiple : 1.0f);
  const double line_height = std::max(natural, minimum_line_height(settings, face));
  LineMeasure measure;
  // With a laid-out height of 20, a line gap of 2 and a multiple of 1, the line height is 22
  // unless the minimum is larger. An ascent of 15 then gives a box of 15 and a leading of 7.
  measure.height = whole_pixels_up(has_formula ? container->frame.h : container->ascent);
  const uint64_t rounded_line = whole_pixels_up(line_height);
  measure.leading = rounded_line > measure.height ? rounded_line - measure.height : 0;
  // A block image also gets the depth of the line measured before it and the line gap as leading:
  // 3 of leading, 5 of depth and 2 of gap give 10. So previousDepth_ may only be updated
  // afterwards.
  if (has_block_image) {
    const uint64_t below = uint64_t(std::min(double(measure.leading) + previousDepth_, atoms::kLengthLimit));
    measure.leading = uint64_t(std::min(double(below) + face.metrics().line_gap, atoms::kLengthLimit));
  }
  previousDepth_ = container->depth;
  return measure;
}

}  // namespace veltrix::typesetter
