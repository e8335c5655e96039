#pragma once

#include "reader/screen/LXReaderPanGestureRecognizer.h"

// A pan that begins at touch-down, before any movement: sliders and handles
// follow the finger from the first touch.
class LXReaderImmediatePanGestureRecognizer : public LXReaderPanGestureRecognizer {
 public:
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
};
