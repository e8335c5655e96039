#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// An author's information and works, page after page at the server's own
// page size. Main thread only; callbacks arrive on the main queue.
class LXStoreAgentWorksListManager : public NSObject {
 public:
  // The decoded information, or null on failure.
  using InfoCompletion = std::function<void(const Value& info)>;
  // (a page of works or null on failure, whether more follow).
  using PageCompletion = std::function<void(const Value& works, bool hasMore)>;

  static Ref<LXStoreAgentWorksListManager> initWithAgentID(uint64_t agentID) {
    return std::make_shared<LXStoreAgentWorksListManager>(agentID);
  }
  explicit LXStoreAgentWorksListManager(uint64_t agentID);

  uint64_t agentID() const { return agentID_; }
  // {"id": the author's id, "type": "agent"}.
  const Value& params() const { return params_; }
  // Works received so far: where the next page starts.
  uint64_t offset() const { return offset_; }
  void setOffset(uint64_t offset) { offset_ = offset; }

  void reset() { offset_ = 0; }
  void fetchListInfoWithCompletion(InfoCompletion completion);
  void loadPageWithCompletion(PageCompletion completion);

 private:
  uint64_t agentID_;
  Value params_;
  uint64_t offset_ = 0;
};
