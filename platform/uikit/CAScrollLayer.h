#pragma once

#include "platform/uikit/CALayer.h"

inline constexpr const char* kCAScrollNone = "none";
inline constexpr const char* kCAScrollVertically = "vertically";
inline constexpr const char* kCAScrollHorizontally = "horizontally";
inline constexpr const char* kCAScrollBoth = "both";

// A layer that shows part of its sublayers by moving its bounds' origin; it
// clips to its bounds.
class CAScrollLayer : public CALayer {
 public:
  static Ref<CAScrollLayer> layer() { return std::make_shared<CAScrollLayer>(); }
  CAScrollLayer() { setMasksToBounds(true); }

  // The axes scrolling may move (both by default).
  const std::string& scrollMode() const { return scrollMode_; }
  void setScrollMode(std::string mode) { scrollMode_ = std::move(mode); }
  // Puts the point (in this layer's coordinates) at the top-left, along the allowed axes.
  void scrollToPoint(CGPoint point);
  // Scrolls the least distance that shows the rectangle, along the allowed axes.
  void scrollToRect(CGRect rect);

 protected:
  Ref<CALayer> makePresentationCopy() const override;

 private:
  std::string scrollMode_ = kCAScrollBoth;
};
