#pragma once

// Texts for the engine's benchmarks: files under resources/texts/ of
// QOR_SOURCE_DIR (default: the working directory) made into entities set in
// DejaVu Sans 16 px, justified.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/VTFont.h"
#include "engine/model/Entity.h"
#include "engine/typesetter/Typesetter.h"
#include "platform/foundation/Unicode.h"

namespace bench_texts {

using namespace veltrix;

inline std::string readText(const std::string& name) {
  const char* root = std::getenv("QOR_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/resources/texts/" + name, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// The style the texts are set in.
struct Style {
  model::StyleRef last_resort;
  std::unique_ptr<model::StyleTable> table = std::make_unique<model::StyleTable>();

  Style() {
    last_resort = model::create_last_resort_style();
    if (VTFont* font = VTFontCreateWithName("DejaVuSans", 16, 72, 1)) {
      last_resort->font = font->font_ref();
      VTRelease(font);
    }
    last_resort->paragraph_style->text_alignment = model::kTextAlignmentJustified;
  }

  std::unique_ptr<typesetter::Typesetter> typesetter(model::Entity& entity, uint64_t width, uint64_t height) {
    auto t = std::make_unique<typesetter::Typesetter>(std::make_unique<typesetter::EntityObjectSource>(entity), &table,
                                                      last_resort);
    t->width = width;
    t->height = height;
    return t;
  }
};

// An entity of the paragraphs (UTF-8, `bytes` in all), the empty ones left out; the caller releases it.
template <typename Paragraphs>
model::Entity* makeEntity(const Paragraphs& paragraphs, size_t bytes) {
  model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  // A UTF-8 byte never makes more than one UTF-16 unit (a malformed one becomes one U+FFFD).
  entity->reserve_text(bytes);
  for (const std::string_view paragraph : paragraphs) {
    const std::u16string units = utf8ToUtf16Lossy(paragraph);
    if (units.empty()) continue;
    entity->begin_paragraph(nullptr, model::kNone);
    entity->append_inline_text(nullptr, false, units.data(), units.size());
    entity->end_paragraph();
  }
  entity->make_immutable();
  return entity;
}

// The lines of a text, empty ones included.
inline std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

struct Text : Style {
  model::Entity* entity = nullptr;

  // One paragraph per line, or the whole text as one paragraph.
  Text(const std::string& utf8, bool one_paragraph) {
    // One paragraph: the line breaks read as spaces, in a copy of the text.
    std::string joined;
    if (one_paragraph) {
      joined = utf8;
      std::replace(joined.begin(), joined.end(), '\n', ' ');
    }
    const std::string_view all = one_paragraph ? std::string_view(joined) : std::string_view(utf8);
    entity = makeEntity(linesOf(all), all.size());
  }
  ~Text() { VTRelease(entity); }

  std::unique_ptr<typesetter::Typesetter> typesetter(uint64_t width, uint64_t height) {
    return Style::typesetter(*entity, width, height);
  }
};

}  // namespace bench_texts
