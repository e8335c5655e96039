#pragma once

// Paragraphs for atom-building tests: content trees made by hand over a UTF-16
// text, styles over the synthetic fonts of make_atom_test_fonts.py (20 pixels
// per em: U+2005 is 5 px wide, a space 4, a to z 10 each, ideographs 20), and
// atoms written as short strings so that expected lists read as tables.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/atoms/AtomBuilder.h"
#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/FontFile.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/Style.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/TempDir.h"

namespace atoms_test {

using namespace veltrix;

// A one-face Font of a font file, no system fallbacks.
inline utility::IntrusivePtr<font::Font> fontOfFile(const std::string& path, uint64_t pointSize = 20) {
  auto fontFile = utility::make_intrusive<font::FontFile>(path.c_str());
  EXPECT_GE(fontFile->face_count(), 1u);
  font::FontChain chain;
  chain.push_back({utility::CodePointSet(true),
                   utility::make_intrusive<font::SizedFontFace>(fontFile->face(0), pointSize, 72, 1)});
  return utility::make_intrusive<font::Font>(std::move(chain), false);
}

// A one-face Font of an atom test font file ("QorAtoms-Regular.ttf").
inline utility::IntrusivePtr<font::Font> atomFont(const std::string& file = "QorAtoms-Regular.ttf",
                                                  uint64_t pointSize = 20) {
  return fontOfFile(atomTestFontDirectory() + "/" + file, pointSize);
}

// One atom as text: "B 3+1 w10" (box at 3 of length 1, width 10; " a5" for an
// adjustment), "G w4 +1 -1" (glue width, stretch, shrink), "P 0", "P 500 f w5".
inline std::string describe(const atoms::Atom& atom) {
  char line[64];
  switch (atom.kind()) {
    case atoms::AtomKind::Box:
      std::snprintf(line, sizeof line, "B %u+%u w%d", atom.start(), atom.length(), atom.width);
      if (atom.adjust() != 0) return std::string(line) + " a" + std::to_string(atom.adjust());
      return line;
    case atoms::AtomKind::Glue:
      std::snprintf(line, sizeof line, "G w%d %+d %+d", atom.width, atom.stretch(), atom.shrink());
      return line;
    case atoms::AtomKind::Penalty:
      std::snprintf(line, sizeof line, "P %d", atom.value());
      if (atom.flagged() || atom.width != 0) return std::string(line) + (atom.flagged() ? " f" : "") + " w" + std::to_string(atom.width);
      return line;
  }
  return "?";
}

template <typename List>
std::vector<std::string> describe(const List& atoms) {
  std::vector<std::string> lines;
  for (const auto& atom : atoms) lines.push_back(describe(atom));
  return lines;
}

// Expected lists are written with these groups spread in.
using Lines = std::vector<std::string>;
inline Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Left/right breakable space on the 5 px U+2005 (k 1, X 5) with natural width w.
inline Lines ragged(int width = 0) { return {"G w0 +5 +0", "P 0", "G w" + std::to_string(width) + " -5 +0"}; }
// Left/right space U+0020 (4 px: k 1, X 4).
inline Lines space() { return {"G w0 +4 +0", "P 0", "G w4 -4 +0"}; }
inline Lines paragraphEnd() { return {"G w0 +32767 +0", "P -1000"}; }

inline model::ClassNames names(std::initializer_list<std::string_view> list) {
  model::ClassNames result;
  for (auto name : list) result.push_back(model::ByteString(name.data(), name.size()));
  return result;
}

// A paragraph under construction: its text and its root container.
struct Paragraph {
  std::u16string text;
  utility::IntrusivePtr<model::EntityStyledNode> root = model::make_node<model::EntityStyledNode>();

  model::EntityContainerNode& container(model::EntityContainerNode* parent) { return parent ? *parent : *root; }

