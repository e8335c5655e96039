#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "shell/root/LXScreenCapabilities.h"
#include "store/search/LXStoreSearchManager.h"
#include "store/search/LXStoreSearchSuggestionViews.h"
#include "store/search/LXStoreSearchTitleView.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "web/base/LXWebViewController.h"

// Moves the store toolbar between the store home and the search: forward
// (push) it slides from the home's place to the search's and turns to
// searching while the search fades in; inverse (pop) the other way.
class _LXStoreSearchViewController_AnimatedTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;

 private:
  void animateForward();
  void animateInverse();
};

// The store search: the hot words and the user's previous queries until the
// field holds text, then the results of what is typed on the "works-list"
// template, a page at a time. A new query waits until the text has kept
// still for 0.3 s, except the screen's first one and an emptied field.
class LXStoreSearchViewController : public LXWebViewController,
                                    public LXStoreSearchTitleViewDelegate,
                                    public LXStoreSearchHistorySectionFooterDelegate,
                                    public UICollectionViewDataSource,
                                    public UICollectionViewDelegateFlowLayout,
                                    public LXNavigationTransitionProviding {
 public:
  static constexpr const char* kClassName = "LXStoreSearchViewController";
  static constexpr double kSearchDelay = 0.3;

  static Ref<LXStoreSearchViewController> create();
  LXStoreSearchViewController();

  const Ref<LXStoreSearchTitleView>& titleView() const { return titleView_; }
  const Ref<UICollectionView>& historyView() const { return historyView_; }
  const Ref<LXStoreSearchManager>& manager() const { return manager_; }
  // Every script handed to the results page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }

  void lx_loadHotWords();
  void lx_loadHistory();
  // Records the field's current text, whatever the argument.
  void lx_recordHistoryWithText(const std::string& text);
  // A text shows its results from the first page; an empty one the suggestions.
  void lx_searchText(const std::string& text);
  void lx_nextResultPage();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  std::string className() const override { return kClassName; }

  // Results page.
  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewScrollViewWillBeginDragging(LXWebView& webView, UIScrollView& scrollView) override;
  int64_t lx_webViewActionPolicy(LXWebView& webView, const NSURLRequest& request, int64_t navigationType) override;

  // Title view.
  void storeSearchTitleViewDidChangeSearchText(LXStoreSearchTitleView& titleView, const std::string& text) override;
  void storeSearchTitleViewDidSelectCloseButton(LXStoreSearchTitleView& titleView) override;
  void storeSearchTitleViewDidSelectSearchButton(LXStoreSearchTitleView& titleView) override;
  void historySectionFooterDidSelectClearButton(LXStoreSearchHistorySectionFooter& footer) override;

  // Suggestions.
  int64_t numberOfSectionsInCollectionView(UICollectionView& collectionView) override;
  int64_t numberOfItemsInSection(UICollectionView& collectionView, int64_t section) override;
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  Ref<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView& collectionView,
                                                                  const std::string& kind,
                                                                  NSIndexPath indexPath) override;
  void didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, NSIndexPath) override;
  std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, int64_t) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                            int64_t) override;
  std::optional<double> minimumInteritemSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                                 int64_t) override;
  std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView&, UICollectionViewLayout&, int64_t) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;

  // Navigation.
  Ref<UIViewControllerAnimatedTransitioning> lx_navigationControllerAnimationController(
      UINavigationController& navigation, UINavigationControllerOperation operation, UIViewController& from,
      UIViewController& to) override;
  bool lx_interactivePopGestureRecognizerShouldBegin() override { return false; }

 private:
  enum class SuggestionSection { HotWords, Histories };
  std::vector<SuggestionSection> suggestionSections() const;
  std::optional<SuggestionSection> suggestionSection(int64_t section) const;
  const std::vector<std::string>& wordsOf(SuggestionSection section) const;
  void evaluate(const std::string& script);
  void showResultPage(const std::string& query, const Value& works, bool hasMore, bool append);
  void recordAfterLeavingTheField();

  Ref<LXStoreSearchTitleView> titleView_;
  Ref<UICollectionView> historyView_;
  Ref<LXStoreSearchManager> manager_ = LXStoreSearchManager::init();
  std::vector<std::string> evaluatedScripts_;
};
