#pragma once

#include <cstdint>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/LXReaderMaskImageLayer.h"

class LXReaderSlider;
class LXReaderImmediatePanGestureRecognizer;

// What a slider tells about a drag of its knob; every method optional.
class LXReaderSliderDelegate {
 public:
  virtual ~LXReaderSliderDelegate() = default;
  // Touch-down on the knob, before any movement.
  virtual void sliderWillBeginDragging(LXReaderSlider& /*slider*/) {}
  // Touch-up; also when the drag is cancelled or fails, so a begun drag always ends.
  virtual void sliderDidEndDragging(LXReaderSlider& /*slider*/) {}
  // After each change of the value by the drag.
  virtual void sliderDidDrag(LXReaderSlider& /*slider*/) {}
};

// The track: paints the whole track, then the filled part, clipped to its
// rounded shape, from the slider's geometry.
class LXReaderSliderTrackLayer : public CALayer {
 public:
  LXReaderSliderTrackLayer() = default;
  // The slider whose layer holds this one.
  LXReaderSlider* slider() const;
  void setBounds(CGRect bounds) override;
  void drawInContext(CGContext& context) override;
};

// The round knob.
class LXReaderSliderKnobLayer : public CALayer {
 public:
  LXReaderSliderKnobLayer();
  LXReaderSlider* slider() const;
  // Corner radius half the height, with a matching shadow path.
  void layoutSublayers() override;
};

// A horizontal slider drawn with layers: a track, a round knob and an optional
// mask image at each end. The knob is dragged (never tapped to a place); its
// position maps to a value from 0 to 1, observable as "value". Main thread only.
class LXReaderSlider : public UIView, public UIGestureRecognizerDelegate {
 public:
  // Touches are taken this far around a smaller knob.
  static constexpr double kMinimumHitSide = 44;

  static Ref<LXReaderSlider> create(CGRect frame = CGRectZero);
  explicit LXReaderSlider(CGRect frame);

  Ref<LXReaderSliderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderSliderDelegate>& delegate) { delegate_ = delegate; }
  float value() const { return value_; }
  // Stores without clamping and moves the knob; NaN is ignored. No delegate message.
  void setValue(float value);
  CGSize knobSize() const { return knobSize_; }
  void setKnobSize(CGSize size);
  double trackHeight() const { return trackHeight_; }
  void setTrackHeight(double height);
  double trackCornerRadius() const;
  void setTrackCornerRadius(double radius);
  const Ref<UIImage>& minimumValueMaskImage() const { return minimumValueMaskImage_; }
  void setMinimumValueMaskImage(const Ref<UIImage>& image);
  const Ref<UIImage>& maximumValueMaskImage() const { return maximumValueMaskImage_; }
  void setMaximumValueMaskImage(const Ref<UIImage>& image);
  UIEdgeInsets minimumValueImageEdgeInsets() const { return minimumValueImageEdgeInsets_; }
  void setMinimumValueImageEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets maximumValueImageEdgeInsets() const { return maximumValueImageEdgeInsets_; }
  void setMaximumValueImageEdgeInsets(UIEdgeInsets insets);
  const Ref<UIColor>& minimumTrackColor() const { return minimumTrackColor_; }
  void setMinimumTrackColor(const Ref<UIColor>& color);
  const Ref<UIColor>& maximumTrackColor() const { return maximumTrackColor_; }
  void setMaximumTrackColor(const Ref<UIColor>& color);
  const Ref<UIColor>& minimumValueImageColor() const { return minimumValueImageColor_; }
  void setMinimumValueImageColor(const Ref<UIColor>& color);
  const Ref<UIColor>& maximumValueImageColor() const { return maximumValueImageColor_; }
  void setMaximumValueImageColor(const Ref<UIColor>& color);
  // The knob layer's looks, read back from it.
  Ref<UIColor> knobColor() const;
  void setKnobColor(const Ref<UIColor>& color);
  Ref<UIColor> knobBorderColor() const;
  void setKnobBorderColor(const Ref<UIColor>& color);
  double knobBorderWidth() const;
  void setKnobBorderWidth(double width);
  // A colour sets the shadow opacity to 1, none to 0.
  Ref<UIColor> knobShadowColor() const;
  void setKnobShadowColor(const Ref<UIColor>& color);
  CGSize knobShadowOffset() const;
  void setKnobShadowOffset(CGSize offset);
  double knobShadowRadius() const;
  void setKnobShadowRadius(double radius);

  const Ref<UIGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
  const Ref<LXReaderSliderKnobLayer>& knobLayer() const { return knobLayer_; }
  const Ref<LXReaderSliderTrackLayer>& trackLayer() const { return trackLayer_; }
  const Ref<LXReaderMaskImageLayer>& minimumValueImageLayer() const { return minimumValueImageLayer_; }
  const Ref<LXReaderMaskImageLayer>& maximumValueImageLayer() const { return maximumValueImageLayer_; }

  // Geometry in the slider's coordinates (zero rectangles for missing images).
  CGRect minimumValueImageRectForBounds(CGRect bounds) const;
  CGRect maximumValueImageRectForBounds(CGRect bounds) const;
  CGRect trackRectForBounds(CGRect bounds) const;
  CGRect minimumTrackRectForBounds(CGRect bounds) const;
  CGRect maximumTrackRectForBounds(CGRect bounds) const { return trackRectForBounds(bounds); }
  CGRect knobRectForBounds(CGRect bounds) const;

  void layoutSubviews() override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderSlider"; }

 protected:
  void finishInit();

 private:
  bool updateValueWithPositionX(double x);
  void handlePanGestureRecognizer(UIGestureRecognizer& recognizer);
  void setImage(Ref<UIImage>& slot, Ref<LXReaderMaskImageLayer>& layer, const Ref<UIImage>& image,
                const Ref<UIColor>& color);
  void changeKnobLayer(const std::function<void(CALayer&)>& change) const;

  CGPoint knobDraggingOffset_{};
  bool dragging_ = false;
  float value_ = 0;
  Weak<LXReaderSliderDelegate> delegate_;
  double trackHeight_ = 0;
  Ref<UIImage> minimumValueMaskImage_;
  Ref<UIImage> maximumValueMaskImage_;
  Ref<UIColor> minimumTrackColor_;
  Ref<UIColor> maximumTrackColor_;
  Ref<UIColor> minimumValueImageColor_;
  Ref<UIColor> maximumValueImageColor_;
  Ref<UIGestureRecognizer> panGestureRecognizer_;
  Ref<LXReaderSliderKnobLayer> knobLayer_;
  Ref<LXReaderSliderTrackLayer> trackLayer_;
  Ref<LXReaderMaskImageLayer> minimumValueImageLayer_;
  Ref<LXReaderMaskImageLayer> maximumValueImageLayer_;
  CGSize knobSize_{};
  UIEdgeInsets minimumValueImageEdgeInsets_{};
  UIEdgeInsets maximumValueImageEdgeInsets_{};
};

// The settings panel's brightness control: a 30-point knob on a 5-point track
// between a small and a large sun, its track grey following the panel's style.
class LXReaderBrightnessSlider : public LXReaderSlider {
 public:
  static Ref<LXReaderBrightnessSlider> create(CGRect frame = CGRectZero);
  explicit LXReaderBrightnessSlider(CGRect frame);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  std::string className() const override { return "LXReaderBrightnessSlider"; }

 private:
  uint64_t style_ = 0;
};
