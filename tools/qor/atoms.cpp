// qor atoms: the atoms of one paragraph, as the line breaker sees them.
#include <rapidjson/document.h>

#include <cstdio>
#include <string>

#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/FontFile.h"
#include "engine/base/VTFont.h"
#include "engine/model/Entity.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Value.h"
#include "tools/qor/Command.h"
#include "tools/qor/JsonFile.h"
#include "tools/qor/Paragraph.h"

namespace atoms_command {
namespace {

using namespace veltrix;

const char* const kName = "atoms";

// Declared early because kCommand stores its address while its body needs kCommand for usage
// errors.
int run(const QorArguments& args);

const QorCommand kCommand{kName, "[--align left|right|center|justify] [--sheet SHEET.json] [--] TEXT",
                          "Print the atoms (boxes, glue, penalties) of one paragraph", run, "--align --sheet"};
QorCommandRegistration registration(kCommand);

// The position in the list is the value handed out ("center" gives 2), and qorBuildStyles casts it
// to model::TextAlignment, so the order of the names must match that enum. An unknown name leaves
// `*alignment` as it was.
bool alignmentNamed(const std::string& name, uint32_t* alignment) {
  static const char* const kNames[] = {"left", "right", "center", "justify"};
  for (uint32_t i = 0; i < 4; ++i) {
    if (name == kNames[i]) {
      *alignment = i;
      return true;
    }
  }
  return false;
}

// A font from a file ("font_file") or a PostScript name ("font") at a point
// size, at 72 dpi and the backing scale. The default is DejaVu Sans with the system's
// fallbacks, so that CJK text finds its glyphs.
utility::IntrusivePtr<font::Font> fontFor(const rapidjson::Value& settings, uint64_t scale, std::string* error) {
  // A size that is missing or not an unsigned integer, such as 12.5 or -3, quietly becomes 16.
  uint64_t size = settings.HasMember("size") && settings["size"].IsUint() ? settings["size"].GetUint() : 16;
  // "font_file" wins when a sheet gives both it and "font".
  if (settings.HasMember("font_file") && settings["font_file"].IsString()) {
    // Tested before the file is opened, so an oversized font gets its own message.
    if (!font::SizedFontFace::pixel_size_fits(size, 72, scale)) {
      *error = "the size " + std::to_string(size) + " is too large for a font";
      return nullptr;
    }
    auto file = utility::make_intrusive<font::FontFile>(settings["font_file"].GetString());
    // A file that could not be read shows up as one without faces.
    if (file->face_count() == 0) {
      *error = std::string("cannot open font file ") + settings["font_file"].GetString();
      return nullptr;
    }
    font::FontChain chain;
    // The chain holds a single face, the file's first, so no fallback font is added on this path.
    chain.push_back({utility::CodePointSet(true), utility::make_intrusive<font::SizedFontFace>(file->face(0), size, 72, scale)});
    return utility::make_intrusive<font::Font>(std::move(chain), false);
  }
  std::string name = settings.HasMember("font") && settings["font"].IsString() ? settings["font"].GetString() : "DejaVuSans";
  VTFont* font = VTFontCreateWithName(name.c_str(), size, 72, scale);
  if (!font) {
    *error = "cannot find font " + name;
    return nullptr;
  }
  // The result takes its own reference before VTRelease gives up the one from
  // VTFontCreateWithName; in the other order the font could be gone already.
  utility::IntrusivePtr<font::Font> result = font->font_ref();
  VTRelease(font);
  return result;
}

// No "padding" at all counts as success and leaves the target alone. Otherwise it must be an array
// of exactly four numbers, and the target is written only after all four were read.
bool readPadding(const rapidjson::Value& style, model::Style& target) {
  if (!style.HasMember("padding")) return true;
  const rapidjson::Value& padding = style["padding"];
  if (!padding.IsArray() || padding.Size() != 4) return false;
  double values[4];
  for (rapidjson::SizeType i = 0; i < 4; ++i) {
    if (!padding[i].IsNumber()) return false;
    values[i] = padding[i].GetDouble();
  }
  target.padding = std::make_unique<model::EdgeInsets>(model::EdgeInsets{values[0], values[1], values[2], values[3]});
  return true;
}

// The key has three states: true sets the flag, false clears it, and a missing or non-boolean
// value keeps what the style already had. With flags 0b101 and flag 0b100, false leaves 0b001.
void setFlag(const rapidjson::Value& sheet, const char* key, model::ParagraphStyleFlag flag, model::ParagraphStyle& style) {
  if (!sheet.HasMember(key) || !sheet[key].IsBool()) return;
  style.flags = sheet[key].GetBool() ? (style.flags | flag) : (style.flags & ~flag);
}

std::string boxText(const std::u16string& text, const atoms::Atom& atom) {
  // An atom without text prints as nothing at the start of the paragraph and as its position
  // elsewhere, so one at 7 gives "[object 7]".
  if (atom.length() == 0) return atom.start() == 0 ? "" : "[object " + std::to_string(atom.start()) + "]";
  // Start and length count UTF-16 units, so the cut has to come before the conversion to UTF-8,
  // where the same offsets would miss after the first non-ASCII character.
  return quotedString(utf16ToUtf8(std::u16string_view(text).substr(atom.start(), atom.length())));
}

// Joins the set flags with commas, as in "half,leading". No flag gives "-", so the column is never
// blank.
std::string adjustFlags(uint32_t adjust) {
  std::string flags;
  auto add = [&](const char* name) {
    if (!flags.empty()) flags += ',';
    flags += name;
  };
  if (adjust & atoms::kAdjustHalfWidth) add("half");
  if (adjust & atoms::kAdjustDoubleWidth) add("double");
  if (adjust & atoms::kAdjustLeading) add("leading");
  return flags.empty() ? "-" : flags;
}

}  // namespace
}  // namespace atoms_command

