#include "engine/typesetter/PageWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/typesetter/LineAtomBuilder.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using typesetter::PageWindows;
using typesetter::Typesetter;

constexpr uint64_t kWidth = 300;
constexpr uint64_t kHeight = 200;

// How every paragraph is set: one style for all, as a text of plain lines has.
struct Setting {
  const char* what;
  float spacing_before = 0;  // em
  float spacing_after = 0;
  double margin_top = 0, padding_top = 0, padding_bottom = 0;
};

// A typesetter over the paragraphs, laid out, with the style table and the
// entity it reads kept alive beside it.
std::shared_ptr<Typesetter> layout(const std::vector<std::string>& paragraphs, const Setting& setting) {
  auto document = std::make_shared<Document>();
  model::ParagraphStyle& style = document->paragraph_style();
  style.paragraph_spacing_before = setting.spacing_before;
  style.paragraph_spacing = setting.spacing_after;
  *document->last_resort->inset = {setting.margin_top, 0, 0, 0};
  *document->last_resort->padding = {setting.padding_top, 0, setting.padding_bottom, 0};
  for (const std::string& text : paragraphs) document->paragraph(text);
  Typesetter& typesetter = document->typeset(kWidth, kHeight);
  if (!typesetter.layout()) return nullptr;
  return std::shared_ptr<Typesetter>(document, &typesetter);
}

// Paragraphs of one to about eight lines, a few of which set nothing or end a page.
std::vector<std::string> mixedParagraphs(int count) {
  std::vector<std::string> paragraphs;
  for (int i = 0; i < count; ++i) {
    if (i % 37 == 36) {
      paragraphs.push_back(i % 2 ? "\f" : "   ");
      continue;
    }
    std::string text = "paragraph " + std::to_string(i);
    for (int word = 0; word < (i * 7) % 40; ++word) text += " word" + std::to_string(word % 5);
    paragraphs.push_back(text);
  }
  return paragraphs;
}

struct LaidOutPages {
  std::vector<std::shared_ptr<Typesetter>> typesetters;  // the page nodes point into them
  std::vector<utility::IntrusivePtr<typesetter::EntityNode_Page>> pages;
  std::vector<std::vector<typesetter::VerticalItem>> items;  // each page's, paragraphs counted in the whole text
};

void addPage(LaidOutPages& out, const std::shared_ptr<Typesetter>& typesetter, uint64_t page, uint64_t first_paragraph) {
  const typesetter::PageRecord record = typesetter->page_list->page_at(page);
  std::vector<typesetter::VerticalItem> items(record.first, record.first + record.count);
  // Glue and penalties name no paragraph.
  for (typesetter::VerticalItem& item : items) {
    if (item.kind == typesetter::VerticalItemKind::Box) item.paragraph_index += uint32_t(first_paragraph);
  }
  out.items.push_back(std::move(items));
  out.pages.push_back(typesetter->create_page(page));
}

LaidOutPages wholePages(const std::vector<std::string>& paragraphs, const Setting& setting) {
  LaidOutPages out;
  std::shared_ptr<Typesetter> typesetter = layout(paragraphs, setting);
  EXPECT_NE(typesetter, nullptr);
  if (typesetter == nullptr) return out;
  for (uint64_t page = 0; page < typesetter->number_of_pages(); ++page) addPage(out, typesetter, page, 0);
  out.typesetters.push_back(typesetter);
  return out;
}

// The pages by windows of `window_length` bytes; `laid_out` gets the first
// paragraph and the count of each window laid out.
LaidOutPages windowedPages(const std::vector<std::string>& paragraphs, const Setting& setting,
                           uint64_t window_length, std::vector<std::pair<uint64_t, uint64_t>>* laid_out = nullptr) {
  std::vector<uint64_t> lengths;
  for (const std::string& text : paragraphs) lengths.push_back(text.size());
  uint64_t first_paragraph = 0;
  PageWindows windows(std::move(lengths), window_length, [&](uint64_t first, uint64_t count) {
    if (laid_out) laid_out->push_back({first, count});
    first_paragraph = first;
    return layout({paragraphs.begin() + int64_t(first), paragraphs.begin() + int64_t(first + count)}, setting);
  });
  LaidOutPages out;
  while (!windows.done()) {
    PageWindows::Window window;
    EXPECT_TRUE(windows.next(&window));
    if (window.typesetter == nullptr) break;
    EXPECT_EQ(window.first_page, out.pages.size());
    for (uint64_t page = 0; page < window.pages; ++page) addPage(out, window.typesetter, page, first_paragraph);
    out.typesetters.push_back(window.typesetter);
  }
  EXPECT_EQ(windows.pages(), out.pages.size());
  return out;
}

