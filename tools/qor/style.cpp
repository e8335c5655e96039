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
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/VTFont.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/VTStyleSheet.h"
#include "tools/qor/Command.h"
#include "tools/qor/JsonFile.h"

namespace {

using namespace veltrix::model;

const char* const kName = "style";

int run(const QorArguments& args);

const QorCommand kCommand{kName, "SHEET.json CLASSES",
                          "Print the style a run with these classes (containers first, \">\" between) resolves to",
                          run};
QorCommandRegistration registration(kCommand);

// One settings list with storage for its values, which must stay put while the
// list is handed to the engine.
class SettingsList {
 public:
  std::vector<VTStyleSetting> entries;

  template <typename T>
  void add(uint32_t specifier, const T& value) {
    auto stored = std::make_shared<T>(value);
    values_.push_back(stored);
    entries.push_back({specifier, sizeof(T), stored.get()});
  }
  void add_nested(uint32_t specifier, std::unique_ptr<SettingsList> nested) {
    entries.push_back({specifier, nested->entries.size() * sizeof(VTStyleSetting), nested->entries.data()});
    nested_.push_back(std::move(nested));
  }
  const VTStyleSetting* data() const { return entries.empty() ? nullptr : entries.data(); }
  uint64_t size() const { return entries.size() * sizeof(VTStyleSetting); }

 private:
  std::vector<std::shared_ptr<void>> values_;
  std::vector<std::unique_ptr<SettingsList>> nested_;
};

struct SheetReader {
  std::string error;
  std::vector<VTFont*> fonts;  // released by the caller
  std::map<const veltrix::font::Font*, std::string> font_names;

  bool fail(const std::string& where, const std::string& message) {
    error = where + ": " + message;
    return false;
  }

  bool number_or_name(const rapidjson::Value& value, const std::vector<const char*>& names, uint32_t& out) {
    if (value.IsUint()) {
      out = value.GetUint();
      return true;
    }
    if (!value.IsString()) return false;
    for (uint32_t i = 0; i < names.size(); ++i) {
      if (std::string(value.GetString()) == names[i]) {
        out = i;
        return true;
      }
    }
    return false;
  }

  bool colour(const rapidjson::Value& value, uint32_t& out) {
    if (value.IsUint()) {
      out = value.GetUint();
      return true;
    }
    if (!value.IsString()) return false;
    std::string text = value.GetString();
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    out = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    if (text.size() == 7) out |= 0xFF000000u;
    return true;
  }

  bool paragraph(const rapidjson::Value& json, const std::string& where, SettingsList& list) {
    static const char* const kAlignments[] = {"left", "right", "center", "justified"};
    static const char* const kModes[] = {"word-wrapping",   "char-wrapping",   "clipping",
                                         "truncating-head", "truncating-tail", "truncating-middle"};
    static const char* const kLengths[] = {"first_line_head_indent",
                                           "head_indent",
                                           "tail_indent",
                                           "min_line_height_multiple",
                                           "natural_line_height_multiple",
                                           "paragraph_spacing_before",
                                           "paragraph_spacing"};
    static const char* const kFlags[] = {"allows_hyphenation", "insert_spaces_between_cjk_and_latin",
                                         "tailorable_ideographic_words", "should_detect_url", "should_detect_email"};
    if (!json.IsObject()) return fail(where, "\"paragraph_style\" must be an object");
    for (const auto& member : json.GetObject()) {
      std::string key = member.name.GetString();
      uint32_t value = 0;
      if (key == "text_alignment") {
        if (!number_or_name(member.value, {std::begin(kAlignments), std::end(kAlignments)}, value))
          return fail(where, "bad text_alignment");
        list.add(kVTParagraphStyleTextAlignment, value);
        continue;
      }
      if (key == "line_break_mode") {
        if (!number_or_name(member.value, {std::begin(kModes), std::end(kModes)}, value))
          return fail(where, "bad line_break_mode");
        list.add(kVTParagraphStyleLineBreakMode, value);
        continue;
      }
      bool known = false;
      for (uint32_t i = 0; i < std::size(kLengths) && !known; ++i) {
        if (key != kLengths[i]) continue;
        if (!member.value.IsNumber()) return fail(where, key + " must be a number");
        list.add(kVTParagraphStyleFirstLineHeadIndent + i, member.value.GetDouble());
        known = true;
      }
      for (uint32_t i = 0; i < std::size(kFlags) && !known; ++i) {
        if (key != kFlags[i]) continue;
        if (!member.value.IsBool()) return fail(where, key + " must be true or false");
        list.add(kVTParagraphStyleAllowsHyphenation + i, uint8_t{member.value.GetBool()});
        known = true;
      }
      if (!known) return fail(where, "unknown paragraph setting " + key);
    }
    return true;
  }

