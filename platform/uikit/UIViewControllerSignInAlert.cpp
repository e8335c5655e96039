/*
 * Stores a set of marked controllers and one slot of appearance hooks. The two are not linked
 * here: the run functions call the installed hook for any controller they are given, marked or
 * not, so a hook that cares about the mark has to ask lx_requiresSignInAlert.
 */
#include "platform/uikit/UIViewControllerSignInAlert.h"

#include <unordered_set>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIHookSlot.h"
#include "platform/uikit/UIViewController.h"

namespace {

UIHookSlot<UIViewControllerSignInAlertHooks>& signInAlertHooks() {
  static UIHookSlot<UIViewControllerSignInAlertHooks> slot;
  return slot;
}

// Marked controllers by address; a controller leaves when it is destroyed, so
// a later one at the same address starts unmarked.
std::unordered_set<const UIViewController*>& markedControllers() {
  static std::unordered_set<const UIViewController*> marked;
  return marked;
}

}  // namespace

bool lx_requiresSignInAlert(const UIViewController& controller) {
  return markedControllers().count(&controller) != 0;
}

void lx_setRequiresSignInAlert(UIViewController& controller, bool marked) {
  requireMainThread("lx_setRequiresSignInAlert");
  if (!marked) {
    markedControllers().erase(&controller);
    return;
  }
  // Marking a controller that is already marked stops here and adds no second deallocation
  // handler.
  if (!markedControllers().insert(&controller).second) return;
  // The address serves only as a set key and is never dereferenced. If the mark was cleared
  // earlier, the handler erases nothing.
  const UIViewController* key = &controller;
  controller.addDeallocationHandler([key] { markedControllers().erase(key); });
}

bool UIViewControllerInstallSignInAlertHooks(UIViewControllerSignInAlertHooks hooks) {
  return signInAlertHooks().install(std::move(hooks));
}

void UIViewControllerRunSignInAlertDidAppear(UIViewController& controller, bool animated) {
  // Either hook may be left empty, and calling an empty std::function would throw.
  if (const auto& hook = signInAlertHooks().hook().didAppear) hook(controller, animated);
}

void UIViewControllerRunSignInAlertWillDisappear(UIViewController& controller, bool animated) {
  if (const auto& hook = signInAlertHooks().hook().willDisappear) hook(controller, animated);
}
