#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "store/works_list/LXStoreWorksListFilterView.h"
#include "store/works_list/LXStoreWorksListLoader.h"
#include "store/works_list/LXStoreWorksListActivityItemSource.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXWebErrorView.h"
#include "store/categories/LXStoreThemedWebViewController.h"

// One list of the store's works ("/works_list/" with its parameters) on the
// "works-list" template: the list's header, then its works page after page as
// the user scrolls, under the category, filter and sort strip when the server
// asks for one. A change of criteria reloads the list.
class LXStoreWorksListViewController : public LXStoreThemedWebViewController,
                                       public LXWebErrorViewDelegate,
                                       public LXStoreWorksListFilterViewDelegate {
 public:
  static constexpr const char* kClassName = "LXStoreWorksListViewController";
  static constexpr const char* kInitializer = "initWithParameters:";
  // `manager` is the shared category list unless a test hands its own.
  static Ref<LXStoreWorksListViewController> initWithParameters(const Value& parameters,
                                                                Ref<LXStoreCategoryListManager> manager = nullptr);
  LXStoreWorksListViewController(const Value& parameters, Ref<LXStoreCategoryListManager> manager);

  const Value& parameters() const { return loader_->parameters(); }
  const Ref<LXStoreWorksListLoader>& loader() const { return loader_; }
  // nullptr until the view loads.
  const Ref<LXStoreWorksListFilterView>& filterView() const { return filterView_; }
  // "WorksList:<type>", or "WorksList" without a textual type.
  std::string lx_screenName() const;

  bool implementsReloadData() const override { return true; }
  void reloadData() override { _reloadData(); }
  void _reloadData();
  void _loadMoreData();
  // The pull-to-refresh action: the first page again under the spinning
  // control; a failure says so in the HUD in place of the error view.
  void lx_pullToRefresh();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  std::string className() const override { return kClassName; }
  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;

  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return false; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { _reloadData(); }
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override {}

  void storeWorksListFilterViewDidUpdateCriteria(LXStoreWorksListFilterView&) override { _reloadData(); }
  // The kit tab bar fades out while a filter panel is open (and the screen is
  // shown), and back in once the last one closed or the screen goes.
  void storeWorksListFilterViewWillShowPanel(LXStoreWorksListFilterView&) override;
  void storeWorksListFilterViewWillHidePanel(LXStoreWorksListFilterView&) override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  uint64_t numberOfPresentedFilterPanels() const { return numberOfPresentedFilterPanels_; }

  // Shown once a topic's list is known; hidden otherwise.
  const Ref<LXScreenImageButton>& shareButton() const { return shareButton_; }
  // The topic's share item: the effective parameters with the list's own title
  // and description; nullptr for other lists or an untitled topic.
  Ref<_LXStoreWorksListTopicActivityItemSource> topicActivityItemSource() const;
  void _didClickShareButton();
  // Other lists show the bar's search and category buttons once the list is known.
  void _didClickCategoryButton() override;

 private:
  // The page's globals, each a JSON string literal parsed by the page: outside
  // text never becomes script.
  std::string globalsScript() const;

  Ref<LXStoreWorksListLoader> loader_;
  Ref<LXStoreCategoryListManager> categoryListManager_;
  Ref<LXStoreWorksListFilterView> filterView_;
  // The title bar's share button, in the category button's place.
  void installShareButton();

  // Fades the kit tab bar to `alpha` when the screen keeps the bar and the
  // bar is not there already.
  void fadeTabBar(double alpha, uint64_t curve);
  // Panels announced as shown and not yet as hidden.
  uint64_t numberOfPresentedFilterPanels_ = 0;
  // The next reload is a pull's: the control spins in place of the loading view.
  bool refreshing_ = false;
  Ref<LXScreenImageButton> shareButton_;
};
