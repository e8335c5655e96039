#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/CAScrollLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/LXReaderTextLayer.h"

// Page (0) or chapter (1): what the knob of the control center moves through.
using LXReaderProgressSlidingGranularity = uint64_t;
inline constexpr LXReaderProgressSlidingGranularity LXReaderProgressSlidingGranularityPage = 0;
inline constexpr LXReaderProgressSlidingGranularity LXReaderProgressSlidingGranularityChapter = 1;

// A row of the band: takes no touches, clips, redraws on resize.
class _LXReaderProgressSlidingHUD_ContentView : public UIView {
 public:
  _LXReaderProgressSlidingHUD_ContentView();
};

// The title of the page or chapter on the left, its position on the right.
class _LXReaderProgressSlidingHUD_TitleView : public _LXReaderProgressSlidingHUD_ContentView {
 public:
  _LXReaderProgressSlidingHUD_TitleView();
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& secondaryLabel() const { return secondaryLabel_; }
  void layoutSubviews() override;
  std::string className() const override { return "_LXReaderProgressSlidingHUD_TitleView"; }

 private:
  Ref<UILabel> titleLabel_;
  Ref<UILabel> secondaryLabel_;
};

// The hint: an image and a text, centred together.
class _LXReaderProgressSlidingHUD_GuideView : public _LXReaderProgressSlidingHUD_ContentView {
 public:
  _LXReaderProgressSlidingHUD_GuideView();
  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<UILabel>& label() const { return label_; }
  void layoutSubviews() override;
  std::string className() const override { return "_LXReaderProgressSlidingHUD_GuideView"; }

 private:
  Ref<UIImageView> imageView_;
  Ref<UILabel> label_;
};

// One chapter number, centred in its cell.
class _LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer : public LXReaderTextLayer {
 public:
  void drawInContext(CGContext& context) override;

 protected:
  Ref<CALayer> makePresentationCopy() const override;
};

// The strip of chapter numbers in 17-pt cells, the current one on a highlight,
// scrolled so that it shows.
class _LXReaderProgressSlidingHUD_ChaptersView : public _LXReaderProgressSlidingHUD_ContentView {
 public:
  _LXReaderProgressSlidingHUD_ChaptersView();

  const Ref<UIColor>& foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const Ref<UIColor>& color);
  const Ref<UIColor>& highlightedForegroundColor() const { return highlightedForegroundColor_; }
  void setHighlightedForegroundColor(const Ref<UIColor>& color) { highlightedForegroundColor_ = color; }
  const Ref<UIColor>& disabledForegroundColor() const { return disabledForegroundColor_; }
  void setDisabledForegroundColor(const Ref<UIColor>& color);
  const Ref<UIColor>& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
  void setHighlightedBackgroundColor(const Ref<UIColor>& color);
  const Ref<UIFont>& font() const { return font_; }
  void setFont(const Ref<UIFont>& font);
  uint64_t numberOfChapters() const { return numberOfChapters_; }
  // Rebuilds the number layers.
  void setNumberOfChapters(uint64_t count);
  uint64_t indexForCurrentChapter() const { return indexForCurrentChapter_; }
  // All-ones hides the highlight.
  void setIndexForCurrentChapter(uint64_t index, bool animated = false);
  const std::set<uint64_t>& indexesOfUnavailableChapters() const { return unavailable_; }
  void setIndexesOfUnavailableChapters(const std::set<uint64_t>& indexes);

  const Ref<CAScrollLayer>& scrollLayer() const { return scrollLayer_; }
  const Ref<CALayer>& highlightedBackgroundLayer() const { return highlightedBackgroundLayer_; }
  const std::vector<Ref<_LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer>>& chapterNumberLayers() const {
    return chapterNumberLayers_;
  }

  void layoutSubviews() override;
  void didMoveToWindow() override;
  std::string className() const override { return "_LXReaderProgressSlidingHUD_ChaptersView"; }

 private:
  void rebuild();
  void recolor();
  void recolorChapter(uint64_t index);
  Ref<UIColor> colorForChapter(uint64_t index) const;

  Ref<CAScrollLayer> scrollLayer_;
  Ref<CALayer> highlightedBackgroundLayer_;
  std::vector<Ref<_LXReaderProgressSlidingHUD_ChaptersView_ChapterNumberLayer>> chapterNumberLayers_;
  Ref<UIColor> foregroundColor_;
  Ref<UIColor> highlightedForegroundColor_;
  Ref<UIColor> disabledForegroundColor_;
  Ref<UIColor> highlightedBackgroundColor_;
  Ref<UIFont> font_;
  uint64_t numberOfChapters_ = 0;
  uint64_t indexForCurrentChapter_ = ~uint64_t{0};
  std::set<uint64_t> unavailable_;
};

// The band that slides in under the status bar while the control center's
// knob is dragged: a hint row (page granularity) or a chapter strip (chapter
// granularity) over a row with the title and the page or chapter position.
// It only shows what it is given and takes no touches.
class LXReaderProgressSlidingHUD : public UIView {
 public:
  static constexpr double kIntrinsicHeight = 80;

  static Ref<LXReaderProgressSlidingHUD> create(CGRect frame = CGRectZero);
  explicit LXReaderProgressSlidingHUD(CGRect frame = CGRectZero);

  // 0 Light, 1 Dark; other values stop the process.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  LXReaderProgressSlidingGranularity granularity() const { return granularity_; }
  void setGranularity(LXReaderProgressSlidingGranularity granularity, bool animated = false);
  uint64_t numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(uint64_t count);
  uint64_t indexForCurrentPage() const { return indexForCurrentPage_; }
  void setIndexForCurrentPage(uint64_t index);
  uint64_t numberOfChapters() const { return numberOfChapters_; }
  void setNumberOfChapters(uint64_t count);
  // All-ones: none.
  uint64_t indexForCurrentChapter() const { return indexForCurrentChapter_; }
  void setIndexForCurrentChapter(uint64_t index, bool animated = false);
  const std::set<uint64_t>& indexesOfUnavailableChapters() const { return unavailable_; }
  void setIndexesOfUnavailableChapters(const std::set<uint64_t>& indexes);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);

  const Ref<_LXReaderProgressSlidingHUD_ChaptersView>& chaptersView() const { return chaptersView_; }
  const Ref<_LXReaderProgressSlidingHUD_GuideView>& guideView() const { return guideView_; }
  const Ref<_LXReaderProgressSlidingHUD_TitleView>& titleView() const { return titleView_; }

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kIntrinsicHeight}; }
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderProgressSlidingHUD"; }

 private:
  void applyStyle();
  void showRowsOfGranularity(bool animated);
  void updateSecondaryLabel();

  uint64_t style_ = 0;
  LXReaderProgressSlidingGranularity granularity_ = LXReaderProgressSlidingGranularityPage;
  uint64_t numberOfPages_ = 0;
  uint64_t indexForCurrentPage_ = 0;
  uint64_t numberOfChapters_ = 0;
  uint64_t indexForCurrentChapter_ = ~uint64_t{0};
  std::set<uint64_t> unavailable_;
  std::string title_;
  Ref<_LXReaderProgressSlidingHUD_ChaptersView> chaptersView_;
  Ref<_LXReaderProgressSlidingHUD_GuideView> guideView_;
  Ref<_LXReaderProgressSlidingHUD_TitleView> titleView_;
};
