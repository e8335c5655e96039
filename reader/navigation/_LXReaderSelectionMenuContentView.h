#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "reader/navigation/LXReaderSelectionMenu.h"
#include "ui/controls/LXReaderButton.h"

class ZKSeparatorView;

// The menu's sizes for the running device: the two small phones share one
// set, every other device the other.
struct LXReaderSelectionMenuMetrics {
  double rowHeight;
  double buttonSpacing;
  double rowMargin;
  double auxiliaryMargin;
  double auxiliaryRowHeight;
  double itemTitleSize;
  double auxiliaryTitleSize;

  static const LXReaderSelectionMenuMetrics& current();
};

// An item button: its icon above its title, white on the menu's blue.
// Named by its title, so that scripts can tap an item as a user reads it.
class _LXReaderSelectionMenuItemButton : public LXReaderButton {
 public:
  // The button of the item type (0-5).
  static Ref<_LXReaderSelectionMenuItemButton> create(LXReaderSelectionMenuItemType type);
  _LXReaderSelectionMenuItemButton(LXReaderSelectionMenuItemType type, CGRect frame);

  LXReaderSelectionMenuItemType itemType() const { return itemType_; }
  // The localised title shown.
  std::string itemTitle() const;
  // The image name of the icon drawn in the foreground colour.
  const char* itemMaskImageName() const;

  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);

  std::string className() const override;
  std::string accessibilityLabel() const override { return itemTitle(); }

 private:
  void refreshTitle();

  LXReaderSelectionMenuItemType itemType_;
  Ref<UIFontDescriptor> fontDescriptor_;
  double fontSize_ = 0;
};

// One row of the auxiliary column: a link, an e-mail link or "Define".
class _LXReaderSelectionMenuAuxiliaryItemButton : public LXReaderButton {
 public:
  static Ref<_LXReaderSelectionMenuAuxiliaryItemButton> create();
  explicit _LXReaderSelectionMenuAuxiliaryItemButton(CGRect frame);

  const Ref<LXReaderSelectionMenuAuxiliaryItem>& auxiliaryItem() const { return auxiliaryItem_; }
  void setAuxiliaryItem(Ref<LXReaderSelectionMenuAuxiliaryItem> item) { auxiliaryItem_ = std::move(item); }
  const std::string& itemTitle() const { return itemTitle_; }
  void setItemTitle(const std::string& title);
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);

  std::string className() const override { return "_LXReaderSelectionMenuAuxiliaryItemButton"; }

 private:
  void refreshTitle();

  Ref<LXReaderSelectionMenuAuxiliaryItem> auxiliaryItem_;
  std::string itemTitle_;
  Ref<UIFontDescriptor> fontDescriptor_;
  double fontSize_ = 0;
};

// The auxiliary column: one full-width row per button, top down.
class _LXReaderSelectionMenuAuxiliaryItemsContainerView : public UIView {
 public:
  static Ref<_LXReaderSelectionMenuAuxiliaryItemsContainerView> create();
  explicit _LXReaderSelectionMenuAuxiliaryItemsContainerView(CGRect frame) : UIView(frame) {}

  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }
  const std::optional<LXReaderSelectionMenuAuxiliaryItems>& auxiliaryItems() const { return auxiliaryItems_; }
  // Makes the buttons afresh: a leading term gives one centred "Define";
  // otherwise one button per item of the first item's type, in order.
  void setAuxiliaryItems(const std::optional<LXReaderSelectionMenuAuxiliaryItems>& items);
  const std::vector<Ref<_LXReaderSelectionMenuAuxiliaryItemButton>>& buttons() const { return buttons_; }

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXReaderSelectionMenuAuxiliaryItemsContainerView"; }

  // Reports a tap to the delegate of the outermost menu holding the column.
  void didClickButton(NSObject* sender, UIEvent* event);

 private:
  std::vector<Ref<_LXReaderSelectionMenuAuxiliaryItemButton>> buttons_;
  double preferredMaxLayoutWidth_ = 0;
  std::optional<LXReaderSelectionMenuAuxiliaryItems> auxiliaryItems_;
};

// The menu's body: the row of item buttons and, with auxiliary items, the
// hairline and the auxiliary column at the bottom. Its size follows its
// buttons and is handed to the menu whenever it changes.
class _LXReaderSelectionMenuContentView : public UIView {
 public:
  static Ref<_LXReaderSelectionMenuContentView> create(CGRect frame = CGRectZero);
  explicit _LXReaderSelectionMenuContentView(CGRect frame);

  LXReaderSelectionMenuMode mode() const { return mode_; }
  void setMode(LXReaderSelectionMenuMode mode);
  const std::optional<LXReaderSelectionMenuAuxiliaryItems>& auxiliaryItems() const { return auxiliaryItems_; }
  void setAuxiliaryItems(std::optional<LXReaderSelectionMenuAuxiliaryItems> items);

  // All six, in item-type order, shown or not.
  const std::array<Ref<_LXReaderSelectionMenuItemButton>, 6>& itemButtons() const { return itemButtons_; }
  const Ref<ZKSeparatorView>& separator() const { return separator_; }
  const Ref<_LXReaderSelectionMenuAuxiliaryItemsContainerView>& auxiliaryItemsContainerView() const {
    return container_;
  }

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
  // A zero-width frame takes the screen's width.
  void setFrame(CGRect frame) override;
  // Hands the new size to the menu holding the view.
  void invalidateIntrinsicContentSize() override;
  void didMoveToWindow() override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXReaderSelectionMenuContentView"; }

 private:
  void build();
  void applyMode();
  void applyAuxiliaryItems();
  bool hasAuxiliaryItems() const { return auxiliaryItems_ && !auxiliaryItems_->empty(); }
  std::vector<_LXReaderSelectionMenuItemButton*> shownItemButtons() const;

  std::array<Ref<_LXReaderSelectionMenuItemButton>, 6> itemButtons_;
  Ref<ZKSeparatorView> separator_;
  Ref<_LXReaderSelectionMenuAuxiliaryItemsContainerView> container_;
  LXReaderSelectionMenuMode mode_ = LXReaderSelectionMenuModeUnderline;
  std::optional<LXReaderSelectionMenuAuxiliaryItems> auxiliaryItems_;
  bool built_ = false;
};
