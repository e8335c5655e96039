// qor entity: builds an entity from a small JSON description and saves it, or
// opens a saved entity and prints everything in it.
//
// Description: {"options": 1, "paragraphs": [PARAGRAPH...]} where a PARAGRAPH is
//   {"classes": "p", "block_id": 5, "runs": [RUN...]}, or a block image
//   {"image": "key", "size": [w, h], "max_size_multiple": [x, y], "classes": "...",
//    "caption_classes": "...", "caption_layout": 2, "block_id": 9,
//    "captions": [{"classes": "...", "runs": [RUN...]}]}
// and a RUN is {"text": "…", "classes": "…", "detect_latex": true},
//   {"latex": "x^2", "classes": "…"}, {"image": "key", "size": [w, h], "classes": "…"}
//   or {"page_break": true}.
#include "engine/model/Entity.h"

#include <rapidjson/document.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/EntityContentNode.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Value.h"
#include "tools/qor/Command.h"
#include "tools/qor/JsonFile.h"

namespace entity_command {
namespace {

using namespace veltrix::model;

const char* const kName = "entity";

// Declared ahead because kCommand points to run, and run returns kCommand's usage error.
int run(const QorArguments& args);

const QorCommand kCommand{kName, "build DESCRIPTION.json DIR | dump DIR",
                          "Build an entity from a JSON description and save it, or print a saved entity", run};
// Must stay below kCommand: objects in one source file are initialised in written order, and this
// one reads the command at start-up.
QorCommandRegistration registration(kCommand);

// Reading the description -------------------------------------------------------
// The whole description is read and checked before the first building call, so
// that a mistake in it never meets the builder's preconditions half way.

struct RunSpec {
  // The kind tells which other fields count: Text uses units and detect_latex, LaTeX uses units,
  // Image uses key and size, and PageBreak uses none of them.
  enum Kind { Text, LaTeX, Image, PageBreak } kind = Text;
  // Absent and empty differ: a missing "classes" reaches the builder as a null pointer, while ""
  // reaches it as an empty string.
  std::optional<std::string> classes;
  std::u16string units;
  bool detect_latex = false;
  std::string key;
  double size[2] = {0, 0};
};

// Holds either form of paragraph. With is_image false, classes, block_id and runs are used; with
// it true, the image and caption fields replace runs. Captions reuse the type but are limited to
// the text form.
struct ParagraphSpec {
  std::optional<std::string> classes;
  // kNone stands for a paragraph given no block id; the dump prints it as "none".
  uint64_t block_id = kNone;
  std::vector<RunSpec> runs;
  bool is_image = false;
  std::string key;
  double size[2] = {0, 0};
  std::optional<std::array<double, 2>> max_size_multiple;
  std::optional<std::string> caption_classes;
  uint32_t caption_layout = 0;
  std::vector<ParagraphSpec> captions;
};

// Each check that fails stores its message through fail and returns false, and callers pass that
// false straight up, so error_ describes the first mistake met. The place grows on the way down,
// as in "paragraph 2 caption 0 run 1".
class DescriptionReader {
 public:
  // Has a message once read_paragraph has returned false; until then it is empty.
  const std::string& error() const { return error_; }

