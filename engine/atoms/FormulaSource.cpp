/*
 * Turns a formula's source into laid-out text pieces that a line can break between, and picks the
 * font to show them in. The opening, source and closing are decoded into one code point buffer, so
 * a delimiter stays attached to the word beside it unless a blank separates them. A single pass
 * gathers words from that buffer and flushes them at blanks, before commands and at the end.
 */
#include "engine/atoms/FormulaSource.h"

#include <string>

#include "engine/base/FontRegistry.h"
#include "engine/base/GlyphRun.h"
#include "engine/math/FormulaLayout.h"

namespace veltrix::atoms {

using utility::IntrusivePtr;

namespace {

IntrusivePtr<layout::TextualLikeNode> text_piece(const std::vector<uint32_t>& code_points,
                                                 const IntrusivePtr<font::Font>& font) {
  auto run = utility::make_intrusive<layout::TextualRunNode>();
  run->font = font;
  run->set_code_points(code_points.data(), code_points.size());
  run->layout();
  return run;
}

bool is_blank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<IntrusivePtr<layout::TextualLikeNode>> formula_source_pieces(std::string_view source,
                                                                         std::string_view opening,
                                                                         std::string_view closing,
                                                                         IntrusivePtr<font::Font> font) {
  std::vector<uint32_t> text;
  latex::convert_utf8_to_utf32(opening, text);
  // Both bounds count code points of the decoded buffer, not bytes of the UTF-8 input.
  const size_t body_start = text.size();
  latex::convert_utf8_to_utf32(source, text);
  const size_t body_end = text.size();
  latex::convert_utf8_to_utf32(closing, text);
  // Blanks never become pieces; this measured width stands in for them as a right margin.
  const layout::Float space = text_piece({' '}, font)->frame.w;

  std::vector<IntrusivePtr<layout::TextualLikeNode>> pieces;
  std::vector<uint32_t> word;
  auto flush = [&](layout::Float after) {
    // Leading and repeated blanks arrive here with no word gathered, so they add neither an empty
    // piece nor extra margin.
    if (word.empty()) return;
    pieces.push_back(text_piece(word, font));
    pieces.back()->margin.right = after;
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_blank(text[i])) {
      flush(space);
      continue;
    }
    // A long source may also break before a command inside a word; never
    // right after the opening or before the closing.
    if (text[i] == '\\' && i > body_start && i < body_end && text[i - 1] != '\\') flush(0);
    word.push_back(text[i]);
  }
  flush(0);
  // A blank at the very end would otherwise leave a space's width behind the last piece.
  if (!pieces.empty()) pieces.back()->margin.right = 0;
  return pieces;
}

IntrusivePtr<font::Font> formula_source_font(const model::StyleTable* styles, const IntrusivePtr<font::Font>& text_font) {
  if (const model::Style* code = styles ? styles->find("-qor-inline-code") : nullptr; code && code->font) {
    return code->font;
  }
  // sized_face(0) below needs at least one face in the chain.
  if (!text_font || text_font->chain_size() == 0) return text_font;
  const font::SizedFontFace& face = text_font->sized_face(0);
  IntrusivePtr<font::SizedFontFace> mono = font::FontRegistry::shared().find_face(
      "DejaVuSansMono", true, face.point_size(), face.device_resolution(), face.backing_scale());
  if (!mono) return text_font;
  font::FontChain chain;
  chain.push_back(font::FontChainEntry{utility::CodePointSet(true), std::move(mono)});
  return utility::make_intrusive<font::Font>(std::move(chain), true);
}

}  // namespace veltrix::atoms