// Stands in for a failure message when the options themselves are wrong. It is compared by its
// text in run, so no real failure may read exactly "usage".
const char* const kQorUsage = "usage";

// Returns "" on success, else kQorUsage or a message. `out->scale` is read for every font and must
// be set beforehand; after a failure `out` may be partly filled.
std::string qorBuildStyles(const std::map<std::string, std::string>& options, QorStyles* out) {
  using namespace veltrix;
  using namespace atoms_command;
  uint32_t alignment = 0;
  auto align = options.find("--align");
  if (align != options.end() && !alignmentNamed(align->second, &alignment)) return kQorUsage;
  bool alignmentGiven = align != options.end();
  auto sheetOption = options.find("--sheet");
  std::string sheetPath = sheetOption != options.end() ? sheetOption->second : "";

  rapidjson::Document sheet;
  // Without --sheet the document stays an empty object, so each HasMember below is valid and
  // simply finds nothing.
  sheet.SetObject();
  if (!sheetPath.empty()) {
    if (std::string failure = qorReadJsonObject(sheetPath, sheet); !failure.empty()) return failure;
  }
  std::string error;
  model::StyleRef& lastResort = out->last_resort;
  lastResort = model::create_last_resort_style();
  // The sheet's top-level font keys describe the base font; without a sheet that is DejaVuSans at
  // 16.
  lastResort->font = fontFor(sheet, out->scale, &error);
  if (!lastResort->font) return error;
  model::ParagraphStyle& paragraph = *lastResort->paragraph_style;
  // --align beats the sheet: when it is given, the sheet's own value is not even checked. A bad
  // name in the sheet gets a message, a bad --align the usage.
  if (sheet.HasMember("align") && sheet["align"].IsString() && !alignmentGiven &&
      !alignmentNamed(sheet["align"].GetString(), &alignment)) {
    return std::string("unknown alignment ") + sheet["align"].GetString();
  }
  paragraph.text_alignment = alignment;
  if (sheet.HasMember("first_line_indent") && sheet["first_line_indent"].IsNumber()) {
    paragraph.first_line_head_indent = float(sheet["first_line_indent"].GetDouble());
  }
  setFlag(sheet, "hyphenation", model::kAllowsHyphenation, paragraph);
  setFlag(sheet, "cjk_latin_spaces", model::kInsertSpacesBetweenCJKAndLatin, paragraph);
  setFlag(sheet, "tailorable_ideographic_words", model::kTailorableIdeographicWords, paragraph);
  setFlag(sheet, "detect_url", model::kShouldDetectURL, paragraph);
  setFlag(sheet, "detect_email", model::kShouldDetectEmail, paragraph);

  std::unique_ptr<model::StyleTable>& table = out->table;
  table = std::make_unique<model::StyleTable>();
  if (sheet.HasMember("styles") && sheet["styles"].IsObject()) {
    for (const auto& member : sheet["styles"].GetObject()) {
      if (!member.value.IsObject()) return std::string("style ") + member.name.GetString() + " is not an object";
      model::StyleRef style = model::create_style();
      if (!readPadding(member.value, *style)) {
        return std::string("style ") + member.name.GetString() + ": padding takes four numbers";
      }
      // A style's font is built from the style's own keys alone. In a sheet with size 20, a style
      // that names a font but no size gets 16, and a style with only a size builds no font.
      if (member.value.HasMember("font_file") || member.value.HasMember("font")) {
        style->font = fontFor(member.value, out->scale, &error);
        if (!style->font) return error;
      }
      table->insert(member.name.GetString(), std::move(style));
    }
  }
  // One string of class names, which qorBuildParagraph applies to the whole text.
  out->classes = sheet.HasMember("classes") && sheet["classes"].IsString() ? sheet["classes"].GetString() : "";
  out->alignment = model::TextAlignment(alignment);
  return "";
}

