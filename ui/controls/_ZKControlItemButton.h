#pragma once

#include <functional>

#include "platform/uikit/UIView.h"

// The kit controls' item cell: a plain view with selected and highlighted
// flags that tracks its own touches and, on a touch that ends inside its hit
// area, invokes its action on its live target. The hit area grows to at least
// 44 by 44 points about the bounds. Main thread.
class _ZKControlItemButton : public UIView {
 public:
  using Action = std::function<void(NSObject& target, _ZKControlItemButton& button, UIEvent* event)>;
  static constexpr double kMinimumHitSide = 44;

  explicit _ZKControlItemButton(CGRect frame) : UIView(frame) {}

  Ref<NSObject> target() const { return target_.lock(); }
  void setTarget(const Ref<NSObject>& target) { target_ = target; }
  void setAction(Action action) { action_ = std::move(action); }

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { setSelected(selected, false); }
  // Changes the flag only when it differs; the animated flag has no effect.
  void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  void setHighlighted(bool highlighted, bool animated);

  // The bounds grown on each short side by half the shortfall, rounded up.
  CGRect hitArea() const;
  bool pointInside(CGPoint point, UIEvent* event) const override;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;

 protected:
  // After the flag changed.
  virtual void selectedDidChange() {}
  virtual void highlightedDidChange() {}

 private:
  bool touchIsInside(const std::vector<Ref<UITouch>>& touches) const;

  bool selected_ = false;
  bool highlighted_ = false;
  Weak<NSObject> target_;
  Action action_;
};
