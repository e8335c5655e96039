// qor_pages: the layout stage of `qor typeset` alone, as a whole process beside
// `pango_pager --layout-only`: the text file (one paragraph a line) laid out
// in DejaVu Sans 16 at 72 dpi, justified, a window of paragraphs at a time as
// qor typeset does, and every page built, nothing drawn.
//
// usage: qor_pages [--width W] [--height H] TEXT_FILE

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchTexts.h"
#include "engine/typesetter/PageWindows.h"

using namespace veltrix;

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  uint64_t width = 400, height = 600;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--width" && i + 1 < argc) width = std::strtoull(argv[++i], nullptr, 10);
    else if (argument == "--height" && i + 1 < argc) height = std::strtoull(argv[++i], nullptr, 10);
    else if (!path && !argument.starts_with("--")) path = argv[i];
    else path = nullptr, i = argc;
  }
  if (!path || width == 0 || height == 0) {
    std::fprintf(stderr, "usage: qor_pages [--width W] [--height H] TEXT_FILE\n");
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "qor_pages: cannot read %s\n", path);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  const Clock::time_point start = Clock::now();
  // A window of paragraphs at a time, as qor typeset lays out a text.
  std::vector<std::string_view> paragraphs = bench_texts::linesOf(text);
  std::erase_if(paragraphs, [](std::string_view line) { return line.empty(); });
  std::vector<uint64_t> lengths;
  for (const std::string_view paragraph : paragraphs) lengths.push_back(paragraph.size());
  bench_texts::Style style;
  typesetter::PageWindows windows(
      std::move(lengths), typesetter::PageWindows::kWindowLength,
      [&](uint64_t first, uint64_t count) -> std::shared_ptr<typesetter::Typesetter> {
        const std::span<const std::string_view> window(paragraphs.data() + first, count);
        uint64_t bytes = 0;
        for (const std::string_view paragraph : window) bytes += paragraph.size();
        model::Entity* entity = bench_texts::makeEntity(window, bytes);
        std::shared_ptr<typesetter::Typesetter> typesetter = style.typesetter(*entity, width, height);
        VTRelease(entity);  // the source holds it
        typesetter->keeps_word_breaks = true;  // as qor typeset, which builds every page once
        if (!typesetter->layout()) return nullptr;
        return typesetter;
      });
  uint64_t pages = 0, lines = 0;
  while (!windows.done()) {
    typesetter::PageWindows::Window window;
    if (!windows.next(&window)) {
      std::fprintf(stderr, "qor_pages: the text could not be laid out\n");
      return 1;
    }
    for (uint64_t index = 0; index < window.pages; ++index) {
      auto page = window.typesetter->create_page(index);
      if (page == nullptr) {
        std::fprintf(stderr, "qor_pages: page %llu could not be built\n",
                     static_cast<unsigned long long>(pages + index + 1));
        return 1;
      }
      lines += page->child_count();
    }
    pages += window.pages;
  }
  std::printf("%llu lines, %llu pages in %.1f ms\n", static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(pages),
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  return 0;
}
