#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

enum UIControlState : uint64_t {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1 << 0,
  UIControlStateDisabled = 1 << 1,
  UIControlStateSelected = 1 << 2,
};

// Where a control places its content inside its bounds.
enum UIControlContentHorizontalAlignment : int64_t {
  UIControlContentHorizontalAlignmentCenter = 0,
  UIControlContentHorizontalAlignmentLeft = 1,
  UIControlContentHorizontalAlignmentRight = 2,
  UIControlContentHorizontalAlignmentFill = 3,
};

enum UIControlContentVerticalAlignment : int64_t {
  UIControlContentVerticalAlignmentCenter = 0,
  UIControlContentVerticalAlignmentTop = 1,
  UIControlContentVerticalAlignmentBottom = 2,
  UIControlContentVerticalAlignmentFill = 3,
};

enum UIControlEvents : uint64_t {
  UIControlEventTouchDown = 1 << 0,
  UIControlEventTouchDownRepeat = 1 << 1,
  UIControlEventTouchDragInside = 1 << 2,
  UIControlEventTouchDragOutside = 1 << 3,
  UIControlEventTouchDragEnter = 1 << 4,
  UIControlEventTouchDragExit = 1 << 5,
  UIControlEventTouchUpInside = 1 << 6,
  UIControlEventTouchUpOutside = 1 << 7,
  UIControlEventTouchCancel = 1 << 8,
  UIControlEventValueChanged = 1 << 12,
  UIControlEventEditingDidBegin = 1 << 16,
  UIControlEventEditingChanged = 1 << 17,
  UIControlEventEditingDidEnd = 1 << 18,
  // Return in a field; a field with a target for it gives up the keyboard.
  UIControlEventEditingDidEndOnExit = 1 << 19,
  UIControlEventAllEditingEvents = 0x000F0000,
  UIControlEventAllTouchEvents = 0x0FFF,
  UIControlEventAllEvents = 0xFFFFFFFF,
};

// A view that turns touches into control events and sends each event's
// actions to its targets through the application. Inside means inside
// pointInside, so a subclass that widens or narrows it moves touch-up-inside too.
class UIControl : public UIView {
 public:
  // One registration: the target (nullptr: the first responder at the time of
  // sending), the action's name, the events it is for and the call itself.
  struct Target {
    Weak<UIResponder> target;
    const UIResponder* identity = nullptr;
    std::string action;
    uint64_t events = 0;
    UIApplication::Action call;
  };

  static Ref<UIControl> create(CGRect frame = CGRectZero);
  using UIView::UIView;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Highlighted, disabled and selected bits.
  uint64_t state() const;
  bool isTracking() const { return tracking_; }
  UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  virtual void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) { horizontalAlignment_ = alignment; }
  UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  virtual void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) { verticalAlignment_ = alignment; }
  bool isTouchInside() const { return touchInside_; }

  // The same target, action and events twice count once; events add up for an
  // existing target and action.
  void addTarget(const Ref<UIResponder>& target, const std::string& action, uint64_t events, UIApplication::Action call);
  // Removes the events from the target's action (every action for an empty
  // name, every target for nullptr); a registration left without events goes.
  void removeTarget(const UIResponder* target, const std::string& action, uint64_t events);
  const std::vector<Target>& targets() const { return targets_; }
  uint64_t allControlEvents() const;

  // Sends the actions registered for any of the events, in the order they were added.
  void sendActionsForControlEvents(uint64_t events) { sendActions(events, nullptr); }
  // Delivers one action through the application; overridable to redirect.
  virtual void sendAction(const Target& target, UIEvent* event);

  // Tracking hooks: return false to stop tracking the touch.
  virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event);
  virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event);
  virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event);
  virtual void cancelTrackingWithEvent(UIEvent* event);

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  std::string className() const override { return "UIControl"; }

 private:
  void sendActions(uint64_t events, UIEvent* event);

  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
  UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
};
