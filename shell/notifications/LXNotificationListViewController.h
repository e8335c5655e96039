#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UITableView.h"
#include "shell/notifications/LXManageNotification.h"
#include "shell/notifications/LXMyNotification.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controls/LXScreenErrorView.h"

// "My notification": the signed-in user's notifications, a page at a time as
// the list reaches its end. A tap marks one read and opens its URI; a swipe
// offers "Delete" and, while unread, "Mark as read"; the manage button marks
// all read. A pull loads the first page again and replaces the list. A list
// that failed to come shows the error view, whose button asks again.
class LXNotificationListViewController : public LXBarViewController,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public LXManageNotificationDelegate {
 public:
  static constexpr const char* kClassName = "LXNotificationListViewController";
  static constexpr double kPullDelay = 1.0;
  static Ref<LXNotificationListViewController> create();
  LXNotificationListViewController();

  const std::vector<Ref<LXMyNotification>>& data() const { return data_; }
  // nullptr until the view loads.
  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<UILabel>& hintLabel() const { return hintLabel_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<UIButton>& manageButton() const { return manageButton_; }
  // nullptr until first used.
  const Ref<LXManageNotificationActionSheet>& actionSheet() const { return actionSheet_; }
  const Ref<UIPopoverController>& popover() const { return popover_; }

  // Asks for the page after the elements received, or the first page after a pull.
  void lx_loadMoreNotifications();
  void lx_manageButtonTouched();
  void markAllAsReadButtonTouched() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::string titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

  std::string className() const override { return kClassName; }

 private:
  void setUp();
  void lx_setupPullToRefreshView();
  void lx_setupInfiniteScrolling();
  // `fromBottom`: infinite scrolling asked, else a pull.
  void loadFrom(uint64_t start, bool replace, bool fromBottom);
  void pageArrived(bool replace, bool fromBottom, const Value& json, int64_t total);
  void pageFailed(bool fromBottom);
  void stopLoadingIndicator(bool fromBottom);
  // What shows where no row does: the hint of an empty list, or the error of one that never came.
  void showEmptyState(bool failed);
  void markItemAtIndexPathAsRead(NSIndexPath indexPath);
  void deleteItemAtIndexPath(NSIndexPath indexPath);

  Ref<UITableView> tableView_;
  std::vector<Ref<LXMyNotification>> data_;
  // Where the next page starts: the elements the server sent for the list held,
  // rows dropped as unusable included, less the rows deleted since.
  uint64_t received_ = 0;
  Ref<UIButton> manageButton_;
  Ref<LXManageNotificationActionSheet> actionSheet_;
  Ref<UIPopoverController> popover_;
  Ref<UILabel> hintLabel_;
  Ref<LXScreenErrorView> errorView_;
};
