#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"

void LXReaderImmediatePanGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  LXReaderPanGestureRecognizer::touchesBegan(touches, event);
  // A second finger joins a pan under way, and a pan refused for too many
  // fingers has failed: neither begins again.
  if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateBegan);
}