  bool settings(const rapidjson::Value& json, const std::string& where, SettingsList& list) {
    static const char* const kAlignments[] = {"baseline", "middle", "top"};
    if (!json.IsObject()) return fail(where, "must be an object");
    for (const auto& member : json.GetObject()) {
      std::string key = member.name.GetString();
      const rapidjson::Value& value = member.value;
      uint32_t word = 0;
      if (key == "vertical_alignment") {
        if (!number_or_name(value, {std::begin(kAlignments), std::end(kAlignments)}, word))
          return fail(where, "bad vertical_alignment");
        list.add(kVTStyleVerticalAlignment, word);
      } else if (key == "text_decoration") {
        if (value.IsArray()) {
          for (const auto& item : value.GetArray()) {
            std::string name = item.IsString() ? item.GetString() : "";
            if (name == "underline")
              word |= kTextDecorationUnderline;
            else if (name == "overline")
              word |= kTextDecorationOverline;
            else if (name == "line-through")
              word |= kTextDecorationLineThrough;
            else
              return fail(where, "bad text_decoration " + name);
          }
        } else if (value.IsUint()) {
          word = value.GetUint();
        } else {
          return fail(where, "bad text_decoration");
        }
        list.add(kVTStyleTextDecoration, word);
      } else if (key == "foreground_color" || key == "background_color") {
        if (!colour(value, word)) return fail(where, "bad " + key);
        list.add(key == "foreground_color" ? kVTStyleForegroundColor : kVTStyleBackgroundColor, word);
      } else if (key == "corner_radius") {
        if (!value.IsNumber()) return fail(where, "corner_radius must be a number");
        list.add(kVTStyleCornerRadius, value.GetDouble());
      } else if (key == "padding") {
        if (!value.IsArray() || value.Size() != 4) return fail(where, "padding takes four numbers");
        std::array<double, 4> padding{};
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
          if (!value[i].IsNumber()) return fail(where, "padding takes four numbers");
          padding[i] = value[i].GetDouble();
        }
        list.add(kVTStylePadding, padding);
      } else if (key == "font") {
        if (!value.IsString()) return fail(where, "font must be a string of PostScript names");
        uint64_t size = 16;
        if (json.HasMember("size")) {
          if (!json["size"].IsUint64() || json["size"].GetUint64() == 0)
            return fail(where, "size must be a positive integer");
          size = json["size"].GetUint64();
        }
        VTFont* font = VTFontCreateWithName(value.GetString(), size, 72, 1);
        if (!font) return fail(where, std::string("cannot make the font ") + value.GetString());
        fonts.push_back(font);
        font_names[&font->font()] = std::string(value.GetString()) + " " + std::to_string(size);
        list.add(kVTStyleFont, static_cast<VTObject*>(font));
      } else if (key == "size") {
        // read with "font"
      } else if (key == "paragraph_style") {
        auto nested = std::make_unique<SettingsList>();
        if (!paragraph(value, where, *nested)) return false;
        list.add_nested(kVTStyleParagraphStyle, std::move(nested));
      } else {
        return fail(where, "unknown setting " + key);
      }
    }
    return true;
  }
};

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
  rapidjson::Document sheet_json;
  if (std::string failure = qorReadJsonObject(args[0], sheet_json); !failure.empty()) return qorFailure(kName, failure);

  SheetReader reader;
  SettingsList last_resort;
  std::deque<std::pair<std::string, SettingsList>> named;
  bool read = true;
  if (sheet_json.HasMember("last_resort"))
    read = reader.settings(sheet_json["last_resort"], "last_resort", last_resort);
  if (read && sheet_json.HasMember("styles")) {
    if (!sheet_json["styles"].IsObject()) {
      read = reader.fail("styles", "must be an object");
    } else {
      for (const auto& member : sheet_json["styles"].GetObject()) {
        auto& [name, list] = named.emplace_back(member.name.GetString(), SettingsList());
        if (!(read = reader.settings(member.value, "style " + name, list))) break;
      }
    }
  }
  int status = 0;
  if (!read) {
    status = qorFailure(kName, reader.error);
  } else {
    VTStyleSheet* sheet = VTStyleSheetCreateWithLastResort(last_resort.data(), last_resort.size());
    for (const auto& [name, list] : named) VTStyleSheetAddStyle(sheet, name.c_str(), list.data(), list.size());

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
    const StyleSheet& engine_sheet = *static_cast<StyleSheet*>(sheet);
    compute_style(&engine_sheet.table(), ClassStack(stack), ClassList(lists.back().data(), lists.back().size()),
                  engine_sheet.last_resort(), style);
    print(style, reader.font_names);
    style = ResolvedStyle();
    VTRelease(sheet);
  }
  for (VTFont* font : reader.fonts) VTRelease(font);
  return status;
}

}  // namespace
