/*
 * Packs word segments into 32-bit words and hands a stored run back once, with the map guarded by
 * a mutex.
 */
#include "engine/atoms/WordBreakMemo.h"

namespace veltrix::atoms {

void WordBreakMemo::keep(uint64_t location, uint64_t length, const Segments& segments) {
  // A longer run is dropped, as the shift below would cut off the top bits of its ends.
  if (!fits(length)) return;
  Run run;
  run.length = length;
  run.packed.reserve(segments.size());
  // An end of 5 with kind 4 packs to 44; take() gets 5 from 44 >> 3 and 4 from 44 & 7.
  for (const Segment& segment : segments) run.packed.push_back(segment.end << 3 | uint32_t(segment.kind));
  std::lock_guard lock(mutex_);
  runs_.insert_or_assign(location, std::move(run));
}

bool WordBreakMemo::take(uint64_t location, uint64_t length, Segments& segments) {
  Run run;
  {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(location);
    if (found == runs_.end()) return false;
    // A run of another length at the same place is another text node: not this one's segments.
    if (found->second.length != length) return false;
    // Once moved out, the run is local and is unpacked without the lock.
    run = std::move(found->second);
    runs_.erase(found);
  }
  segments.clear();
  segments.reserve(run.packed.size());
  for (uint32_t word : run.packed) segments.push_back({word >> 3, unicode::WordKind(word & 7)});
  return true;
}

size_t WordBreakMemo::size() const {
  std::lock_guard lock(mutex_);
  return runs_.size();
}

}  // namespace veltrix::atoms
