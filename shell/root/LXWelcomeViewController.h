#pragma once

#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "shell/root/LXSignInOrRegisterPromptViewController.h"

// The first screen of every launch, root of the root container's welcome
// navigation controller: the launch backdrop and logo with the version line.
// On its first appearance the logo rises to the prompt's header over 2 s;
// then a restored user leaves for the tabs, anybody else sees the logo turn
// into the prompt's header and the prompt's buttons fade in (0.5 s). Instead
// of dismissing itself it asks the root container to leave welcome mode.
class LXWelcomeViewController : public LXCommonSignInOrRegisterPromptViewController {
 public:
  static constexpr double kRiseDuration = 2.0;
  static constexpr double kFlipDuration = 0.5;

  LXWelcomeViewController();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void themeStyleDidChange() override;
  // Leaves welcome mode through the root container, then runs the completion at once.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr) override;

  const Ref<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
  const Ref<UIImageView>& logoImageView() const { return logoImageView_; }
  const Ref<UILabel>& versionLabel() const { return versionLabel_; }
  // The version line's font size and its gap under the logo on this device.
  static double versionFontSize();
  static double versionGap();

 private:
  void introDidRise(bool finished);
  void leaveIfSignedIn();
  void leave(bool animated);

  Ref<UIImageView> backgroundImageView_;
  Ref<UIImageView> logoImageView_;
  Ref<UILabel> versionLabel_;
  std::vector<Ref<NSLayoutConstraint>> logoImageViewConstraints_;
  bool appeared_ = false;
};
