#pragma once

#include <cstdint>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class DispatchQueue;
class LXReaderActivityIndicatorView;

// The spinner's ring: drawn once into its contents (again only when its size
// or colours change) and turned by the rotation animation.
class _LXReaderActivityIndicatorViewAnimatableLayer : public CALayer {
 public:
  _LXReaderActivityIndicatorViewAnimatableLayer();

  // The indicator that holds the layer.
  Ref<LXReaderActivityIndicatorView> view() const { return view_.lock(); }
  void setView(const Ref<LXReaderActivityIndicatorView>& view) { view_ = view; }

  void setBounds(CGRect bounds) override;
  // The conical gradient between the current start and end colours, through
  // the even-odd ring between the bounds' ellipse and the one inset by the
  // thickness.
  void drawInContext(CGContext& context) override;

  // Fills `bounds` of the context with the gradient: the end colour straight
  // right of the centre, the start colour straight left. Empty bounds draw
  // nothing.
  static void drawConicalGradient(CGContext& context, CGRect bounds, const Ref<UIColor>& startColor,
                                  const Ref<UIColor>& endColor, const std::string& queueName);
  // The colour packed as blue, green, red, alpha from the low byte up, each
  // component × 255 truncated, not premultiplied. Stops the process for a colour
  // of neither an RGB nor a grey space.
  static uint32_t packedColor(const UIColor& color);
  // Writes the gradient's pixels (32 bits each, `bytesPerRow` apart), row by
  // row on `queue` when given, else on the calling thread.
  static void fillConicalGradient(uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytesPerRow,
                                  uint32_t start, uint32_t end, DispatchQueue* queue);

  std::string className() const { return "_LXReaderActivityIndicatorViewAnimatableLayer"; }

 protected:
  Ref<CALayer> makePresentationCopy() const override;

 private:
  Weak<LXReaderActivityIndicatorView> view_;
};

// The app's spinner: a thin ring filled with a sweeping gradient turns around
// a standing image. Hidden while stopped unless told otherwise. Style 0 suits
// light backgrounds, 1 dark ones. Main thread only.
class LXReaderActivityIndicatorView : public UIView {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static Ref<LXReaderActivityIndicatorView> create(CGRect frame = CGRectZero) {
    return make<LXReaderActivityIndicatorView>(frame);
  }
  LXReaderActivityIndicatorView(Token, CGRect frame);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The flag alone: no animation is added or removed.
  void setAnimating(bool animating);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  // 0 or 1: which of each pair of colours is used.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const Ref<UIImage>& image() const { return image_; }
  void setImage(Ref<UIImage> image);
  // Room around the image, counted only in the intrinsic size.
  UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets);
  double thickness() const { return thickness_; }
  void setThickness(double thickness);
  // Radians a second; the sign turns the ring the other way. A running
  // animation restarts at the new speed.
  double angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(double velocity);
  // Seconds a turn: 2π / |angular velocity|. Observable as "duration".
  double duration() const;

  void setImageTintColor(Ref<UIColor> color, uint64_t style);
  void setStartColor(Ref<UIColor> color, uint64_t style);
  void setEndColor(Ref<UIColor> color, uint64_t style);
  Ref<UIColor> imageTintColorForStyle(uint64_t style) const;
  Ref<UIColor> startColorForStyle(uint64_t style) const;
  Ref<UIColor> endColorForStyle(uint64_t style) const;
  Ref<UIColor> currentImageTintColor() const { return imageTintColorForStyle(style_); }
  Ref<UIColor> currentStartColor() const { return startColorForStyle(style_); }
  Ref<UIColor> currentEndColor() const { return endColorForStyle(style_); }

  const Ref<_LXReaderActivityIndicatorViewAnimatableLayer>& animatableLayer() const { return animatableLayer_; }

  // A square of ceil(2 × thickness + the image's larger side with its insets).
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void didMoveToWindow() override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "LXReaderActivityIndicatorView"; }
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  Value valueForKey(const std::string& key) const override;

 protected:
  // The look every new indicator starts with, applied by the factory before
  // the indicator is used; subclasses give their own.
  virtual void applyAppearanceDefaults();

  template <class V>
  static Ref<V> make(CGRect frame) {
    Ref<V> view = std::make_shared<V>(Token{}, frame);
    view->finishInit();
    return view;
  }

 private:
  void finishInit();
  void updateHidden();
  void addRotationAnimation();

  Ref<_LXReaderActivityIndicatorViewAnimatableLayer> animatableLayer_;
  Ref<UIColor> imageTintColors_[2];
  Ref<UIColor> startColors_[2];
  Ref<UIColor> endColors_[2];
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  uint64_t style_ = 0;
  Ref<UIImage> image_;
  UIEdgeInsets imageEdgeInsets_{};
  double thickness_ = 0;
  double angularVelocity_ = 0;
};
