#pragma once

// Fonts, bitmaps and pixel probes for the typesetter's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/base/Bitmap.h"
#include "engine/base/Font.h"
#include "engine/base/FontFile.h"
#include "engine/bitmap/PNG.h"
#include "engine/render/Path.h"
#include "tests/fixtures/fonts/TestFonts.h"

namespace typesetter_test {

using namespace veltrix;

// A one-face Font of a font file at a point size (72 dpi: points are pixels).
inline utility::IntrusivePtr<font::Font> systemFont(const std::string& path, uint64_t pointSize) {
  auto file = utility::make_intrusive<font::FontFile>(path.c_str());
  EXPECT_GE(file->face_count(), 1u) << path;
  font::FontChain chain;
  chain.push_back({utility::CodePointSet(true), utility::make_intrusive<font::SizedFontFace>(file->face(0), pointSize, 72, 1)});
  return utility::make_intrusive<font::Font>(std::move(chain), false);
}

// The synthetic QorTest face at 20 pixels per em.
inline const utility::IntrusivePtr<font::Font>& testFont() {
  static const auto font = systemFont(testFontPath("QorTest-Regular.ttf"), 20);
  return font;
}

// A black grey bitmap; drawn in white, its bytes are the coverage.
inline utility::IntrusivePtr<graphics::MemoryBitmap> greyBitmap(uint64_t width, uint64_t height) {
  return graphics::MemoryBitmap::create(width, height, width, VTBitmapFormatGrey, false, true);
}

// Coverage of pixel (x, y), y growing upward from the bottom row.
inline int coverage(graphics::Bitmap& bitmap, uint64_t x, uint64_t y) {
  const auto* row = static_cast<const uint8_t*>(bitmap.data()) + (bitmap.height() - 1 - y) * bitmap.bytes_per_row();
  return row[x];
}

// The smallest rectangle (y upward) holding every inked pixel; empty when none.
inline graphics::Rect inkBox(graphics::Bitmap& bitmap) {
  uint64_t left = bitmap.width(), bottom = bitmap.height(), right = 0, top = 0;
  for (uint64_t y = 0; y < bitmap.height(); ++y)
    for (uint64_t x = 0; x < bitmap.width(); ++x) {
      if (coverage(bitmap, x, y) == 0) continue;
      left = std::min(left, x), bottom = std::min(bottom, y), right = std::max(right, x + 1), top = std::max(top, y + 1);
    }
  if (right == 0) return {};
  return {double(left), double(bottom), double(right - left), double(top - bottom)};
}

// Writes a drawing into the directory named by QOR_TEST_PICTURES, when set,
// for a person to look at.
inline void writeArtifact(graphics::Bitmap& bitmap, const std::string& name) {
  const char* directory = std::getenv("QOR_TEST_PICTURES");
  if (directory != nullptr) graphics::write_png(bitmap, (std::string(directory) + "/" + name).c_str());
}

}  // namespace typesetter_test
