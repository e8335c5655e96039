#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commerce/cart/LXStoreCartItem.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/LXScreenRefreshButton.h"
#include "ui/controls/ZKSelectionIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"

// The cart's metrics on the running device: the 3.5- and 4-inch phones, the
// larger phones, and the tablets where the edge insets differ.
struct LXStoreCartMetrics {
  static double rowHeight();
  // From the leading edge to a row's mark, the toolbar's mark and the title bar's button.
  static double edgeInset();
  static double separatorHeight();
};

// The cart's grey of that level (0-255 on each channel).
Ref<UIColor> lx_storeCartGrey(double level);
// Whether the view's effective theme style is the dark one (2).
bool lx_storeCartIsDark(UIView& view);

// "1,234.50": two fraction digits in the current locale's decimal style.
std::string lx_storeCartFormattedAmount(const NSDecimalNumber& amount);
// A row's price line: the coin, a blank and the price in grey; with a
// promotion the struck price, then the coin and the promotion price in red.
Ref<NSAttributedString> lx_storeCartPriceText(const LXStoreCartItem& item, bool dark);

// Full-width rows, each with a one-pixel separator under it.
class _LXStoreCartViewController_CollectionViewLayout : public UICollectionViewLayout {
 public:
  static Ref<_LXStoreCartViewController_CollectionViewLayout> create();
  static constexpr const char* kSeparatorKind = "_LXStoreCartViewController_CollectionSeparatorDecorationView";

  void prepareLayout() override;
  // Cells then separators that meet the rectangle; empty when none does.
  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                                NSIndexPath indexPath) const override;
  CGSize collectionViewContentSize() const override { return contentSize_; }
  bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;

 private:
  double width() const;
  std::vector<Ref<UICollectionViewLayoutAttributes>> cells_;
  std::vector<Ref<UICollectionViewLayoutAttributes>> separators_;
  CGSize contentSize_ = CGSizeZero;
};

class _LXStoreCartViewController_CollectionSeparatorDecorationView : public UICollectionReusableView,
                                                                     public ZKThemeStyleObserving {
 public:
  using UICollectionReusableView::UICollectionReusableView;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreCartViewController_CollectionSeparatorDecorationView"; }
};

// A cover with a soft grey shadow three device pixels wide, rasterised.
class _LXStoreCartViewController_PublicationCoverImageView : public UIImageView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXStoreCartViewController_PublicationCoverImageView> create();
  explicit _LXStoreCartViewController_PublicationCoverImageView(CGRect frame);
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreCartViewController_PublicationCoverImageView"; }
};

class _LXStoreCartViewController_CollectionViewCell;

class _LXStoreCartViewController_CollectionViewCellDelegate {
 public:
  virtual ~_LXStoreCartViewController_CollectionViewCellDelegate() = default;
  virtual void collectionViewCellDidClickDeletionButton(_LXStoreCartViewController_CollectionViewCell& cell) = 0;
};

// One cart line: mark (or the "unavailable" badge), cover and three lines in a
// container that the screen slides left over the red deletion button.
class _LXStoreCartViewController_CollectionViewCell : public UICollectionViewCell, public ZKThemeStyleObserving {
 public:
  static constexpr const char* kReuseIdentifier = "_LXStoreCartViewController_CollectionViewCell";
  // Cover bodies from the server's addresses are held to this.
  static constexpr uint64_t kMaximumCoverBytes = uint64_t(4) << 20;
  static Ref<_LXStoreCartViewController_CollectionViewCell> create();
  explicit _LXStoreCartViewController_CollectionViewCell(CGRect frame);

  const Ref<LXStoreCartItem>& cartItem() const { return cartItem_; }
  void setCartItem(const Ref<LXStoreCartItem>& item);
  _LXStoreCartViewController_CollectionViewCellDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<_LXStoreCartViewController_CollectionViewCellDelegate>& delegate) { delegate_ = delegate; }

  const Ref<UIButton>& deletionButton() const { return deletionButton_; }
  const Ref<UIView>& containerView() const { return containerView_; }
  const Ref<_LXStoreCartViewController_PublicationCoverImageView>& publicationCoverImageView() const { return cover_; }
  const Ref<ZKSelectionIndicatorView>& selectionIndicatorView() const { return mark_; }
  const Ref<UILabel>& unavailableLabel() const { return unavailableLabel_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& authorLabel() const { return authorLabel_; }
  const Ref<UILabel>& priceLabel() const { return priceLabel_; }
  // The colours the container takes while it slides, so that it hides the button.
  Ref<UIColor> restingBackgroundColor() const;

  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreCartViewController_CollectionViewCell"; }

 private:
  void setUp();
  void cartItemDidChange();

  Ref<LXStoreCartItem> cartItem_;
  Weak<_LXStoreCartViewController_CollectionViewCellDelegate> delegate_;
  Ref<UIView> plainBackground_;
  Ref<UIView> selectedBackground_;
  Ref<UIButton> deletionButton_;
  Ref<UIView> containerView_;
  Ref<ZKSelectionIndicatorView> mark_;
  Ref<UILabel> unavailableLabel_;
  Ref<_LXStoreCartViewController_PublicationCoverImageView> cover_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> authorLabel_;
  Ref<UILabel> priceLabel_;
};

// Shown for an empty cart: a line of text over the capsule button to the store.
class _LXStoreCartViewController_EmptyView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXStoreCartViewController_EmptyView> create();
  explicit _LXStoreCartViewController_EmptyView(CGRect frame);
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<LXScreenRefreshButton>& storeButton() const { return storeButton_; }
  // Title, gap and button stacked; as wide as the wider of the two.
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreCartViewController_EmptyView"; }

 private:
  void setUp();
  Ref<UILabel> titleLabel_;
  Ref<LXScreenRefreshButton> storeButton_;
};
