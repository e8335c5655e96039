#pragma once

#include <map>
#include <vector>

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"

class LXReaderRatingView;

// Hears the tracking of a touch along the stars; every method optional.
class LXReaderRatingViewDelegate {
 public:
  virtual ~LXReaderRatingViewDelegate() = default;
  virtual void ratingViewWillBeginTracking(LXReaderRatingView&) {}
  virtual void ratingViewDidEndTracking(LXReaderRatingView&) {}
  virtual void ratingViewDidContinueTracking(LXReaderRatingView&) {}
};

// One five-pointed star filling its bounds.
class LXReaderRatingPentagramLayer : public CAShapeLayer {
 public:
  void setBounds(CGRect bounds) override;
};

// A row of stars, the first ones highlighted; the value (0-1) is the share of
// highlighted stars, set by touching along the row in whole stars.
class LXReaderRatingView : public UIView {
 public:
  explicit LXReaderRatingView(CGRect frame = CGRectZero);

  Ref<LXReaderRatingViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderRatingViewDelegate>& delegate) { delegate_ = delegate; }
  // 0 light, 1 dark.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  float value() const { return value_; }
  // Ignores a value within float epsilon of the current one, and NaN.
  void setValue(float value);
  uint64_t numberOfPentagrams() const { return pentagramLayers_.size(); }
  void setNumberOfPentagrams(uint64_t number);
  CGSize pentagramSize() const { return pentagramSize_; }
  void setPentagramSize(CGSize size);
  double pentagramSpacing() const { return pentagramSpacing_; }
  void setPentagramSpacing(double spacing);
  // round(n × value), kept within 0…n.
  uint64_t numberOfHighlightedPentagrams() const;
  // Sets the value to k / n; nothing without stars.
  void setNumberOfHighlightedPentagrams(uint64_t count);
  const Ref<LXReaderImmediatePanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  void setPentagramColor(Ref<UIColor> color, uint64_t style);
  void setHighlightedPentagramColor(Ref<UIColor> color, uint64_t style);
  Ref<UIColor> pentagramColorForStyle(uint64_t style) const;
  Ref<UIColor> highlightedPentagramColorForStyle(uint64_t style) const;
  Ref<UIColor> currentPentagramColor() const { return pentagramColorForStyle(style_); }
  Ref<UIColor> currentHighlightedPentagramColor() const { return highlightedPentagramColorForStyle(style_); }

  const std::vector<Ref<LXReaderRatingPentagramLayer>>& pentagramLayers() const { return pentagramLayers_; }

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void willMoveToWindow(UIWindow* newWindow) override;
  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderRatingView"; }

 private:
  void recolor();
  // Whether the touch at x changed the number of highlighted stars.
  bool updateValueForLocation(double x);
  void handlePan(UIGestureRecognizer& recognizer);

  Weak<LXReaderRatingViewDelegate> delegate_;
  uint64_t style_ = 0;
  float value_ = 0;
  CGSize pentagramSize_ = {25, 25};
  double pentagramSpacing_ = 4;
  std::map<uint64_t, Ref<UIColor>> pentagramColors_;
  std::map<uint64_t, Ref<UIColor>> highlightedPentagramColors_;
  std::vector<Ref<LXReaderRatingPentagramLayer>> pentagramLayers_;
  Ref<LXReaderImmediatePanGestureRecognizer> pan_;
};
