#include "store/search/LXStoreSearchSuggestionViews.h"

#include <algorithm>
#include <limits>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The text's margin on either side inside a hot word or a row.
constexpr double kSuggestionTextMargin = 13;
// A touched hot word's colour.
constexpr double kHotWordHighlightRed = 101, kHotWordHighlightGreen = 140, kHotWordHighlightBlue = 153;

double suggestionPixel() { return 1 / UIScreen::mainScreen()->scale(); }

Ref<CALayer> suggestionHairline() {
  Ref<CALayer> layer = CALayer::layer();
  layer->setBackgroundColor(zk_lightGrayColor()->CGColor());
  return layer;
}

// Black text between the margins: a previous query's or a section's title.
Ref<LXLabel> suggestionTextLabel(const Ref<UIFont>& font) {
  Ref<LXLabel> label = LXLabel::create();
  label->setFont(font);
  label->setTextColor(zk_blackColor());
  label->setLxTextInsets({0, kSuggestionTextMargin, 0, kSuggestionTextMargin});
  return label;
}

}  // namespace

// --- Hot word -----------------------------------------------------------------------

Ref<LXStoreSearchHotWordCell> LXStoreSearchHotWordCell::create() {
  auto cell = std::make_shared<LXStoreSearchHotWordCell>(CGRectZero);
  cell->contentView()->addSubview(cell->titleLabel_);
  return cell;
}

LXStoreSearchHotWordCell::LXStoreSearchHotWordCell(CGRect frame) : UICollectionViewCell(frame), titleLabel_(UILabel::create()) {
  setBackgroundColor(zk_blueColor());
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setFont(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize()));
  titleLabel_->setTextColor(zk_whiteColor());
}

double LXStoreSearchHotWordCell::sizeForTitle(const std::string& title) {
  NSAttributes attributes;
  attributes[NSFontAttributeName] = Ref<NSObject>(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize()));
  const double unbounded = std::numeric_limits<double>::max();
  const double width = boundingRectWithSize(title, {unbounded, unbounded}, 0, attributes).size.width;
  return std::min(width + 2 * kSuggestionTextMargin, UIScreen::mainScreen()->bounds().size.width);
}

void LXStoreSearchHotWordCell::setHighlighted(bool highlighted) {
  UICollectionViewCell::setHighlighted(highlighted);
  setBackgroundColor(highlighted ? UIColor::colorWithRed(kHotWordHighlightRed / 255, kHotWordHighlightGreen / 255,
                                                         kHotWordHighlightBlue / 255, 1)
                                 : zk_blueColor());
}

void LXStoreSearchHotWordCell::prepareForReuse() {
  UICollectionViewCell::prepareForReuse();
  titleLabel_->setText("");
}

void LXStoreSearchHotWordCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  CGRect frame = contentView()->bounds();
  frame.origin.x += kSuggestionTextMargin;
  frame.size.width = std::max(0.0, frame.size.width - 2 * kSuggestionTextMargin);
  titleLabel_->setFrame(frame);
}

// --- Previous query -----------------------------------------------------------------

Ref<LXStoreSearchHistoryWordCell> LXStoreSearchHistoryWordCell::create() {
  auto cell = std::make_shared<LXStoreSearchHistoryWordCell>(CGRectZero);
  cell->contentView()->addSubview(cell->titleLabel_);
  cell->contentView()->layer()->addSublayer(cell->separatorLayer_);
  return cell;
}

LXStoreSearchHistoryWordCell::LXStoreSearchHistoryWordCell(CGRect frame)
    : UICollectionViewCell(frame),
      titleLabel_(suggestionTextLabel(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize()))),
      separatorLayer_(suggestionHairline()) {}

void LXStoreSearchHistoryWordCell::prepareForReuse() {
  UICollectionViewCell::prepareForReuse();
  titleLabel_->setText("");
}

void LXStoreSearchHistoryWordCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  const CGRect bounds = contentView()->bounds();
  titleLabel_->setFrame(bounds);
  const double pixel = suggestionPixel();
  separatorLayer_->setFrame(CGRectMake(0, bounds.size.height - pixel, bounds.size.width, pixel));
}

// --- Section header -----------------------------------------------------------------

Ref<LXStoreSearchSuggestionSectionHeader> LXStoreSearchSuggestionSectionHeader::create() {
  auto header = std::make_shared<LXStoreSearchSuggestionSectionHeader>(CGRectZero);
  header->addSubview(header->titleLabel_);
  return header;
}

LXStoreSearchSuggestionSectionHeader::LXStoreSearchSuggestionSectionHeader(CGRect frame)
    : UICollectionReusableView(frame),
      titleLabel_(
          suggestionTextLabel(zk_boldSystemFontOfSize(LXLayoutConstants::sharedConstants()->sectionTitleFontSize()))) {}

void LXStoreSearchSuggestionSectionHeader::prepareForReuse() {
  UICollectionReusableView::prepareForReuse();
  titleLabel_->setText("");
}

void LXStoreSearchSuggestionSectionHeader::layoutSubviews() {
  UICollectionReusableView::layoutSubviews();
  titleLabel_->setFrame(bounds());
}

// --- Footers ------------------------------------------------------------------------

Ref<LXStoreSearchHotSectionFooter> LXStoreSearchHotSectionFooter::create() {
  auto footer = std::make_shared<LXStoreSearchHotSectionFooter>(CGRectZero);
  footer->layer()->addSublayer(footer->separatorLayer_);
  return footer;
}

LXStoreSearchHotSectionFooter::LXStoreSearchHotSectionFooter(CGRect frame)
    : UICollectionReusableView(frame), separatorLayer_(suggestionHairline()) {}

void LXStoreSearchHotSectionFooter::layoutSubviews() {
  UICollectionReusableView::layoutSubviews();
  separatorLayer_->setFrame(CGRectMake(0, 0, bounds().size.width, suggestionPixel()));
}

Ref<LXStoreSearchHistorySectionFooter> LXStoreSearchHistorySectionFooter::create() {
  auto footer = std::make_shared<LXStoreSearchHistorySectionFooter>(CGRectZero);
  footer->buildSubviews();
  return footer;
}

LXStoreSearchHistorySectionFooter::LXStoreSearchHistorySectionFooter(CGRect frame) : UICollectionReusableView(frame) {}

void LXStoreSearchHistorySectionFooter::buildSubviews() {
  clearButton_ = LXIconButton::create();
  clearButton_->setTitle(lx_localizedString("Clear previous queries"), UIControlStateNormal);
  clearButton_->setTitleFont(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize()));
  clearButton_->setTitleColor(zk_blueColor(), UIControlStateNormal);
  clearButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_whiteColor()), UIControlStateNormal);
  clearButton_->layer()->setBorderWidth(suggestionPixel());
  clearButton_->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
  clearButton_->layer()->setMasksToBounds(true);
  Weak<LXStoreSearchHistorySectionFooter> weak = selfAs<LXStoreSearchHistorySectionFooter>();
  clearButton_->addTarget(selfAs<UIResponder>(), "lx_clear", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            auto self = weak.lock();
                            if (!self) return;
                            if (auto delegate = self->delegate_.lock()) delegate->historySectionFooterDidSelectClearButton(*self);
                          });
  addSubview(clearButton_);
}

void LXStoreSearchHistorySectionFooter::layoutSubviews() {
  UICollectionReusableView::layoutSubviews();
  const double length = LXLayoutConstants::sharedConstants()->buttonLengthLarge();
  const CGSize size = bounds().size;
  clearButton_->setFrame(CGRectMake((size.width - kButtonWidth) / 2, (size.height - length) / 2, kButtonWidth, length));
  clearButton_->layer()->setCornerRadius(length / 2);
}