  model::EntityTextNode& addText(std::u16string_view run, model::ClassNames classes = {},
                                 uint8_t kindByte = model::kTextKindByte, model::EntityContainerNode* parent = nullptr) {
    auto node = model::make_node<model::EntityTextNode>(kindByte);
    node->range = {text.size(), run.size()};
    node->class_names = std::move(classes);
    text.append(run);
    model::EntityTextNode& result = *node;
    container(parent).children.push_back(node);
    return result;
  }
  model::EntityLaTeXNode& addFormula(std::u16string_view source, uint8_t kindByte = model::kLaTeXKindByte) {
    auto node = model::make_node<model::EntityLaTeXNode>(kindByte);
    node->range = {text.size(), source.size()};
    text.append(source);
    model::EntityLaTeXNode& result = *node;
    root->children.push_back(node);
    return result;
  }
  model::EntityImageNode& addImage(uint64_t width, model::ClassNames classes = {},
                                   uint8_t kindByte = model::kInlineImageKindByte) {
    auto node = model::make_node<model::EntityImageNode>(kindByte);
    node->width = width;
    node->height = 10;
    node->class_names = std::move(classes);
    model::EntityImageNode& result = *node;
    root->children.push_back(node);
    return result;
  }
  model::EntityStyledNode& addContainer(model::ClassNames classes = {}, model::EntityContainerNode* parent = nullptr) {
    auto node = model::make_node<model::EntityStyledNode>();
    node->class_names = std::move(classes);
    model::EntityStyledNode& result = *node;
    container(parent).children.push_back(node);
    return result;
  }
};

// Named styles and a last-resort style with the test font.
struct Sheet {
  std::unique_ptr<model::StyleTable> table = std::make_unique<model::StyleTable>();
  model::StyleRef last_resort = model::create_last_resort_style();

  explicit Sheet(utility::IntrusivePtr<font::Font> font = atomFont()) { last_resort->font = std::move(font); }
  model::Style& add(std::string_view name) {
    model::StyleRef style = model::create_style();
    model::Style& result = *style;
    table->insert(name, std::move(style));
    return result;
  }
  model::ParagraphStyle& paragraph() { return *last_resort->paragraph_style; }
};

// Paragraph flags for a builder run without a sheet-level paragraph style.
struct Flags {
  model::TextAlignment alignment = model::kTextAlignmentLeft;
  bool hyphenation = false;
  bool cjk_latin_spaces = false;
  bool tailorable = true;
  bool url = true;
  bool email = true;
  uint64_t indent = 0;
};

// The builder for `paragraph` set up as line breaking sets it up.
struct Build {
  atoms::ParagraphLineBreakInfo info;
  atoms::ClassStackBuffer stack;
  atoms::atom_builder builder;

  Build(const Paragraph& paragraph, const Sheet& sheet, const Flags& flags = {}) {
    builder.line_break_info = &info;
    builder.root = paragraph.root.get();
    builder.text = reinterpret_cast<const uint16_t*>(paragraph.text.data());
    builder.text_length = paragraph.text.size();
    builder.styles = &sheet.table;
    builder.fallback_style = sheet.last_resort;
    builder.class_stack = &stack;
    builder.first_line_indent = flags.indent;
    builder.alignment = flags.alignment;
    builder.allows_hyphenation = flags.hyphenation;
    builder.cjk_latin_spaces = flags.cjk_latin_spaces;
    builder.tailorable_ideographic_words = flags.tailorable;
    builder.detect_url = flags.url;
    builder.detect_email = flags.email;
  }
  // Sets the current font as a text node would, for calling one operation alone.
  void useFont(utility::IntrusivePtr<font::Font> font, bool code = false) {
    builder.font = std::move(font);
    builder.code_run = code;
    builder.whole_word_boxes = !code;
  }
  Lines build() {
    builder.build();
    return describe(info.atoms);
  }
  Lines atoms() const { return describe(info.atoms); }
};

// A one-run paragraph of `text` built as line breaking builds it, with the
// sheet's paragraph style.
struct BuiltParagraph {
  Paragraph paragraph;
  atoms::ParagraphLineBreakInfo info;
  bool built = false;

  BuiltParagraph(const Sheet& sheet, std::u16string_view text) {
    paragraph.addText(text);
    atoms::ClassStackBuffer stack;
    built = atoms::build_paragraph_atoms(*paragraph.root, units(), paragraph.text.size(), &sheet.table,
                                         sheet.last_resort, stack, info);
  }
  const uint16_t* units() const { return reinterpret_cast<const uint16_t*>(paragraph.text.data()); }
};

// The atoms of a one-run paragraph of `text`.
inline Lines atomsOf(std::u16string_view text, const Flags& flags = {}, Sheet* sheet = nullptr) {
  Sheet fallback;
  Paragraph paragraph;
  paragraph.addText(text);
  Build build(paragraph, sheet ? *sheet : fallback, flags);
  return build.build();
}

}  // namespace atoms_test
