#pragma once

#include "data/LXSyncOperation.h"

// Fetches the position the server holds for one works into the progress store
// and records up to when the works' positions are in step with the server.
class LXProgressFetchOperation : public LXSyncOperation {
 public:
  explicit LXProgressFetchOperation(uint64_t worksID) : LXSyncOperation(worksID) { setOutcome(Outcome::failed); }
  void main() override;
};
