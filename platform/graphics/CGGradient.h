#pragma once

#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGColor.h"

// Colour stops along 0...1 for gradient fills.
class CGGradient {
 public:
  // Stops at `locations`, or spread evenly from 0 to 1 when none are given;
  // nullptr without colours or when the counts differ.
  static Ref<CGGradient> create(std::vector<CGColor> colors, std::vector<double> locations = {});

  const std::vector<CGColor>& colors() const { return colors_; }
  const std::vector<double>& locations() const { return locations_; }

 private:
  CGGradient(std::vector<CGColor> colors, std::vector<double> locations)
      : colors_(std::move(colors)), locations_(std::move(locations)) {}

  std::vector<CGColor> colors_;
  std::vector<double> locations_;
};

enum CGGradientDrawingOptions : unsigned {
  kCGGradientDrawsBeforeStartLocation = 1 << 0,
  kCGGradientDrawsAfterEndLocation = 1 << 1,
};
