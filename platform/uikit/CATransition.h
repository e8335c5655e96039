#pragma once

#include <string>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/CAAnimation.h"

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";

// An animation between two looks of a layer: the picture of the layer when
// the transition is added, and the layer as it is drawn while the transition
// runs. Add it before changing the layer. Fade cross-fades; push slides both
// pictures the subtype's way; move-in slides the new one over the old; reveal
// slides the old one off the new. The slides are clipped to the bounds.
class CATransition : public CAAnimation {
 public:
  static Ref<CATransition> animation() { return std::make_shared<CATransition>(); }

  const std::string& type() const { return type_; }
  void setType(std::string type) { type_ = std::move(type); }
  const std::string& subtype() const { return subtype_; }
  void setSubtype(std::string subtype) { subtype_ = std::move(subtype); }
  // The part of the transition run, 0...1 each.
  double startProgress() const { return startProgress_; }
  void setStartProgress(double p) { startProgress_ = p; }
  double endProgress() const { return endProgress_; }
  void setEndProgress(double p) { endProgress_ = p; }
  // The picture the transition started from (set when it is added to a layer).
  const Ref<CGImage>& beforePicture() const { return before_; }

  Ref<CAAnimation> copy() const override;
  void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const override;
  std::vector<std::string> animatedKeyPaths() const override { return {"transition"}; }
  void addedToLayer(CALayer& layer) override;

 private:
  std::string type_ = kCATransitionFade;
  std::string subtype_;
  double startProgress_ = 0;
  double endProgress_ = 1;
  Ref<CGImage> before_;
};
