#pragma once

#include "platform/dispatch/Ref.h"

class LXReaderContext;

// What the reader screen offers the pages it shows: the open publication's
// context (nullptr while none is open). The reader's view controller is one.
class LXReaderContextProvider {
 public:
  virtual ~LXReaderContextProvider() = default;
  virtual Ref<LXReaderContext> context() const = 0;
};
