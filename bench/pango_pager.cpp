// pango_pager: the peer `qor typeset` is measured against, doing the same work
// on Pango and cairo. It reads a UTF-8 text file (one paragraph a line, empty
// lines skipped), lays each paragraph out with Pango at the page width, stacks
// the lines into pages of the page height (a line goes whole to the next page
// when it does not fit) as the engine stacks them, a line's height apart (the
// font's ascender, descender and typographic line gap: the same pages), draws
// each page with cairo into a picture with the same margin and writes it as
// page-NNNN.png: with the project's PNG writer, or with cairo's own under
// --cairo-png. --layout-only lays out and paginates without drawing or
// writing anything.
//
// usage: pango_pager [--width W] [--height H] [--align left|right|center|justify]
//                    [--font "DESCRIPTION"] [--cairo-png] [--layout-only] TEXT_FILE [OUT_DIR]
//
// The defaults are those of `qor typeset`: 400 x 600 points, left aligned,
// DejaVu Sans 16 at 72 dpi, a 16-point margin.

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/PNGEncoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMargin = 16;  // points around the text area, as in `qor typeset`

struct Options {
  int width = 400;
  int height = 600;
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  bool justify = false;
  std::string font = "DejaVu Sans 16";
  bool cairoPNG = false;
  bool layoutOnly = false;
  std::string text;
  std::string outDirectory;
};

// One line placed on a page: the layout keeps it alive until the page is drawn.
struct PlacedLine {
  PangoLayout* layout;
  PangoLayoutLine* line;
  double x;         // of the line's origin, from the text area's left edge
  double baseline;  // from the page's top edge of the text area
};

int usage() {
  std::fprintf(stderr,
               "usage: pango_pager [--width W] [--height H] [--align left|right|center|justify] [--font DESCRIPTION] "
               "[--cairo-png] [--layout-only] TEXT_FILE [OUT_DIR]\n");
  return 2;
}

bool readSide(const char* text, int high, int* side) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > high) return false;
  *side = int(value);
  return true;
}

bool readOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    bool hasValue = i + 1 < argc;
    if (argument == "--width" && hasValue) {
      if (!readSide(argv[++i], 4096, &options->width)) return false;
    } else if (argument == "--height" && hasValue) {
      if (!readSide(argv[++i], 8192, &options->height)) return false;
    } else if (argument == "--align" && hasValue) {
      std::string_view name = argv[++i];
      options->justify = name == "justify";
      if (name == "left" || name == "justify") options->alignment = PANGO_ALIGN_LEFT;
      else if (name == "right") options->alignment = PANGO_ALIGN_RIGHT;
      else if (name == "center") options->alignment = PANGO_ALIGN_CENTER;
      else return false;
    } else if (argument == "--font" && hasValue) {
      options->font = argv[++i];
    } else if (argument == "--cairo-png") {
      options->cairoPNG = true;
    } else if (argument == "--layout-only") {
      options->layoutOnly = true;
    } else if (argument.starts_with("--")) {
      return false;
    } else {
      operands.emplace_back(argument);
    }
  }
  if (operands.size() != (options->layoutOnly ? 1u : 2u) && operands.size() != 2) return false;
  options->text = operands[0];
  if (operands.size() == 2) options->outDirectory = operands[1];
  return true;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

