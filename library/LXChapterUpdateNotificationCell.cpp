/*
 * Shows one updated chapter as a table row and measures its own height. The constructor builds the
 * views, setupWithChapter fills them and asks for layout, and layoutSubviews places them from the
 * current width. Since height reads the resulting frames, the order must be setup, layout, height.
 */
#include "library/LXChapterUpdateNotificationCell.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZKISO8601DateFormatting.h"
#include "library/LXSubscriptionCell.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/imageloading/UIImageViewImageLoading.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/LXLocalizedString.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kAbstractLineSpacing = 4;
// Caps the height offered to the abstract when it is measured, on top of its limit of two lines.
constexpr double kAbstractMaximumHeight = 40;
constexpr double kInfoGap = 4;

}  // namespace

Ref<LXChapterUpdateNotificationCell> LXChapterUpdateNotificationCell::create() {
  return std::make_shared<LXChapterUpdateNotificationCell>();
}

LXChapterUpdateNotificationCell::LXChapterUpdateNotificationCell() {
  setBackgroundColor(zk_lightBackgroundColor());
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  infoLabel_ = UILabel::create();
  infoLabel_->setFont(zk_systemFontOfSize(constants.infoTextSize()));
  // No font is set here: it depends on whether the chapter was read, so setupWithChapter chooses
  // it.
  chapterTitleLabel_ = UILabel::create();
  abstractLabel_ = UILabel::create();
  abstractLabel_->setFont(zk_systemFontOfSize(constants.infoTextSize()));
  abstractLabel_->setNumberOfLines(2);
  coverImage_ = UIImageView::create();
  lx_setCoverShadow(*coverImage_);
  UIView& content = *contentView();
  content.addSubview(infoLabel_);
  content.addSubview(chapterTitleLabel_);
  content.addSubview(abstractLabel_);
  content.addSubview(coverImage_);
  bottomSeparatorView_ = lx_addBottomSeparator(content);
}

// Formatters are costly to create, so all rows share this one. As it uses local time, 20:00 UTC
// shows as the next day at UTC+8.
const Ref<NSDateFormatter>& LXChapterUpdateNotificationCell::_dateFormatterForChapterPublishTime() {
  static const Ref<NSDateFormatter> formatter = [] {
    auto made = std::make_shared<NSDateFormatter>();
    made->setDateFormat("yyyy-MM-dd");
    return made;
  }();
  return formatter;
}

void LXChapterUpdateNotificationCell::setupWithChapter(const LXUpdatedChapter& chapter) {
  // Kept because setHighlighted is called later without the chapter and needs it to pick the
  // background.
  hasRead_ = chapter.hasRead;
  // An unreadable time leaves the date empty; server text only ever fills the format.
  std::optional<Date> published = zk_dateByParsingISO8601Representation(chapter.publishTime);
  const std::string date = published ? _dateFormatterForChapterPublishTime()->stringFromDate(*published) : "";
  // A chapter without a payload leaves the name between the angle brackets empty.
  const std::string works = chapter.payload ? chapter.payload->worksTitle : "";
  infoLabel_->setText(lx_filledFormat(lx_localizedString("%@ from <%@>"), {date, works}));
  chapterTitleLabel_->setText(chapter.title.value_or(""));
  Ref<UIColor> color = chapter.hasRead ? zk_grayColor() : zk_blackColor();
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->lineSpacing = kAbstractLineSpacing;
  abstractLabel_->setAttributedText(NSAttributedString::create(
      chapter.desc, {{NSFontAttributeName, Ref<NSObject>(abstractLabel_->font())},
                     {NSForegroundColorAttributeName, Ref<NSObject>(color)},
                     {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
  infoLabel_->setTextColor(color);
  lx_setCoverImage(*coverImage_, chapter.cover);
  const double size = lx_currentLayoutConstants().textSize();
  setBackgroundColor(chapter.hasRead ? UIColor::clearColor() : zk_whiteColor());
  chapterTitleLabel_->setFont(chapter.hasRead ? zk_systemFontOfSize(size) : zk_boldSystemFontOfSize(size));
  // New texts and fonts change the heights, so the frames of the previous chapter no longer fit.
  setNeedsLayout();
}

void LXChapterUpdateNotificationCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  const double W = bounds().size.width;
  const double cw = constants.coverWidthMedium();
  const double P = constants.pageInset();
  const double D = constants.defaultContentInset();
  // Covers are 2:3, rounded to whole points: a width of 61 gives 91.5 and so 92.
  const double ch = std::round(float(cw) * 1.5f);
  coverImage_->setFrame({{W - cw - P, D}, {cw, ch}});
  // The path follows the cover's bounds, so it is set after the frame. An explicit path spares the
  // system deriving the shadow from the image's pixels.
  CGPath path;
  path.addRect(coverImage_->bounds());
  coverImage_->layer()->setShadowPath(path);
  // With W 320, cw 60, P 15 and D 10 the text is 220 wide. It runs from 15 to 235, and the cover
  // starts at 245, leaving D between them.
  const double tw = W - cw - 2 * P - D;
  // Only the height of the fitted size is kept; the width is always the full column.
  chapterTitleLabel_->sizeToFit();
  chapterTitleLabel_->setFrame({{P, D}, {tw, chapterTitleLabel_->bounds().size.height}});
  // Each text starts below the one before, so the order matters: a one-line abstract moves the
  // info line up.
  const CGSize abstract = abstractLabel_->sizeThatFits({tw, kAbstractMaximumHeight});
  abstractLabel_->setFrame({{P, CGRectGetMaxY(chapterTitleLabel_->frame()) + D}, abstract});
  infoLabel_->sizeToFit();
  infoLabel_->setFrame({{P, CGRectGetMaxY(abstractLabel_->frame()) + kInfoGap}, {tw, infoLabel_->bounds().size.height}});
}

// With the info line ending at 88, the cover at 100 and an inset of 10, the row is 110 high.
double LXChapterUpdateNotificationCell::height() const {
  return std::max(CGRectGetMaxY(infoLabel_->frame()), CGRectGetMaxY(coverImage_->frame())) +
         lx_currentLayoutConstants().defaultContentInset();
}

void LXChapterUpdateNotificationCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Otherwise a cover still loading for the old chapter could turn up in the row after it was
  // given a new one.
  cancelImageLoad(*coverImage_);
}

// The animation flag is ignored, so the background changes at once.
void LXChapterUpdateNotificationCell::setHighlighted(bool highlighted, bool) {
  if (highlighted) setBackgroundColor(zk_whiteColor());
  else setBackgroundColor(hasRead_ ? zk_lightBackgroundColor() : zk_whiteColor());
}
