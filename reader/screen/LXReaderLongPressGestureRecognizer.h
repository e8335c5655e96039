#pragma once

#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "reader/screen/LXReaderHoldingGestureRecognizer.h"

class LXReaderLongPressGestureRecognizerDelegate : public UIGestureRecognizerDelegate,
                                                   public LXReaderGestureRecognizerHoldingSupportDelegate {};

// The reader's long press: a content selection dragged into a hot corner
// keeps reporting while the finger rests there.
class LXReaderLongPressGestureRecognizer
    : public LXReaderHoldingGestureRecognizer<UILongPressGestureRecognizer, LXReaderLongPressGestureRecognizerDelegate> {
};
