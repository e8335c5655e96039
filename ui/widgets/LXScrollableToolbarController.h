#pragma once

#include <functional>

#include "platform/uikit/UIScrollView.h"

class LXScrollableToolbarController;

// Reshapes the toolbar on the stretch above midY: (distance past midY, frame at
// midY, top frame) → the frame whose x, width and height are used.
using LXScrollableToolbarTransformBlock = std::function<CGRect(double distance, CGRect start, CGRect end)>;

class LXScrollableToolbarControllerDelegate {
 public:
  virtual ~LXScrollableToolbarControllerDelegate() = default;
  // After every placement, whether the frame changed or not.
  virtual void scrollableToolbarControllerDidChangeToolbarFrame(LXScrollableToolbarController& /*controller*/,
                                                                CGRect /*frame*/) {}
};

// Moves a toolbar with a scroll view's content: it rests in the bottom frame
// while the content is at its top, rises one point per point scrolled, reshapes
// on the stretch between midY and the top frame and docks in the top frame.
// Main thread.
class LXScrollableToolbarController : public NSObject {
 public:
  LXScrollableToolbarController(const Ref<UIScrollView>& scrollView, const Ref<UIView>& toolbar, CGRect topFrame,
                                CGRect bottomFrame, double transformY);

  // Type 0 moves the left edge in, type 1 both edges; nullptr for other types.
  static LXScrollableToolbarTransformBlock transformBlockWithType(uint64_t type);

  const LXScrollableToolbarTransformBlock& transformBlock() const { return transformBlock_; }
  void setTransformBlock(LXScrollableToolbarTransformBlock block) { transformBlock_ = std::move(block); }
  Ref<LXScrollableToolbarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXScrollableToolbarControllerDelegate>& delegate) { delegate_ = delegate; }
  // The toolbar's y in content terms; takes effect at the next updateToolbarFrame.
  double initialY() const { return initialY_; }
  void setInitialY(double y) { initialY_ = y; }

  // Places the toolbar for the current content offset and tells the delegate.
  void updateToolbarFrame();
  // Scrolls (animated) so that a toolbar stopped on the reshaping stretch ends
  // at the nearer end of it.
  void stabilizeToolbarFrame();

 private:
  Weak<UIScrollView> scrollView_;
  Weak<UIView> toolbar_;
  double initialY_ = 0;
  double midY_ = 0;
  CGRect bottomRect_{};
  CGRect topRect_{};
  LXScrollableToolbarTransformBlock transformBlock_;
  Weak<LXScrollableToolbarControllerDelegate> delegate_;
};