  // The presence of "image" selects the form: without it the runs are read and the image fields
  // are ignored, with it the reverse. The paragraph is filled in as checks pass, so after a false
  // return it may be half filled and must not be built from.
  bool read_paragraph(const rapidjson::Value& json, const std::string& where, ParagraphSpec& paragraph) {
    if (!json.IsObject()) return fail(where, "must be an object");
    if (!string_of(json, "classes", where, paragraph.classes) || !block_id_of(json, where, paragraph.block_id)) {
      return false;
    }
    if (!json.HasMember("image")) return read_runs(json, where, paragraph.runs);
    paragraph.is_image = true;
    if (!key_of(json, where, paragraph.key) || !pair_of(json, "size", where, paragraph.size, true)) return false;
    double multiple[2];
    // When the key is missing the optional stays empty, which later becomes a null pointer for the
    // builder rather than a pair of zeros.
    if (json.HasMember("max_size_multiple")) {
      if (!pair_of(json, "max_size_multiple", where, multiple, true)) return false;
      paragraph.max_size_multiple = std::array<double, 2>{multiple[0], multiple[1]};
    }
    if (!string_of(json, "caption_classes", where, paragraph.caption_classes)) return false;
    if (json.HasMember("caption_layout")) {
      if (!json["caption_layout"].IsUint()) return fail(where, "\"caption_layout\" must be an unsigned integer");
      paragraph.caption_layout = json["caption_layout"].GetUint();
    }
    if (!json.HasMember("captions")) return true;
    if (!json["captions"].IsArray()) return fail(where, "\"captions\" must be an array");
    for (rapidjson::SizeType i = 0; i < json["captions"].Size(); ++i) {
      const rapidjson::Value& caption = json["captions"][i];
      std::string at = where + " caption " + std::to_string(i);
      // The reference stays valid because nothing more is added to this vector until the next
      // turn; the nested read fills the vectors inside spec itself.
      ParagraphSpec& spec = paragraph.captions.emplace_back();
      if (!caption.IsObject()) return fail(at, "must be an object");
      // Refusing an image here keeps the recursion one level deep, since a caption without one
      // goes directly to its runs. append_paragraph relies on this: it builds captions from their
      // runs alone.
      if (caption.HasMember("image")) return fail(at, "a caption holds runs, not an image");
      if (!read_paragraph(caption, at, spec)) return false;
    }
    return true;
  }

 private:
  // Returns false so that a caller can record the mistake and leave in one statement.
  bool fail(const std::string& where, const std::string& message) {
    error_ = where + ": " + message;
    return false;
  }

  bool string_of(const rapidjson::Value& json, const char* key, const std::string& where,
                 std::optional<std::string>& out) {
    // A missing key is fine and leaves out untouched, but a key that is present must hold a
    // string, so "classes": null is a mistake.
    if (!json.HasMember(key)) return true;
    if (!json[key].IsString()) return fail(where, std::string("\"") + key + "\" must be a string");
    out = json[key].GetString();
    return true;
  }

  // The caller must have checked that "image" exists, because RapidJSON's operator[] requires the
  // member to be there.
  bool key_of(const rapidjson::Value& json, const std::string& where, std::string& out) {
    if (!json["image"].IsString()) return fail(where, "\"image\" must be a string");
    out = json["image"].GetString();
    return true;
  }

  bool units_of(const rapidjson::Value& json, const char* key, const std::string& where, std::u16string& out) {
    if (!json[key].IsString()) return fail(where, std::string("\"") + key + "\" must be a string");
    std::optional<std::u16string> units =
        utf8ToUtf16(std::string_view(json[key].GetString(), json[key].GetStringLength()));
    if (!units) return fail(where, "text is not UTF-8");
    out = std::move(*units);
    return true;
  }

  bool block_id_of(const rapidjson::Value& json, const std::string& where, uint64_t& out) {
    if (!json.HasMember("block_id")) return true;
    // Accepts whole numbers from 0 up to the 64-bit limit; -1, 5.5 and "5" in quotes are all
    // refused. A missing id leaves the default in place.
    if (!json["block_id"].IsUint64()) return fail(where, "\"block_id\" must be an unsigned integer");
    out = json["block_id"].GetUint64();
    return true;
  }

  bool pair_of(const rapidjson::Value& json, const char* key, const std::string& where, double out[2], bool required) {
    if (!json.HasMember(key)) return required ? fail(where, std::string("needs \"") + key + "\"") : true;
    const rapidjson::Value& pair = json[key];
    // The array test must come before the size and element tests, which RapidJSON allows on arrays
    // only. Whole numbers pass too and are converted, so [3, 4.5] is a valid pair.
    if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsNumber() || !pair[1].IsNumber()) {
      return fail(where, std::string("\"") + key + "\" must be two numbers");
    }
    out[0] = pair[0].GetDouble();
    out[1] = pair[1].GetDouble();
    return true;
  }

