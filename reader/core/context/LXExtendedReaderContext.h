#pragma once

#include <atomic>
#include <cstdint>

#include "data/LXWorks.h"
#include "reader/core/chapter/LXWorksPublication.h"
#include "reader/core/context/LXReaderContext.h"

// The reader context of one works, as the reader screen makes it: the
// publication is the shared works of the id, and the id of the user's own
// review of the works is kept for the screen.
class LXExtendedReaderContext : public LXReaderContext {
 public:
  static Ref<LXExtendedReaderContext> contextWithWorksID(uint64_t worksID);
  explicit LXExtendedReaderContext(Ref<LXWorks> works);

  const Ref<LXWorks>& works() const { return works_; }
  // 0 for none.
  uint64_t reviewID() const { return reviewID_.load(std::memory_order_relaxed); }
  void setReviewID(uint64_t reviewID) { reviewID_.store(reviewID, std::memory_order_relaxed); }

 private:
  Ref<LXWorks> works_;
  std::atomic<uint64_t> reviewID_{0};
};
