#pragma once

#include <cstdint>
#include <string>

#include "notes/LXNoteItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/controls/ZKSeparatorView.h"

// A row of the notes screen: the note's text (an annotation's passage quoted
// under it), the date, the progress with the kind's icon and the image the note
// lies on. The kind classes set class-wide defaults; their light and dark
// subclasses only colours. Main thread only.
class LXBaseNoteCell : public UITableViewCell {
 public:
  // The layout numbers of the running device, read once.
  struct Metrics {
    double verticalMargin;
    double horizontalMargin;
    double excerptSpacing;
    double imageSpacing;
    double footerSpacing;
  };
  static const Metrics& metrics();
  static constexpr double kFooterHeight = 14;
  static constexpr double kIconSide = 14;
  static constexpr double kIconOffset = 19;  // from the progress text's left edge
  static constexpr double kExcerptIndent = 10;
  static constexpr double kExcerptBarWidth = 2;
  static constexpr double kExcerptBarOverhang = 2;
  static constexpr double kImageBandHeight = 80;
  static constexpr double kEmptyTextBlockHeight = 160;

  static Ref<LXBaseNoteCell> create() { return made(std::make_shared<LXBaseNoteCell>()); }
  LXBaseNoteCell();
  ~LXBaseNoteCell() override;

  const Ref<LXNoteItem>& item() const { return item_; }
  void setItem(Ref<LXNoteItem> item);
  // The width given and the height the item needs at it. Sets the receiver's
  // labels, so it is asked of a cell kept for measuring.
  CGSize sizeThatFits(CGSize size, const LXNoteItem& item);

  uint64_t themeStyle() const { return themeStyle_; }
  void setThemeStyle(uint64_t style);

  // Appearance properties.
  Ref<UIColor> contentColor() const { return contentLabel_->textColor(); }
  void setContentColor(Ref<UIColor> color);
  uint64_t numberOfContentLines() const { return uint64_t(contentLabel_->numberOfLines()); }
  void setNumberOfContentLines(uint64_t lines);
  void setTimeColor(Ref<UIColor> color);
  void setProgressColor(Ref<UIColor> color);
  void setProgressIconColor(Ref<UIColor> color);
  void setProgressIcon(Ref<UIImage> icon);
  void setExcerptTextColor(Ref<UIColor> color);
  void setExcerptSeparatorColor(Ref<UIColor> color);

  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  const Ref<UILabel>& timeLabel() const { return timeLabel_; }
  const Ref<UILabel>& progressLabel() const { return progressLabel_; }
  const Ref<UIImageView>& iconView() const { return iconView_; }
  const Ref<UIImageView>& noteImageView() const { return noteImageView_; }
  const Ref<UILabel>& excerptLabel() const { return excerptLabel_; }
  const Ref<UIView>& excerptBar() const { return excerptLabelSeparatorView_; }
  // nullptr until a private annotation was first shown.
  const Ref<UIImageView>& privateNoteIndicator() const { return privateNoteIndicatorImageView_; }
  const Ref<ZKSeparatorView>& bottomSeparator() const { return bottomSeparatorView_; }

  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return "LXBaseNoteCell"; }

  // Texts as shown: "yyyy-MM-dd" in the device's zone; "46%", none when negative.
  static std::string formattedTime(Date time);
  static std::string formattedProgress(float progress);

 protected:
  // Builds the subviews once the cell is shared.
  virtual void setUp();
  template <class Cell>
  static Ref<Cell> made(Ref<Cell> cell) {
    static_cast<LXBaseNoteCell&>(*cell).setUp();
    return cell;
  }

 private:
  static void registerAppearanceDefaults();
  void colorBottomSeparator();
  void updatePrivateNoteIndicator();

  Ref<UILabel> excerptLabel_;
  Ref<UIView> excerptLabelSeparatorView_;
  Ref<UIImageView> privateNoteIndicatorImageView_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
  Ref<LXNoteItem> item_;
  uint64_t themeStyle_ = 0;
  Ref<UILabel> contentLabel_;
  Ref<UILabel> timeLabel_;
  Ref<UILabel> progressLabel_;
  Ref<UIImageView> iconView_;
  Ref<UIImageView> noteImageView_;
};

// The kinds: three lines of text, and the kind's icon.
class LXBookmarkCell : public LXBaseNoteCell {
 public:
  static Ref<LXBaseNoteCell> create() { return made(std::make_shared<LXBookmarkCell>()); }
  LXBookmarkCell();
  std::string className() const override { return "LXBookmarkCell"; }
};
class LXUnderlineCell : public LXBaseNoteCell {
 public:
  static Ref<LXBaseNoteCell> create() { return made(std::make_shared<LXUnderlineCell>()); }
  LXUnderlineCell();
  std::string className() const override { return "LXUnderlineCell"; }
};
// Shows no progress, icon or image: they stay out of the view tree.
class LXAnnotationCell : public LXBaseNoteCell {
 public:
  static Ref<LXBaseNoteCell> create() { return made(std::make_shared<LXAnnotationCell>()); }
  LXAnnotationCell();
  std::string className() const override { return "LXAnnotationCell"; }

 protected:
  void setUp() override;
};

#define LX_NOTE_CELL_COLOURS(Name, Base)                                                \
  class Name : public Base {                                                            \
   public:                                                                              \
    static Ref<LXBaseNoteCell> create() { return made(std::make_shared<Name>()); }      \
    Name();                                                                             \
    std::string className() const override { return #Name; }                          \
  };
LX_NOTE_CELL_COLOURS(LXLightBookmarkCell, LXBookmarkCell)
LX_NOTE_CELL_COLOURS(LXDarkBookmarkCell, LXBookmarkCell)
LX_NOTE_CELL_COLOURS(LXLightUnderlineCell, LXUnderlineCell)
LX_NOTE_CELL_COLOURS(LXDarkUnderlineCell, LXUnderlineCell)
LX_NOTE_CELL_COLOURS(LXLightAnnotationCell, LXAnnotationCell)
LX_NOTE_CELL_COLOURS(LXDarkAnnotationCell, LXAnnotationCell)
#undef LX_NOTE_CELL_COLOURS
