#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/base/BreakIterator.h"

namespace veltrix::atoms {

// Word segments of text runs, kept between two breakings of the same paragraph
// (layout, then page creation) so that ICU walks each run once. Only runs with
// ideographs or kana are kept: ICU breaks those by dictionary, at many times
// the cost of its rules, while keeping every run would hold a word's worth of
// memory per word of the text. A run is taken out when it is read back.
class WordBreakMemo {
 public:
  // One segment of a run: where it ends (relative to the run) and its kind.
  struct Segment {
    uint32_t end = 0;
    unicode::WordKind kind = unicode::word_none;
  };
  using Segments = std::vector<Segment>;

  // Whether a run of `length` units can be kept at all.
  static bool fits(uint64_t length) { return length <= kLongestRun; }
  // Keeps the segments of the run at `location` (of the entity text) of `length` units.
  void keep(uint64_t location, uint64_t length, const Segments& segments);
  // The segments kept for the run, removed from the memo; false when none are.
  bool take(uint64_t location, uint64_t length, Segments& segments);
  // How many runs are kept.
  size_t size() const;

 private:
  // Segment ends share a word with their kind (3 bits).
  static constexpr uint64_t kLongestRun = (uint64_t{1} << 29) - 1;
  struct Run {
    uint64_t length = 0;
    std::vector<uint32_t> packed;  // end << 3 | kind
  };

  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, Run> runs_;  // by location
};

}  // namespace veltrix::atoms
