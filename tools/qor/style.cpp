// qor style: the style a run resolves to under a style sheet.
//
// SHEET.json: {"last_resort": SETTINGS, "styles": {"name": SETTINGS, ...}} where
// SETTINGS may hold "vertical_alignment" ("baseline", "middle", "top" or a
// number), "text_decoration" (a list of "underline", "overline", "line-through",
// or a number), "foreground_color" and "background_color" ("#RRGGBB",
// "#AARRGGBB" or a number: the packed, premultiplied word), "corner_radius",
// "padding" (four numbers), "font" (PostScript names) with "size" (points,
// default 16), and "paragraph_style" (an object of the paragraph settings, by
// their names). Every setting goes through the engine's settings list, so
// out-of-range numbers draw the engine's warnings.
//
// CLASSES: class lists from the outermost container to the run itself,
// separated by ">" ("box > p, intro > em").
#include <rapidjson/document.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/VTFont.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/VTStyleSheet.h"
#include "tools/qor/Command.h"
#include "tools/qor/StyleSheetFile.h"

namespace style_command {
namespace {

using namespace veltrix::model;

const char* const kName = "style";

int run(const QorArguments& args);

const QorCommand kCommand{kName, "SHEET.json CLASSES",
                          "Print the style a run with these classes (containers first, \">\" between) resolves to",
                          run};
QorCommandRegistration registration(kCommand);

std::string edges(const EdgeInsets* insets) {
  if (!insets) return "none";
  char text[128];
  std::snprintf(text, sizeof text, "%g %g %g %g", insets->top, insets->right, insets->bottom, insets->left);
  return text;
}

template <typename T>
std::string hex_word(const T* value) {
  if (!value) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(*value));
  return text;
}

void print(const ResolvedStyle& style, const std::map<const veltrix::font::Font*, std::string>& font_names) {
  static const char* const kAlignments[] = {"baseline", "middle", "top"};
  static const char* const kTextAlignments[] = {"left", "right", "center", "justified"};
  static const char* const kModes[] = {"word-wrapping",   "char-wrapping",   "clipping",
                                       "truncating-head", "truncating-tail", "truncating-middle"};
  std::printf("vertical_alignment: %s\n", style.vertical_alignment ? kAlignments[*style.vertical_alignment] : "none");
  std::string decoration;
  if (style.text_decoration) {
    if (*style.text_decoration & kTextDecorationUnderline) decoration += " underline";
    if (*style.text_decoration & kTextDecorationOverline) decoration += " overline";
    if (*style.text_decoration & kTextDecorationLineThrough) decoration += " line-through";
    if (decoration.empty()) decoration = " plain";
  }
  std::printf("text_decoration:%s\n", style.text_decoration ? decoration.c_str() : " none");
  std::printf("foreground_color: %s\n", hex_word(style.foreground_color).c_str());
  std::printf("background_color: %s\n", hex_word(style.background_color).c_str());
  if (style.corner_radius) {
    std::printf("corner_radius: %g\n", *style.corner_radius);
  } else {
    std::printf("corner_radius: none\n");
  }
  std::printf("inset: %s\n", edges(style.inset).c_str());
  std::printf("padding: %s\n", edges(style.padding).c_str());
  auto font = style.font ? font_names.find(style.font.get()) : font_names.end();
  std::printf("font: %s\n", font != font_names.end() ? font->second.c_str() : "none");
  if (const ParagraphStyle* p = style.paragraph_style) {
    std::printf("paragraph_style: %s %s indents %g %g %g line_height %g %g spacing %g %g flags 0x%02x\n",
                kTextAlignments[p->text_alignment], kModes[p->line_break_mode], p->first_line_head_indent,
                p->head_indent, p->tail_indent, p->min_line_height_multiple, p->natural_line_height_multiple,
                p->paragraph_spacing_before, p->paragraph_spacing, p->flags);
  } else {
    std::printf("paragraph_style: none\n");
  }
  std::string flags;
  if (style.is_code()) flags += " code";
  if (style.is_headline()) flags += " headline";
  if (style.is_headline1()) flags += " headline1";
  std::printf("flags:%s\n", flags.empty() ? " none" : flags.c_str());
}

int run(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(kCommand);
  QorStyleSheet read;
  if (std::string failure = qorReadStyleSheet(args[0], 1, &read); !failure.empty()) return qorFailure(kName, failure);
  {
    // "a > b, c > d": containers a and b, c; the run's own list d.
    std::vector<ClassNames> lists;
    std::string classes = args[1];
    for (size_t start = 0;;) {
      size_t separator = classes.find('>', start);
      lists.push_back(parse_class_list(classes.substr(start, separator - start).c_str()));
      if (separator == std::string::npos) break;
      start = separator + 1;
    }
    std::vector<ClassList> stack(lists.begin(), lists.end() - 1);
    ResolvedStyle style;
    const StyleSheet& engine_sheet = *static_cast<StyleSheet*>(read.sheet);
    compute_style(&engine_sheet.table(), ClassStack(stack), ClassList(lists.back().data(), lists.back().size()),
                  engine_sheet.last_resort(), style);
    print(style, read.font_names);
    style = ResolvedStyle();
  }
  return 0;
}

}  // namespace
}  // namespace style_command
