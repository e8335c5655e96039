#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/bitmap/PNG.h"
#include "tests/support/EngineGolden.h"
#include "engine/typesetter/Typesetter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using typesetter::Typesetter;

// The BGRA word of pixel (x, y), y upward.
uint32_t pixel(graphics::Bitmap& bitmap, uint64_t x, uint64_t y) {
  const auto* row = static_cast<const uint8_t*>(bitmap.data()) + (bitmap.height() - 1 - y) * bitmap.bytes_per_row();
  uint32_t word;
  std::memcpy(&word, row + 4 * x, 4);
  return word;
}

// A code block paragraph between Latin and CJK text.
void mixedDocument(Document& document) {
  model::Style& code = document.style("-qor-code");
  code.background_color = std::make_unique<uint32_t>(0xFF34383A);
  code.foreground_color = std::make_unique<uint32_t>(0xFFFFFFFF);
  code.corner_radius = std::make_unique<double>(6.0);
  code.padding = std::make_unique<model::EdgeInsets>(model::EdgeInsets{0.5, 0.5, 0.5, 0.5});
  document.paragraph("latin words set in lines of bars and 中文日本語 ideographs in between");
  document.paragraph("int main() { return 0; } // code", "-qor-code");
  document.paragraph("中文日本語中文日本語中文日本語。");
}

TEST(PagePainting, APageOfLatinCJKAndACodeBlockLooksLikeTheGolden) {
  Document document;
  mixedDocument(document);
  Typesetter& typesetter = document.typeset(240, 400);
  ASSERT_TRUE(typesetter.layout());
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  auto drawn = drawPage(*page, 240, uint64_t(page->frame.h));
  writeArtifact(*drawn, "page-latin-cjk-code.png");
  expectLikeGolden(*drawn, sourceDir() + "/tests/fixtures/typesetter/page-latin-cjk-code.png");
}

// Glyph edges, the code block's rounded corners and its border blend over
// an opaque page: every pixel of it stays opaque.
TEST(PagePainting, AnOpaquePageStaysOpaqueUnderEveryEdge) {
  Document document;
  mixedDocument(document);
  Typesetter& typesetter = document.typeset(240, 400);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  auto drawn = drawPage(*page, 240, uint64_t(page->frame.h));
  size_t translucent = 0, partlyInked = 0;
  for (uint64_t y = 0; y < drawn->height(); ++y) {
    for (uint64_t x = 0; x < drawn->width(); ++x) {
      const uint32_t word = pixel(*drawn, x, y);
      translucent += (word >> 24) != 0xFF;
      const uint32_t blue = word & 0xFF;
      partlyInked += blue != 0 && blue != 0xFF;
    }
  }
  EXPECT_GT(partlyInked, 100u);  // the page has edges to look at
  EXPECT_EQ(translucent, 0u);
}

TEST(PagePainting, ACodeBlockGetsOneRoundedFillAndARingOfItsBorderColour) {
  Document document;
  mixedDocument(document);
  Typesetter& typesetter = document.typeset(240, 400);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  auto drawn = drawPage(*page, 240, uint64_t(page->frame.h));
  // The code paragraph's lines: find its background rectangle in page coordinates.
  double left = 1e9, right = -1e9, top = -1e9, bottom = 1e9;
  for (size_t i = 0; i < page->child_count(); ++i) {
    const auto& line = static_cast<const typesetter::EntityNode_TextualLine&>(page->child(i));
    if (line.paragraph_index != 1) continue;
    left = std::min(left, line.frame.x + line.background_rect.x);
    right = std::max(right, line.frame.x + line.background_rect.x + line.background_rect.w);
    bottom = std::min(bottom, line.frame.y + line.background_rect.y);
    top = std::max(top, line.frame.y + line.background_rect.y + line.background_rect.h);
  }
  ASSERT_LT(left, right);
  const uint64_t middle_y = uint64_t((top + bottom) / 2);
  EXPECT_EQ(pixel(*drawn, uint64_t(left), middle_y), 0xFF171717u) << "the left border";
  EXPECT_EQ(pixel(*drawn, uint64_t(right) - 1, middle_y), 0xFF171717u) << "the right border";
  EXPECT_EQ(pixel(*drawn, uint64_t(left) + 2, middle_y), 0xFF34383Au) << "the background inside";
  EXPECT_EQ(pixel(*drawn, uint64_t(left + right) / 2, uint64_t(top) - 1), 0xFF171717u) << "the top border";
  // Rounded corners leave the corner pixel itself unpainted.
  EXPECT_EQ(pixel(*drawn, uint64_t(left), uint64_t(top) - 1), 0xFFFFFFFFu);
}

