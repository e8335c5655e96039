#pragma once

#include "platform/uikit/UIPanGestureRecognizer.h"
#include "reader/screen/LXReaderHoldingGestureRecognizer.h"

class LXReaderPanGestureRecognizerDelegate : public UIGestureRecognizerDelegate,
                                             public LXReaderGestureRecognizerHoldingSupportDelegate {};

// The reader's pan, with holding support like its long press.
class LXReaderPanGestureRecognizer
    : public LXReaderHoldingGestureRecognizer<UIPanGestureRecognizer, LXReaderPanGestureRecognizerDelegate> {};

// A pan that begins at touch-down, before any movement: sliders and handles
// follow the finger from the first touch.
class LXReaderImmediatePanGestureRecognizer : public LXReaderPanGestureRecognizer {
 public:
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
};