  bool read_runs(const rapidjson::Value& json, const std::string& where, std::vector<RunSpec>& runs) {
    // A paragraph without "runs" is accepted and is built as a begin directly followed by an end.
    if (!json.HasMember("runs")) return true;
    if (!json["runs"].IsArray()) return fail(where, "\"runs\" must be an array");
    for (rapidjson::SizeType i = 0; i < json["runs"].Size(); ++i) {
      const rapidjson::Value& run = json["runs"][i];
      std::string at = where + " run " + std::to_string(i);
      RunSpec& spec = runs.emplace_back();
      if (!run.IsObject()) return fail(at, "must be an object");
      if (!string_of(run, "classes", at, spec.classes)) return false;
      // The first key found in the order text, latex, image, page_break decides the kind, so a run
      // holding both "text" and "latex" is read as text and its "latex" is ignored.
      if (run.HasMember("text")) {
        spec.kind = RunSpec::Text;
        // All three tests must hold; a missing or non-boolean "detect_latex" counts as false and
        // is not reported.
        spec.detect_latex =
            run.HasMember("detect_latex") && run["detect_latex"].IsBool() && run["detect_latex"].GetBool();
        if (!units_of(run, "text", at, spec.units)) return false;
      } else if (run.HasMember("latex")) {
        spec.kind = RunSpec::LaTeX;
        if (!units_of(run, "latex", at, spec.units)) return false;
      } else if (run.HasMember("image")) {
        spec.kind = RunSpec::Image;
        if (!key_of(run, at, spec.key) || !pair_of(run, "size", at, spec.size, true)) return false;
      } else if (run.HasMember("page_break")) {
        spec.kind = RunSpec::PageBreak;
      } else {
        return fail(at, "needs \"text\", \"latex\", \"image\" or \"page_break\"");
      }
    }
    return true;
  }

