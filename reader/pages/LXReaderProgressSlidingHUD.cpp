/*
 * Lays out, colours and fills a band of two rows: a title row at the bottom and, above it, a hint
 * and a chapter strip that share one place. The band's setters return early on an unchanged value,
 * otherwise store it and refresh the rows. The granularity decides which of the two upper rows is
 * opaque and which text the position label gets. In the strip each number is a layer of its own
 * inside a scroll layer. Their colours come from one function that reads the current index and the
 * unavailable set, so both must be stored before a recolour.
 */
#include "reader/pages/LXReaderProgressSlidingHUD.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// All-ones stands for "no page" or "no chapter". It lies above any layer count, so a plain bounds
// check rejects it too; it must not reach cellFrame or the + 1 of the labels.
constexpr uint64_t kNoIndex = ~uint64_t{0};
constexpr double kHUDFadeDuration = 0.3;
// Layout, in points.
constexpr double kGuideRowHeight = 30;
// Together with the hint row this fills the band's intrinsic height: 30 + 50 = 80.
constexpr double kTitleRowHeight = 50;
constexpr double kTitleSideMargin = 10;
constexpr double kTitleGap = 10;
constexpr double kTitleWidthShare = 0.75;
constexpr double kSecondaryWidthShare = 0.25;
constexpr double kGuideSpacing = 8;  // the standard spacing between siblings
constexpr double kChapterCell = 17;
constexpr double kChapterStripMargin = 10;

// Looks the font up in the shared presets first and falls back to the system font, so the caller
// gets a font of the requested size either way.
Ref<UIFont> presetFont(double size, LXReaderStyleFontSymbolicTrait trait) {
  Ref<UIFont> font = LXReaderStylePresets::sharedPresets().UIFontWithTraitName("ui-default", size, trait);
  if (font) return font;
  // Presets without the trait still give a readable band.
  return trait == LXReaderStyleFontSymbolicTraitBold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
}

// Being noreturn, it can end a switch or a check without a value or a break after it.
[[noreturn]] void unrecognizedGranularity(uint64_t granularity) {
  // The misspelling is the message's own; logs are searched for it.
  ZKFatal("Unrecongized granularity %lu.", static_cast<unsigned long>(granularity));
}

// Cell of a chapter in the scroll layer's content coordinates: index 3 spans x 51 to 68. Number
// layers, highlight and scrolling all take their rectangle from here, which keeps them aligned.
CGRect cellFrame(uint64_t index) { return {kChapterCell * static_cast<double>(index), 0, kChapterCell, kChapterCell}; }

}  // namespace

// --- Rows ------------------------------------------------------------------------

_LXReaderProgressSlidingHUD_ContentView::_LXReaderProgressSlidingHUD_ContentView() {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
}

_LXReaderProgressSlidingHUD_TitleView::_LXReaderProgressSlidingHUD_TitleView()
    : titleLabel_(UILabel::create()), secondaryLabel_(UILabel::create()) {
  titleLabel_->setTextAlignment(NSTextAlignmentLeft);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  secondaryLabel_->setTextAlignment(NSTextAlignmentRight);
  // Cutting in the middle keeps both the beginning and the end of the position readable.
  secondaryLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
  UIView::addSubview(titleLabel_);
  UIView::addSubview(secondaryLabel_);
}

void _LXReaderProgressSlidingHUD_TitleView::layoutSubviews() {
  const CGRect b = bounds();
  const double width = b.size.width;
  // The position hugs its text up to a quarter; the title takes the rest up
  // to three quarters, 10 pt before it.
  const double secondaryWidth =
      std::max(0.0, std::min(std::ceil(secondaryLabel_->intrinsicContentSize().width), kSecondaryWidthShare * width));
  // With a width of 320 and a position text 30 wide, the free space is 320 - 20 - 10 - 30 = 260,
  // so the three-quarter cap gives 240. A position at its own cap of 80 leaves 210 for the title.
  // The outer max keeps a very narrow row from producing a negative width.
  const double titleWidth =
      std::max(0.0, std::min(kTitleWidthShare * width, width - 2 * kTitleSideMargin - kTitleGap - secondaryWidth));
  titleLabel_->setFrame({b.origin.x + kTitleSideMargin, b.origin.y, titleWidth, b.size.height});
  secondaryLabel_->setFrame(
      {CGRectGetMaxX(b) - kTitleSideMargin - secondaryWidth, b.origin.y, secondaryWidth, b.size.height});
}

