#pragma once

#include "library/LXUpdatedChapter.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class ZKSeparatorView;

// A feed item as a row: the chapter's title (bold while unread), two lines of
// its abstract and "date from <works>" at the left, the cover at the right.
class LXChapterUpdateNotificationCell : public UITableViewCell {
 public:
  static Ref<LXChapterUpdateNotificationCell> create();
  LXChapterUpdateNotificationCell();

  void setupWithChapter(const LXUpdatedChapter& chapter);
  // The row's height once laid out: below the lower of the info line and the cover.
  double height() const;
  // "yyyy-MM-dd" in the local time zone, made once.
  static const Ref<NSDateFormatter>& _dateFormatterForChapterPublishTime();

  const Ref<UILabel>& infoLabel() const { return infoLabel_; }
  const Ref<UILabel>& chapterTitleLabel() const { return chapterTitleLabel_; }
  const Ref<UILabel>& abstractLabel() const { return abstractLabel_; }
  const Ref<UIImageView>& coverImage() const { return coverImage_; }

  void layoutSubviews() override;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted, bool animated) override;
  std::string className() const override { return "LXChapterUpdateNotificationCell"; }

 private:
  Ref<UILabel> infoLabel_;
  Ref<UILabel> chapterTitleLabel_;
  Ref<UILabel> abstractLabel_;
  Ref<UIImageView> coverImage_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
  bool hasRead_ = false;
};
