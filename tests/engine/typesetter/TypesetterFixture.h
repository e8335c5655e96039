/*
 * Gives the typesetter tests a small document to fill, lay out and draw. A test adds paragraphs
 * and images and adjusts styles, then calls typeset, which freezes the entity and builds a
 * typesetter over it. The test calls layout and create_page on that typesetter itself, and can
 * pass the pages to drawPage and samePixels to compare them byte for byte. The Document owns the
 * entity, the styles and the typesetter, so it has to outlive any reference typeset returned.
 */
#pragma once

// An entity, a style table and a typesetter over them, with the synthetic
// atom font (fixed advances, every glyph a bar) at 20 pixels per em.

#include <memory>
#include <string>

#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"
#include "engine/model/Entity.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"
#include "engine/typesetter/Typesetter.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace typesetter_test {

// Loaded on the first call and shared by all documents of the test program.
inline const utility::IntrusivePtr<font::Font>& atomFont() {
  static const auto font = systemFont(atomTestFontDirectory() + "/QorAtoms-Regular.ttf", 20);
  return font;
}

// Expects well-formed UTF-8: the lead byte alone decides how many bytes are taken. E4 B8 AD gives
// 4, then 0x138, then the single unit 0x4E2D.
inline std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0) cp = c & 7, n = 4;
    else if (c >= 0xE0) cp = c & 15, n = 3;
    else if (c >= 0xC0) cp = c & 31, n = 2;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 63);
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and whose lower ten give
      // 0xDE00.
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

class Document {
 public:
  Document() : last_resort(model::create_last_resort_style()), table(std::make_unique<model::StyleTable>()) {
    last_resort->font = atomFont();
    entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  }
  // The typesetter's source was built on the entity, so it goes first; left to the member
  // destructors it would go only after the release below.
  ~Document() {
    typesetter.reset();
    VTRelease(entity);
  }

  model::ParagraphStyle& paragraph_style() { return *last_resort->paragraph_style; }

  // A named style; the caller fills it before the first layout.
  model::Style& style(const std::string& name) {
    model::StyleRef style = model::create_style();
    model::Style& kept = *style;
    table->insert(name, std::move(style));
    return kept;
  }

  void paragraph(const std::string& text, const char* classes = nullptr) {
    const std::u16string units = utf16(text);
    entity->begin_paragraph(classes, model::kNone);
    entity->append_inline_text(nullptr, false, units.data(), units.size());
    entity->end_paragraph();
  }

  // A block image with caption paragraphs (none for an empty list).
  void image(double width, double height, double multiple_w, double multiple_h, uint32_t layout = 2,
             const std::vector<std::string>& caption = {}, const char* caption_classes = nullptr) {
    const double size[2] = {width, height};
    const double multiple[2] = {multiple_w, multiple_h};
    entity->begin_block_image(nullptr, caption_classes, "picture", size, multiple, layout, model::kNone);
    // Added between begin and end, these paragraphs become the image's captions instead of
    // paragraphs of the body.
    for (const std::string& text : caption) paragraph(text);
    entity->end_block_image();
  }

  // Ends the building of the entity, so all paragraphs and images come before it. A further call
  // replaces the typesetter, and references to the earlier one dangle. Laying out is left to the
  // caller, who may still change limits and flags.
  typesetter::Typesetter& typeset(uint64_t width, uint64_t height, uint8_t options = 3) {
    if (entity->is_mutable()) entity->make_immutable();
    typesetter = std::make_unique<typesetter::Typesetter>(std::make_unique<typesetter::EntityObjectSource>(*entity),
                                                          &table, last_resort);
    typesetter->width = width;
    typesetter->height = height;
    typesetter->options = options;
    return *typesetter;
  }

  model::StyleRef last_resort;
  std::unique_ptr<model::StyleTable> table;
  model::Entity* entity = nullptr;
  std::unique_ptr<typesetter::Typesetter> typesetter;
};

// Child i of a page, which the caller knows to be a line.
inline const typesetter::EntityNode_TextualLine& lineOf(const layout::Node& page, size_t i) {
  return static_cast<const typesetter::EntityNode_TextualLine&>(page.child(i));
}

// A white BGRA picture of a page, drawn with its lines in parallel or not.
inline utility::IntrusivePtr<graphics::MemoryBitmap> drawPage(typesetter::EntityNode_Page& page, uint64_t width,
                                                              uint64_t height, bool parallel = true) {
  auto bitmap = graphics::MemoryBitmap::create(width, height, width * 4, VTBitmapFormatBGRAPremultiplied, false, true);
  graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(bitmap));
  target.state().save();
  target.state().colour() = 0xFFFFFFFF;
  // White first, then black for the text, so that pixels no glyph touches have a defined value to
  // compare.
  target.fill_rect({0, 0}, {0, 0, double(width), double(height)});
  target.state().colour() = 0xFF000000;
  page.draws_lines_in_parallel = parallel;
  page.draw(target, {0, 0}, {0, 0, double(width), double(height)});
  target.state().restore();
  return bitmap;
}

// Rows are compared whole, including any bytes past the visible width, hence the check that the
// strides agree.
inline bool samePixels(graphics::Bitmap& a, graphics::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.bytes_per_row() != b.bytes_per_row()) return false;
  return std::memcmp(a.data(), b.data(), a.height() * a.bytes_per_row()) == 0;
}

}  // namespace typesetter_test
