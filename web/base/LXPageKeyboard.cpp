/*
 * Measures how far a keyboard reaches into a view and reruns a controller's layout within the
 * keyboard's animation.
 */
#include "web/base/LXPageKeyboard.h"

#include <algorithm>

double LXKeyboardOverlap(UIView& view, CGRect keyboard) {
  // Bottom 800 and keyboard top 500 give 300; top 900 gives 0.
  return std::max(0.0, CGRectGetMaxY(view.bounds()) - CGRectGetMinY(keyboard));
}

void LXLayOutWithKeyboard(UIViewController& controller, const ZKKeyboardAnimateHandler& animate) {
  Weak<UIViewController> weak = controller.selfAs<UIViewController>();
  animate(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->view()->setNeedsLayout();
        self->view()->layoutIfNeeded();
      },
      nullptr);
}