_LXReaderProgressSlidingHUD_GuideView::_LXReaderProgressSlidingHUD_GuideView()
    : imageView_(UIImageView::create()), label_(UILabel::create()) {
  label_->setTextAlignment(NSTextAlignmentLeft);
  label_->setLineBreakMode(NSLineBreakByTruncatingTail);
  UIView::addSubview(imageView_);
  UIView::addSubview(label_);
}

void _LXReaderProgressSlidingHUD_GuideView::layoutSubviews() {
  const CGRect b = bounds();
  CGSize image = imageView_->intrinsicContentSize();
  // A view without content can report a negative "no metric" size; as a length that would shift
  // the group, so it counts as 0.
  image = {std::max(0.0, image.width), std::max(0.0, image.height)};
  // The text gives way first: it is cut to what the image and the gap leave of the row.
  const double labelWidth = std::min(std::ceil(std::max(0.0, label_->intrinsicContentSize().width)),
                                     std::max(0.0, b.size.width - image.width - kGuideSpacing));
  // Image and text are one group between two spacers of equal width.
  const double group = image.width + kGuideSpacing + labelWidth;
  // At a width of 320, an image of 20 and a text of 200 form a group of 228, so the image starts
  // at 46, the text at 74 and 46 remain on the right. If image and gap alone exceed the row, the
  // group starts at its left edge.
  const double x = b.origin.x + std::max(0.0, (b.size.width - group) / 2);
  imageView_->setFrame({x, b.origin.y + std::round((b.size.height - image.height) / 2), image.width, image.height});
  label_->setFrame({x + image.width + kGuideSpacing, b.origin.y, labelWidth, b.size.height});
}

// --- Chapter strip -----------------------------------------------------------------

void _LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer::drawInContext(CGContext& context) {
  const Ref<NSAttributedString>& string = attributedString();
  if (!string) return;
  const CGSize size = lx_attributedStringSize(*string);
  const CGRect b = bounds();
  // The number keeps its natural size and is centred by whole points: 13 wide in a 17-point cell
  // starts at 2. A number wider than the cell gets a negative offset, so it sticks out evenly on
  // both sides.
  const CGRect rect{b.origin.x + std::round((b.size.width - size.width) / 2),
                    b.origin.y + std::round((b.size.height - size.height) / 2), size.width, size.height};
  // String drawing goes to UIKit's current context, which has to be this layer's for the call. The
  // pop below must match this push, so don't return between them.
  UIGraphicsPushContext(context);
  drawInRect(*string, rect);
  UIGraphicsPopContext();
}

Ref<CALayer> _LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer::makePresentationCopy() const {
  // The copy has to be of this class, or the presentation layer would not draw with the centring
  // above. The string is handed over separately after the general layer properties.
  auto copy = std::make_shared<_LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer>();
  copyPropertiesTo(*copy);
  copy->setAttributedString(attributedString());
  return copy;
}

_LXReaderProgressSlidingHUD_ChaptersView::_LXReaderProgressSlidingHUD_ChaptersView()
    : scrollLayer_(CAScrollLayer::layer()), highlightedBackgroundLayer_(CALayer::layer()) {
  scrollLayer_->setScrollMode(kCAScrollHorizontally);
  highlightedBackgroundLayer_->setHidden(true);
  // The highlight goes in before any number layer exists; numbers are appended later and so lie
  // above it.
  scrollLayer_->addSublayer(highlightedBackgroundLayer_);
  layer()->addSublayer(scrollLayer_);
}

