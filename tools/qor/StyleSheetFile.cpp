// Style sheets read from JSON for the commands that typeset: the format is
// described at the top of style.cpp (`qor style`).
#include "tools/qor/StyleSheetFile.h"

#include <rapidjson/document.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/VTFont.h"
#include "engine/model/Style.h"
#include "tools/qor/JsonFile.h"

namespace {

// One settings list with storage for its values, which must stay put while the
// list is handed to the engine.
class SettingsList {
 public:
  // Each entry holds a specifier, a size in bytes and a pointer to the value, not the value
  // itself, so the pointers are good only while this list lives.
  std::vector<VTStyleSetting> entries;

  // Copies the value to the heap, so its address stays the same when `values_` or `entries` grows.
  // The byte size comes from T, so callers must pass the exact type meant for the setting: a
  // `uint32_t` records 4 bytes, a `double` 8, a `uint8_t` 1.
  template <typename T>
  void add(uint32_t specifier, const T& value) {
    auto stored = std::make_shared<T>(value);
    values_.push_back(stored);
    entries.push_back({specifier, sizeof(T), stored.get()});
  }
  // Points straight at the nested list's entry array, so that list must be complete before it is
  // handed over: a later add could reallocate the array and leave this pointer dangling. Moving
  // the `unique_ptr` leaves the array where it is.
  void add_nested(uint32_t specifier, std::unique_ptr<SettingsList> nested) {
    entries.push_back({specifier, nested->entries.size() * sizeof(VTStyleSetting), nested->entries.data()});
    nested_.push_back(std::move(nested));
  }
  const VTStyleSetting* data() const { return entries.empty() ? nullptr : entries.data(); }
  // In bytes, not entries; an empty list gives 0 together with the null of `data()`.
  uint64_t size() const { return entries.size() * sizeof(VTStyleSetting); }

 private:
  // `shared_ptr<void>` lets values of different types share one vector, each still destroyed as
  // the type it was made with.
  std::vector<std::shared_ptr<void>> values_;
  std::vector<std::unique_ptr<SettingsList>> nested_;
};

// Turns parsed JSON into settings lists. `paragraph` and `settings` report through `fail`, while
// `number_or_name` and `colour` only return false and leave the message to their caller, which
// knows the key.
struct SheetReader {
  std::string error;
  uint64_t scale = 1;          // the fonts' backing scale
  std::vector<VTFont*> fonts;  // released by the caller
  // Keyed by the address of the engine font inside the `VTFont`, so a key means something only
  // while that font lives.
  std::map<const veltrix::font::Font*, std::string> font_names;

  bool fail(const std::string& where, const std::string& message) {
    error = where + ": " + message;
    return false;
  }

  // A name yields its index in `names`, so the order of each name table is the value stored:
  // "center" among the paragraph alignments gives 2. An unsigned number is taken as it stands,
  // without comparing it to the table.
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

