#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/LXReaderTextLayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"
#include "reader/screen/LXReaderPageBookmarkLayer.h"

// The line at the top of a content page: the header text, and the bookmark
// ribbon at its right end with a hint beside it that says what letting go of
// a pull will do. Ribbon and hint live in the presentation target's layer (the
// content page), so they stay put while the page is pulled down. Main thread.
class LXReaderPageHeaderView : public UIView {
 public:
  static constexpr const char* kClassName = "LXReaderPageHeaderView";
  // `presentationTarget` must outlive the header; it holds ribbon and hint.
  static Ref<LXReaderPageHeaderView> create(CGRect frame, UIView& presentationTarget);
  LXReaderPageHeaderView(CGRect frame, UIView& presentationTarget);
  ~LXReaderPageHeaderView() override;

  // 0 light, 1 dark.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  // Told each new style (the content page recolours itself).
  std::function<void(uint64_t style)> styleDidChange;
  const std::string& headerText() const { return headerText_; }
  void setHeaderText(const std::string& text);
  const Ref<UIFontDescriptor>& headerTextFontDescriptor() const { return headerTextFontDescriptor_; }
  void setHeaderTextFontDescriptor(Ref<UIFontDescriptor> descriptor);
  bool isBookmarked() const { return bookmarked_; }
  void setBookmarked(bool bookmarked);
  // The current pull has passed the threshold.
  bool isBookmarkingActivated() const { return bookmarkingActivated_; }
  void setBookmarkingActivated(bool activated);
  // The released page is still springing back; the hint keeps its wording.
  bool isBookmarkingDecelerating() const { return bookmarkingDecelerating_; }
  void setBookmarkingDecelerating(bool decelerating);

  const Ref<LXReaderTextLayer>& bookmarkInformationTextLayer() const { return bookmarkInformationTextLayer_; }
  const Ref<LXReaderPageBookmarkLayer>& bookmarkLayer() const { return bookmarkLayer_; }
  const Ref<LXReaderTextLayer>& headerTextLayer() const { return headerTextLayer_; }

  // Rectangles in the header's coordinates.
  CGRect headerTextRectForBounds(CGRect bounds) const;
  CGRect bookmarkRectForBounds(CGRect bounds) const;
  CGRect bookmarkInformationTextRectForBounds(CGRect bounds) const;

  CGSize intrinsicContentSize() const override;
  void setHidden(bool hidden) override;
  void setAlpha(double alpha) override;
  void layoutSubviews() override;
  std::string className() const override { return kClassName; }

  // How far a page is pulled down before letting go toggles its bookmark.
  static double bookmarkingThreshold();
  // The hint for a state, from the "LXReaderCore" table.
  static std::string bookmarkInformationText(bool bookmarked, bool activated);

 private:
  CGRect contentRectForBounds(CGRect bounds) const;
  void updateBookmarkState();
  void redisplayHeaderText();
  void redisplayBookmarkInformationText();
  // Sets the text of one layer in the header's font at the size; empty clears.
  void setLayerText(LXReaderTextLayer& layer, const std::string& text, double size);

  Ref<LXReaderTextLayer> bookmarkInformationTextLayer_;
  Ref<LXReaderPageBookmarkLayer> bookmarkLayer_;
  Ref<LXReaderTextLayer> headerTextLayer_;
  bool bookmarked_ = false;
  bool bookmarkingActivated_ = false;
  bool bookmarkingDecelerating_ = false;
  uint64_t style_ = 0;
  std::string headerText_;
  Ref<UIFontDescriptor> headerTextFontDescriptor_;
};
