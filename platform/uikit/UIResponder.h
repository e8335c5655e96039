#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIEvent.h"

// An object in the chain that actions travel along to find a handler. One
// responder of the application is first: the one editing or focused.
class UIResponder : public NSObject {
 public:
  // The next object of the chain: a view's controller or superview, a
  // controller's view's superview, a window's application. nullptr at the end.
  virtual UIResponder* nextResponder() const { return nullptr; }
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Becomes first (resigning the current one) when allowed; true when it is first afterwards.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // The current first responder, or nullptr.
  static Ref<UIResponder> currentFirstResponder();

  // --- Touches ---
  // The touches of `event` that changed to the phase, those of this responder's
  // view; the base passes them to the next responder.
  virtual void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
};