  // Text is "#" with six or eight hex digits, alpha first when there are eight: "#FF8000" gives
  // 0xFFFF8000 and "#80FF8000" gives 0x80FF8000. A number is taken unchanged, so no alpha is
  // filled in for it.
  bool colour(const rapidjson::Value& value, uint32_t& out) {
    if (value.IsUint()) {
      out = value.GetUint();
      return true;
    }
    if (!value.IsString()) return false;
    std::string text = value.GetString();
    if (text.size() != 7 && text.size() != 9) return false;
    // With the length checked above, this leaves `stoul` six or eight hex digits, so it cannot
    // throw and the result fits 32 bits.
    if (text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    out = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    if (text.size() == 7) out |= 0xFF000000u;
    return true;
  }

  bool paragraph(const rapidjson::Value& json, const std::string& where, SettingsList& list) {
    static const char* const kAlignments[] = {"left", "right", "center", "justified"};
    static const char* const kModes[] = {"word-wrapping",   "char-wrapping",   "clipping",
                                         "truncating-head", "truncating-tail", "truncating-middle"};
    // The index is added to `kVTParagraphStyleFirstLineHeadIndent` below, so this order must
    // follow the engine's specifiers: "tail_indent", at index 2, becomes that constant plus 2.
    static const char* const kLengths[] = {"first_line_head_indent",
                                           "head_indent",
                                           "tail_indent",
                                           "min_line_height_multiple",
                                           "natural_line_height_multiple",
                                           "paragraph_spacing_before",
                                           "paragraph_spacing"};
    // Ordered like the lengths, counted from `kVTParagraphStyleAllowsHyphenation`.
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
        // `GetDouble` also converts JSON integers, so 12 and 12.0 both store the same eight-byte
        // value.
        list.add(kVTParagraphStyleFirstLineHeadIndent + i, member.value.GetDouble());
        known = true;
      }
      for (uint32_t i = 0; i < std::size(kFlags) && !known; ++i) {
        if (key != kFlags[i]) continue;
        if (!member.value.IsBool()) return fail(where, key + " must be true or false");
        // Stored as one byte; the explicit `uint8_t` fixes the size that `add` records.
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
      // Starts at 0, so an empty "text_decoration" array stores no decoration bits.
      uint32_t word = 0;
      if (key == "vertical_alignment") {
        if (!number_or_name(value, {std::begin(kAlignments), std::end(kAlignments)}, word))
          return fail(where, "bad vertical_alignment");
        list.add(kVTStyleVerticalAlignment, word);
      } else if (key == "text_decoration") {
        // Names in an array are combined as bits, so repeats do no harm. An item that is not a
        // string fails like an unknown name, and a lone string outside an array is refused.
        if (value.IsArray()) {
          for (const auto& item : value.GetArray()) {
            std::string name = item.IsString() ? item.GetString() : "";
            if (name == "underline")
              word |= veltrix::model::kTextDecorationUnderline;
            else if (name == "overline")
              word |= veltrix::model::kTextDecorationOverline;
            else if (name == "line-through")
              word |= veltrix::model::kTextDecorationLineThrough;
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
        // A `std::array` is copied whole by `add`, making the four doubles one setting of 32
        // bytes.
        std::array<double, 4> padding{};
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
          if (!value[i].IsNumber()) return fail(where, "padding takes four numbers");
          padding[i] = value[i].GetDouble();
        }
        list.add(kVTStylePadding, padding);
      } else if (key == "font") {
        if (!value.IsString()) return fail(where, "font must be a string of PostScript names");
        uint64_t size = 16;
        // Looked up from the enclosing object because "size" may come before or after "font". The
        // test must come first, since `operator[]` requires the member to exist.
        if (json.HasMember("size")) {
          if (!json["size"].IsUint64() || json["size"].GetUint64() == 0)
            return fail(where, "size must be a positive integer");
          size = json["size"].GetUint64();
        }
        VTFont* font = VTFontCreateWithName(value.GetString(), size, 72, scale);
        if (!font) return fail(where, std::string("cannot make the font ") + value.GetString());
        // Recorded at once, so the font is released at the end even if a later setting fails.
        fonts.push_back(font);
        font_names[&font->font()] = std::string(value.GetString()) + " " + std::to_string(size);
        // The cast makes the stored value a `VTObject*`; the setting's data is that pointer, not
        // the font's contents.
        list.add(kVTStyleFont, static_cast<VTObject*>(font));
      } else if (key == "size") {
        // read with "font"
      } else if (key == "paragraph_style") {
        // Filled completely before `add_nested` takes its entry array.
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

}  // namespace

QorStyleSheet::~QorStyleSheet() {
  // Null when no sheet was made, as after a failed read.
  if (sheet != nullptr) VTRelease(sheet);
}

// Works in two phases: all the JSON is first read into lists, then the sheet is built from them. A
// failure in the first phase leaves `out` untouched.
std::string qorReadStyleSheet(const std::string& path, uint64_t scale, QorStyleSheet* out) {
  rapidjson::Document sheet_json;
  // Returns before any font exists, so there is nothing to release here.
  if (std::string failure = qorReadJsonObject(path, sheet_json); !failure.empty()) return failure;
  SheetReader reader;
  reader.scale = scale;
  SettingsList last_resort;
  // Keeps the styles in file order and leaves earlier elements in place as it grows.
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
        // Stops at the first bad style, so `reader.error` names that one.
        if (!(read = reader.settings(member.value, "style " + name, list))) break;
      }
    }
  }
  if (read) {
    // Without "last_resort" the list is empty and the engine gets null with size 0.
    out->sheet = VTStyleSheetCreateWithLastResort(last_resort.data(), last_resort.size());
    for (const auto& [name, list] : named) VTStyleSheetAddStyle(out->sheet, name.c_str(), list.data(), list.size());
    out->font_names = std::move(reader.font_names);
  }
  // The sheet holds its own references to the fonts.
  for (VTFont* font : reader.fonts) VTRelease(font);
  return read ? std::string() : reader.error;
}
