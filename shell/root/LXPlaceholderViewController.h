#pragma once

#include <string>

#include "platform/uikit/UIViewController.h"

// Stands for a screen of a layer that has not registered its class with
// LXNeighbours: it answers the class name it stands for and draws it.
class LXPlaceholderViewController : public UIViewController {
 public:
  QOR_MAIN_BUNDLE_CLASS()
  explicit LXPlaceholderViewController(std::string className);

  std::string className() const override { return className_; }
  void viewDidLoad() override;

 private:
  std::string className_;
};

// A new screen of the class registered under the name, else a placeholder for it.
Ref<UIViewController> lx_makeScreen(const std::string& className);
