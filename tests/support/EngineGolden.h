#pragma once

// Engine pictures compared with goldens from the synthetic fonts (never from
// system fonts, whose metrics drift). Goldens are reviewed by eye;
// QOR_UPDATE_GOLDENS=1 writes the new picture over its golden first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/base/Bitmap.h"
#include "engine/bitmap/PNG.h"

// Fails unless the picture has the golden's size and at most one byte in a
// thousand differs from it by more than 16.
inline void expectLikeGolden(veltrix::graphics::Bitmap& drawn, const std::string& golden_path) {
  if (const char* update = std::getenv("QOR_UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
    veltrix::graphics::write_png(drawn, golden_path.c_str());
  }
  auto golden = veltrix::graphics::read_png(golden_path.c_str());
  ASSERT_TRUE(golden) << golden_path;
  ASSERT_EQ(drawn.width(), golden->width());
  ASSERT_EQ(drawn.height(), golden->height());
  const auto* a = static_cast<const uint8_t*>(drawn.data());
  const auto* b = static_cast<const uint8_t*>(golden->data());
  const size_t bytes = drawn.height() * drawn.bytes_per_row();
  size_t differing = 0;
  for (size_t i = 0; i < bytes; ++i) differing += std::abs(int(a[i]) - int(b[i])) > 16;
  EXPECT_LE(differing, bytes / 1000) << "pixels drawn away from the golden " << golden_path;
}
