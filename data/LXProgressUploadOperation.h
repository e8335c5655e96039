#pragma once

#include "data/LXSyncOperation.h"

// Sends this device's reading position of one works, when it is not synced.
class LXProgressUploadOperation : public LXSyncOperation {
 public:
  explicit LXProgressUploadOperation(uint64_t worksID) : LXSyncOperation(worksID) {}
  void main() override;
};
