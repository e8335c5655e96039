#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "reader/screen/LXReaderPageView.h"
#include "reader/screen/LXReaderView.h"
#include "shell/root/LXScreenCapabilities.h"
#include "store/home/LXStoreHomeManager.h"
#include "store/home/LXStoreHomeTitleView.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSegmentedControl.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebView.h"

// A pager page holding one tab's web view.
class _LXStoreHomeViewController_WebContentView : public LXReaderPageView {
 public:
  explicit _LXStoreHomeViewController_WebContentView(std::string reuseIdentifier)
      : LXReaderPageView(std::move(reuseIdentifier)) {}
  void layoutSubviews() override;
  std::string className() const override { return "_LXStoreHomeViewController_WebContentView"; }
};

// The store tab's first screen: Article, Book and Magazine tabs of store
// pages on the "store-index" template, fed a slice of sections at a time as
// the user scrolls, under the store toolbar and a tab strip that slides away
// while reading down.
class LXStoreHomeViewController : public LXBarViewController,
                                  public ZKPresentationHooks,
                                  public LXScrollsToTop,
                                  public LXWebViewDelegate,
                                  public LXWebErrorViewDelegate,
                                  public LXReaderViewDataSource,
                                  public LXReaderViewDelegate,
                                  public ZKSegmentedControlDelegate {
 public:
  static constexpr const char* kClassName = "LXStoreHomeViewController";
  static constexpr uint64_t kNumberOfTabs = 3;
  static constexpr double kStripHeight = 42;
  static constexpr double kStripDuration = 0.25;
  static constexpr double kFailureInterval = 2.0;

  // One tab's paging record.
  struct Paging {
    uint64_t start = 0;
    uint64_t limit = 5;
    uint64_t total = ~uint64_t{0};
    std::atomic<uint64_t> version{0};
    bool loading = false;
  };

  static Ref<LXStoreHomeViewController> create();
  LXStoreHomeViewController();
  ~LXStoreHomeViewController() override;

  const Ref<LXStoreHomeTitleView>& titleView() const { return titleView_; }
  const Ref<ZKSegmentedControl>& segmentedControl() const { return segmentedControl_; }
  const Ref<LXReaderView>& readerView() const { return readerView_; }
  const std::vector<Ref<LXWebView>>& webViews() const { return webViews_; }
  const Paging& paging(uint64_t tab) const { return paging_[tab]; }
  uint64_t selectedTab() const;
  // "StoreHome:Indie", "StoreHome:Book" or "StoreHome:Magazine" for the selected tab.
  std::string lx_screenName() const;
  // The strip's top constraint constant: 0 shown, -height hidden.
  double stripConstant() const;
  bool isStripHidden() const;
  // Every script handed to a tab's page, oldest first.
  const std::vector<std::string>& evaluatedScripts(uint64_t tab) const { return scripts_[tab]; }
  // The HUD errors shown by store homes, process-wide, oldest first.
  static const std::vector<std::string>& hudMessages();

  // Loads a tab from its first slice: load type 0 shows the loading view, 1 is a pull to refresh.
  void lx_loadTab(uint64_t tab, uint64_t loadType = LXStoreHomeLoadTypeFirst);
  // The tab's next slice, unless one is in flight or the page is complete.
  void lx_loadNextSliceOfTab(uint64_t tab);
  void lx_scrollToTop() override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  void didReceiveMemoryWarning();
  std::string className() const override { return kClassName; }

  // Pages.
  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewScrollViewDidScroll(LXWebView& webView, UIScrollView& scrollView) override;
  void lx_webViewScrollViewWillBeginDragging(LXWebView& webView, UIScrollView& scrollView) override;
  void lx_webViewScrollViewWillEndDragging(LXWebView& webView, UIScrollView& scrollView, CGPoint velocity,
                                           CGPoint& targetContentOffset) override;
  void lx_webViewScrollViewDidScrollToTop(LXWebView& webView, UIScrollView& scrollView) override;
  int64_t lx_webViewActionPolicy(LXWebView& webView, const NSURLRequest& request, int64_t navigationType) override;

  // Error views.
  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { lx_loadTab(selectedTab()); }
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override;

  // Pager.
  uint64_t numberOfPagesInChapter(LXReaderView& readerView, uint64_t chapter) override;
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& readerView, NSIndexPath indexPath) override;
  void willDisplayView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;
  void didEndDisplayingView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

  // Tab strip.
  void segmentedControlDidSelectItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t index, UIEvent*) override;
  void segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t index,
                                            UIEvent*) override;

  // Shows or hides the strip (over 0.25 s when animated).
  void lx_showStrip(bool animated = true);
  void lx_hideStrip(bool animated = true);

 private:
  void startObserving();
  void openSearch();
  void openCategories(const std::string& source);
  void didFailSlice();
  void evaluate(uint64_t tab, const std::string& script, LXWebViewJavascriptTask::Callback callback = nullptr);
  bool isPager(const UIScrollView& scrollView) const;

  Ref<LXStoreHomeManager> manager_ = LXStoreHomeManager::init();
  Ref<LXStoreHomeTitleView> titleView_;
  Ref<ZKSegmentedControl> segmentedControl_;
  Ref<NSLayoutConstraint> stripTopConstraint_;
  Ref<LXReaderView> readerView_;
  std::vector<Ref<LXWebView>> webViews_;
  std::array<Paging, kNumberOfTabs> paging_;
  std::array<std::vector<std::string>, kNumberOfTabs> scripts_;
  std::array<bool, kNumberOfTabs> tabLogged_{};
  uint64_t firstTab_ = 1;
  double dragStartConstant_ = 0;
  double dragStartOffsetY_ = 0;
  bool observing_ = false;
  bool showedFirstPage_ = false;
};