bool sameItem(const typesetter::VerticalItem& a, const typesetter::VerticalItem& b) {
  return a.kind == b.kind && a.value == b.value && a.paragraph_index == b.paragraph_index &&
         a.line_index == b.line_index && a.text_length == b.text_length && a.height == b.height &&
         a.stretch == b.stretch && a.shrink == b.shrink;
}

// Pixel for pixel too when `draw`.
void expectSamePages(const LaidOutPages& whole, const LaidOutPages& windowed, const std::string& what,
                     bool draw = true) {
  ASSERT_EQ(windowed.pages.size(), whole.pages.size()) << what;
  for (size_t page = 0; page < whole.pages.size(); ++page) {
    const auto& a = whole.items[page];
    const auto& b = windowed.items[page];
    ASSERT_TRUE(a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameItem))
        << what << ": the items of page " << page;
    ASSERT_NE(whole.pages[page], nullptr);
    ASSERT_NE(windowed.pages[page], nullptr);
    if (!draw) continue;
    auto drawn = drawPage(*whole.pages[page], kWidth, kHeight + 40);
    auto drawn_in_windows = drawPage(*windowed.pages[page], kWidth, kHeight + 40);
    EXPECT_TRUE(samePixels(*drawn, *drawn_in_windows)) << what << ": the pixels of page " << page;
  }
}

// Whatever the window, the pages are those of the whole text, item for item and
// (drawn for one window length) pixel for pixel.
TEST(PageWindowsTest, ThePagesAreThoseOfTheWholeText) {
  const Setting settings[] = {
      {"plain lines"},
      {"space above and below each paragraph", 0.8f, 0.5f},
      {"more space above than below", 1.5f, 0.2f},
      {"a margin and padding", 0, 0.3f, 0.6, 0.25, 0.4},
  };
  const std::vector<std::string> paragraphs = mixedParagraphs(300);
  for (const Setting& setting : settings) {
    const LaidOutPages whole = wholePages(paragraphs, setting);
    ASSERT_GT(whole.pages.size(), 40u) << setting.what;
    for (const uint64_t window : {1u, 300u, 2000u, 1u << 20}) {
      expectSamePages(whole, windowedPages(paragraphs, setting, window),
                      std::string(setting.what) + ", windows of " + std::to_string(window), window == 300);
    }
  }
}

// A window lays out what it was given and the paragraphs of the page it gives
// back, so what is held stays near a window whatever the text's length.
TEST(PageWindowsTest, EachWindowHoldsAboutItsLength) {
  std::vector<std::string> paragraphs(3000, "a paragraph of a line or two of words that wrap");
  std::vector<std::pair<uint64_t, uint64_t>> laid_out;
  const LaidOutPages windowed = windowedPages(paragraphs, {"plain"}, 2000, &laid_out);
  EXPECT_GT(laid_out.size(), 30u);
  const uint64_t per_window = 2000 / paragraphs[0].size() + 1;
  for (const auto& [first, count] : laid_out) EXPECT_LE(count, per_window) << "paragraphs laid out in one window";
  expectSamePages(wholePages(paragraphs, {"plain"}), windowed, "short paragraphs", false);
}

// A paragraph longer than many windows grows the window, to twice the text
// laid out each time, until a page starts a paragraph or the text ends.
TEST(PageWindowsTest, AParagraphLongerThanAWindowGrowsIt) {
  std::string long_paragraph = "the long one";
  for (int word = 0; word < 3000; ++word) long_paragraph += " word";
  std::vector<std::string> paragraphs = {"first", long_paragraph};
  for (int i = 0; i < 40; ++i) paragraphs.push_back("after it, paragraph " + std::to_string(i) + " of a few words");
  for (const uint64_t window : {1u, 100u}) {
    std::vector<std::pair<uint64_t, uint64_t>> laid_out;
    const LaidOutPages windowed = windowedPages(paragraphs, {"plain"}, window, &laid_out);
    expectSamePages(wholePages(paragraphs, {"plain"}), windowed, "a long paragraph");
    uint64_t text = 0, text_laid_out = 0;
    for (const std::string& paragraph : paragraphs) text += paragraph.size();
    for (const auto& [first, count] : laid_out) {
      for (uint64_t k = first; k < first + count; ++k) text_laid_out += paragraphs[k].size();
    }
    EXPECT_LE(text_laid_out, 3 * text) << "growing stays linear, windows of " << window;
  }
}

TEST(PageWindowsTest, AWindowThatCannotBeLaidOutFailsTheNext) {
  PageWindows windows({10, 10, 10}, 10, [](uint64_t, uint64_t) { return std::shared_ptr<Typesetter>(); });
  PageWindows::Window window;
  EXPECT_FALSE(windows.next(&window));
  EXPECT_EQ(window.typesetter, nullptr);
  EXPECT_FALSE(windows.done());
}

}  // namespace
