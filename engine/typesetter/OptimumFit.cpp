#include "engine/typesetter/OptimumFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "engine/atoms/ImageObjectNode.h"
#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/CharacterClasses.h"
#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/model/StyleResolution.h"

namespace veltrix::typesetter {

using atoms::Atom;
using atoms::kForcedBreakPenalty;
using atoms::kNoBreakPenalty;

namespace {

void log_warning(const char* message) { utility::Logger::default_logger()->log(4, "%s", message); }

[[noreturn]] void fail_with(const char* message, uint64_t index) {
  utility::Logger::default_logger()->log(2, "%s%llu", message, static_cast<unsigned long long>(index));
  VELTRIX_FATAL();
}

void check_kind(const Atom& atom) { VELTRIX_CHECK(atom.kind_bits <= uint16_t(atoms::AtomKind::Penalty)); }

bool is_forced(const Atom& atom) { return atom.is_penalty() && atom.value() <= kForcedBreakPenalty; }

// Pixels of a length in em, rounded half away from zero; NaN counts as 0 and
// huge values are held where the later integer arithmetic cannot overflow.
int64_t rounded_pixels(double pixels) {
  if (!(pixels == pixels)) return 0;
  return int64_t(std::round(std::clamp(pixels, -atoms::kLengthLimit, atoms::kLengthLimit)));
}

uint64_t minus_clamped(uint64_t width, int64_t amount) {
  if (amount >= 0) return width > uint64_t(amount) ? width - uint64_t(amount) : 0;
  const uint64_t grow = uint64_t(-(amount + 1)) + 1;
  return width > ~uint64_t{0} - grow ? ~uint64_t{0} : width + grow;
}

}  // namespace

uint8_t fitness_class(float ratio) {
  if (ratio < -0.5f) return 0;
  if (ratio <= 0.5f) return 1;
  if (ratio <= 1.0f) return 2;
  return 3;
}

const char* line_break_mode_name(uint32_t mode) {
  static const char* const kNames[] = {"WordWrapping",   "CharWrapping",   "Clipping",
                                       "TruncatingHead", "TruncatingTail", "TruncatingMiddle"};
  VELTRIX_CHECK(mode <= model::kLineBreakByTruncatingMiddle);
  return kNames[mode];
}

uint64_t paragraph_line_width(uint64_t width, const model::ResolvedStyle& style) {
  const model::ParagraphStyle* settings = style.paragraph_style;
  const double em = style.font ? double(style.font->sized_face(0).pixel_size()) : 0.0;
  if (settings) {
    // The indents in 32-bit float, as the paragraph keeps them.
    const float indents = (settings->head_indent + settings->tail_indent) * float(em);
    width = minus_clamped(width, rounded_pixels(double(std::round(indents))));
  }
  double sides = 0;
  if (style.inset) sides += style.inset->left + style.inset->right;
  if (style.padding) sides += style.padding->left + style.padding->right;
  return minus_clamped(width, rounded_pixels(sides * em));
}

bool break_lines(const LineBreakContext& context, uint64_t paragraph_index, const model::EntityParagraph& paragraph,
                 atoms::ParagraphLineBreakInfo& info) {
  VELTRIX_CHECK(paragraph);
  const model::EntityContentNode& root = *paragraph;
  atoms::ClassStackBuffer no_classes;
  atoms::ClassStackBuffer& enclosing = context.enclosing_class_lists ? *context.enclosing_class_lists : no_classes;

  model::ResolvedStyle style;
  model::compute_style(context.styles, model::ClassStack(enclosing.data(), enclosing.size()), root.class_list(),
                       context.last_resort.get(), style);
  if (!style.paragraph_style) fail_with("break_lines: empty paragraph style at #", paragraph_index);

  if (root.kind() == model::EntityContentKind::Image && root.display() == model::EntityDisplay::Block) {
    info.style = style;
    auto node = utility::IntrusivePtr<model::EntityContentNode>::adopt(
        new atoms::ImageObjectNode(paragraph, style, context.owner));
    atoms::append_to(info.nodes, node.get());
    atoms::append_to(info.owned_nodes, node);
    atoms::append_to(info.atoms, Atom{uint32_t(info.nodes.size()), 0, atoms::clamp16(int64_t(std::min<uint64_t>(context.settings.width, INT64_MAX))),
                                      uint16_t(atoms::AtomKind::Box)});
    atoms::append_to(info.lines, atoms::BrokenLine{info.atoms.size() - 1, 1, 0.0f});
    return true;
  }
  if (!style.font) fail_with("break_lines: empty font at #", paragraph_index);
  const uint32_t alignment = style.paragraph_style->text_alignment;
  VELTRIX_CHECK(alignment <= model::kTextAlignmentJustified);

  if (!atoms::build_paragraph_atoms(root, context.text, context.text_length, context.styles, context.last_resort,
                                    enclosing, info, context.word_breaks)) {
    return false;
  }
  const uint64_t line_width = paragraph_line_width(context.settings.width, info.style);
  return choose_lines(context.settings, alignment, line_width, context.text, context.text_length, paragraph_index,
                      info);
}

namespace {

// The joint the atom builder puts between two pieces of a formula, starting
// at `at`: penalty 1000, glue, the formula's own penalty, glue; then a box.
bool is_formula_joint(const decltype(atoms::ParagraphLineBreakInfo::atoms)& list, size_t at) {
  return at + 4 < list.size() && list[at].is_penalty() && list[at].value() == kNoBreakPenalty &&
         list[at + 1].is_glue() && list[at + 2].is_penalty() && list[at + 2].value() == atoms::kLastResortPenalty &&
         list[at + 3].is_glue() && list[at + 4].is_box();
}

// A formula is set whole, its pieces joined by penalties that forbid a break;
// one wider than the line could then only run past its edge, so its joints
// become breaks that cost more than any other.
void open_formulas_wider_than(int64_t line_width, atoms::ParagraphLineBreakInfo& info) {
  constexpr int16_t kWideFormulaBreakPenalty = kNoBreakPenalty - 1;
  auto& list = info.atoms;
  const size_t count = list.size();
  for (size_t first = 0; first < count;) {
    if (!list[first].is_box()) {
      ++first;
      continue;
    }
    size_t last = first;
    int64_t width = list[first].width;
    while (is_formula_joint(list, last + 1)) {
      width += list[last + 2].width + list[last + 4].width + list[last + 5].width;
      last += 5;
    }
    if (width > line_width) {
      for (size_t i = first + 3; i < last; i += 5) list[i] = Atom::penalty(kWideFormulaBreakPenalty, false);
    }
    first = last + 1;
  }
}

}  // namespace

bool choose_lines(const LineBreakSettings& settings, uint32_t alignment, uint64_t line_width, const uint16_t* text,
                  uint64_t text_length, uint64_t paragraph_index, atoms::ParagraphLineBreakInfo& info) {
  open_formulas_wider_than(int64_t(std::min<uint64_t>(line_width, INT64_MAX)), info);
  if (!OptimumFitAlgorithmPass::run_passes(settings, line_width, info)) {
    // A word or image wider than the measure (or a forced break after too
    // little to stretch) leaves no feasible line; dropping the paragraph
    // from the layout would lose its text, so it is set with bad lines.
    OptimumFitAlgorithmPass pass;
    if (!pass.run_overfull_pass(line_width, info, settings.second_pass_tolerance)) return false;
    utility::Logger::default_logger()->log(4, "break_lines: paragraph #%llu set with lines that do not fit",
                                           static_cast<unsigned long long>(paragraph_index));
  }
  if (settings.readjust_line_breaks) {
    readjust_line_breaks(info, alignment, int64_t(std::min<uint64_t>(line_width, INT64_MAX)), text, text_length);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The pass

struct OptimumFitAlgorithmPass::BreakNode {
  BreakNode* previous = nullptr;
  BreakNode* next = nullptr;
  BreakNode* parent = nullptr;
  float ratio = 0;
  float total_demerits = 0;
  uint64_t position = 0;
  // Lines before this break, at full width: a 16-bit count wraps in a long
  // paragraph of short lines and merges unrelated groups.
  uint64_t line = 0;
  Totals totals;
  uint8_t fitness = 0;
};

// Every node of a pass, active or retired, lives here until the pass ends, so
// that parent chains stay valid; the active ones are also linked in line order
// behind the sentinel.
struct OptimumFitAlgorithmPass::NodeStore {
  std::deque<BreakNode> all;
  BreakNode sentinel;
  uint64_t active = 0;

  NodeStore() { sentinel.previous = sentinel.next = &sentinel; }
  BreakNode* first() { return sentinel.next; }
  BreakNode* end() { return &sentinel; }
  BreakNode* make(const BreakNode& value) {
    all.push_back(value);
    return &all.back();
  }
  void insert_before(BreakNode* at, BreakNode* node) {
    node->next = at;
    node->previous = at->previous;
    at->previous->next = node;
    at->previous = node;
    ++active;
  }
  void retire(BreakNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->previous = node->next = nullptr;
    --active;
  }
};

OptimumFitAlgorithmPass::OptimumFitAlgorithmPass() = default;
OptimumFitAlgorithmPass::~OptimumFitAlgorithmPass() = default;

bool OptimumFitAlgorithmPass::run_passes(const LineBreakSettings& settings, uint64_t line_width,
                                         atoms::ParagraphLineBreakInfo& info) {
  VELTRIX_CHECK(settings.number_of_passes == 1 || settings.number_of_passes == 2);
  if (settings.number_of_passes == 2) {
    OptimumFitAlgorithmPass first;
    if (first.run_pass(line_width, info, settings.first_pass_tolerance)) return true;
    // The looser second pass is the normal road for narrow or awkward text.
    utility::Logger::default_logger()->log(7, "%s", "OptimumFitAlgorithmPass: 1st pass failed, run 2nd pass...");
  }
  OptimumFitAlgorithmPass second;
  if (second.run_pass(line_width, info, settings.second_pass_tolerance)) return true;
  log_warning("OptimumFitAlgorithmPass: 2nd pass still failed...");
  return false;
}

bool OptimumFitAlgorithmPass::run_overfull_pass(uint64_t line_width, atoms::ParagraphLineBreakInfo& info,
                                                float tolerance) {
  overfull_ = true;
  const bool done = run_pass(line_width, info, tolerance);
  overfull_ = false;
  return done;
}

bool OptimumFitAlgorithmPass::run_pass(uint64_t line_width, atoms::ParagraphLineBreakInfo& info, float tolerance) {
  if (info.atoms.empty() || line_width == 0 || !info.lines.empty()) return false;
  tolerance_ = tolerance;
  atoms_ = info.atoms.data();
  atomCount_ = info.atoms.size();
  lineWidth_ = int64_t(std::min<uint64_t>(line_width, INT64_MAX));
  totals_ = {};
  info_ = &info;
  nodes_ = std::make_unique<NodeStore>();
  peakActive_ = 0;
  totalDemerits_ = 0;
  const bool done = execute();
  nodes_.reset();
  return done;
}

bool OptimumFitAlgorithmPass::execute() {
  if (!scan_atoms() || nodes_->active == 0) return false;
  build_lines();
  return true;
}

bool OptimumFitAlgorithmPass::scan_atoms() {
  nodes_->insert_before(nodes_->end(), nodes_->make(BreakNode{}));
  peakActive_ = 1;
  for (uint64_t i = 0; i < atomCount_; ++i) {
    const Atom& atom = atoms_[i];
    check_kind(atom);
    if (atom.is_box()) {
      totals_.width += atom.width;
    } else if (atom.is_glue()) {
      if (i > 0 && atoms_[i - 1].is_box() && !try_break(i)) return false;
      totals_.stretch += atom.stretch();
      totals_.shrink += atom.shrink();
      totals_.width += atom.width;
    } else if (atom.value() < kNoBreakPenalty && !try_break(i)) {
      return false;
    }
  }
  return true;
}

OptimumFitAlgorithmPass::Totals OptimumFitAlgorithmPass::totals_after_break(uint64_t position) const {
  Totals totals = totals_;
  for (uint64_t i = position; i < atomCount_; ++i) {
    const Atom& atom = atoms_[i];
    if (atom.is_box()) break;
    if (atom.is_glue()) {
      totals.width += atom.width;
      totals.stretch += atom.stretch();
      totals.shrink += atom.shrink();
    } else if (i > position && is_forced(atom)) {
      break;
    }
  }
  return totals;
}

float OptimumFitAlgorithmPass::compute_demerits(const BreakNode& from, uint64_t position, float ratio,
                                                uint8_t* fitness) const {
  const float magnitude = std::fabs(ratio);
  const float badness = (ratio < -1 || ratio == FLT_MAX) ? FLT_MAX : 100 * magnitude * magnitude * magnitude + 100;
  const Atom& atom = atoms_[position];
  float demerits = badness * badness;
  if (atom.is_penalty()) {
    const float penalty = float(atom.value());
    if (atom.value() >= 0) {
      demerits += penalty * penalty;
    } else if (atom.value() > kForcedBreakPenalty) {
      demerits -= penalty * penalty;
    }
    const Atom& start = atoms_[from.position];
    if (atom.flagged() && start.is_penalty() && start.flagged()) demerits += kFlaggedDemerits;
  }
  *fitness = fitness_class(ratio);
  if (std::abs(int(*fitness) - int(from.fitness)) >= 2) demerits += kFitnessDemerits;
  return from.total_demerits + demerits;
}

bool OptimumFitAlgorithmPass::try_break(uint64_t position) {
  struct Candidate {
    BreakNode* node = nullptr;
    float demerits = FLT_MAX;
    float ratio = 0;
  };
  const Atom& atom = atoms_[position];
  const bool forced = is_forced(atom);
  const int64_t hyphen = atom.is_penalty() ? atom.width : 0;

  // Every line of a paragraph has the same measure, so what may follow a
  // node depends on its position, fitness and totals, never on how many
  // lines lie before it: all active nodes compete as one group. Kept apart by
  // line count, the nodes of short-line and long-line chains pile up without
  // bound and a long paragraph takes quadratic time; the least demerits are
  // the same either way.
  Candidate best[4];
  Candidate given_up;  // the last start retired here, with its line's ratio
  for (BreakNode* node = nodes_->first(); node != nodes_->end();) {
    BreakNode* const next = node->next;
    const int64_t natural = totals_.width - node->totals.width;
    const int64_t length = natural + hyphen;
    float ratio = 0;
    int64_t shrink = 0;
    if (lineWidth_ > length) {
      const int64_t stretch = totals_.stretch - node->totals.stretch;
      ratio = stretch >= 1 ? float(lineWidth_ - length) / float(stretch) : FLT_MAX;
    } else if (lineWidth_ < length) {
      shrink = totals_.shrink - node->totals.shrink;
      ratio = shrink >= 1 ? float(lineWidth_ - length) / float(shrink) : FLT_MAX;
    }
    // A line already wider than the measure without the hyphen and with no
    // glue to shrink stays too wide whatever follows (widths and shrinks do
    // not go down), so its start is retired like any overfull one. Kept,
    // every such start would stay active to the paragraph's end and a
    // ragged paragraph would take quadratic time.
    const bool hopeless = natural > lineWidth_ && shrink < 1;
    if (ratio < -1 || forced || hopeless) {
      nodes_->retire(node);
      given_up = {node, 0, ratio};
    }
    // The last-resort pass sets no line that shows nothing unless a forced
    // break asks for it: such a line would only stand in for a word too wide.
    const bool empty = overfull_ && natural <= 0 && !forced;
    if (ratio >= -1 && ratio <= tolerance_ && !empty) {
      uint8_t fitness = 0;
      const float demerits = compute_demerits(*node, position, ratio, &fitness);
      // Strictly less: on a tie the node reached first, the earlier break, stays.
      if (demerits < best[fitness].demerits) best[fitness] = {node, demerits, ratio};
    }
    node = next;
  }
  float least = FLT_MAX;
  for (const Candidate& candidate : best) least = std::min(least, candidate.demerits);
  if (least != FLT_MAX) {
    const Totals after = totals_after_break(position);
    for (uint8_t k = 0; k < 4; ++k) {
      const Candidate& candidate = best[k];
      if (candidate.demerits == FLT_MAX || !(candidate.demerits <= least + kFitnessDemerits)) continue;
      BreakNode value;
      value.parent = candidate.node;
      value.ratio = candidate.ratio;
      value.total_demerits = candidate.demerits;
      value.position = position;
      value.line = candidate.node->line + 1;
      value.totals = after;
      value.fitness = k;
      nodes_->insert_before(nodes_->end(), nodes_->make(value));
    }
  }
  if (overfull_ && nodes_->active == 0 && given_up.node) {
    BreakNode value;
    value.parent = given_up.node;
    value.ratio = given_up.ratio == FLT_MAX ? 0.0f : std::max(given_up.ratio, -1.0f);
    value.total_demerits = compute_demerits(*given_up.node, position, value.ratio, &value.fitness);
    value.position = position;
    value.line = given_up.node->line + 1;
    value.totals = totals_after_break(position);
    nodes_->insert_before(nodes_->end(), nodes_->make(value));
  }
  peakActive_ = std::max(peakActive_, nodes_->active);
  return nodes_->active != 0;
}

void OptimumFitAlgorithmPass::build_lines() {
  const BreakNode* best = nullptr;
  for (BreakNode* node = nodes_->first(); node != nodes_->end(); node = node->next) {
    if (!best || node->total_demerits < best->total_demerits) best = node;
  }
  totalDemerits_ = best->total_demerits;
  std::vector<atoms::BrokenLine> lines;
  for (const BreakNode* node = best; node && node->parent; node = node->parent) {
    uint64_t first = node->parent->position;
    uint64_t end = node->position + 1;
    while (first < end && !atoms_[first].is_box() && !is_forced(atoms_[first])) ++first;
    while (end > first && atoms_[end - 1].is_glue()) --end;
    lines.push_back({first, end - first, node->ratio});
  }
  for (size_t i = lines.size(); i-- > 0;) atoms::append_to(info_->lines, lines[i]);
}

// ---------------------------------------------------------------------------
// Readjustment

namespace {

// The adjustment bits a line edge asks for: none.
constexpr uint32_t kNoChange = 0;

bool is_full_width(const Atom& box, uint16_t unit) {
  if (box.adjust() & atoms::kAdjustDoubleWidth) return true;
  const uint32_t width_class = unicode::east_asian_width(unit);
  return width_class == 3 || width_class == 5;
}

// The character a one-unit box shows, or 0 when it shows none of the text.
uint16_t single_unit(const Atom& atom, const uint16_t* text, uint64_t text_length) {
  if (!atom.is_box() || atom.length() != 1 || atom.start() >= text_length) return 0;
  return text[atom.start()];
}

uint32_t punctuation_kind(uint16_t unit) {
  const uint32_t kind = uint32_t(unicode::cjk_punctuation_kind(unit));
  VELTRIX_CHECK(kind <= 4);
  return kind;
}

// ORs the requested bits into the box; halves it when that sets the half
// bit anew (and clears the bits when the halving undoes a doubling). True
// when the width changed.
bool apply_bits(Atom& box, uint32_t requested) {
  const uint32_t before = box.adjust();
  const uint32_t now = before | requested;
  if (!(now & atoms::kAdjustHalfWidth) || (before & atoms::kAdjustHalfWidth)) {
    box.set_adjust(now);
    return false;
  }
  box.width = int16_t(box.width >> 1);
  box.set_adjust(before & atoms::kAdjustDoubleWidth ? 0 : now);
  return true;
}

float recomputed_ratio(const atoms::ParagraphLineBreakInfo& info, const atoms::BrokenLine& line, int64_t line_width) {
  int64_t natural = 0, stretch = 0, shrink = 0;
  for (uint64_t i = line.first; i < line.first + line.count; ++i) {
    const Atom& atom = info.atoms[i];
    check_kind(atom);
    if (atom.is_penalty()) continue;
    natural += atom.width;
    if (atom.is_glue()) {
      stretch += atom.stretch();
      shrink += atom.shrink();
    }
  }
  const int64_t excess = line_width - natural;
  // Glue that cannot move in the needed direction leaves the line at its
  // natural width instead of an infinite ratio.
  if (excess > 0) return stretch != 0 ? float(excess) / float(stretch) : 0.0f;
  if (excess < 0) return shrink != 0 ? float(excess) / float(shrink) : 0.0f;
  return 0.0f;
}

}  // namespace

void readjust_line_breaks(atoms::ParagraphLineBreakInfo& info, uint32_t alignment, int64_t line_width,
                          const uint16_t* text, uint64_t text_length) {
  if (alignment != model::kTextAlignmentJustified || !text) return;
  for (size_t index = 0; index < info.lines.size(); ++index) {
    atoms::BrokenLine& line = info.lines[index];
    if (line.count < 2) continue;
    Atom& first = info.atoms[line.first];
    Atom& last = info.atoms[line.first + line.count - 1];

    uint32_t first_bits = kNoChange;
    if (const uint16_t unit = single_unit(first, text, text_length)) {
      if (punctuation_kind(unit) == 1 && is_full_width(first, unit)) {
        first_bits = atoms::kAdjustHalfWidth | atoms::kAdjustLeading;
      }
    }
    uint32_t last_bits = kNoChange;
    if (index + 1 < info.lines.size()) {
      if (const uint16_t unit = single_unit(last, text, text_length)) {
        const uint32_t kind = punctuation_kind(unit);
        if ((kind == 2 || kind == 3) && is_full_width(last, unit)) last_bits = atoms::kAdjustHalfWidth;
      }
    }
    if (first_bits == kNoChange && last_bits == kNoChange) continue;

    bool changed = first.is_box() && apply_bits(first, first_bits);
    if (!changed && last.is_box()) changed = apply_bits(last, last_bits);
    if (changed) line.ratio = recomputed_ratio(info, line, line_width);
  }
}

}  // namespace veltrix::typesetter
