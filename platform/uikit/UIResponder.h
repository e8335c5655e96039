#pragma once

#include <string>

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

  // --- Actions by name (menu items, edit commands) ---
  // Whether this responder handles the named action ("copy:") now; the base does not.
  virtual bool canPerformAction(const std::string& action, NSObject* sender) const;
  // This responder or the first one after it along the chain that can perform
  // the action, or nullptr.
  UIResponder* targetForAction(const std::string& action, NSObject* sender) const;
  // Performs a standard edit action ("cut:", "copy:", "paste:", "select:",
  // "selectAll:", "delete:") this responder said it can perform; the base does nothing.
  virtual void performEditAction(const std::string& /*action*/, NSObject* /*sender*/) {}

  // --- Touches ---
  // The touches of `event` that changed to the phase, those of this responder's
  // view; the base passes them to the next responder.
  virtual void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
};