  std::string error_;
};

// The pointer is borrowed from the optional, so it is good for a call made while the spec is alive
// and unchanged.
const char* c_string(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// Runs are appended in description order to whichever paragraph is open, so the caller must have
// begun one. There is no default case: a new kind of run needs its own branch here or it adds
// nothing to the entity.
void append_runs(Entity& entity, const std::vector<RunSpec>& runs) {
  for (const RunSpec& run : runs) {
    switch (run.kind) {
      case RunSpec::Text:
        entity.append_inline_text(c_string(run.classes), run.detect_latex, run.units.data(), run.units.size());
        break;
      case RunSpec::LaTeX:
        entity.append_inline_latex(c_string(run.classes), run.units.data(), run.units.size());
        break;
      case RunSpec::Image:
        entity.append_inline_block_image(c_string(run.classes), run.key.c_str(), run.size);
        break;
      case RunSpec::PageBreak:
        entity.force_page_break();
        break;
    }
  }
}

void append_paragraph(Entity& entity, const ParagraphSpec& paragraph) {
  if (!paragraph.is_image) {
    entity.begin_paragraph(c_string(paragraph.classes), paragraph.block_id);
    append_runs(entity, paragraph.runs);
    entity.end_paragraph();
    return;
  }
  // Caption paragraphs belong to the image by position: they are begun and ended between
  // begin_block_image and end_block_image, so moving the loop outside that pair would detach them.
  entity.begin_block_image(c_string(paragraph.classes), c_string(paragraph.caption_classes), paragraph.key.c_str(),
                           paragraph.size, paragraph.max_size_multiple ? paragraph.max_size_multiple->data() : nullptr,
                           paragraph.caption_layout, paragraph.block_id);
  for (const ParagraphSpec& caption : paragraph.captions) {
    entity.begin_paragraph(c_string(caption.classes), caption.block_id);
    append_runs(entity, caption.runs);
    entity.end_paragraph();
  }
  entity.end_block_image();
}

// Releases the entity on every way out.
struct EntityReference {
  // May be null when opening failed. The struct owns one reference and should not be copied, since
  // each copy would release the same entity again.
  Entity* entity;
  ~EntityReference() {
    if (entity) VTRelease(entity);
  }
};

// Works in a fixed order: read and check everything, build, freeze, create the folder, write, then
// reopen to compare. A bad description therefore ends the command before the folder is created or
// written to. The result is the exit status.
int build(const std::string& description_path, const std::string& directory) {
  if (directory.empty()) return qorEmptyPath(kName);
  rapidjson::Document description;
  // An empty string means the file was read; otherwise it holds the reason, which becomes the
  // command's message.
  if (std::string failure = qorReadJsonObject(description_path, description); !failure.empty()) {
    return qorFailure(kName, failure);
  }
  if (!description.HasMember("paragraphs") || !description["paragraphs"].IsArray()) {
    return qorFailure(kName, description_path + ": \"paragraphs\" must be an array");
  }
  uint32_t options = kEntityOptionTextInMemory;
  if (description.HasMember("options")) {
    if (!description["options"].IsUint() || (description["options"].GetUint() & 3) == 3) {
      return qorFailure(kName, description_path + ": \"options\" must be 0, 1 or 2");
    }
    options = description["options"].GetUint();
  }
  std::vector<ParagraphSpec> paragraphs;
  DescriptionReader reader;
  const auto& list = description["paragraphs"];
  for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
    // Each spec is added first and filled in place; the first mistake abandons the whole
    // description, including paragraphs already read.
    if (!reader.read_paragraph(list[i], "paragraph " + std::to_string(i), paragraphs.emplace_back())) {
      return qorFailure(kName, reader.error());
    }
  }
  if (paragraphs.empty()) return qorFailure(kName, description_path + ": without paragraphs there is nothing to save");

  EntityReference held{Entity::create_mutable(options)};
  for (const ParagraphSpec& paragraph : paragraphs) append_paragraph(*held.entity, paragraph);
  // Freezing comes after the last append and before the entity is written and its text is read
  // back for comparison.
  held.entity->make_immutable();
  // A nonzero status from making the folder is passed on as the command's own exit status.
  if (int status = qorMakeFolder(kName, directory)) return status;
  // Cleared so that the value reported below does not come from an earlier, unrelated call.
  errno = 0;
  if (!held.entity->write_to_directory(directory.c_str())) return qorWriteFailure(kName, directory, errno);
  // What was saved must open again as the same document (an empty text is saved as one blank).
  EntityReference reopened{Entity::create_from_directory(directory.c_str())};
  Entity::Text built = held.entity->text();
  std::u16string_view expected = built.length ? std::u16string_view(built.units, built.length) : u" ";
  // The null test must stay first, as the other two read the reopened entity. The comparison
  // covers the paragraph count and the whole text; classes, block ids and image details are not
  // compared.
  if (!reopened.entity || reopened.entity->paragraph_count() != held.entity->paragraph_count() ||
      std::u16string_view(reopened.entity->text().units, reopened.entity->text().length) != expected) {
    return qorFailure(kName, "the entity saved in " + directory + " does not open as it was built");
  }
  // The numbers come from the entity in memory, so an empty text is reported as 0 units even
  // though one blank was saved.
  std::printf("%" PRIu64 " paragraphs, %" PRIu64 " text units saved in %s\n", held.entity->paragraph_count(),
              held.entity->text().length, directory.c_str());
  return 0;
}

// Dumping -----------------------------------------------------------------------

std::string quoted(std::u16string_view units) { return quotedString(utf16ToUtf8(units)); }

// Joins the names with commas and no spaces, such as "[p,note]"; an empty list gives "[]".
std::string names(const ClassNames& class_names) {
  std::string out = "[";
  for (size_t i = 0; i < class_names.size(); ++i) {
    if (i) out += ",";
    out += view_of(class_names[i]);
  }
  return out + "]";
}

std::string block_text(uint64_t block_id) { return block_id == kNone ? "none" : std::to_string(block_id); }

// Written as start plus length, not start to end: a range at 12 that covers 5 units prints "12+5".
std::string range_text(const CharacterRange& range) {
  if (range.is_absent()) return "none";
  return std::to_string(range.location) + "+" + std::to_string(range.length);
}

// Prints one node per line, indented two spaces for each level, and recurses into captions or
// children. All ranges index the same whole text, so it is handed down unchanged.
void dump_node(const EntityContentNode& node, std::u16string_view text, int depth) {
  std::string indent(2 * depth, ' ');
  // Indexed by the numeric value of the node's kind, so the names must keep the order of
  // EntityContentKind, and a new kind needs a name here to stay within the array.
  static const char* const kKinds[] = {"concatenation", "styled", "text", "image", "latex"};
  std::printf("%s%s display %d %s", indent.c_str(), kKinds[static_cast<int>(node.kind())],
              static_cast<int>(node.display()), names(node.class_names).c_str());
  if (node.block_id != kNone) std::printf(" block %" PRIu64, node.block_id);
  // A node with a range of its own is a leaf: its place and text finish the line and nothing below
  // it is visited.
  if (const CharacterRange* range = range_of(node)) {
    std::printf(" %s %s\n", range_text(*range).c_str(), quoted(text.substr(range->location, range->length)).c_str());
    return;
  }
  if (node.kind() == EntityContentKind::Image) {
    const auto& image = static_cast<const EntityImageNode&>(node);
    // The key is printed with an explicit length, so it needs no terminating NUL.
    std::printf(" key \"%.*s\" %" PRIu64 "x%" PRIu64 " multiple %g,%g layout %u caption %s\n",
                static_cast<int>(image.image_key.size()), image.image_key.data(), image.width, image.height,
                image.max_size_multiple[0], image.max_size_multiple[1], image.caption_layout,
                names(image.caption_class_names).c_str());
    for (const auto& caption : image.captions) dump_node(*caption, text, depth + 1);
    return;
  }
  std::printf("\n");
  // Nodes reaching this point have no range and are not images. The result of children_of is
  // dereferenced unchecked, so a new kind without children must be handled above.
  for (const auto& child : *children_of(node)) dump_node(*child, text, depth + 1);
}

int dump(const std::string& directory) {
  EntityReference held{Entity::create_from_directory(directory.c_str())};
  if (!held.entity) return qorFailure(kName, "cannot open an entity in " + directory);
  Entity& entity = *held.entity;
  Entity::Text whole = entity.text();
  // A view into the entity's own text, valid while held keeps the entity; the nodes' ranges are
  // cut from it below.
  std::u16string_view text(whole.units, whole.length);
  std::printf("text %" PRIu64 " units %s\n", whole.length, quoted(text).c_str());
  std::printf("paragraphs %" PRIu64 "\n", entity.paragraph_count());
  for (uint64_t i = 0; i < entity.paragraph_count(); ++i) {
    EntityParagraph paragraph = entity.paragraph(i);
    // A paragraph that cannot be read gets a line of its own and the dump goes on, so the rest can
    // still be inspected; the exit status remains 0.
    if (!paragraph) {
      std::printf("paragraph %" PRIu64 " unreadable\n", i);
      continue;
    }
    std::string spans;
    for (const ParagraphSpan& span : entity.paragraph_segments(i)) {
      spans.append(" ").append(std::to_string(span.location)).append("+").append(std::to_string(span.length));
      // The mark flags a span that may not be divided: " 0+5 5+1!" is a divisible span of five
      // units followed by an indivisible one of one.
      if (!span.divisible) spans += '!';
    }
    std::printf("paragraph %" PRIu64 " block %s range %s spans%s\n", i,
                block_text(entity.block_id_for_paragraph(i)).c_str(),
                range_text(entity.character_range_for_paragraph(i)).c_str(), spans.empty() ? " none" : spans.c_str());
    dump_node(*paragraph, text, 1);
  }
  return 0;
}

// Argument counts are matched exactly, the verb included: build takes three and dump two. "build
// a.json" without a directory gets the usage error.
int run(const QorArguments& args) {
  if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
  if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
  return qorUsageError(kCommand);
}

}  // namespace
}  // namespace entity_command