void _LXReaderProgressSlidingHUD_ChaptersView::setForegroundColor(const Ref<UIColor>& color) {
  // Compares references, not colour values: an equal colour in another object still rebuilds the
  // strip.
  if (color == foregroundColor_) return;
  foregroundColor_ = color;
  if (numberOfChapters_ > 0) rebuild();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setFont(const Ref<UIFont>& font) {
  if (font == font_) return;
  font_ = font;
  // The font is part of each layer's string, so a new one means new strings. Without chapters it
  // is only stored, and the first rebuild picks it up.
  if (numberOfChapters_ > 0) rebuild();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setDisabledForegroundColor(const Ref<UIColor>& color) {
  if (color == disabledForegroundColor_) return;
  disabledForegroundColor_ = color;
  recolor();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setIndexesOfUnavailableChapters(const std::set<uint64_t>& indexes) {
  if (indexes == unavailable_) return;
  unavailable_ = indexes;
  recolor();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setHighlightedBackgroundColor(const Ref<UIColor>& color) {
  if (color == highlightedBackgroundColor_) return;
  highlightedBackgroundColor_ = color;
  CATransaction::begin();
  // Layer properties animate implicitly when changed; a style change is meant to show at once. A
  // null colour clears the background.
  CATransaction::setDisableActions(true);
  highlightedBackgroundLayer_->setBackgroundColor(color ? std::optional(color->CGColor()) : std::nullopt);
  CATransaction::commit();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setNumberOfChapters(uint64_t count) {
  if (count == numberOfChapters_) return;
  numberOfChapters_ = count;
  rebuild();
}

Ref<UIColor> _LXReaderProgressSlidingHUD_ChaptersView::colorForChapter(uint64_t index) const {
  // Being current wins over being unavailable: chapter 4 in the unavailable set still gets the
  // highlighted colour while it is current, and the disabled one again once the index moves on.
  if (index == indexForCurrentChapter_) return highlightedForegroundColor_;
  return unavailable_.contains(index) ? disabledForegroundColor_ : foregroundColor_;
}

void _LXReaderProgressSlidingHUD_ChaptersView::rebuild() {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  // The scroll layer holds the old numbers as sublayers as well, so clearing the vector alone
  // would leave them on screen under the new ones.
  for (const auto& layer : chapterNumberLayers_) layer->removeFromSuperlayer();
  chapterNumberLayers_.clear();
  chapterNumberLayers_.reserve(numberOfChapters_);
  for (uint64_t i = 0; i < numberOfChapters_; ++i) {
    NSAttributes attributes;
    // Unset fonts and colours are left out of the attributes instead of being stored as null.
    if (font_) attributes[NSFontAttributeName] = Ref<NSObject>(font_);
    // The current chapter keeps its highlight through a rebuild.
    const Ref<UIColor> color = colorForChapter(i);
    if (color) attributes[NSForegroundColorAttributeName] = Ref<NSObject>(color);
    auto layer = std::make_shared<_LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer>();
    // Indexes count from zero, the numbers shown from one: index 0 reads "1".
    layer->setAttributedString(NSAttributedString::create(std::to_string(i + 1), std::move(attributes)));
    layer->setFrame(cellFrame(i));
    // The window's scale was handed out when the view moved there; layers made afterwards have to
    // take it from the scroll layer or they would draw at their default scale.
    layer->setContentsScale(scrollLayer_->contentsScale());
    scrollLayer_->addSublayer(layer);
    chapterNumberLayers_.push_back(std::move(layer));
  }
  CATransaction::commit();
}

void _LXReaderProgressSlidingHUD_ChaptersView::setIndexForCurrentChapter(uint64_t index, bool animated) {
  if (index == indexForCurrentChapter_) return;
  const uint64_t previous = indexForCurrentChapter_;
  // The new index is stored before the recolouring below, because colorForChapter decides by it.
  // Going from 2 to 5 moves the highlight to x 85, gives number 2 its ordinary or disabled colour
  // back and number 5 the highlighted one.
  indexForCurrentChapter_ = index;
  CATransaction::begin();
  // Without animation the highlight jumps to its cell; with it, Core Animation's implicit actions
  // apply to the layer changes of this transaction.
  CATransaction::setDisableActions(!animated);
  if (index != kNoIndex) {
    highlightedBackgroundLayer_->setHidden(false);
    highlightedBackgroundLayer_->setFrame(cellFrame(index));
    scrollLayer_->scrollToRect(cellFrame(index));
  } else {
    highlightedBackgroundLayer_->setHidden(true);
  }
  CATransaction::commit();
  // Only the two numbers whose part changed take a new colour, so a drag
  // through a long strip costs the same at every step.
  recolorChapter(previous);
  recolorChapter(index);
}

void _LXReaderProgressSlidingHUD_ChaptersView::recolor() {
  for (uint64_t i = 0; i < chapterNumberLayers_.size(); ++i) recolorChapter(i);
}

void _LXReaderProgressSlidingHUD_ChaptersView::recolorChapter(uint64_t index) {
  // Also catches "no chapter" and an index set before the count. In the latter case rebuild gives
  // the number its highlight once its layer exists.
  if (index >= chapterNumberLayers_.size()) return;
  const Ref<NSAttributedString>& string = chapterNumberLayers_[index]->attributedString();
  if (!string) return;
  // Works on a copy and hands the layer a new string, so the font and other attributes stay while
  // the colour is replaced over the whole length. If no colour is set, the number keeps the one it
  // has.
  auto recoloured = std::make_shared<NSMutableAttributedString>(*string);
  if (Ref<UIColor> color = colorForChapter(index)) {
    recoloured->addAttribute(NSForegroundColorAttributeName, Ref<NSObject>(color), {0, recoloured->length()});
  }
  chapterNumberLayers_[index]->setAttributedString(recoloured);
}

void _LXReaderProgressSlidingHUD_ChaptersView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  // In a row of 30 the strip starts at round(6.5) = 7. The frame has to be set first, since the
  // scroll limits below are computed from the resulting bounds.
  scrollLayer_->setFrame({b.origin.x + kChapterStripMargin, b.origin.y + std::round((b.size.height - kChapterCell) / 2),
                          std::max(0.0, b.size.width - 2 * kChapterStripMargin), kChapterCell});
  // A chapter chosen before the strip had its width was scrolled to as if
  // nothing showed: keep the offset inside the numbers and the chapter in view.
  const double room = kChapterCell * static_cast<double>(numberOfChapters_) - scrollLayer_->bounds().size.width;
  // At a visible width of 300, 40 chapters take 680 points and allow offsets from 0 to 380. 10
  // chapters take 170, which makes the room negative; the inner max then pins the offset to 0 and
  // keeps the clamp's upper bound from falling below its lower one.
  scrollLayer_->scrollToPoint({std::clamp(scrollLayer_->bounds().origin.x, 0.0, std::max(0.0, room)), 0});
  if (indexForCurrentChapter_ != kNoIndex) scrollLayer_->scrollToRect(cellFrame(indexForCurrentChapter_));
  CATransaction::commit();
}

void _LXReaderProgressSlidingHUD_ChaptersView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // Called on leaving a window as well; the last scale then stays in place.
  if (!window()) return;
  Ref<UIScreen> screen = window()->screen();
  if (!screen) screen = UIScreen::mainScreen();
  scrollLayer_->setContentsScale(screen->scale());
  highlightedBackgroundLayer_->setContentsScale(scrollLayer_->contentsScale());
  for (const auto& layer : chapterNumberLayers_) layer->setContentsScale(scrollLayer_->contentsScale());
}

// --- The band ----------------------------------------------------------------------

Ref<LXReaderProgressSlidingHUD> LXReaderProgressSlidingHUD::create(CGRect frame) {
  // Shared ownership is what lets showRowsOfGranularity find a weak self and animate later
  // changes.
  return std::make_shared<LXReaderProgressSlidingHUD>(frame);
}

LXReaderProgressSlidingHUD::LXReaderProgressSlidingHUD(CGRect frame)
    : UIView(frame),
      chaptersView_(std::make_shared<_LXReaderProgressSlidingHUD_ChaptersView>()),
      guideView_(std::make_shared<_LXReaderProgressSlidingHUD_GuideView>()),
      titleView_(std::make_shared<_LXReaderProgressSlidingHUD_TitleView>()) {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  chaptersView_->setIndexForCurrentChapter(kNoIndex);
  chaptersView_->setFont(presetFont(12, LXReaderStyleFontSymbolicTraitRegular));
  guideView_->imageView()->setImage(UIImage::imageNamed("ic_slide"));
  guideView_->label()->setFont(presetFont(12, LXReaderStyleFontSymbolicTraitRegular));
  guideView_->label()->setText(lx_readerLocalizedString("Pull up to jump through chapters"));
  titleView_->titleLabel()->setFont(presetFont(15, LXReaderStyleFontSymbolicTraitBold));
  titleView_->secondaryLabel()->setFont(presetFont(12, LXReaderStyleFontSymbolicTraitRegular));
  addSubview(guideView_);
  addSubview(chaptersView_);
  addSubview(titleView_);
  // Called directly because the setters would return early: style and granularity already hold
  // their defaults, but nothing has been painted with them yet.
  applyStyle();
  showRowsOfGranularity(false);
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  // The strip lies exactly on the hint row; they cross-fade.
  const CGRect guide{b.origin.x, b.origin.y, b.size.width, kGuideRowHeight};
  guideView_->setFrame(guide);
  chaptersView_->setFrame(guide);
  // Measured from the bottom edge, so in a taller band extra space opens between the rows, while
  // at 80 points they touch at 30.
  titleView_->setFrame({b.origin.x, CGRectGetMaxY(b) - kTitleRowHeight, b.size.width, kTitleRowHeight});
}

void LXReaderProgressSlidingHUD::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  applyStyle();
}

void LXReaderProgressSlidingHUD::applyStyle() {
  Ref<UIColor> background, guideText, numbers, unavailable;
  switch (style_) {
    case 0:
      background = zk_whiteColor();
      guideText = numbers = zk_grayColor();
      unavailable = zk_lightGrayColor();
      break;
    case 1:
      background = lx_readerChromeDarkBackgroundColor();
      // In this style unavailable chapters look like the others; only the current one stands out.
      guideText = numbers = unavailable = lx_readerChromeDarkSecondaryColor();
      break;
    default:
      ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style_));
  }
  guideView_->setBackgroundColor(background);
  guideView_->label()->setTextColor(guideText);
  chaptersView_->setBackgroundColor(background);
  // A new foreground rebuilds the strip, then the disabled colour recolours
  // it, so every number ends up in its colour.
  chaptersView_->setForegroundColor(numbers);
  chaptersView_->setDisabledForegroundColor(unavailable);
  // This setter only stores the colour. That is enough here: it is the same white in both styles
  // and is first set from the constructor, before any number exists.
  chaptersView_->setHighlightedForegroundColor(zk_whiteColor());
  chaptersView_->setHighlightedBackgroundColor(zk_blueColor());
  titleView_->setBackgroundColor(zk_blueColor()->colorWithAlphaComponent(0.95));
  titleView_->titleLabel()->setTextColor(zk_whiteColor());
  titleView_->secondaryLabel()->setTextColor(zk_whiteColor());
}

