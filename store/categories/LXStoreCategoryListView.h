#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIView.h"
#include "store/categories/LXStoreCategoryListLayouts.h"
#include "store/categories/LXStoreCategoryListManager.h"
#include "ui/look/ZKThemeStyle.h"

class LXReaderActivityIndicatorView;
class LXScreenErrorView;
class LXStoreCategoryListView;
class ZKSeparatorView;

// Told when the user picks a category in the picker.
class LXStoreCategoryListViewDelegate {
 public:
  virtual ~LXStoreCategoryListViewDelegate() = default;
  // A first-level category (its aggregate cell) or one of its subcategories.
  virtual void storeCategoryListView_didSelectCategory(LXStoreCategoryListView& /*view*/,
                                                       const Ref<LXStoreCategory>& /*category*/) {}
};

// The store's two-level category picker: first-level categories on the left,
// the open one's subcategories on the right under a row for the whole
// category. Style 0 is the category list screen's look (30 % left column,
// hairlines, a two-column grid); any other style the compact panel (40 %, one
// inset column). Reads the shared tree afresh for every count, cell and tap;
// shows an activity indicator while it loads and an error view when it fails.
class LXStoreCategoryListView : public UIView,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegate,
                                public ZKThemeStyleObserving {
 public:
  static constexpr uint64_t kNoCategoryID = std::numeric_limits<uint64_t>::max();
  static constexpr double kAnimationDuration = 0.3;

  // `manager` is the shared one unless a test hands its own.
  static Ref<LXStoreCategoryListView> create(CGRect frame = CGRectZero,
                                             Ref<LXStoreCategoryListManager> manager = nullptr);
  explicit LXStoreCategoryListView(CGRect frame);
  ~LXStoreCategoryListView() override;

  Weak<LXStoreCategoryListViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<LXStoreCategoryListViewDelegate> delegate) { delegate_ = std::move(delegate); }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  // Observable as "selectedCategoryID"; all-ones means none. A subcategory's
  // id opens its first-level category; a first-level tap changes it too.
  uint64_t selectedCategoryID() const { return selectedCategoryID_; }
  void setSelectedCategoryID(uint64_t categoryID);

  const Ref<UICollectionView>& collectionView() const { return collectionView_; }
  const Ref<UICollectionView>& secondLevelCollectionView() const { return secondLevelCollectionView_; }
  const Ref<ZKSeparatorView>& rightSeparatorView() const { return collectionViewRightSeparatorView_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

  bool _showsErrorView() const;
  bool _showsActivityIndicatorView() const;

  // UICollectionViewDataSource / UICollectionViewDelegate, for both levels.
  int64_t numberOfItemsInSection(UICollectionView& collectionView, int64_t section) override;
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXStoreCategoryListView"; }

 private:
  void build(Ref<LXStoreCategoryListManager> manager);
  void _styleDidChange();
  void _selectedCategoryIDDidChange();
  void _setShowsErrorView(bool shows, bool animated);
  void _setShowsActivityIndicatorView(bool shows, bool animated);
  void _startLoadingAnimated(bool animated);
  void _storeCategoryListManagerDidUpdateCategoriesNotification();
  void _storeCategoryListManagerDidFailToUpdateCategoriesNotification();
  // The first-level category open on the right: the one selected on the left.
  Ref<LXStoreRootCategory> openCategory() const;
  // Reloads and puts the first item right under any top inset.
  static void reloadDataAndScrollToTop(UICollectionView& collectionView);

  Weak<LXStoreCategoryListViewDelegate> delegate_;
  Ref<LXStoreCategoryListManager> manager_;
  uint64_t style_ = 0;
  uint64_t selectedCategoryID_ = kNoCategoryID;

  Ref<_LXStoreCategoryListView_CollectionViewLayout> collectionViewLayout_;
  Ref<_LXStoreCategoryListView_SecondLevelCollectionViewLayout> secondLevelCollectionViewLayout_;
  Ref<UICollectionView> collectionView_;
  Ref<UICollectionView> secondLevelCollectionView_;
  Ref<ZKSeparatorView> collectionViewRightSeparatorView_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
};
