#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UIReusePool.h"
#include "platform/uikit/UIScrollView.h"

class UICollectionView;

class UICollectionViewDataSource {
 public:
  virtual ~UICollectionViewDataSource() = default;
  virtual int64_t numberOfSectionsInCollectionView(UICollectionView& /*collectionView*/) { return 1; }
  virtual int64_t numberOfItemsInSection(UICollectionView& collectionView, int64_t section) = 0;
  virtual Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) = 0;
  // Headers, footers and other views the layout places besides the items.
  virtual Ref<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView& /*collectionView*/,
                                                                          const std::string& /*kind*/,
                                                                          NSIndexPath /*indexPath*/) {
    return nullptr;
  }
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
 public:
  virtual bool shouldHighlightItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) { return true; }
  virtual void didHighlightItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) {}
  virtual bool shouldSelectItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) { return true; }
  virtual void didSelectItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) {}
  virtual bool shouldDeselectItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) { return true; }
  virtual void didDeselectItemAtIndexPath(UICollectionView& /*collectionView*/, NSIndexPath /*indexPath*/) {}
  virtual void willDisplayCell(UICollectionView& /*collectionView*/, UICollectionViewCell& /*cell*/, NSIndexPath /*indexPath*/) {}
  virtual void didEndDisplayingCell(UICollectionView& /*collectionView*/, UICollectionViewCell& /*cell*/,
                                    NSIndexPath /*indexPath*/) {}
};

// A scrolling set of items placed by a layout object. Only the elements in
// view have views (cells from the data source, decorations from the layout's
// registrations); the rest wait in reuse pools.
class UICollectionView : public UIScrollView {
 public:
  static Ref<UICollectionView> create(CGRect frame, Ref<UICollectionViewLayout> layout);
  UICollectionView(CGRect frame, Ref<UICollectionViewLayout> layout);
  ~UICollectionView() override;

  const Ref<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(Ref<UICollectionViewLayout> layout);
  UICollectionViewDataSource* dataSource() const { return dataSource_.lock().get(); }
  void setDataSource(const Ref<UICollectionViewDataSource>& dataSource);
  UICollectionViewDelegate* delegate() const { return collectionDelegate_.lock().get(); }
  void setDelegate(const Ref<UICollectionViewDelegate>& delegate);

  void registerClass(std::function<Ref<UICollectionViewCell>()> factory, const std::string& identifier);
  // A pooled cell, else a new one; an unregistered identifier is a programming error and stops.
  Ref<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier, NSIndexPath indexPath);

  using SupplementaryFactory = std::function<Ref<UICollectionReusableView>()>;
  void registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const std::string& kind,
                                               const std::string& identifier);
  // As for cells: an unregistered kind and identifier stops.
  Ref<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                       const std::string& identifier,
                                                                       NSIndexPath indexPath);

  int64_t numberOfSections() const { return int64_t(itemCounts_.size()); }
  int64_t numberOfItemsInSection(int64_t section) const;
  void reloadData();
  // After the data source changed: deleted items fade out, then everything is laid out again.
  void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  // Runs the changes, then lays out again; the completion runs at the next main turn.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion);

  UICollectionViewCell* cellForItemAtIndexPath(NSIndexPath indexPath) const;
  std::vector<Ref<UICollectionViewCell>> visibleCells() const;
  std::vector<NSIndexPath> indexPathsForVisibleItems() const;
  // Decoration views on screen, in element order.
  std::vector<Ref<UICollectionReusableView>> visibleDecorationViews() const;
  UICollectionReusableView* supplementaryViewForElementKind(const std::string& kind, NSIndexPath indexPath) const;
  std::vector<Ref<UICollectionReusableView>> visibleSupplementaryViewsOfKind(const std::string& kind) const;
  size_t pooledViewCount() const;
  // The frontmost item (by z index) whose frame holds the point of the content.
  std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point) const;
  std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell* cell) const;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const;
  void scrollToItemAtIndexPath(NSIndexPath indexPath, bool animated);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  void selectItemAtIndexPath(NSIndexPath indexPath, bool animated);
  void deselectItemAtIndexPath(NSIndexPath indexPath, bool animated);
  std::vector<NSIndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }

  void setBounds(CGRect bounds) override;
  void layoutSubviews() override;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  std::string className() const override { return "UICollectionView"; }

 protected:
  void contentOffsetDidChange() override { tile(); }

 private:
  // The list's own layout, run by layoutSubviews through the list layout hook.
  void layOutList();
  using ElementKey = std::tuple<int64_t, std::string, NSIndexPath>;
  bool isValid(NSIndexPath path) const;
  void countItems();
  void prepare();
  void tile();
  void recycle(const ElementKey& key, const Ref<UICollectionReusableView>& view);
  UICollectionReusableView* viewFor(const ElementKey& key) const;

  Ref<UICollectionViewLayout> layout_;
  Weak<UICollectionViewDataSource> dataSource_;
  Weak<UICollectionViewDelegate> collectionDelegate_;
  UIReusePool<UICollectionViewCell> cellPool_;
  UIReusePool<UICollectionReusableView> decorationPool_;
  // One pool a kind, so one identifier may serve two kinds.
  std::map<std::string, UIReusePool<UICollectionReusableView>> supplementaryPools_;
  bool needsReload_ = true;
  CGSize preparedSize_ = CGSizeZero;
  std::vector<int64_t> itemCounts_;
  std::map<ElementKey, Ref<UICollectionReusableView>> visible_;
  std::set<NSIndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::optional<NSIndexPath> touchedItem_;
};