void LXReaderProgressSlidingHUD::setGranularity(LXReaderProgressSlidingGranularity granularity, bool animated) {
  if (granularity == granularity_) return;
  granularity_ = granularity;
  showRowsOfGranularity(animated);
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::showRowsOfGranularity(bool animated) {
  // Checked before any alpha changes, so an unknown value stops the process instead of leaving
  // both rows in some mixed state.
  if (granularity_ != LXReaderProgressSlidingGranularityPage && granularity_ != LXReaderProgressSlidingGranularityChapter) {
    unrecognizedGranularity(granularity_);
  }
  const bool chapters = granularity_ == LXReaderProgressSlidingGranularityChapter;
  Weak<LXReaderProgressSlidingHUD> weakSelf = std::dynamic_pointer_cast<LXReaderProgressSlidingHUD>(weak_from_this().lock());
  // Exactly one of the two rows ends up opaque. The weak reference is tested before the members
  // are touched, as the block reaches them through a plain this.
  auto change = [weakSelf, chapters, this] {
    if (!weakSelf.lock()) return;
    chaptersView_->setAlpha(chapters ? 1 : 0);
    guideView_->setAlpha(chapters ? 0 : 1);
  };
  // The constructor has no owner yet: the rows take their alphas at once.
  if (!weakSelf.lock()) {
    chaptersView_->setAlpha(chapters ? 1 : 0);
    guideView_->setAlpha(chapters ? 0 : 1);
    return;
  }
  UIView::animateWithDuration(animated ? kHUDFadeDuration : 0, change);
}

void LXReaderProgressSlidingHUD::updateSecondaryLabel() {
  // Stays empty when there is no current page or chapter, which also clears an earlier text. Page
  // index 0 gives "Page 1"; chapter index 4 of 12 gives "5 out of 12 chapters" in English.
  std::string text;
  switch (granularity_) {
    case LXReaderProgressSlidingGranularityPage:
      if (indexForCurrentPage_ != kNoIndex) text = LXReaderFormat(lx_readerLocalizedString("Page %lu"), {std::to_string(indexForCurrentPage_ + 1)});
      break;
    case LXReaderProgressSlidingGranularityChapter:
      if (indexForCurrentChapter_ != kNoIndex) {
        text = LXReaderFormat(lx_readerLocalizedString("%lu out of %lu chapters"),
                              {std::to_string(indexForCurrentChapter_ + 1), std::to_string(numberOfChapters_)});
      }
      break;
    default:
      unrecognizedGranularity(granularity_);
  }
  titleView_->secondaryLabel()->setText(text);
  // The title's width depends on the width of this text, so the row has to be laid out again.
  titleView_->setNeedsLayout();
}

void LXReaderProgressSlidingHUD::setNumberOfPages(uint64_t count) {
  if (count == numberOfPages_) return;
  numberOfPages_ = count;
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::setIndexForCurrentPage(uint64_t index) {
  if (index == indexForCurrentPage_) return;
  indexForCurrentPage_ = index;
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::setNumberOfChapters(uint64_t count) {
  if (count == numberOfChapters_) return;
  numberOfChapters_ = count;
  chaptersView_->setNumberOfChapters(count);
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::setIndexForCurrentChapter(uint64_t index, bool animated) {
  if (index == indexForCurrentChapter_) return;
  indexForCurrentChapter_ = index;
  // The strip is updated whichever granularity is showing, so it is already right when it fades
  // in.
  chaptersView_->setIndexForCurrentChapter(index, animated);
  updateSecondaryLabel();
}

void LXReaderProgressSlidingHUD::setIndexesOfUnavailableChapters(const std::set<uint64_t>& indexes) {
  if (indexes == unavailable_) return;
  unavailable_ = indexes;
  chaptersView_->setIndexesOfUnavailableChapters(indexes);
}

void LXReaderProgressSlidingHUD::setTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  // No new layout is needed: the row's frames depend on the position text, not on the title.
  titleView_->titleLabel()->setText(title);
}
