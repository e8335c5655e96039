#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/math/Formula.h"

namespace veltrix::latex {

// What a stretched delimiter must reach.
struct DelimiterRequest {
  uint32_t code_point = 0;
  uint64_t width = 0;   // of the enclosed node; changes nothing
  uint64_t height = 0;  // pixels the delimiter should reach
  uint64_t font_size = 0;  // points of the current style
};

// The STIX fonts for one point size, device resolution and backing scale, with
// a Font per math face and point size and one per stretched delimiter, each
// built once. Thread-safe: pieces of a formula are laid out under the formula
// lock but its fonts are read on whichever thread draws a line.
class MathFontSet : public utility::RefCountedObject {
 public:
  MathFontSet(uint64_t size, uint64_t resolution, uint64_t backing_scale)
      : size(size), resolution(resolution), backing_scale(backing_scale) {}

  // The font of a math face (0 to 4) at round(scale × size) points.
  utility::IntrusivePtr<font::Font> font(uint32_t face, double scale);
  // The cached font under (face, point size), or null.
  utility::IntrusivePtr<font::Font> cached_font(uint32_t face, uint64_t point_size);
  void store_font(uint32_t face, uint64_t point_size, utility::IntrusivePtr<font::Font> font);
  // The size variant of a delimiter for the request, built on first use of its
  // face and point size.
  utility::IntrusivePtr<font::Font> delimiter_font(const DelimiterRequest& request);
  // One code point from a named size face (an accent's wide form), built on
  // first use; the font of make_variant_font.
  utility::IntrusivePtr<font::Font> variant_font(uint32_t code_point, const char* face_name, uint64_t point_size);

  const uint64_t size;        // points of ordinary formula text
  const uint64_t resolution;  // dots per inch
  const uint64_t backing_scale;

 private:
  std::mutex mutex_;
  std::map<std::pair<uint32_t, uint64_t>, utility::IntrusivePtr<font::Font>> fonts_;
  // Size variants by code point, face and point size.
  std::map<std::tuple<uint32_t, std::string_view, uint64_t>, utility::IntrusivePtr<font::Font>> delimiters_;
};

// The handle callers hold.
class FontSet final : public LaTeXObject {
 public:
  explicit FontSet(utility::IntrusivePtr<MathFontSet> set) : set_(std::move(set)) {}
  bool is_formula() const override { return false; }
  bool is_font_set() const override { return true; }
  MathFontSet& set() const { return *set_; }
  const utility::IntrusivePtr<MathFontSet>& set_ref() const { return set_; }

 private:
  utility::IntrusivePtr<MathFontSet> set_;
};

// This thread's set when it was made for exactly these values, else a new one
// that replaces it in the thread's slot. Never null.
utility::IntrusivePtr<FontSet> font_set_for(uint64_t size, uint64_t resolution, uint64_t backing_scale);
// The point size of a math font at a scale: round(scale × size), at least 1
// and at most kMaximumMathScale × size.
inline constexpr uint64_t kMaximumMathScale = 8;
uint64_t math_point_size(const MathFontSet& set, double scale);

// A new set, after the STIX files are registered.
utility::IntrusivePtr<FontSet> make_font_set(uint64_t size, uint64_t resolution, uint64_t backing_scale);
// A set one point smaller with empty caches.
utility::IntrusivePtr<MathFontSet> make_smaller_font_set(const MathFontSet& set);

// Builds the fallback chain of a math face at scale × size points and caches it.
// A face outside 0 to 4 stops the process.
utility::IntrusivePtr<font::Font> build_math_font(MathFontSet& set, uint32_t face, double scale);

// The size-face name the chain's size-symbol entry takes at a scale.
const char* size_symbol_face_name(double scale, bool bold);

// The Font of a stretched delimiter: "STIXGeneral-Regular" for U+203E (the
// metric face), then the chosen size variant for the code point alone. A code
// point without a variant table stops the process.
utility::IntrusivePtr<font::Font> make_extensible_delimiter(uint64_t resolution, uint64_t backing_scale,
                                                           const DelimiterRequest& request);
// "STIXGeneral-Regular" for U+203E (the metric face), then the named face for
// the code point alone, both at the point size.
utility::IntrusivePtr<font::Font> make_variant_font(uint64_t resolution, uint64_t backing_scale, uint32_t code_point,
                                                   const char* face_name, uint64_t point_size);
// The variant and point size make_extensible_delimiter picks, for inspection.
struct DelimiterChoice {
  const char* face_name;
  uint64_t point_size;
};
DelimiterChoice choose_delimiter_variant(uint64_t resolution, uint64_t backing_scale, const DelimiterRequest& request);
bool has_delimiter_variants(uint32_t code_point);

// Registers the 29 STIX files under the resource directory once per process.
void ensure_math_fonts_loaded();
void load_math_fonts();
// Files registered so far by load_math_fonts (29 once loaded).
uint64_t math_font_files_registered();

}  // namespace veltrix::latex
