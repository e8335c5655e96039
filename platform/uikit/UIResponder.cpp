/*
 * Keeps the application's first responder in one weak static slot and walks the responder chain to
 * find who can perform an action. The slot does not keep its responder alive, so a destroyed one
 * simply reads as none.
 */
#include "platform/uikit/UIResponder.h"

namespace {

Weak<UIResponder>& firstResponder() {
  static Weak<UIResponder> responder;
  return responder;
}

}  // namespace

Ref<UIResponder> UIResponder::currentFirstResponder() { return firstResponder().lock(); }

bool UIResponder::isFirstResponder() const { return firstResponder().lock().get() == this; }

bool UIResponder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // The current responder must give up the slot before it is overwritten; if it refuses, it stays
  // first and this call fails.
  if (Ref<UIResponder> current = currentFirstResponder(); current && !current->resignFirstResponder()) return false;
  firstResponder() = weakSelfAs<UIResponder>();
  return true;
}

bool UIResponder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  firstResponder().reset();
  return true;
}

bool UIResponder::canPerformAction(const std::string&, NSObject*) const { return false; }

UIResponder* UIResponder::targetForAction(const std::string& action, NSObject* sender) const {
  for (const UIResponder* r = this; r; r = r->nextResponder())
    if (r->canPerformAction(action, sender)) return const_cast<UIResponder*>(r);
  return nullptr;
}
