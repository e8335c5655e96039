/*
 * Finds the edit commands that the first responder's chain can take, places the menu near its
 * target and performs a command by title. Showing stores the commands in shown_, which
 * visibleTitles and performCommandWithTitle read without asking the chain again. Performing then
 * looks up the target afresh, since the first responder may have changed in the meantime.
 */
#include "platform/uikit/UIMenuController.h"

#include <algorithm>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kMenuHeight = 36;
constexpr double kCommandPadding = 12;
constexpr double kArrowGap = 8;

struct StandardAction {
  const char* action;
  const char* title;
};
constexpr StandardAction kStandardActions[] = {
    {"cut:", "Cut"}, {"copy:", "Copy"}, {"paste:", "Paste"}, {"select:", "Select"}, {"selectAll:", "Select All"},
    {"delete:", "Delete"},
};

}  // namespace

Ref<UIMenuController> UIMenuController::sharedMenuController() {
  static Ref<UIMenuController> shared = std::make_shared<UIMenuController>();
  return shared;
}

void UIMenuController::setTargetRect(CGRect rect, UIView* view) {
  requireMainThread("UIMenuController::setTargetRect");
  targetRect_ = rect;
  targetView_ = view ? view->selfAs<UIView>() : nullptr;
}

// Standard actions come first in table order, then the custom items. A custom item titled like a
// shown standard action cannot be reached by title, as the search takes the first match.
std::vector<UIMenuController::Command> UIMenuController::commandsForFirstResponder() {
  std::vector<Command> commands;
  Ref<UIResponder> first = UIResponder::currentFirstResponder();
  if (!first) return commands;
  for (const StandardAction& standard : kStandardActions)
    if (first->targetForAction(standard.action, this)) commands.push_back({standard.title, standard.action, nullptr});
  for (const Ref<UIMenuItem>& item : items_)
    if (first->targetForAction(item->action(), this)) commands.push_back({item->title(), item->action(), item->call()});
  return commands;
}

void UIMenuController::setMenuVisible(bool visible, bool) {
  requireMainThread("UIMenuController::setMenuVisible");
  if (!visible) {
    visible_ = false;
    shown_.clear();
    return;
  }
  shown_ = commandsForFirstResponder();
  // With no commands the method ends here, and menuFrame_ keeps its last value, as it also does on
  // hiding.
  visible_ = !shown_.empty();
  if (!visible_) return;
  // The menu sits above the target, centred on it, inside the window.
  double width = 0;
  NSAttributes attributes{{NSFontAttributeName, UIFont::systemFontOfSize(14)}};
  // Each command is its title's width plus 24 of padding, so titles 30 and 40 wide make a menu of
  // 118.
  for (const Command& c : shown_)
    width += ceilToScreenPixel(boundingRectWithSize(c.title, {10000, 100}, 0, attributes).size.width) + 2 * kCommandPadding;
  CGRect target = targetRect_;
  Ref<UIView> view = targetView_.lock();
  // If the target view is gone, the rectangle is used as it was given.
  if (view) target = view->convertRectToView(target, nullptr);
  double x = target.origin.x + (target.size.width - width) / 2;
  double y = target.origin.y - kMenuHeight - kArrowGap;
  if (view && view->window()) {
    CGRect w = view->window()->bounds();
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; a menu wider than the window starts at its left edge.
    x = std::clamp(x, w.origin.x, std::max(w.origin.x, w.origin.x + w.size.width - width));
    // With no room above, the menu goes below: a target at y 30 and 20 high gives 30 - 36 - 8 =
    // -14, so the menu moves to 58.
    if (y < w.origin.y) y = target.origin.y + target.size.height + kArrowGap;
  }
  menuFrame_ = {{x, y}, {width, kMenuHeight}};
}

std::vector<std::string> UIMenuController::visibleTitles() const {
  std::vector<std::string> titles;
  for (const Command& c : shown_) titles.push_back(c.title);
  return titles;
}

bool UIMenuController::performCommandWithTitle(const std::string& title) {
  requireMainThread("UIMenuController::performCommandWithTitle");
  auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Command& c) { return c.title == title; });
  if (!visible_ || it == shown_.end()) return false;
  // Copied because hiding the menu clears shown_ and would leave the iterator dangling.
  Command command = *it;
  setMenuVisible(false);
  Ref<UIResponder> first = UIResponder::currentFirstResponder();
  UIResponder* target = first ? first->targetForAction(command.action, this) : nullptr;
  if (!target) return false;
  // An empty call marks a standard action, which the responder performs itself; custom items go
  // through the application.
  if (!command.call) {
    target->performEditAction(command.action, this);
    return true;
  }
  return UIApplication::sharedApplication()->sendAction(command.call, target, this, nullptr);
}
