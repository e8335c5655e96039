/*
 * Builds, reads, queries and saves one document's text and paragraphs. An entity takes one of two
 * forms: a built one owns a text storage and a paragraph builder, an opened one owns two file
 * readers, and the reading methods choose by which pointer is set. Building calls put characters
 * into the storage and hand the result to the builder. Once the entity is immutable, queries run
 * under the lock and fill the paragraph records and the block id map on first need. Misuse by a
 * caller ends the process through stop, while failures with files come back as null or false.
 */
#include "engine/model/Entity.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine/base/BreakIterator.h"
#include "engine/base/Fatal.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/base/Regex.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/EntityParagraphFile.h"
#include "engine/model/EntityStringFile.h"
#include "engine/model/EntityTextStorage.h"

namespace veltrix::model {

namespace {

// Being noreturn, it lets the checks below read as plain guards with no return after them. The
// message is passed as an argument to "%s", so a percent sign in it is not taken as a format.
[[noreturn]] void stop(const std::string& message) {
  utility::Logger::default_logger()->log(2, "%s", message.c_str());
  VELTRIX_FATAL();
}

std::string pointer_text(const void* pointer) {
  std::ostringstream text;
  text << "0x" << std::hex << reinterpret_cast<uintptr_t>(pointer);
  return text.str();
}

// Calls piece(units, length, is_formula) for the text before each inline
// formula, the formula's source without its delimiters, and the text after the last.
template <typename Piece>
void for_each_inline_formula_piece(const char16_t* units, uint64_t count, Piece piece) {
  // For the seven units of a\(x\)b the scanner reports begin 1 and length 5. The pieces are then
  // "a" as text, one unit at offset 3 as formula, and "b" from offset 6 as text.
  unicode::InlineLatexScanner formulas(reinterpret_cast<const uint16_t*>(units), count);
  uint64_t done = 0;
  for (size_t begin, length; formulas.next(&begin, &length);) {
    piece(units + done, begin - done, false);
    // The match runs from the opening "\(" to the closing "\)", both two units.
    piece(units + begin + 2, length - 4, true);
    done = begin + length;
  }
  // Without a match this passes on the whole text. Pieces may be empty, as when a formula opens or
  // closes the text, so the receiver has to accept a length of 0.
  piece(units + done, count - done, false);
}

// The sentence around `relative` in a paragraph's text: from the last boundary
// before it (or the start) to the first boundary after it (or the end).
void sentence_bounds(const char16_t* units, uint64_t length, uint64_t relative, uint64_t& begin, uint64_t& end) {
  // Set first, so that each early return below leaves the whole paragraph as the answer.
  begin = 0;
  end = length;
  // ICU counts in 32-bit offsets; a longer paragraph gives its whole text.
  if (length > static_cast<uint64_t>(INT32_MAX)) return;
  unicode::SentenceBreakIterator* sentences = unicode::SentenceBreakIterator::current_thread_instance();
  if (!sentences->set_text(
          unicode::TextRef::utf16(reinterpret_cast<const uint16_t*>(units), static_cast<int32_t>(length)))) {
    return;
  }
  // In "One. Two." the boundaries are 0, 5 and 9, so relative 6 gives begin 5 and end 9. A
  // negative result means there is no boundary on that side, and the paragraph's own start or end
  // stays.
  int32_t before = sentences->preceding(static_cast<int32_t>(relative));
  int32_t after = sentences->following(static_cast<int32_t>(relative));
  if (before >= 0) begin = static_cast<uint64_t>(before);
  if (after >= 0) end = static_cast<uint64_t>(after);
}

}  // namespace

VTTypeID Entity::type_identifier() {
  VELTRIX_DEFINE_TYPE_ID(kEntityTypeID);
  return kEntityTypeID;
}

Entity::Entity() = default;

// Defined here because the header only forward-declares the classes behind the unique_ptr members,
// and destroying them needs the full types.
Entity::~Entity() = default;

Entity* Entity::create_mutable(uint32_t options) {
  // Higher bits are ignored: options 6 gives 6 & 3 = 2, the temporary file.
  uint32_t storage = options & 3;
  if (storage == 3) stop("VTEntityCreateMutableWithOptions: Invalid options");
  Entity* entity = new Entity();
  if (storage == kEntityOptionTextInTemporaryFile) {
    entity->text_storage_ = std::make_unique<TemporaryFileTextStorage>();
  } else {
    entity->text_storage_ = std::make_unique<InMemoryTextStorage>();
  }
  entity->builder_ = std::make_unique<EntityParagraphBuilder>();
  return entity;
}

Entity* Entity::create_from_directory(const char* directory) {
  // The text file is opened first because the paragraph reader needs its length. Both readers
  // exist before the entity is allocated, so a failure has nothing to undo.
  auto string_reader = EntityStringFileReader::open(directory);
  if (!string_reader) return nullptr;
  auto paragraph_reader = EntityParagraphFileReader::open(directory, string_reader->length());
  if (!paragraph_reader) return nullptr;
  Entity* entity = new Entity();
  // Relaxed order is enough, since no other thread can know the new entity yet.
  entity->is_mutable_.store(0, std::memory_order_relaxed);
  entity->string_file_reader_ = std::move(string_reader);
  entity->paragraph_file_reader_ = std::move(paragraph_reader);
  return entity;
}

void Entity::check_mutable() const {
  if (!is_mutable()) stop("Entity: Cannot make changes on immutable entity");
}

void Entity::check_immutable() const {
  if (is_mutable()) stop("Entity: Cannot retrieve information on mutable entity");
}

// With no paragraphs the count is 0 and each index is refused, so code after this check may rely
// on at least one paragraph.
void Entity::check_paragraph_index(uint64_t index) const {
  if (index >= paragraph_count()) stop("Entity: Invalid paragraph index " + std::to_string(index));
}

// Building --------------------------------------------------------------------

void Entity::begin_paragraph(const char* class_list, uint64_t block_id) {
  check_mutable();
  builder_->begin_paragraph(class_list, block_id);
}

void Entity::end_paragraph() {
  check_mutable();
  builder_->end_paragraph();
}

void Entity::begin_block_image(const char* class_list, const char* caption_class_list, const char* image_key,
                               const double* image_size, const double* max_size_multiple, uint32_t caption_layout,
                               uint64_t block_id) {
  check_mutable();
  builder_->begin_block_image(class_list, caption_class_list, image_key, image_size, max_size_multiple, caption_layout,
                              block_id);
}

void Entity::end_block_image() {
  check_mutable();
  builder_->end_block_image();
}

void Entity::append_inline_block_image(const char* class_list, const char* image_key, const double* image_size) {
  check_mutable();
  builder_->append_inline_block_image(class_list, image_key, image_size);
}

// Leaves the check for mutability to append_inline_text, its caller. Dropping empty input here is
// what absorbs the empty pieces of the formula splitter. The builder receives only what the
// storage returns for the appended units, so the storage has to come first.
void Entity::append_plain_text(const char* class_list, const char16_t* units, uint64_t count) {
  if (units == nullptr || count == 0) return;
  builder_->append_text(class_list, text_storage_->append(units, count));
}

// Each text piece and each formula becomes a separate run with the same class list. An empty
// formula has length 0 and adds no run.
void Entity::append_inline_text(const char* class_list, bool detect_latex, const char16_t* units, uint64_t count) {
  check_mutable();
  if (units == nullptr || count == 0) return;
  if (!detect_latex) {
    append_plain_text(class_list, units, count);
    return;
  }
  for_each_inline_formula_piece(units, count, [&](const char16_t* piece, uint64_t length, bool is_formula) {
    if (is_formula) {
      append_inline_latex(class_list, piece, length);
    } else {
      append_plain_text(class_list, piece, length);
    }
  });
}

void Entity::append_inline_latex(const char* class_list, const char16_t* units, uint64_t count) {
  check_mutable();
  if (units == nullptr || count == 0) return;
  builder_->append_latex(class_list, text_storage_->append(units, count));
}

void Entity::force_page_break() {
  static const char16_t kFormFeed = u'\f';
  // The form feed is stored like other text, so it takes up one character index and shifts what
  // follows by one. Detection is off because a single unit cannot hold a formula.
  append_inline_text(nullptr, false, &kFormFeed, 1);
}

void Entity::reserve_text(uint64_t units) {
  check_mutable();
  text_storage_->reserve(units);
}

// Reading -----------------------------------------------------------------------

Entity::Text Entity::text() const {
  if (text_storage_) {
    EntityTextStorage::Contents contents = text_storage_->contents();
    return {contents.units, contents.length};
  }
  if (string_file_reader_ && string_file_reader_->units()) {
    return {string_file_reader_->units(), string_file_reader_->length()};
  }
  return {};
}

uint64_t Entity::paragraph_count() const {
  if (builder_) return builder_->committed_paragraphs().size();
  return paragraph_file_reader_ ? paragraph_file_reader_->paragraph_count() : 0;
}

// The index is checked here only for a built entity. For an opened one it goes straight to the
// reader, so the caller must have compared it with paragraph_count().
EntityParagraph Entity::paragraph(uint64_t index) const {
  if (builder_) {
    VELTRIX_CHECK(index < builder_->committed_paragraphs().size());
    return builder_->committed_paragraphs()[index];
  }
  return paragraph_file_reader_->read_paragraph(index);
}

uint64_t Entity::paragraph_block_id(uint64_t index) const {
  EntityParagraph root = paragraph(index);
  return root ? root->block_id : kNone;
}

CharacterRange Entity::paragraph_character_range(uint64_t index) const {
  EntityParagraph root = paragraph(index);
  // The namespace is spelled out because the member function of the same name hides the free
  // function.
  return root ? model::paragraph_character_range(*root) : CharacterRange::absent();
}

uint8_t Entity::paragraph_kind(uint64_t index) const {
  // Unlike the locked queries, a bad index gives 0xFF here instead of ending the process.
  if (index >= paragraph_count()) return 0xFF;
  EntityParagraph root = paragraph(index);
  return root ? static_cast<uint8_t>(root->kind()) : 0xFF;
}

// Empty records mean "not built yet", so an entity without paragraphs passes through again at no
// cost. The records are never refreshed; a paragraph committed after the first build would be
// missing from them, so the entity should be immutable by then.
void Entity::build_paragraph_index() {
  if (!paragraph_records_.empty()) return;
  uint64_t count = paragraph_count();
  paragraph_records_.reserve(count);
  for (uint64_t index = 0; index < count; ++index) {
    // A record is added even for a paragraph that cannot be read, which keeps record number and
    // paragraph index equal.
    paragraph_records_.push_back(make_paragraph_record(paragraph(index)));
    if (!paragraph_records_.back().range.is_absent()) ranged_records_.push_back(index);
  }
}

// The pointer itself tells whether the map was built, so a map that stayed empty is not built
// again.
void Entity::build_block_id_map() {
  if (block_id_map_) return;
  build_paragraph_index();
  block_id_map_ = std::make_unique<std::unordered_map<uint64_t, uint64_t>>();
  for (uint64_t index = 0; index < paragraph_records_.size(); ++index) {
    uint64_t block_id = paragraph_records_[index].block_id;
    // A later paragraph with the same block id wins.
    if (block_id != kNone) (*block_id_map_)[block_id] = index;
  }
}

// Queries -----------------------------------------------------------------------

uint64_t Entity::paragraph_index_for_character_index(uint64_t character_index) {
  // The lock is not re-entrant, so a query must not call another query while holding it. The
  // helpers used from here on take no lock themselves.
  std::lock_guard guard(lock_);
  check_immutable();
  uint64_t length = text().length;
  if (length == 0 || character_index >= length) {
    stop("Entity: Invalid character index " + std::to_string(character_index));
  }
  // The binary search below needs the ranged records in ascending text order. With ranges [0, 5),
  // none and [7, 10), ranged_records_ holds 0 and 2, and character 8 leads to paragraph 2.
  build_paragraph_index();
  // First record with text whose end lies beyond the index.
  size_t low = 0, high = ranged_records_.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (paragraph_records_[ranged_records_[middle]].range.end() > character_index) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // The character lies in the text but after the last paragraph that has a range.
  if (low == ranged_records_.size()) return kNone;
  uint64_t index = ranged_records_[low];
  // The character falls in a gap between paragraphs: with the ranges above, index 5 finds
  // paragraph 2, which starts only at 7.
  if (paragraph_records_[index].range.location > character_index) return kNone;
  return index;
}

uint64_t Entity::paragraph_index_for_block_id(uint64_t block_id) {
  std::lock_guard guard(lock_);
  check_immutable();
  // kNone marks a paragraph without a block id and is never a key of the map, so asking for it
  // counts as misuse, not as a miss.
  if (block_id == kNone) stop("Entity: Invalid block id " + std::to_string(block_id));
  build_block_id_map();
  auto found = block_id_map_->find(block_id);
  return found == block_id_map_->end() ? kNone : found->second;
}

uint64_t Entity::block_id_for_paragraph(uint64_t index) {
  std::lock_guard guard(lock_);
  check_immutable();
  check_paragraph_index(index);
  // Records that exist already are used, but they are not built for this: one paragraph is then
  // read instead of all of them. The index check has ruled out a count of 0, so empty records can
  // only mean they were not built.
  if (!paragraph_records_.empty()) return paragraph_records_[index].block_id;
  return paragraph_block_id(index);
}

CharacterRange Entity::character_range_for_paragraph(uint64_t index) {
  std::lock_guard guard(lock_);
  check_immutable();
  check_paragraph_index(index);
  if (!paragraph_records_.empty()) return paragraph_records_[index].range;
  return paragraph_character_range(index);
}

ParagraphSpans Entity::paragraph_segments(uint64_t index) {
  std::lock_guard guard(lock_);
  check_immutable();
  check_paragraph_index(index);
  build_paragraph_index();
  return paragraph_records_[index].spans;
}

void Entity::get_characters(CharacterRange range, char16_t* buffer) {
  std::lock_guard guard(lock_);
  check_immutable();
  if (range.is_absent()) stop("Entity: Invalid range <Invalid Range>");
  Text whole = text();
  // Written without adding location and length, whose sum could wrap around. The location is
  // tested first, so the subtraction cannot go below 0. With 10 units, location 8 leaves room for
  // 2, and a length of 3 is refused.
  if (range.location > whole.length || range.length > whole.length - range.location) {
    std::ostringstream message;
    message << "Entity: Invalid range [" << range.location << ", " << range.location + range.length << ")";
    stop(message.str());
  }
  // An empty range returns before the buffer is looked at, so the buffer may be null in that case.
  // Its location may equal the text length.
  if (range.length == 0) return;
  if (buffer == nullptr) stop("Entity: Invalid buffer " + pointer_text(buffer));
  std::memcpy(buffer, whole.units + range.location, range.length * sizeof(char16_t));
}

void Entity::get_abstract(uint64_t index, uint64_t relative_index, char16_t** out_units, uint64_t* out_length,
                          char** out_key) {
  std::lock_guard guard(lock_);
  check_immutable();
  check_paragraph_index(index);
  if (out_units == nullptr) stop("Entity: Invalid buffer " + pointer_text(out_units));
  if (out_length == nullptr) stop("Entity: Invalid buffer length " + pointer_text(out_length));
  if (out_key == nullptr) stop("Entity: Invalid image key " + pointer_text(out_key));
  build_paragraph_index();
  const ParagraphRecord& record = paragraph_records_[index];
  bool is_image = record.root_kind == static_cast<uint8_t>(EntityContentKind::Image);
  *out_length = 0;
  *out_units = nullptr;
  // A paragraph without text keeps the null and 0 set above, and its relative_index is not
  // checked.
  if (!record.range.is_absent() && record.range.length > 0) {
    uint64_t location = record.range.location, length = record.range.length;
    // For a block image relative_index is ignored, since the whole caption is returned.
    if (!is_image && relative_index >= length) {
      stop("Entity: Invalid relative character index " + std::to_string(relative_index));
    }
    const char16_t* units = text().units + location;
    uint64_t begin = 0, end = length;
    if (!is_image) sentence_bounds(units, length, relative_index, begin, end);
    *out_length = end - begin;
    if (end > begin) {
      *out_units = static_cast<char16_t*>(std::malloc((end - begin) * sizeof(char16_t)));
      // The copy has no closing zero; its size in UTF-16 units is out_length.
      std::memcpy(*out_units, units + begin, (end - begin) * sizeof(char16_t));
    }
  }
  *out_key = nullptr;
  if (is_image) {
    // For an opened entity this decodes the paragraph again, so null and the kind are tested
    // before the cast.
    EntityParagraph root = paragraph(index);
    if (root && root->kind() == EntityContentKind::Image) {
      const ByteString& key = static_cast<const EntityImageNode&>(*root).image_key;
      *out_key = static_cast<char*>(std::malloc(key.size() + 1));
      // The key is closed with a zero byte because its length is not returned.
      std::memcpy(*out_key, key.data(), key.size());
      (*out_key)[key.size()] = '\0';
    }
  }
}

// Walks the tree with an explicit stack; the visiting order does not matter, as one non-empty text
// run or one image settles the answer as false. Empty runs are skipped, and at least one non-empty
// formula is needed, so an empty paragraph is not a formula. A formula followed by a text run "."
// gives false.
bool Entity::is_formula_paragraph(uint64_t index) {
  std::lock_guard guard(lock_);
  check_immutable();
  check_paragraph_index(index);
  EntityParagraph root = paragraph(index);
  if (!root) return false;
  bool formula = false;
  // The stack holds bare pointers into the tree, so root has to stay alive until the loop ends.
  std::vector<const EntityContentNode*> pending{root.get()};
  while (!pending.empty()) {
    const EntityContentNode* node = pending.back();
    pending.pop_back();
    if (node->kind() == EntityContentKind::LaTeX) {
      formula = formula || static_cast<const EntityLaTeXNode*>(node)->range.length > 0;
    } else if (node->kind() == EntityContentKind::Text) {
      if (static_cast<const EntityTextNode*>(node)->range.length > 0) return false;
    } else if (node->kind() == EntityContentKind::Image) {
      return false;
    } else if (const NodeList* children = children_of(*node)) {
      for (const auto& child : *children) pending.push_back(child.get());
    }
  }
  return formula;
}

// Files -------------------------------------------------------------------------

bool Entity::write_to_directory(const char* directory) {
  if (is_mutable()) stop("Entity: Cannot save mutable entity");
  // Declared outside the branch because the span handed to the writer points into it.
  utility::SmallBuffer<EntityParagraph, 16> decoded;
  std::span<const EntityParagraph> paragraphs;
  if (builder_) {
    paragraphs = std::span<const EntityParagraph>(builder_->committed_paragraphs().data(),
                                                  builder_->committed_paragraphs().size());
  } else {
    for (uint64_t index = 0; index < paragraph_count(); ++index) {
      EntityParagraph root = paragraph(index);
      // One paragraph that cannot be decoded ends the save before anything is written to the
      // directory.
      if (!root) return false;
      decoded.push_back(std::move(root));
    }
    // Taken only after the last push_back, since growing the buffer can move its elements.
    paragraphs = std::span<const EntityParagraph>(decoded.data(), decoded.size());
  }
  Text whole = text();
  utility::FilePath target(directory);
  utility::FilePath staged_string, staged_paragraph;
  if (!EntityStringFile::write(whole.units, whole.length, target, staged_string)) return false;
  // The staged text file is already on disk at this point, so it is removed before giving up.
  if (!EntityParagraphFile::write(paragraphs, target, staged_paragraph)) {
    ::unlink(staged_string.c_str());
    return false;
  }
  utility::FilePath string_path = target, paragraph_path = target;
  utility::append_path(string_path, utility::FilePath(kEntityStringFileName));
  utility::append_path(paragraph_path, utility::FilePath(kEntityParagraphFileName));
  // The old paragraph file goes first: should a rename fail below, the
  // directory holds no entity rather than a new text with old paragraphs.
  bool moved = (::unlink(paragraph_path.c_str()) == 0 || errno == ENOENT) &&
               std::rename(staged_string.c_str(), string_path.c_str()) == 0 &&
               std::rename(staged_paragraph.c_str(), paragraph_path.c_str()) == 0;
  // Both staged names are removed whichever step failed. A file that was already renamed no longer
  // has its staged name, so its unlink finds nothing and the result can be ignored.
  if (!moved) {
    utility::Logger::default_logger()->log(
        4, "%s", ("Entity: Failed to move the entity files into " + std::string(target.view())).c_str());
    ::unlink(staged_string.c_str());
    ::unlink(staged_paragraph.c_str());
  }
  return moved;
}

}  // namespace veltrix::model
