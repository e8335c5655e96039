#include "platform/uikit/UIFont.h"

#include <cmath>

#include "platform/uikit/TextEngine.h"

Ref<UIFontDescriptor> UIFontDescriptor::fontDescriptorWithFontAttributes(UIFontDescriptorAttributes attributes) {
  return std::make_shared<UIFontDescriptor>(std::move(attributes));
}

Ref<UIFontDescriptor> UIFontDescriptor::fontDescriptorWithName(const std::string& name, double size) {
  return fontDescriptorWithFontAttributes({name, size, std::nullopt});
}

Ref<UIFontDescriptor> UIFontDescriptor::fontDescriptorByAddingAttributes(const UIFontDescriptorAttributes& added) const {
  UIFontDescriptorAttributes merged = attributes_;
  if (added.name) merged.name = added.name;
  if (added.size) merged.size = added.size;
  if (added.cascadeList) merged.cascadeList = added.cascadeList;
  return fontDescriptorWithFontAttributes(std::move(merged));
}

std::vector<std::string> UIFontDescriptor::faceNames() const {
  std::vector<std::string> names;
  if (attributes_.name) names.push_back(*attributes_.name);
  // Cascade entries contribute their own names only: a list of lists is flattened one level.
  if (attributes_.cascadeList) {
    for (const Ref<UIFontDescriptor>& entry : *attributes_.cascadeList) {
      if (entry && entry->attributes_.name) names.push_back(*entry->attributes_.name);
    }
  }
  return names;
}

UIFont::UIFont(Ref<UIFontDescriptor> descriptor, double size)
    : descriptor_(descriptor ? std::move(descriptor) : UIFontDescriptor::fontDescriptorWithName("", size)),
      size_(std::isfinite(size) && size > 0 ? size : 0) {}

Ref<UIFont> UIFont::fontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size) {
  // A size of 0 keeps the descriptor's own.
  if (size <= 0 && descriptor) size = descriptor->pointSize();
  return std::make_shared<UIFont>(descriptor, size);
}

Ref<UIFont> UIFont::fontWithName(const std::string& name, double size) {
  return fontWithDescriptor(UIFontDescriptor::fontDescriptorWithName(name, size), size);
}

namespace {

Ref<UIFontDescriptor> cascade(std::vector<std::string> names) {
  std::vector<Ref<UIFontDescriptor>> rest;
  for (size_t i = 1; i < names.size(); ++i) rest.push_back(UIFontDescriptor::fontDescriptorWithFontAttributes({names[i], {}, {}}));
  return UIFontDescriptor::fontDescriptorWithFontAttributes({names[0], {}, rest});
}

}  // namespace

Ref<UIFont> UIFont::systemFontOfSize(double size) {
  static const Ref<UIFontDescriptor> descriptor = cascade({"HelveticaNeue", "HiraginoSansGB-W3"});
  return fontWithDescriptor(descriptor, size);
}

Ref<UIFont> UIFont::boldSystemFontOfSize(double size) {
  static const Ref<UIFontDescriptor> descriptor = cascade({"HelveticaNeue-Bold", "HiraginoSansGB-W6"});
  return fontWithDescriptor(descriptor, size);
}

Ref<UIFont> UIFont::italicSystemFontOfSize(double size) {
  static const Ref<UIFontDescriptor> descriptor = cascade({"HelveticaNeue-Italic", "HiraginoSansGB-W3"});
  return fontWithDescriptor(descriptor, size);
}

Ref<UIFont> UIFont::fontWithSize(double size) const { return fontWithDescriptor(descriptor_, size); }

std::vector<std::string> UIFont::mappedFaceNames() const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  std::vector<std::string> faces;
  for (const std::string& name : descriptor_->faceNames()) {
    if (const textengine::Face* face = textengine::faceForName(name)) faces.push_back(face->postscriptName);
  }
  if (faces.empty()) faces.push_back(textengine::defaultFace().postscriptName);
  return faces;
}

std::string UIFont::familyName() const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  for (const std::string& name : descriptor_->faceNames()) {
    if (const textengine::Face* face = textengine::faceForName(name)) return face->family;
  }
  return textengine::defaultFace().family;
}

const UIFont::Metrics& UIFont::metrics() const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  if (metrics_) return *metrics_;
  PangoFontDescription* description = textengine::describe(*this);
  PangoFontMetrics* fontMetrics = pango_context_get_metrics(textengine::context(), description, nullptr);
  metrics_ = Metrics{pango_font_metrics_get_ascent(fontMetrics) / double(PANGO_SCALE),
                     -pango_font_metrics_get_descent(fontMetrics) / double(PANGO_SCALE)};
  pango_font_metrics_unref(fontMetrics);
  pango_font_description_free(description);
  return *metrics_;
}

bool UIFont::isEqual(const UIFont& other) const {
  return size_ == other.size_ && descriptor_->faceNames() == other.descriptor_->faceNames();
}
