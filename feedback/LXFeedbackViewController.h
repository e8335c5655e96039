#pragma once

#include <vector>

#include "app/LXAPITask.h"
#include "feedback/LXFeedback.h"
#include "feedback/LXFeedbackCell.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"

// The help desk: the signed-in user's threads, newest as the server orders
// them, read once on the first presentation and again on a pull or when a
// thread is posted, deleted or marked read anywhere in the app. A row opens
// its thread; the compose button a new feedback.
class LXFeedbackViewController : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public ZKPresentationHooks {
 public:
  static constexpr const char* kClassName = "LXFeedbackViewController";
  static Ref<LXFeedbackViewController> create();
  ~LXFeedbackViewController() override;

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  const std::vector<Ref<LXFeedback>>& feedbacks() const { return feedbacks_; }
  const Ref<LXAPITask>& requestTask() const { return requestTask_; }

  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<UILabel>& emptyHintLabel() const { return emptyHintLabel_; }
  // Shown in place of the list and its hint while the list failed to load.
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicator_; }
  const Ref<UIButton>& popButton() const { return popButton_; }
  const Ref<UIButton>& composeButton() const { return composeButton_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::string className() const override { return kClassName; }

 private:
  void reload();
  void requestData();
  // False, changing nothing, when the reply holds threads and none can be read.
  bool requestSucceeded(const Value& reply);
  void requestFailed();
  void themeStyleDidChange();
  void didClickPopButton();
  void didClickComposeButton();

  ZKThemeStyle themeStyle_ = ZKThemeStyleDefault;
  std::vector<Ref<LXFeedback>> feedbacks_;
  Ref<LXAPITask> requestTask_;
  // Only the newest request's reply is shown.
  uint64_t generation_ = 0;
  Ref<LXFeedbackCell> templateLayoutCell_;
  Ref<LXUnreadFeedbackCell> templateLayoutUnreadCell_;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> popButton_;
  Ref<UIButton> composeButton_;
  Ref<UITableView> tableView_;
  Ref<UILabel> emptyHintLabel_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicator_;
};