class Pager {
 public:
  explicit Pager(const Options& options) : options_(options) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    context_ = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context_, 72);
    font_ = pango_font_description_from_string(options.font.c_str());
    measureLines();
    pictureWidth_ = options.width + 2 * kMargin;
    pictureHeight_ = options.height + 2 * kMargin;
    if (!options.layoutOnly) {
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pictureWidth_, pictureHeight_);
      cairo_ = cairo_create(surface_);
    }
  }
  ~Pager() {
    for (PlacedLine& placed : page_) g_object_unref(placed.layout);
    if (cairo_) cairo_destroy(cairo_);
    if (surface_) cairo_surface_destroy(surface_);
    pango_font_description_free(font_);
    g_object_unref(context_);
  }
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // Lays the paragraph out and places its lines, finishing pages as they fill.
  bool addParagraph(std::string_view text) {
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, font_);
    pango_layout_set_width(layout, options_.width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_alignment(layout, options_.alignment);
    pango_layout_set_justify(layout, options_.justify);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    bool placed = true;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
      const double top = double(logical.y) / PANGO_SCALE;
      const double height = lineHeight_ > 0 ? lineHeight_ : double(logical.height) / PANGO_SCALE;
      const double baseline =
          lineHeight_ > 0 ? ascender_ : double(pango_layout_iter_get_baseline(iterator)) / PANGO_SCALE - top;
      // A line taller than the page still goes on a page of its own.
      if (!page_.empty() && pageHeight_ + height > options_.height && !finishPage()) {
        placed = false;
        break;
      }
      g_object_ref(layout);
      page_.push_back({layout, pango_layout_iter_get_line_readonly(iterator), double(logical.x) / PANGO_SCALE,
                       pageHeight_ + baseline});
      pageHeight_ += height;
      ++lines_;
    } while (pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
    g_object_unref(layout);
    return placed;
  }

  // The last page, if it holds anything.
  bool finish() { return page_.empty() || finishPage(); }

  long lines() const { return lines_; }
  long pages() const { return pages_; }

 private:
  bool finishPage() {
    ++pages_;
    bool written = options_.layoutOnly || drawPage();
    for (PlacedLine& placed : page_) g_object_unref(placed.layout);
    page_.clear();
    pageHeight_ = 0;
    return written;
  }

  // The font's line height as the engine takes it: the horizontal header's
  // ascender and descender and the OS/2 table's typographic line gap.
  void measureLines() {
    PangoFont* font = pango_context_load_font(context_, font_);
    if (!font) return;
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    const double pixels = double(pango_font_description_get_size(font_)) / PANGO_SCALE / hb_face_get_upem(face);
    auto field = [face](hb_tag_t table, unsigned offset) {
      hb_blob_t* blob = hb_face_reference_table(face, table);
      unsigned length = 0;
      const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob, &length));
      const int value = length >= offset + 2 ? int16_t((data[offset] << 8) | data[offset + 1]) : 0;
      hb_blob_destroy(blob);
      return value;
    };
    ascender_ = field(HB_TAG('h', 'h', 'e', 'a'), 4) * pixels;
    const double descender = -field(HB_TAG('h', 'h', 'e', 'a'), 6) * pixels;
    lineHeight_ = ascender_ + descender + field(HB_TAG('O', 'S', '/', '2'), 72) * pixels;
    g_object_unref(font);
  }

  bool drawPage() {
    cairo_set_source_rgb(cairo_, 1, 1, 1);
    cairo_paint(cairo_);
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    for (const PlacedLine& placed : page_) {
      cairo_move_to(cairo_, kMargin + placed.x, kMargin + placed.baseline);
      pango_cairo_show_layout_line(cairo_, placed.line);
    }
    cairo_surface_flush(surface_);
    char name[32];
    std::snprintf(name, sizeof name, "/page-%04ld.png", pages_);
    const std::string path = options_.outDirectory + name;
    if (options_.cairoPNG) return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
    // cairo's ARGB32 lies in memory blue first on a little-endian machine.
    PNGPixels pixels{cairo_image_surface_get_data(surface_),         size_t(pictureWidth_),
                     size_t(pictureHeight_),                         size_t(cairo_image_surface_get_stride(surface_)),
                     PNGColour::RGBA,                                true};
    return writePNGFile(pixels, path.c_str());
  }

  const Options& options_;
  PangoContext* context_ = nullptr;
  PangoFontDescription* font_ = nullptr;
  double ascender_ = 0;    // pixels from a line's top to its baseline
  double lineHeight_ = 0;  // pixels from one line's top to the next's (0: Pango's own)
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;

  std::vector<PlacedLine> page_;  // the lines of the page being filled
  double pageHeight_ = 0;
  long lines_ = 0;
  long pages_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!readOptions(argc, argv, &options)) return usage();
  std::ifstream file(options.text, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "pango_pager: cannot read %s\n", options.text.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  const Clock::time_point start = Clock::now();
  Pager pager(options);
  long paragraphs = 0;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    ++paragraphs;
    if (!pager.addParagraph(line)) {
      std::fprintf(stderr, "pango_pager: cannot write page %ld into %s\n", pager.pages(), options.outDirectory.c_str());
      return 1;
    }
  }
  if (!pager.finish()) {
    std::fprintf(stderr, "pango_pager: cannot write page %ld into %s\n", pager.pages(), options.outDirectory.c_str());
    return 1;
  }
  std::printf("%ld paragraphs, %ld lines, %ld pages in %.1f ms\n", paragraphs, pager.lines(), pager.pages(),
              milliseconds(Clock::now() - start));
  return 0;
}
