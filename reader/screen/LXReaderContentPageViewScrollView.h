#pragma once

#include <cstdint>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "reader/screen/LXReaderContentPageViewLayer.h"

// The view of a content page's rendering layer; as large as the page bitmap.
// Takes no touches.
class _LXReaderContentPageViewLayerView : public UIView {
 public:
  _LXReaderContentPageViewLayerView();
  _LXReaderContentPageViewLayer& pageLayer() const { return static_cast<_LXReaderContentPageViewLayer&>(*layer()); }
  // The bitmap's size in points.
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "_LXReaderContentPageViewLayerView"; }
};

// The vertical scroll view that holds a content page's layer view: its
// content is always the bitmap's size, so a tall page scrolls and any page
// can be pulled down past its top. An upward drag begins only while there is
// more page below.
class _LXReaderContentPageViewScrollView : public UIScrollView {
 public:
  _LXReaderContentPageViewScrollView();
  const Ref<_LXReaderContentPageViewLayerView>& layerView() const { return layerView_; }
  // The colour shows wherever the page bitmap is transparent.
  void setBackgroundColor(Ref<UIColor> color) override;
  void layoutSubviews() override;
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  std::string className() const override { return "_LXReaderContentPageViewScrollView"; }

  // Re-measures the layer view and fits the content to it, now.
  void layerViewSizeDidChange();

 private:
  void fitContentToLayerView();

  Ref<_LXReaderContentPageViewLayerView> layerView_;
};

// A fade over the top or bottom edge of a scrolled tall page: a themed tile
// repeated across, one tile high, mirrored when flipped.
class _LXReaderContentPageViewScrollViewOverlayView : public UIView {
 public:
  _LXReaderContentPageViewScrollViewOverlayView();
  bool isFlipped() const { return flipped_; }
  void setFlipped(bool flipped);
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type);
  const Ref<UIImage>& maskImage() const { return maskImage_; }
  // No intrinsic width; one tile high.
  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXReaderContentPageViewScrollViewOverlayView"; }

 private:
  void updateAppearance();

  Ref<UIImage> maskImage_;
  bool flipped_ = false;
  uint64_t themeStyleType_ = 0;
};
