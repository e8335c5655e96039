#pragma once

#include <cstdint>

#include "engine/model/EntityContentNode.h"

namespace veltrix::model {

// The class names of a comma-separated list: each piece trimmed of blanks and
// control whitespace; an empty piece is dropped with a warning. Null or empty
// gives no names.
ClassNames parse_class_list(const char* class_list);

// Keeps the open paragraph (or block image), its open caption, and the committed
// paragraphs of an entity being built. A call out of order is a programming error
// of the caller and stops the process.
class EntityParagraphBuilder {
 public:
  using ParagraphList = utility::SmallBuffer<EntityParagraph, 16>;

  EntityParagraphBuilder() = default;
  EntityParagraphBuilder(const EntityParagraphBuilder&) = delete;
  EntityParagraphBuilder& operator=(const EntityParagraphBuilder&) = delete;
  // Stops the process when a paragraph or caption is still open.
  ~EntityParagraphBuilder();

  // Opens a text paragraph, or a caption while a block image is open.
  void begin_paragraph(const char* class_list, uint64_t block_id);
  // Commits the open paragraph, or hands the open caption to its image.
  void end_paragraph();
  // Opens a block image. image_size and max_size_multiple are (width, height)
  // pairs; a null multiple means (0, 0).
  void begin_block_image(const char* class_list, const char* caption_class_list, const char* image_key,
                         const double* image_size, const double* max_size_multiple, uint32_t caption_layout,
                         uint64_t block_id);
  void end_block_image();
  void append_text(const char* class_list, CharacterRange range);
  void append_latex(const char* class_list, CharacterRange range);
  void append_inline_block_image(const char* class_list, const char* image_key, const double* image_size);

  const ParagraphList& committed_paragraphs() const { return committed_paragraphs_; }

 private:
  // Where inline items go: the open caption, else the open text paragraph.
  EntityContainerNode& inline_target();
  void commit_current_paragraph();

  ParagraphList committed_paragraphs_;
  EntityParagraph current_paragraph_;
  EntityParagraph current_caption_;
};

}  // namespace veltrix::model
