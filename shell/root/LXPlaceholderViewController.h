#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

// Stands for a screen of a layer that has not registered its class with
// LXNeighbours: it answers the class name it stands for, shows a plain title
// and offers a way back (back when pushed, close when presented).
class LXPlaceholderViewController : public UIViewController {
 public:
  explicit LXPlaceholderViewController(std::string className);

  std::string className() const override { return className_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  // The back or close button; hidden where there is nowhere to go back to.
  const Ref<UIButton>& leaveButton() const { return leaveButton_; }
  // Pops the screen, or dismisses the presentation it heads.
  void leave();

 private:
  bool isPresentedAlone() const;

  std::string className_;
  Ref<UILabel> titleLabel_;
  Ref<UIButton> backButton_;
  Ref<UIButton> closeButton_;
  Ref<UIButton> leaveButton_;
};

// The plain title of a placeholder: the class name's words
// ("LXStoreHomeViewController" reads "Store Home").
std::string lx_placeholderTitle(const std::string& className);

// A new screen of the class registered under the name, else a placeholder for it.
Ref<UIViewController> lx_makeScreen(const std::string& className);
