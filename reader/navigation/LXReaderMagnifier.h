#pragma once

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

// The loupe artwork "ic_loupe" and its round window, per screen scale.
class _LXReaderMagnifierLoupeImage : public NSObject {
 public:
  // The description for a screen of that scale: 3x, 2x or 1x artwork.
  static Ref<_LXReaderMagnifierLoupeImage> loupeImageWithScale(double screenScale);
  _LXReaderMagnifierLoupeImage(double scale, CGRect contentRect) : scale_(scale), contentRect_(contentRect) {}

  // Looked up by name each time.
  Ref<UIImage> image() const;
  double scale() const { return scale_; }
  CGSize size() const { return {119, 119}; }
  // The round window where the enlarged page shows through, in points.
  CGRect contentRect() const { return contentRect_; }

 private:
  double scale_;
  CGRect contentRect_;
};

// Draws its target layer enlarged by the level about the point.
class _LXReaderMagnifierLayer : public CALayer {
 public:
  static Ref<_LXReaderMagnifierLayer> layer();
  _LXReaderMagnifierLayer();

  Ref<CALayer> target() const { return target_.lock(); }
  void setTarget(const Ref<CALayer>& target) { target_ = target; }
  double magnificationLevel() const { return magnificationLevel_; }
  void setMagnificationLevel(double level) { magnificationLevel_ = level; }
  // In the target layer's coordinates.
  CGPoint magnificationPoint() const { return magnificationPoint_; }
  void setMagnificationPoint(CGPoint point) { magnificationPoint_ = point; }

  void drawInContext(CGContext& context) override;

 private:
  Weak<CALayer> target_;
  double magnificationLevel_ = 0;
  CGPoint magnificationPoint_{};
};

// The round loupe that floats above the finger while a selection is dragged,
// showing the page about the touch point enlarged 1.2 times. It sits in the
// window of the view it magnifies and lets touches through. One shared instance.
class LXReaderMagnifier : public UIView {
 public:
  static Ref<LXReaderMagnifier> defaultMagnifier();
  static Ref<LXReaderMagnifier> create();
  LXReaderMagnifier();

  // Shows the loupe in the target's window (taking the target's background
  // colour for its disc when it has one) and moves it to the point.
  void beginMagnifyingTarget(const Ref<UIView>& target, CGPoint point, bool animated);
  void continueMagnifyingTarget(const Ref<UIView>& target, CGPoint point);
  // Takes the loupe off the screen; target, point and colours stay.
  void endMagnifying(bool animated);

  Ref<UIView> target() const { return target_.lock(); }
  void setTarget(const Ref<UIView>& target);
  // In the target's coordinates; the drawn centre is kept inside its bounds.
  CGPoint magnificationPoint() const { return magnificationPoint_; }
  void setMagnificationPoint(CGPoint point);
  double magnificationLevel() const { return magnificationLevel_; }
  void setMagnificationLevel(double level);
  // Where the loupe sits from the point; shows at the next repositioning.
  CGSize offset() const { return offset_; }
  void setOffset(CGSize offset) { offset_ = offset; }

  const Ref<_LXReaderMagnifierLayer>& magnifierLayer() const { return magnifierLayer_; }
  const Ref<CALayer>& backgroundLayer() const { return backgroundLayer_; }
  const Ref<CALayer>& loupeLayer() const { return loupeLayer_; }
  const Ref<_LXReaderMagnifierLoupeImage>& loupeImage() const { return loupeImage_; }

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  void didMoveToWindow() override;
  std::string className() const override { return "LXReaderMagnifier"; }

 private:
  void updateLoupeImage();
  void reposition();

  Ref<_LXReaderMagnifierLayer> magnifierLayer_;
  Ref<CALayer> backgroundLayer_;
  Ref<CALayer> loupeLayer_;
  Ref<_LXReaderMagnifierLoupeImage> loupeImage_;
  Weak<UIView> target_;
  double magnificationLevel_ = 0;
  CGPoint magnificationPoint_{};
  CGSize offset_{};
};
