#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/LXChapterUpdateNotificationCell.h"
#include "library/LXManageSubscriptionSheet.h"
#include "library/LXUpdatedChapter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UITableView.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/LXScreenErrorView.h"

// "Updated subscription": the chapters published in the user's subscribed
// serials, a page at a time from "feeds". A row marks its item read and opens
// the chapter in the web reader; an unread row swipes to "Mark as read"; the
// manage button offers marking all read and the subscription management
// screen, in a sheet on phones and a popover on tablets.
class LXSubscriptionUpdateViewController : public LXBarViewController,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate,
                                           public LXManageSubscriptionDelegate {
 public:
  static constexpr const char* kClassName = "LXSubscriptionUpdateViewController";
  static constexpr const char* kCellIdentifier = "subscriptionUpdatedIdentifier";
  static constexpr double kPopoverWidth = 300;
  static constexpr double kGoToStoreButtonWidth = 260;
  static constexpr double kHintGap = 25;

  static Ref<LXSubscriptionUpdateViewController> initWithNibName();
  LXSubscriptionUpdateViewController();

  const std::vector<Ref<LXUpdatedChapter>>& data() const { return data_; }
  const Ref<UIButton>& manageButton() const { return manageButton_; }
  // nullptr until the view loads.
  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<UILabel>& hintLabel() const { return hintLabel_; }
  const Ref<LXDefaultButton>& goToStoreButton() const { return goToStoreButton_; }
  // Shown in place of the list and its empty state while no page of it loaded.
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  // nullptr until first used.
  const Ref<LXManageSubscriptionActionSheet>& actionSheet() const { return actionSheet_; }
  const Ref<UIPopoverController>& popover() const { return popover_; }

  void lx_reloadSubscriptions();
  // Start 0 and the list replaced when reloading, else the page after the items held.
  void lx_loadMoreSubscriptions(bool reload);
  void lx_manageButtonTouched();
  void _goToStore();
  // Keeps a repositioned popover's arrow on the manage button.
  void popoverControllerWillRepositionPopoverToRect(CGRect& rect, Ref<UIView>& view);

  void manageSubscriptionActionSheetMarkAllAsReadButtonTouched() override;
  void manageSubscriptionActionSheetManageSubscriptionButtonTouched() override;
  void manageSubscriptionActionSheetSetMarkAllAsReadButtonEnable(LXPrimaryButton& button) override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  bool canEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) override;
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;

  std::string className() const override { return kClassName; }

 private:
  void setUp();
  void lx_setupPullToRefreshView();
  void lx_setupInfiniteScrolling();
  void pageArrived(bool reload, const Value& json, int64_t total);
  void pageFailed(bool reload);
  void stopIndicators();
  void updateEmptyState();
  void _markItemAtIndexPathAsRead(NSIndexPath indexPath);
  void reloadUnreadCounts();

  Ref<UITableView> tableView_;
  std::vector<Ref<LXUpdatedChapter>> data_;
  // Bumped by every reload: a page asked for before it belongs to a list that is gone.
  uint64_t generation_ = 0;
  // A page after the list is on its way: a second would ask for the same start.
  bool loadingMore_ = false;
  Ref<LXChapterUpdateNotificationCell> prototypeCell_;
  Ref<UIButton> manageButton_;
  Ref<LXManageSubscriptionActionSheet> actionSheet_;
  Ref<UIPopoverController> popover_;
  Ref<UILabel> hintLabel_;
  Ref<LXDefaultButton> goToStoreButton_;
  Ref<LXScreenErrorView> errorView_;
  // Whether the list shown is the server's: a reload answered, and none failed since on an empty list.
  bool listLoaded_ = false;
};
