#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/LXSubscription.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/controls/LXSegmentedControl.h"

// The serial works the user subscribes to ("Subscribing") and subscribed to
// ("History Subscription"), a tab each under the bar's segmented control, each
// paged from "subscriptions" as its list reaches the end and kept while the
// screen lives. A current subscription is cancelled by a swipe and a
// confirmation; a row opens the works profile.
class LXManageSubscriptionViewController : public LXBarViewController,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate {
 public:
  static constexpr const char* kClassName = "LXManageSubscriptionViewController";
  static constexpr const char* kSubscribingCellIdentifier = "subscribingSubscriptionCellIdentifier";
  static constexpr const char* kSubscribedCellIdentifier = "subscribedSubscriptionCellIdentifier";
  static constexpr double kSegmentedControlHeight = 30;
  static constexpr double kSegmentedControlFontSize = 13;
  static constexpr uint64_t kPageSize = 20;

  static Ref<LXManageSubscriptionViewController> initWithNibName();
  LXManageSubscriptionViewController();

  // The selected tab's list and whether it may have further pages.
  const std::vector<Ref<LXSubscription>>& data() const;
  bool canLoadMoreData() const;
  const std::vector<Ref<LXSubscription>>& dataOfTab(size_t tab) const { return tabs_.at(tab).items; }
  bool canLoadMoreDataOfTab(size_t tab) const { return tabs_.at(tab).canLoadMore; }
  uint64_t nextStartOfTab(size_t tab) const { return tabs_.at(tab).nextStart; }
  // nullptr until the view loads.
  const Ref<LXSegmentedControl>& segmentedControl() const { return segmentedControl_; }
  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<UILabel>& hintLabel() const { return hintLabel_; }
  // Stands in for the selected tab's list when its first page failed.
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }

  void lx_segmentedControlIndexChanged();
  void lx_updateNoSubscriptionLabelStyle();
  // Asks for the selected tab's next page unless one is on its way.
  void lx_loadMoreData();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::string titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) override;

  std::string className() const override { return kClassName; }

 private:
  struct Tab {
    std::vector<Ref<LXSubscription>> items;
    // The elements the server sent for this tab, usable or not.
    uint64_t nextStart = 0;
    bool canLoadMore = true;
    bool loading = false;
    // The last page failed before any row came: the tab shows its error, not its hint.
    bool failed = false;
  };

  void setUp();
  size_t selectedTab() const;
  void triggerInfiniteScrolling();
  void stopInfiniteScrolling();
  void pageArrived(size_t tab, const Value& json, int64_t total);
  void pageFailed(size_t tab);
  void _deleteItemAtIndexPath(NSIndexPath indexPath);
  void unsubscribe(const Ref<LXSubscription>& subscription, size_t row);
  void layoutHintLabel();

  Ref<LXSegmentedControl> segmentedControl_;
  Ref<UITableView> tableView_;
  Ref<UILabel> hintLabel_;
  Ref<LXScreenErrorView> errorView_;
  std::array<Tab, 2> tabs_;
};
