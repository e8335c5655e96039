#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

// A custom command of the edit menu: its title and the action it sends to the
// first responder along the chain that can perform it.
class UIMenuItem : public NSObject {
 public:
  static Ref<UIMenuItem> create(std::string title, std::string action, UIApplication::Action call) {
    return std::make_shared<UIMenuItem>(std::move(title), std::move(action), std::move(call));
  }
  UIMenuItem(std::string title, std::string action, UIApplication::Action call)
      : title_(std::move(title)), action_(std::move(action)), call_(std::move(call)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& action() const { return action_; }
  const UIApplication::Action& call() const { return call_; }

 private:
  std::string title_;
  std::string action_;
  UIApplication::Action call_;
};

// The edit menu over a rectangle of a view. Its commands are the standard edit
// actions and the custom items that the first responder's chain can perform
// (canPerformAction); with none, it does not show. Main thread only.
class UIMenuController : public NSObject {
 public:
  static Ref<UIMenuController> sharedMenuController();

  const std::vector<Ref<UIMenuItem>>& menuItems() const { return items_; }
  void setMenuItems(std::vector<Ref<UIMenuItem>> items) { items_ = std::move(items); }
  // Where the menu points, in the view's coordinates.
  void setTargetRect(CGRect rect, UIView* view);
  CGRect menuFrame() const { return menuFrame_; }
  bool isMenuVisible() const { return visible_; }
  // Showing asks the chain which commands apply; false stays hidden when none does.
  void setMenuVisible(bool visible, bool animated = false);
  // The titles of the commands shown, left to right (empty when hidden).
  std::vector<std::string> visibleTitles() const;
  // Performs the shown command with the title, as a tap on it would, and
  // hides the menu; false when no such command shows.
  bool performCommandWithTitle(const std::string& title);

 private:
  struct Command {
    std::string title;
    std::string action;
    UIApplication::Action call;  // empty for standard edit actions
  };
  std::vector<Command> commandsForFirstResponder();

  std::vector<Ref<UIMenuItem>> items_;
  std::vector<Command> shown_;
  CGRect targetRect_ = CGRectZero;
  Weak<UIView> targetView_;
  CGRect menuFrame_ = CGRectZero;
  bool visible_ = false;
};
