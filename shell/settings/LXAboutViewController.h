#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "shell/settings/LXAboutNeighbours.h"
#include "ui/controls/LXGoBackButton.h"
#include "ui/controls/LXPrimaryButton.h"

// The about screen: logo, name, version, template package version, the user
// id (a long press on it offers to copy it), a rating button and the
// acknowledgements page below a line. The texts are read once, when the view
// loads.
class LXAboutViewController : public UIViewController, public UIGestureRecognizerDelegate {
 public:
  static constexpr const char* kClassName = "LXAboutViewController";
  static Ref<LXAboutViewController> create() { return std::make_shared<LXAboutViewController>(); }

  void viewDidLoad() override;
  void lx_rateApp();
  void lx_goBack();
  // Shows the one-item copy menu over the user id.
  void handleLongPressGestureRecognizer();
  // Puts the decimal user id on the pasteboard.
  void copyUserID();

  bool canBecomeFirstResponder() const override { return true; }
  bool canPerformAction(const std::string& action, NSObject* sender) const override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;

  // nullptr until the view loads; the template label also without a version.
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& versionLabel() const { return versionLabel_; }
  const Ref<UILabel>& webTemplatesVersionLabel() const { return webTemplatesVersionLabel_; }
  const Ref<UILabel>& userIDLabel() const { return userIDLabel_; }
  const Ref<UIImageView>& logoImageView() const { return logoImageView_; }
  const Ref<LXPrimaryButton>& ratingButton() const { return ratingButton_; }
  const Ref<LXGoBackButton>& goBackButton() const { return goBackButton_; }
  const Ref<UIView>& separator() const { return separator_; }
  const Ref<LXFileWebView>& acknowledgementsView() const { return acknowledgementsView_; }
  const Ref<UILongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPressGestureRecognizer_; }

  std::string className() const override { return kClassName; }

 private:
  void buildLabels();
  void addConstraints();

  Ref<LXPrimaryButton> ratingButton_;
  Ref<LXGoBackButton> goBackButton_;
  Ref<UIImageView> logoImageView_;
  Ref<LXFileWebView> acknowledgementsView_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> versionLabel_;
  Ref<UILabel> webTemplatesVersionLabel_;
  Ref<UILabel> userIDLabel_;
  Ref<UIView> separator_;
  Ref<UILongPressGestureRecognizer> longPressGestureRecognizer_;
};

// Whether `a` sorts after `b` when runs of digits compare as numbers.
bool lx_numericallyGreater(const std::string& a, const std::string& b);
