#pragma once

// A colour in device RGB, components 0...1, alpha not premultiplied. A value:
// the kit's colours hand it out and contexts take it.
struct CGColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const CGColor&) const = default;

  static constexpr CGColor gray(double white, double alpha = 1) { return {white, white, white, alpha}; }
  static constexpr CGColor clear() { return {0, 0, 0, 0}; }
};
