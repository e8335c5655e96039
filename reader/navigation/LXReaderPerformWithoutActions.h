#pragma once

#include <functional>

#include "platform/uikit/CATransaction.h"

// Runs the change in a layer transaction without implicit animations.
inline void LXReaderPerformWithoutActions(const std::function<void()>& change) {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}
