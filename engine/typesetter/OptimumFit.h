#pragma once

#include <cstdint>
#include <memory>

#include "engine/atoms/AtomBuilder.h"
#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

namespace veltrix::typesetter {

// What line breaking reads of the typesetter's settings.
struct LineBreakSettings {
  uint64_t width = ~uint64_t{0};  // of the text area, in device pixels; all ones when unset
  float first_pass_tolerance = 1.26f;
  float second_pass_tolerance = 10.0f;
  uint8_t number_of_passes = 2;  // 1 or 2
  bool readjust_line_breaks = true;
};

// Everything one paragraph's breaking needs of its typesetter: the settings,
// the entity text and the styles it resolves against.
struct LineBreakContext {
  LineBreakSettings settings;
  const uint16_t* text = nullptr;
  uint64_t text_length = 0;
  const std::unique_ptr<model::StyleTable>* styles = nullptr;
  model::StyleRef last_resort;
  // The class lists that enclose every paragraph (a caption's image classes);
  // may be null for none.
  atoms::ClassStackBuffer* enclosing_class_lists = nullptr;
  // Recorded in the object node of a block image paragraph.
  const void* owner = nullptr;
  // Word segments kept from one breaking of a paragraph for the next; may be null.
  atoms::WordBreakMemo* word_breaks = nullptr;
};

// Builds the paragraph's atoms and chooses its lines into `info` (which must
// be empty). True when lines were chosen, or the paragraph is a block image
// (one line of one full-width box); false when no atoms came out or no pass
// found a solution. The index is used in messages only.
bool break_lines(const LineBreakContext& context, uint64_t paragraph_index, const model::EntityParagraph& paragraph,
                 atoms::ParagraphLineBreakInfo& info);

// Chooses the lines of a paragraph whose atoms are built: the configured
// passes, then, when they all fail, a pass that lets a line that cannot be
// made to fit stand overfull (or underfull) rather than lose the paragraph,
// with a warning naming the paragraph; then the punctuation readjustment
// when the settings ask for it. False only for a paragraph without atoms or a zero measure.
bool choose_lines(const LineBreakSettings& settings, uint32_t alignment, uint64_t line_width, const uint16_t* text,
                  uint64_t text_length, uint64_t paragraph_index, atoms::ParagraphLineBreakInfo& info);

// The width a paragraph's lines fill: the typesetter width less the head and
// tail indents and the horizontal margin and padding of the paragraph's style.
uint64_t paragraph_line_width(uint64_t width, const model::ResolvedStyle& style);

// Total-fit line breaking over one paragraph's atoms: each pass keeps the
// breakpoints that may still start a line and, for each new breakpoint, the
// cheapest chain of lines (by demerits) ending there per fitness class.
class OptimumFitAlgorithmPass {
 public:
  OptimumFitAlgorithmPass();
  ~OptimumFitAlgorithmPass();
  OptimumFitAlgorithmPass(const OptimumFitAlgorithmPass&) = delete;
  OptimumFitAlgorithmPass& operator=(const OptimumFitAlgorithmPass&) = delete;

  // One pass with the second tolerance, or two with the first tolerance
  // then the second. Fills `info.lines`; false (and no lines) when every pass failed.
  static bool run_passes(const LineBreakSettings& settings, uint64_t line_width, atoms::ParagraphLineBreakInfo& info);

  // One pass with the given largest adjustment ratio. False at once for no
  // atoms, a zero line width or an info that already has lines.
  bool run_pass(uint64_t line_width, atoms::ParagraphLineBreakInfo& info, float tolerance);
  // A pass that never runs dry: where no line could end at a breakpoint and
  // no start would be left, the last start given up sets one bad line
  // (shrunk at most fully, else at its natural width) to that breakpoint.
  bool run_overfull_pass(uint64_t line_width, atoms::ParagraphLineBreakInfo& info, float tolerance);

  static constexpr float kFlaggedDemerits = 100;
  static constexpr float kFitnessDemerits = 3000;

  // The most break nodes that were active at once during the last pass.
  uint64_t peak_active_nodes() const { return peakActive_; }
  // The total demerits of the lines the last successful pass chose.
  float total_demerits() const { return totalDemerits_; }

 private:
  struct Totals {
    int64_t width = 0;
    int64_t stretch = 0;
    int64_t shrink = 0;
  };
  struct BreakNode;
  struct NodeStore;

  bool execute();
  bool scan_atoms();
  bool try_break(uint64_t position);
  float compute_demerits(const BreakNode& from, uint64_t position, float ratio, uint8_t* fitness) const;
  Totals totals_after_break(uint64_t position) const;
  void build_lines();

  float tolerance_ = 0;
  const atoms::Atom* atoms_ = nullptr;
  uint64_t atomCount_ = 0;
  int64_t lineWidth_ = 0;
  Totals totals_;
  atoms::ParagraphLineBreakInfo* info_ = nullptr;
  std::unique_ptr<NodeStore> nodes_;
  uint64_t peakActive_ = 0;
  float totalDemerits_ = 0;
  bool overfull_ = false;
};

// Fitness class of a line by its adjustment ratio: 0 tight (< -0.5), 1
// decent, 2 loose (<= 1), 3 very loose.
uint8_t fitness_class(float ratio);

// Halves full-width opening punctuation that starts a line and closing
// punctuation that ends one (not the paragraph's last), in justified
// paragraphs only, and recomputes the changed line's ratio.
void readjust_line_breaks(atoms::ParagraphLineBreakInfo& info, uint32_t alignment, int64_t line_width,
                          const uint16_t* text, uint64_t text_length);

// "WordWrapping" ... "TruncatingMiddle"; a mode above 5 is fatal.
const char* line_break_mode_name(uint32_t mode);

}  // namespace veltrix::typesetter
