#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/SpinLock.h"
#include "engine/base/VTObject.h"
#include "engine/model/CharacterRange.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/ParagraphRecord.h"

namespace veltrix::model {

class EntityParagraphBuilder;
class EntityParagraphFileReader;
class EntityStringFileReader;
class EntityTextStorage;

// Creation options; only the two low bits count.
inline constexpr uint32_t kEntityOptionTextInMemory = 1;
inline constexpr uint32_t kEntityOptionTextInTemporaryFile = 2;

// One document of the typesetting engine (a chapter, a footnote): its whole
// text as UTF-16 units and its paragraphs as trees of content nodes. Built
// paragraph by paragraph while mutable, then made immutable for good; only an
// immutable entity is queried, saved or typeset. An entity opened from a
// directory maps its two files and decodes a paragraph only when asked.
class Entity final : public VTObject {
 public:
  struct Text {
    const char16_t* units = nullptr;
    uint64_t length = 0;
  };

  static VTTypeID type_identifier();
  VTTypeID type_id() const override { return type_identifier(); }

  // A new mutable entity (one reference). Options 0 and 1 keep the text in
  // memory, 2 in a temporary file; both low bits set stop the process.
  static Entity* create_mutable(uint32_t options);
  // An immutable entity (one reference) from a saved directory, or null.
  static Entity* create_from_directory(const char* directory);

  ~Entity() override;

  bool is_mutable() const { return is_mutable_.load(std::memory_order_acquire) != 0; }
  void make_immutable() { is_mutable_.store(0, std::memory_order_release); }

  // Building; each stops the process on an immutable entity.
  void begin_paragraph(const char* class_list, uint64_t block_id);
  void end_paragraph();
  void begin_block_image(const char* class_list, const char* caption_class_list, const char* image_key,
                         const double* image_size, const double* max_size_multiple, uint32_t caption_layout,
                         uint64_t block_id);
  void end_block_image();
  // Appends a text run; with detect_latex, inline formulas written between
  // "\(" and "\)" become formula runs and their delimiters are dropped.
  void append_inline_text(const char* class_list, bool detect_latex, const char16_t* units, uint64_t count);
  void append_inline_latex(const char* class_list, const char16_t* units, uint64_t count);
  void append_inline_block_image(const char* class_list, const char* image_key, const double* image_size);
  // A text run of the single character U+000C without classes.
  void force_page_break();
  // Makes room for a text of `units` UTF-16 units in all, for a builder that
  // knows the size up front (a file's byte count bounds its UTF-16 length).
  // Only a hint: the text still grows past it, and the unwritten room of a
  // large block is never paged in.
  void reserve_text(uint64_t units);

  // The whole text; for an opened entity it points into the mapped string file.
  Text text() const;
  // Committed paragraphs of a built entity (so far, while building), else the file's count.
  uint64_t paragraph_count() const;
  // Paragraph `index` (the committed tree, or decoded afresh from the file: null
  // when its bytes are damaged). Callers check the count first.
  EntityParagraph paragraph(uint64_t index) const;

  // Queries: each takes the lock, stops the process on a mutable entity and on
  // arguments out of range, and answers all ones when nothing is found.
  uint64_t paragraph_index_for_character_index(uint64_t character_index);
  uint64_t paragraph_index_for_block_id(uint64_t block_id);
  uint64_t block_id_for_paragraph(uint64_t index);
  CharacterRange character_range_for_paragraph(uint64_t index);
  void get_characters(CharacterRange range, char16_t* buffer);
  // The sentence around relative_index of a text paragraph, or all caption text
  // of a block image (units and key from malloc, or null; the caller frees them).
  void get_abstract(uint64_t index, uint64_t relative_index, char16_t** out_units, uint64_t* out_length,
                    char** out_key);
  // Whether a paragraph's characters are all formula sources (a displayed
  // formula), whose excerpt would be LaTeX; checked like the queries above.
  bool is_formula_paragraph(uint64_t index);
  // The spans of a paragraph (text selection); checked like the queries above.
  ParagraphSpans paragraph_segments(uint64_t index);

  // Without lock or checks (callers hold the lock or know the index is valid).
  uint64_t paragraph_block_id(uint64_t index) const;
  CharacterRange paragraph_character_range(uint64_t index) const;
  // The content kind of a paragraph's root; 0xFF when it cannot be read.
  uint8_t paragraph_kind(uint64_t index) const;
  // Builds the per-paragraph records once; the caller holds the lock.
  void build_paragraph_index();

  // Saves an immutable entity (a mutable one stops the process) into the
  // directory, made when missing. Both files are written under unique names
  // first and renamed into place, the paragraph file last, so the entity's own
  // mapped files are never truncated and a failed save never leaves a new text
  // beside an old paragraph file.
  bool write_to_directory(const char* directory);

  // Guards the queries and the lazily built tables; the layout engine holds it
  // while it fetches paragraphs. Not re-entrant.
  utility::SpinLock& lock() { return lock_; }

  // The builder of a built entity (null for an opened one).
  const EntityParagraphBuilder* builder() const { return builder_.get(); }

 private:
  Entity();
  void check_mutable() const;
  void check_immutable() const;
  void check_paragraph_index(uint64_t index) const;
  void build_block_id_map();
  void append_plain_text(const char* class_list, const char16_t* units, uint64_t count);

  std::unique_ptr<EntityTextStorage> text_storage_;
  std::unique_ptr<EntityParagraphBuilder> builder_;
  std::unique_ptr<EntityStringFileReader> string_file_reader_;
  std::unique_ptr<EntityParagraphFileReader> paragraph_file_reader_;
  std::unique_ptr<std::unordered_map<uint64_t, uint64_t>> block_id_map_;
  std::vector<ParagraphRecord> paragraph_records_;
  // Indexes of the records that have a range, in paragraph order: the character
  // lookup searches only these, since a record without text has no place in the order.
  std::vector<uint64_t> ranged_records_;
  utility::SpinLock lock_;
  std::atomic<uint8_t> is_mutable_{1};
};

}  // namespace veltrix::model
