#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class UIFontDescriptor;

// What a descriptor holds: a face by PostScript name, a size, and the
// descriptors consulted in order for characters the face lacks.
struct UIFontDescriptorAttributes {
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<std::vector<Ref<UIFontDescriptor>>> cascadeList;
};

// An immutable description of a font.
class UIFontDescriptor : public NSObject {
 public:
  explicit UIFontDescriptor(UIFontDescriptorAttributes attributes) : attributes_(std::move(attributes)) {}
  static Ref<UIFontDescriptor> fontDescriptorWithFontAttributes(UIFontDescriptorAttributes attributes);
  static Ref<UIFontDescriptor> fontDescriptorWithName(const std::string& name, double size);
  // A copy with the given attributes set over this one's.
  Ref<UIFontDescriptor> fontDescriptorByAddingAttributes(const UIFontDescriptorAttributes& attributes) const;

  const UIFontDescriptorAttributes& fontAttributes() const { return attributes_; }
  std::string postscriptName() const { return attributes_.name.value_or(""); }
  double pointSize() const { return attributes_.size.value_or(0); }
  // The face names in fallback order: this one's, then the cascade list's in turn.
  std::vector<std::string> faceNames() const;

 private:
  UIFontDescriptorAttributes attributes_;
};

// A font at a size: a chain of faces found through the font table. Text set in
// it uses the first mapped face that has a character.
class UIFont : public NSObject {
 public:
  static Ref<UIFont> fontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size);
  // Never nullptr: an unknown name falls back to the table's default face.
  static Ref<UIFont> fontWithName(const std::string& name, double size);
  // The platform's interface faces, followed by the CJK face.
  static Ref<UIFont> systemFontOfSize(double size);
  static Ref<UIFont> boldSystemFontOfSize(double size);
  static Ref<UIFont> italicSystemFontOfSize(double size);
  static double systemFontSize() { return 14; }
  static double labelFontSize() { return 17; }
  static double buttonFontSize() { return 18; }

  UIFont(Ref<UIFontDescriptor> descriptor, double size);
  Ref<UIFont> fontWithSize(double size) const;

  const Ref<UIFontDescriptor>& fontDescriptor() const { return descriptor_; }
  double pointSize() const { return size_; }
  // The first face name asked for, as given.
  std::string fontName() const { return descriptor_->postscriptName(); }
  // The family of the face that stands in for the first mapped name.
  std::string familyName() const;
  // The installed faces standing in, in fallback order (PostScript names).
  std::vector<std::string> mappedFaceNames() const;

  // Metrics of the first face, unhinted, in points; descender is negative.
  double ascender() const { return metrics().ascender; }
  double descender() const { return metrics().descender; }
  double lineHeight() const { return metrics().ascender - metrics().descender; }
  double leading() const { return 0; }

  bool isEqual(const UIFont& other) const;

 private:
  struct Metrics {
    double ascender = 0;
    double descender = 0;
  };
  const Metrics& metrics() const;

  Ref<UIFontDescriptor> descriptor_;
  double size_;
  mutable std::optional<Metrics> metrics_;
};
