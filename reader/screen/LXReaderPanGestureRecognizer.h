#pragma once

#include "platform/uikit/UIPanGestureRecognizer.h"
#include "reader/screen/LXReaderHoldingGestureRecognizer.h"

class LXReaderPanGestureRecognizerDelegate : public UIGestureRecognizerDelegate,
                                             public LXReaderGestureRecognizerHoldingSupportDelegate {};

// The reader's pan, with holding support like its long press.
class LXReaderPanGestureRecognizer
    : public LXReaderHoldingGestureRecognizer<UIPanGestureRecognizer, LXReaderPanGestureRecognizerDelegate> {};
