#pragma once

#include "platform/dispatch/Clock.h"

// The real time of the system.
class SystemClock : public Clock {
 public:
  double now() const override;
};
