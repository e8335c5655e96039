#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/base/FilePath.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/MappedFile.h"
#include "engine/model/EntityContentNode.h"

namespace veltrix::model {

// "paragraph.veltrix-entity": the paragraph count N (8 bytes), a table of N
// absolute offsets (8 bytes each), then the serialised paragraphs back to back;
// every integer little-endian.
inline constexpr const char* kEntityParagraphFileName = "paragraph.veltrix-entity";

class EntityParagraphFile {
 public:
  // Writes the paragraphs into a new file of a unique name in `directory` (made
  // when missing) and hands that name back in `staged_path` for the caller to
  // rename into place. An empty list gives false without a message.
  static bool write(std::span<const EntityParagraph> paragraphs, const utility::FilePath& directory,
                    utility::FilePath& staged_path);
};

class EntityParagraphFileWriter {
 public:
  // Creates or truncates the file and writes the count, the offset table and
  // every paragraph; false with a warning on any failure.
  static bool write(std::span<const EntityParagraph> paragraphs, const utility::FilePath& path);
};

// The mapped paragraph file of an opened entity. Its bytes are not trusted:
// every paragraph is checked as it is decoded.
class EntityParagraphFileReader {
 public:
  // Null for a null or empty directory, a missing or unmappable file, and (with
  // a warning) a file shorter than 8 bytes or too short for its offset table. Text and formula
  // ranges of decoded paragraphs must lie within the first `text_length` units.
  static std::unique_ptr<EntityParagraphFileReader> open(const char* directory, uint64_t text_length);

  uint64_t paragraph_count() const { return count_; }

  // Decodes paragraph `index` afresh. An index at or beyond the count stops the
  // process; a slice outside the file, bytes that do not decode, bytes left over
  // and overlapping text ranges give null and a warning.
  EntityParagraph read_paragraph(uint64_t index) const;

 private:
  EntityParagraphFileReader(utility::IntrusivePtr<utility::MappedFile> file, uint64_t count, uint64_t text_length)
      : file_(std::move(file)), count_(count), text_length_(text_length) {}
  uint64_t table_entry(uint64_t index) const;

  utility::IntrusivePtr<utility::MappedFile> file_;
  uint64_t count_;
  uint64_t text_length_;
};

}  // namespace veltrix::model
