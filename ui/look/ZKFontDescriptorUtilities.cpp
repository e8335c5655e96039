/*
 * Turns an ordered list of face names into one descriptor, the first name as the face itself and
 * the rest as fallbacks: A, B, C gives A with the cascade B, C.
 */
#include "ui/look/ZKFontDescriptorUtilities.h"

Ref<UIFontDescriptor> zk_fontDescriptorWithNames(const std::vector<std::string>& names) {
  if (names.empty()) return nullptr;
  UIFontDescriptorAttributes first;
  first.name = names.front();
  // A single name leaves the cascade list unset.
  if (names.size() == 1) return UIFontDescriptor::fontDescriptorWithFontAttributes(first);
  std::vector<Ref<UIFontDescriptor>> cascade;
  cascade.reserve(names.size() - 1);
  for (size_t i = 1; i < names.size(); ++i) {
    UIFontDescriptorAttributes attributes;
    attributes.name = names[i];
    cascade.push_back(UIFontDescriptor::fontDescriptorWithFontAttributes(attributes));
  }
  first.cascadeList = std::move(cascade);
  return UIFontDescriptor::fontDescriptorWithFontAttributes(first);
}
