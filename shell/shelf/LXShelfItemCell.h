#pragma once

#include "data/LXLocalShelfItem.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "shell/shelf/_LXShelfItemBadgeViews.h"
#include "shell/shelf/_LXShelfItemCoverView.h"
#include "shell/shelf/_LXShelfItemOverlayView.h"
#include "shell/shelf/_LXShelfItemTitleLabel.h"

// One entry of the local shelf: the cover with the download overlay over it,
// the title below, a red dot while something is unread, and a check box in
// editing mode. The cell binds itself to its entry and follows its changes
// and its download by itself. Main thread.
class LXShelfItemCell : public UICollectionViewCell, public UIAccessibilityLabelled {
 public:
  static Ref<LXShelfItemCell> create(CGRect frame = CGRectZero);
  explicit LXShelfItemCell(CGRect frame);
  ~LXShelfItemCell() override;

  const Ref<LXLocalShelfItem>& item() const { return item_; }
  // Binding the entry already bound does nothing.
  void setItem(const Ref<LXLocalShelfItem>& item);
  // The cover's frame in the content view.
  CGRect coverRect() const { return coverView_->frame(); }

  // True while the check box shows: false as soon as it starts fading out.
  bool isEditing() const;
  void setEditing(bool editing) { setEditing(editing, false); }
  void setEditing(bool editing, bool animated);

  const Ref<_LXShelfItemCoverView>& coverView() const { return coverView_; }
  const Ref<_LXShelfItemOverlayView>& overlayView() const { return overlayView_; }
  const Ref<_LXShelfItemTitleLabel>& titleLabel() const { return titleLabel_; }
  // nullptr until the dot is first shown.
  const Ref<_LXShelfItemUnreadBadgeView>& unreadBadgeView() const { return unreadBadgeView_; }
  // nullptr outside editing mode.
  const Ref<_LXShelfItemEditingAccessoryView>& editingAccessoryView() const { return editingAccessoryView_; }

  void layoutSubviews() override;
  void prepareForReuse() override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;
  // The book's title, so that scripts can tap a book by it.
  std::string accessibilityLabel() const override { return item_ ? nameOfItem(*item_) : std::string(); }

  // What the shelf calls an entry: its title, or, before its book told it one
  // (a download that failed before its manifest came), the works' number.
  static std::string nameOfItem(const LXLocalShelfItem& item);
  std::string className() const override { return "LXShelfItemCell"; }

 private:
  // Subviews need the cell owned by its Ref.
  void buildSubviews();
  void stopObservingItem();
  void applyUnreadRule();
  void setUnreadBadgeShown(bool shown);
  void updateCoverAlpha();
  void updateCoverURL();

  Ref<_LXShelfItemCoverView> coverView_;
  Ref<_LXShelfItemOverlayView> overlayView_;
  Ref<_LXShelfItemUnreadBadgeView> unreadBadgeView_;
  Ref<_LXShelfItemTitleLabel> titleLabel_;
  Ref<_LXShelfItemEditingAccessoryView> editingAccessoryView_;
  Ref<LXLocalShelfItem> item_;
};
