// qor_pages: the layout stage of `qor typeset` alone, as a whole process beside
// `pango_pager --layout-only`: the text file (one paragraph a line) laid out
// in DejaVu Sans 16 at 72 dpi, justified, and every page built, nothing drawn.
//
// usage: qor_pages [--width W] [--height H] TEXT_FILE

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bench/BenchTexts.h"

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
  bench_texts::Text entity(text, false);
  std::string().swap(text);  // the entity holds the text now, as in qor typeset
  auto typesetter = entity.typesetter(width, height);
  typesetter->keeps_word_breaks = true;  // as qor typeset, which builds every page once
  if (!typesetter->layout()) {
    std::fprintf(stderr, "qor_pages: the text could not be laid out\n");
    return 1;
  }
  const uint64_t pages = typesetter->number_of_pages();
  uint64_t lines = 0;
  for (uint64_t index = 0; index < pages; ++index) {
    auto page = typesetter->create_page(index);
    if (page == nullptr) {
      std::fprintf(stderr, "qor_pages: page %llu could not be built\n", static_cast<unsigned long long>(index + 1));
      return 1;
    }
    lines += page->child_count();
  }
  std::printf("%llu lines, %llu pages in %.1f ms\n", static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(pages),
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  return 0;
}