std::string qorBuildParagraph(const std::string& text, const std::map<std::string, std::string>& options,
                              QorParagraph* out) {
  using namespace veltrix;
  if (std::string failure = qorBuildStyles(options, out); !failure.empty()) return failure;
  std::optional<std::u16string> units = utf8ToUtf16(text);
  if (!units) return "TEXT is not UTF-8";
  const std::string& classes = out->classes;
  const std::unique_ptr<model::StyleTable>& table = out->table;
  const model::StyleRef& lastResort = out->last_resort;

  // The entity is filled in a fixed order: open the paragraph, append the text, close it, then
  // freeze it before its text is read back.
  model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  entity->begin_paragraph(nullptr, 0);
  entity->append_inline_text(classes.c_str(), true, units->data(), units->size());
  entity->end_paragraph();
  entity->make_immutable();
  model::Entity::Text whole = entity->text();
  // Copied because the entity is released below, while callers still cut the atoms' text out of
  // `out->text`. The test keeps a null pointer away from the string constructor.
  out->text = whole.units ? std::u16string(whole.units, whole.length) : std::u16string();
  const std::u16string& entityText = out->text;
  model::EntityParagraph root = entity->paragraph(0);

  atoms::ParagraphLineBreakInfo& info = out->info;
  atoms::ClassStackBuffer stack;
  // The atoms are built from the entity's text, not from the input, so that their offsets fit
  // `out->text`. The result is kept in a variable so that the entity, which `root` belongs to, is
  // released after the build on success and failure alike.
  bool built = root && atoms::build_paragraph_atoms(*root, reinterpret_cast<const uint16_t*>(entityText.data()),
                                                    entityText.size(), &table, lastResort, stack, info);
  VTRelease(entity);
  if (!built) return "the paragraph gave no atoms";
  return "";
}

namespace atoms_command {
namespace {

int run(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kCommand);
  QorParagraph paragraph;
  const std::string failure = qorBuildParagraph(args[0], args.options, &paragraph);
  if (failure == kQorUsage) return qorUsageError(kCommand);
  if (!failure.empty()) return qorFailure(kName, failure);
  const atoms::ParagraphLineBreakInfo& info = paragraph.info;
  const std::u16string& entityText = paragraph.text;

  // Each atom prints seven tab-separated columns: kind, width, stretch, shrink, penalty value,
  // flags and text. A kind fills the columns it lacks with 0, "-" or nothing, so a box "ab" of
  // width 20 without adjustments reads box, 20, 0, 0, 0, -, "ab".
  for (const atoms::Atom& atom : info.atoms) {
    switch (atom.kind()) {
      case atoms::AtomKind::Box:
        std::printf("box\t%d\t0\t0\t0\t%s\t%s\n", atom.width, adjustFlags(atom.adjust()).c_str(),
                    boxText(entityText, atom).c_str());
        break;
      case atoms::AtomKind::Glue:
        std::printf("glue\t%d\t%d\t%d\t0\t-\t\n", atom.width, atom.stretch(), atom.shrink());
        break;
      case atoms::AtomKind::Penalty:
        std::printf("penalty\t%d\t0\t0\t%d\t%s\t\n", atom.width, atom.value(), atom.flagged() ? "flagged" : "-");
        break;
    }
  }
  return 0;
}

}  // namespace
}  // namespace atoms_command
