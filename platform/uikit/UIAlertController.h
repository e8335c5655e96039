#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

class UIWindow;

class UIAlertAction;

enum UIAlertControllerStyle : int64_t {
  UIAlertControllerStyleActionSheet = 0,
  UIAlertControllerStyleAlert = 1,
};

enum UIAlertActionStyle : int64_t {
  UIAlertActionStyleDefault = 0,
  // Bold, and last (a sheet's cancel button stands apart).
  UIAlertActionStyleCancel = 1,
  // Red.
  UIAlertActionStyleDestructive = 2,
};

// One button of an alert: a title, a style and what choosing it does.
class UIAlertAction : public NSObject {
 public:
  using Handler = std::function<void(UIAlertAction& action)>;
  static Ref<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler);

  const std::string& title() const { return title_; }
  UIAlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const Handler& handler() const { return handler_; }

  // For the alert showing it.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  std::string title_;
  UIAlertActionStyle style_ = UIAlertActionStyleDefault;
  bool enabled_ = true;
  Handler handler_;
  std::function<void()> changed_;
};

// A message with buttons, presented over the screen: an alert is a card in
// the middle over a dimmed screen (text fields allowed); an action sheet
// rises from the bottom of a phone, its cancel button apart, and points at
// its source from a popover on a tablet (where the cancel button is a tap
// outside). Choosing an action, by a tap or by its title, dismisses the alert
// and then calls the action's handler, once: later choices are ignored.
class UIAlertController : public UIViewController {
 public:
  static Ref<UIAlertController> alertControllerWithTitle(std::string title, std::string message,
                                                         UIAlertControllerStyle style);

  UIAlertControllerStyle preferredStyle() const { return style_; }
  const std::string& message() const { return message_; }
  void setMessage(std::string message);

  // An alert or sheet holds at most one cancel action; a second is refused (logged).
  void addAction(const Ref<UIAlertAction>& action);
  const std::vector<Ref<UIAlertAction>>& actions() const { return actions_; }
  // Drawn bold; must be one of the actions.
  const Ref<UIAlertAction>& preferredAction() const { return preferred_; }
  void setPreferredAction(const Ref<UIAlertAction>& action);
  // Alerts only (refused, logged, for sheets); the handler configures the new field at once.
  void addTextFieldWithConfigurationHandler(const std::function<void(UITextField& field)>& configure = nullptr);
  const std::vector<Ref<UITextField>>& textFields() const { return textFields_; }

  // Chooses the first enabled action with this title, as a tap on its
  // button does. False when there is none or an action was chosen already.
  bool selectActionWithTitle(const std::string& title);
  // For scripts: chooses by title in the front-most alert the window's root
  // controller presents (directly or through others). False without one.
  static bool selectActionInWindow(const UIWindow& window, const std::string& title);
  // The chosen action; nullptr until then.
  const Ref<UIAlertAction>& chosenAction() const { return chosen_; }
  // Runs once, just before the alert starts to go away, whichever way it
  // goes: an action, or a tap outside a tablet's sheet.
  void setWillDismissHandler(std::function<void()> handler) { willDismiss_ = std::move(handler); }
  // The button showing an action (nullptr when it is not shown).
  Ref<UIButton> buttonForAction(const UIAlertAction* action);

  // Whether this sheet shows as a popover here (a tablet).
  bool presentsAsPopover() const;
  // The frame the alert takes in a container of these bounds.
  CGRect frameInContainerBounds(CGRect bounds);

  void loadView() override;
  void viewDidAppear(bool animated) override;
  Ref<UIPresentationController> presentationControllerForPresentation(UIViewController* presenting,
                                                                     UIViewController* source) override;
  Ref<UIPopoverPresentationController> popoverPresentationController() override;

 private:
  struct Card {
    Ref<UIView> view;
    double height = 0;
  };
  void choose(const Ref<UIAlertAction>& action);
  void willDismiss();
  // Builds the views for the current content at the given width.
  void build(double width);
  Ref<UIButton> makeButton(const Ref<UIAlertAction>& action);
  double contentHeight() const;

  UIAlertControllerStyle style_ = UIAlertControllerStyleAlert;
  std::string message_;
  std::vector<Ref<UIAlertAction>> actions_;
  Ref<UIAlertAction> preferred_;
  std::vector<Ref<UITextField>> textFields_;
  Ref<UIAlertAction> chosen_;
  std::function<void()> willDismiss_;
  Ref<UIPopoverPresentationController> popover_;
  Ref<UIViewControllerTransitioningDelegate> transitions_;
  std::vector<std::pair<const UIAlertAction*, Ref<UIButton>>> buttons_;
  double builtWidth_ = -1;
  double builtHeight_ = 0;
};
