#pragma once

#include <cstdint>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

// One row of the table of contents. A book row shows the entry's title on one
// line, indented and sized by its level, with the page number or a
// placeholder label at the trailing edge; a composite row (a serial's
// chapter) shows the title in bold, the publish date and up to three lines of
// the abstract, and is as tall as they are. Rows draw their own double-line
// separators, with an extra line above the first row and below the last.
// Contents are rebuilt on a later turn of the main run loop, once however many
// changes came in one turn, unless forced with updateCellContentsIfNeeded.
class _LXReaderTableOfContentsItemCell : public UITableViewCell, public ZKThemeStyleObserving {
 public:
  static Ref<_LXReaderTableOfContentsItemCell> create(const std::string& reuseIdentifier = "");
  explicit _LXReaderTableOfContentsItemCell(const std::string& reuseIdentifier);

  // The title font and extra leading inset of an entry, by its level within
  // the publication's depth (its maximum level).
  static Ref<UIFont> _titleFontForItem(const LXReaderQorTableOfContentsItem* item, bool composite);
  static double _titleLabelLeadingExtraMarginForItem(const LXReaderQorTableOfContentsItem* item, bool composite);

  bool isTopmostItem() const { return topmostItem_; }
  void setTopmostItem(bool topmost);
  bool isBottommostItem() const { return bottommostItem_; }
  void setBottommostItem(bool bottommost);
  bool isCompositeItem() const { return compositeItem_; }
  void setCompositeItem(bool composite);
  bool isPlaceholderItem() const { return placeholderItem_; }
  void setPlaceholderItem(bool placeholder);
  const Ref<LXReaderQorTableOfContentsItem>& item() const { return item_; }
  // An equal entry changes nothing.
  void setItem(const Ref<LXReaderQorTableOfContentsItem>& item);
  // Zero-based; all ones for none.
  uint64_t pageNumber() const { return pageNumber_; }
  void setPageNumber(uint64_t pageNumber);
  // The width the cell is measured at; the abstract wraps 4 margins narrower.
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  void setNeedsUpdateCellContents();
  // Cancels a pending rebuild and rebuilds now.
  void updateCellContentsIfNeeded();
  void updateCellContents();
  // How many times the contents were rebuilt.
  uint64_t contentUpdateCount() const { return contentUpdates_; }

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& placeholderLabel() const { return placeholderLabel_; }
  const Ref<UILabel>& pageNumberLabel() const { return pageNumberLabel_; }
  const Ref<UILabel>& publishTimeLabel() const { return publishTimeLabel_; }
  const Ref<UILabel>& abstractLabel() const { return abstractLabel_; }
  // Present while topmost, present while topmost, always, present while bottommost.
  const Ref<ZKSeparatorView>& topmostTopSeparatorView() const { return topmostTopSeparatorView_; }
  const Ref<ZKSeparatorView>& topmostBottomSeparatorView() const { return topmostBottomSeparatorView_; }
  const Ref<ZKSeparatorView>& bottommostTopSeparatorView() const { return bottommostTopSeparatorView_; }
  const Ref<ZKSeparatorView>& bottommostBottomSeparatorView() const { return bottommostBottomSeparatorView_; }

  void updateConstraints() override;
  void layoutSubviews() override;
  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXReaderTableOfContentsItemCell"; }

 private:
  Ref<ZKSeparatorView> makeSeparator();
  Ref<UILabel> makeLabel(double fontSize, NSTextAlignment alignment);
  // A right-aligned label at the row's trailing edge (page number, placeholder).
  Ref<UILabel> makeTrailingLabel(double fontSize);
  void dropLabel(Ref<UILabel>& label);
  void raiseTopmostLowerSeparatorUnderBackground();

  Ref<ZKSeparatorView> topmostTopSeparatorView_;
  Ref<ZKSeparatorView> topmostBottomSeparatorView_;
  Ref<ZKSeparatorView> bottommostTopSeparatorView_;
  Ref<ZKSeparatorView> bottommostBottomSeparatorView_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> placeholderLabel_;
  Ref<UILabel> pageNumberLabel_;
  Ref<UILabel> publishTimeLabel_;
  Ref<UILabel> abstractLabel_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
  bool topmostItem_ = false;
  bool bottommostItem_ = false;
  bool compositeItem_ = false;
  bool placeholderItem_ = false;
  double preferredMaxLayoutWidth_ = 0;
  Ref<LXReaderQorTableOfContentsItem> item_;
  uint64_t pageNumber_ = UINT64_MAX;

  // The pending rebuild: the run-loop block runs only while its generation is current.
  bool contentUpdatePending_ = false;
  uint64_t contentUpdateGeneration_ = 0;
  uint64_t contentUpdates_ = 0;
};