TEST(PagePainting, LinesDrawnInParallelGiveTheSerialPageByteForByte) {
  // Half-transparent text, underlined and overlined, on lines packed so
  // tightly that ink and bars of neighbours share pixel rows: the order of
  // blending shows in every shared pixel.
  Document document;
  model::Style& red = document.style("red");
  red.foreground_color = std::make_unique<uint32_t>(0x80800000);
  red.text_decoration = std::make_unique<uint8_t>(typesetter::kDecorationUnderline | typesetter::kDecorationOverline);
  model::Style& blue = document.style("blue");
  blue.foreground_color = std::make_unique<uint32_t>(0xFF0000FF);
  for (int i = 0; i < 12; ++i) {
    document.paragraph("gyp jqy abc 中文日本語 gyp jqy abc 中文 gyp jqy abc 日本語 gyp jqy", "red");
    document.paragraph("abc 中文 gyp jqy abc 日本語", "blue");
  }
  Typesetter& typesetter = document.typeset(200, 2000);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->child_count(), 10u);
  // Pack the lines eight pixels apart, closer than their ink is tall.
  for (size_t i = 0; i < page->child_count(); ++i) page->child(i).frame.y = 8.0 * double(i);
  const uint64_t height = uint64_t(8 * page->child_count()) + 40;
  auto serial = drawPage(*page, 200, height, false);
  for (int round = 0; round < 8; ++round) {
    auto parallel = drawPage(*page, 200, height, true);
    ASSERT_TRUE(samePixels(*serial, *parallel)) << "round " << round;
  }
  writeArtifact(*serial, "page-tight-lines.png");
}

// How `qor typeset` works through a book: each job builds the next page under
// a lock (the typesetter serves one thread at a time) and draws it while
// others build and draw theirs. Every page comes out as when drawn alone.
TEST(PagePainting, PagesBuiltInTurnAndDrawnAtOnceLookAsWhenDrawnAlone) {
  Document document;
  for (int i = 0; i < 40; ++i) {
    document.paragraph("gyp jqy abc 中文日本語 gyp jqy abc 中文 gyp jqy abc 日本語 gyp jqy abc words " +
                       std::to_string(i));
  }
  Typesetter& typesetter = document.typeset(220, 160);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  ASSERT_GE(pages, 8u);
  std::vector<utility::IntrusivePtr<graphics::MemoryBitmap>> alone;
  for (uint64_t k = 0; k < pages; ++k) {
    auto page = typesetter.create_page(k);
    ASSERT_NE(page, nullptr);
    alone.push_back(drawPage(*page, 220, 200, false));
  }
  std::mutex typesetter_mutex;
  uint64_t next = 0;
  std::vector<char> same(pages, 0);
  DispatchQueue::global(DispatchQueuePriority::High)->apply(pages, [&](size_t) {
    uint64_t index;
    utility::IntrusivePtr<typesetter::EntityNode_Page> page;
    {
      std::lock_guard lock(typesetter_mutex);
      index = next++;
      page = typesetter.create_page(index);
    }
    if (page != nullptr) same[index] = samePixels(*drawPage(*page, 220, 200, false), *alone[index]);
  });
  for (uint64_t k = 0; k < pages; ++k) EXPECT_TRUE(same[k]) << "page " << k + 1;
}

TEST(PagePainting, APageWithoutLinesDrawsNothing) {
  typesetter::EntityNode_Page page;
  auto drawn = drawPage(page, 8, 8);
  for (uint64_t y = 0; y < 8; ++y)
    for (uint64_t x = 0; x < 8; ++x) EXPECT_EQ(pixel(*drawn, x, y), 0xFFFFFFFFu);
}

}  // namespace
