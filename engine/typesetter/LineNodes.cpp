/*
 * Lays out the broken lines of a paragraph as nodes. build_line_node walks a line's atoms with a
 * running x: glue and fixed spaces only move it, a flagged penalty at the line's end can become a
 * hyphen, and other boxes become text, formula or image nodes. A StyleRunCursor supplies the style
 * at each text position and moves forward only, so lines sharing a cursor must be built in text
 * order. Each child is laid out before it is placed, since its width moves x.
 */
#include "engine/typesetter/LineNodes.h"

#include <algorithm>
#include <cmath>

#include "engine/atoms/Atom.h"
#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/typesetter/BlockImageNode.h"

namespace veltrix::typesetter {

// Must not return: callers go on to use the font, word or style run they have just found missing.
void line_builder_failure(const char* message) {
  utility::Logger::default_logger()->log(2, "LineAtomBuilder: %s", message);
  VELTRIX_FATAL();
}

// Runs are half-open: with runs covering 0 to 5 and 5 to 9, position 5 belongs to the second. The
// index does not go back, so positions must be asked for in ascending order, though repeating one
// is fine.
const atoms::StyleRun& StyleRunCursor::at(uint64_t position) {
  const auto& runs = info_.style_runs;
  while (index_ < runs.size() && runs[index_].start + runs[index_].length <= position) ++index_;
  if (index_ >= runs.size()) line_builder_failure("Malformed ParagraphLineBreakInfo.");
  return runs[index_];
}

// The search needs the runs sorted by their ends and begins at the current index, so it cannot
// move back. A position past the last run leaves the index at the end, and the next at() then
// fails.
void StyleRunCursor::seek(uint64_t position) {
  const auto& runs = info_.style_runs;
  const auto* found = std::partition_point(runs.data() + index_, runs.data() + runs.size(), [&](const atoms::StyleRun& run) {
    return run.start + run.length <= position;
  });
  index_ = size_t(found - runs.data());
}

namespace {

constexpr uint16_t kHyphenMinus = 0x2D;

// An inline style's own padding in its font's pixels; none when the style
// shares the paragraph's record (the paragraph pads around its lines).
Insets own_padding(const model::ResolvedStyle& style, const model::ResolvedStyle& paragraph) {
  // The two padding records are compared by address, not by value: an inline style with a record
  // of its own is padded even if the numbers equal the paragraph's.
  if (!style.padding || style.padding == paragraph.padding || !style.font || style.font->chain_size() == 0) return {};
  const double px = double(style.font->sized_face(0).pixel_size());
  const model::EdgeInsets& p = *style.padding;
  return {std::round(p.top * px), std::round(p.right * px), std::round(p.bottom * px), std::round(p.left * px)};
}

// Attributes that are not set get defaults, and of the flags only code and headline are passed on.
// Corner radii are left to the caller, which knows where a run starts and ends.
RunStyle run_style_of(const model::ResolvedStyle& style) {
  RunStyle run;
  run.decorations = style.text_decoration ? *style.text_decoration : 0;
  run.foreground_colour = style.foreground_color ? *style.foreground_color : 0xFF000000;
  run.background_colour = style.background_color ? *style.background_color : 0;
  run.link_ranges[0] = style.url_link;
  run.link_ranges[1] = style.email_link;
  run.style_flags = style.flags & (model::kIsCode | model::kIsHeadline);
  return run;
}

Float corner_radius(const model::ResolvedStyle& style) { return style.corner_radius ? *style.corner_radius : 0; }

}  // namespace

utility::IntrusivePtr<EntityNode_TextualLine> build_line_node(const atoms::ParagraphLineBreakInfo& info,
                                                              const atoms::BrokenLine& line,
                                                              model::TextAlignment alignment, const uint16_t* text,
                                                              StyleRunCursor& cursor, bool* has_block_image) {
  auto node = utility::make_intrusive<EntityNode_TextualLine>();
  if (has_block_image) *has_block_image = false;
  Float x = 0;
  const uint64_t end = line.first + line.count;
  for (uint64_t i = line.first; i < end; ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (atom.is_glue()) {
      x += atom.width;
      // Glue of width 10 with stretch 4 at ratio 0.5 advances x by 12; with shrink 2 at ratio -0.5
      // it advances by 9.
      if (alignment == model::kTextAlignmentJustified) {
        if (line.ratio > 0) x += double(line.ratio * float(atom.stretch()));
        if (line.ratio < 0) x += double(line.ratio * float(atom.shrink()));
      }
      continue;
    }
    if (atom.is_penalty()) {
      // A penalty shows only where the line was broken at it, so a flagged one counts only as the
      // line's last atom; elsewhere the word runs on unhyphenated.
      if (!atom.flagged() || i + 1 != end) continue;
      const atoms::Atom* word = nullptr;
      for (uint64_t j = i; j-- > line.first;) {
        if (info.atoms[j].is_box() && info.atoms[j].length() != 0) {
          word = &info.atoms[j];
          break;
        }
      }
      if (!word) line_builder_failure("Hyphen must always follow a box.");
      // A line that ends after an explicit hyphen shows that hyphen alone.
      if (text[word->start() + word->length() - 1] == kHyphenMinus) continue;
      const atoms::StyleRun& run = cursor.at(word->start());
      auto hyphen = utility::make_intrusive<EntityNode_TextualRun>();
      hyphen->set_code_points(&kSoftHyphen, 1);
      hyphen->text_range = {0, 0};
      hyphen->font = run.style.font;
      // The hyphen takes the word's look but not its links or flags, and its text range is empty
      // because it has no character of its own in the text.
      const RunStyle style = run_style_of(run.style);
      hyphen->style.decorations = style.decorations;
      hyphen->style.foreground_colour = style.foreground_colour;
      hyphen->style.background_colour = style.background_colour;
      if (!hyphen->font) line_builder_failure("Font is missing.");
      hyphen->layout();
      hyphen->frame.x = std::round(x);
      x += hyphen->frame.w;
      node->prepend_child(hyphen);
      continue;
    }
    VELTRIX_CHECK(atom.is_box());
    if (atom.length() != 0) {
      const uint64_t p = atom.start(), n = atom.length();
      const atoms::StyleRun& run = cursor.at(p);
      auto text_run = utility::make_intrusive<EntityNode_TextualRun>();
      text_run->set_text(text + p, n, {p, n});
      text_run->font = run.style.font;
      if (!text_run->font) line_builder_failure("Font is missing.");
      text_run->style = run_style_of(run.style);
      // A run may be split over several atoms. Only the one at its start keeps the left padding
      // and start radius, and only the one at its end the right padding and end radius, so the
      // pieces look like one stretch.
      const bool starts_run = p == run.start, ends_run = p + n == run.start + run.length;
      text_run->padding = own_padding(run.style, info.style);
      if (!starts_run) text_run->padding.left = 0;
      if (!ends_run) text_run->padding.right = 0;
      text_run->style.start_corner_radius = starts_run ? corner_radius(run.style) : 0;
      text_run->style.end_corner_radius = ends_run ? corner_radius(run.style) : 0;
      text_run->layout();
      const Float w = text_run->frame.w;
      const uint32_t adjust = atom.adjust();
      const bool halved = adjust & atoms::kAdjustHalfWidth, doubled = adjust & atoms::kAdjustDoubleWidth;
      const bool leading = adjust & atoms::kAdjustLeading;
      const Float width = halved ? std::round(w * 0.5) : doubled ? std::round(2 * w) : w;
      // For a laid-out width of 20 at x = 100, a halved leading atom is put at 90 and x moves to
      // 110, so the right half of those 20 pixels fills the slot. A doubled leading one is put at
      // 120 and x moves to 140.
      text_run->frame.x = leading && halved ? std::round(x - width) : leading ? std::round(x + width * 0.5) : std::round(x);
      text_run->frame.w = width;
      x += width;
      node->prepend_child(text_run);
      continue;
    }
    if (atom.start() == 0) {  // a fixed space such as the first-line indent
      x += atom.width;
      continue;
    }
    // Nodes are counted from one because 0 marks the fixed space above, so the upper bound is
    // inclusive.
    VELTRIX_CHECK(atom.start() <= info.nodes.size());
    model::EntityContentNode* object = info.nodes[atom.start() - 1];
    utility::IntrusivePtr<layout::Node> placed;
    if (object->kind_byte == atoms::FormulaPieceNode::kKindByte) {
      auto formula = static_cast<atoms::FormulaPieceNode*>(object);
      auto run = utility::make_intrusive<EntityNode_TextualLaTeXImplRun>();
      run->style = run_style_of(formula->style);
      run->style.start_corner_radius = run->style.end_corner_radius = corner_radius(formula->style);
      run->padding = own_padding(formula->style, info.style);
      run->font = formula->style.font;
      run->object = utility::IntrusivePtr<atoms::FormulaPieceNode>(formula);
      run->formula_layout = formula->piece;
      placed = run;
    } else {
      VELTRIX_CHECK(object->kind_byte == atoms::ImageObjectNode::kKindByte);
      auto image = static_cast<atoms::ImageObjectNode*>(object);
      VELTRIX_CHECK(image->source != nullptr);
      const model::EntityDisplay display = image->source->display();
      VELTRIX_CHECK(display == model::EntityDisplay::InlineBlock || display == model::EntityDisplay::Block);
      // Set for a block image inside text too, not only for one with its own box, so measure_line
      // widens the leading in both cases.
      if (display == model::EntityDisplay::Block && has_block_image) *has_block_image = true;
      if (display == model::EntityDisplay::Block && image->owner != nullptr) {
        // A block image paragraph, broken by a typesetter that offers it its box.
        placed = utility::make_intrusive<EntityBlockImageNode>(utility::IntrusivePtr<atoms::ImageObjectNode>(image));
      } else {
        // A block image inside text has no box of its own: it stands in the line at its natural size.
        auto inline_image = utility::make_intrusive<EntityNode_InlineBlockImage>();
        inline_image->object = utility::IntrusivePtr<atoms::ImageObjectNode>(image);
        if (display == model::EntityDisplay::InlineBlock) inline_image->padding = own_padding(image->style, info.style);
        placed = inline_image;
      }
    }
    placed->layout();
    placed->frame.x = std::round(x);
    x += placed->frame.w;
    node->prepend_child(placed);
  }
  node->layout();
  if (node->child_count() > 0) {
    // Children are prepended, so child(0) is the last one placed. The width ends at its right
    // edge, rounded up, and leaves out any glue after it; a line without children keeps the width
    // layout() gave it.
    const layout::Node& rightmost = node->child(0);
    node->frame.w = std::ceil(rightmost.frame.x + rightmost.frame.w);
  }
  return node;
}

std::vector<utility::IntrusivePtr<EntityNode_TextualLine>> build_line_nodes(const atoms::ParagraphLineBreakInfo& info,
                                                                             model::TextAlignment alignment,
                                                                             const uint16_t* text) {
  std::vector<utility::IntrusivePtr<EntityNode_TextualLine>> lines;
  // One cursor serves all lines, so the style runs are walked once for the whole paragraph instead
  // of from the start for each line.
  StyleRunCursor cursor(info);
  lines.reserve(info.lines.size());
  for (const atoms::BrokenLine& line : info.lines) lines.push_back(build_line_node(info, line, alignment, text, cursor));
  return lines;
}

}  // namespace veltrix::typesetter
