#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGColor.h"

// An immutable colour. Made from RGB, white or hue-saturation-brightness
// components (each 0...1, clamped); all of them are kept as RGB.
class UIColor : public NSObject {
 public:
  static Ref<UIColor> colorWithRed(double red, double green, double blue, double alpha);
  static Ref<UIColor> colorWithWhite(double white, double alpha);
  static Ref<UIColor> colorWithHue(double hue, double saturation, double brightness, double alpha);
  static Ref<UIColor> colorWithCGColor(const ::CGColor& color);

  static Ref<UIColor> blackColor();
  static Ref<UIColor> darkGrayColor();   // white 1/3
  static Ref<UIColor> lightGrayColor();  // white 2/3
  static Ref<UIColor> whiteColor();
  static Ref<UIColor> grayColor();  // white 0.5
  static Ref<UIColor> redColor();
  static Ref<UIColor> greenColor();
  static Ref<UIColor> blueColor();
  static Ref<UIColor> cyanColor();
  static Ref<UIColor> yellowColor();
  static Ref<UIColor> magentaColor();
  static Ref<UIColor> orangeColor();  // 1, 0.5, 0
  static Ref<UIColor> purpleColor();  // 0.5, 0, 0.5
  static Ref<UIColor> brownColor();   // 0.6, 0.4, 0.2
  static Ref<UIColor> clearColor();

  explicit UIColor(const ::CGColor& color) : color_(color) {}

  ::CGColor CGColor() const { return color_; }
  double alpha() const { return color_.alpha; }
  Ref<UIColor> colorWithAlphaComponent(double alpha) const;

  // The components of the colour; always true, as every colour is RGB here.
  bool getRed(double* red, double* green, double* blue, double* alpha) const;
  // White is the luma of the RGB components.
  bool getWhite(double* white, double* alpha) const;
  bool getHue(double* hue, double* saturation, double* brightness, double* alpha) const;

  bool isEqual(const UIColor& other) const { return color_ == other.color_; }
  // "UIColor RGBA r g b a"
  std::string description() const;

  // Makes the colour the fill (setFill), stroke (setStroke) or both (set) of
  // the current graphics context; nothing without one.
  void set() const;
  void setFill() const;
  void setStroke() const;

 private:
  ::CGColor color_;
};

// Both nullptr, or equal colours.
bool UIColorsEqual(const Ref<UIColor>& a, const Ref<UIColor>& b);
