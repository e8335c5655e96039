/*
 * Builds gradient stops, or nullptr for unusable input; three colours without locations land at 0,
 * 0.5 and 1, a lone colour at 0.
 */
#include "platform/graphics/CGGradient.h"

Ref<CGGradient> CGGradient::create(std::vector<CGColor> colors, std::vector<double> locations) {
  if (colors.empty()) return nullptr;
  if (locations.empty()) {
    for (size_t i = 0; i < colors.size(); ++i) locations.push_back(colors.size() == 1 ? 0 : double(i) / (colors.size() - 1));
  }
  if (locations.size() != colors.size()) return nullptr;
  return Ref<CGGradient>(new CGGradient(std::move(colors), std::move(locations)));
}
