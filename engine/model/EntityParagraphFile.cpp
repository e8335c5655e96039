/*
 * Stores paragraph trees in one indexed file and reads them back one by one. For writing,
 * EntityParagraphFile::write prepares the directory and a staged file, the writer fills it, and a
 * staged file whose writing failed is unlinked. For reading, open maps the file and checks only
 * that the count and offset table fit; the records themselves are checked when read_paragraph
 * decodes them. Decoded trees are not cached, so asking twice for an index decodes it twice.
 */
#include "engine/model/EntityParagraphFile.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "engine/base/Fatal.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/model/EntityStringFile.h"
#include "engine/model/ParagraphRecord.h"
#include "engine/model/ParagraphSerialization.h"

namespace veltrix::model {

namespace {

bool write_u64(std::FILE* file, uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return std::fwrite(bytes, 1, 8, file) == 8;
}

// Each byte is widened before the shift, since a byte promoted to int could not be shifted by 32
// or more. Going byte by byte also means the table needs no particular alignment.
uint64_t read_u64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

// The file must be at position 0 on entry, because table entries are written at absolute
// positions. Two records of 10 and 6 bytes give a count in bytes 0 to 7, a table in 8 to 23, and
// records at 24 and 34.
bool write_paragraphs(std::FILE* file, std::span<const EntityParagraph> paragraphs) {
  uint64_t count = paragraphs.size();
  if (!write_u64(file, count)) return false;
  if (count == 0) return true;
  // The table is filled in as each paragraph lands; a seek past the end reads back as zeros.
  if (std::fseek(file, static_cast<long>(8 * count), SEEK_CUR) != 0) return false;
  ParagraphBytes buffer;
  for (uint64_t i = 0; i < count; ++i) {
    // A null or unserialisable paragraph fails the whole file; skipping it would shift the index
    // of every later paragraph.
    if (!paragraphs[i]) {
      log_entity_file_warning("EntityParagraphFileWriter: Paragraph #" + std::to_string(i) + " is NULL");
      return false;
    }
    buffer.clear();
    if (serialize_paragraph(*paragraphs[i], buffer) == 0) {
      log_entity_file_warning("EntityParagraphFileWriter: Failed to serialize paragraph #" + std::to_string(i));
      return false;
    }
    // The position is where the previous record ended, or the end of the table for the first one.
    // It is saved before the jump back to the table, then restored so that the record lands where
    // its entry says.
    long position = std::ftell(file);
    if (position < 0) return false;
    if (std::fseek(file, static_cast<long>(8 + 8 * i), SEEK_SET) != 0) return false;
    if (!write_u64(file, static_cast<uint64_t>(position))) return false;
    if (std::fseek(file, position, SEEK_SET) != 0) return false;
    if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) return false;
  }
  return true;
}

}  // namespace

bool EntityParagraphFile::write(std::span<const EntityParagraph> paragraphs, const utility::FilePath& directory,
                                utility::FilePath& staged_path) {
  if (paragraphs.empty()) return false;
  if (directory.empty()) return false;
  if (!ensure_entity_directory(directory, "EntityParagraphFile")) return false;
  staged_path = create_staged_file(directory, kEntityParagraphFileName);
  if (staged_path.empty()) {
    utility::FilePath path = directory;
    utility::append_path(path, utility::FilePath(kEntityParagraphFileName));
    log_entity_file_warning("EntityParagraphFileWriter: Failed to open file at " + std::string(path.view()));
    return false;
  }
  if (EntityParagraphFileWriter::write(paragraphs, staged_path)) return true;
  ::unlink(staged_path.c_str());
  return false;
}

bool EntityParagraphFileWriter::write(std::span<const EntityParagraph> paragraphs, const utility::FilePath& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    log_entity_file_warning("EntityParagraphFileWriter: Failed to open file at " + std::string(path.view()));
    return false;
  }
  bool written = write_paragraphs(file, paragraphs);
  // The file is closed even after a failed write, so the handle does not leak. Buffered bytes may
  // reach the disk only at this point, so a failed close counts as a failed write.
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    log_entity_file_warning("EntityParagraphFileWriter: Failed to write file at " + std::string(path.view()));
    return false;
  }
  return true;
}

std::unique_ptr<EntityParagraphFileReader> EntityParagraphFileReader::open(const char* directory,
                                                                           uint64_t text_length) {
  if (directory == nullptr || *directory == '\0') return nullptr;
  utility::FilePath path(directory);
  utility::append_path(path, utility::FilePath(kEntityParagraphFileName));
  utility::IntrusivePtr<utility::MappedFile> file(new utility::MappedFile(path.c_str(), false));
  if (file->empty()) return nullptr;
  // A file too short for its count or its offset table was cut or damaged in
  // the cache; say so, since the caller only sees that nothing opened.
  if (file->length() < 8) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered malformed data");
    return nullptr;
  }
  uint64_t count = read_u64(file->bytes());
  // Written as a division so that a huge count cannot overflow the comparison.
  if (count > (file->length() - 8) / 8) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered malformed data");
    return nullptr;
  }
  return std::unique_ptr<EntityParagraphFileReader>(new EntityParagraphFileReader(std::move(file), count, text_length));
}

// Does no bounds check of its own: the index must be below count_, and open has already made sure
// that a table of that many entries fits in the file.
uint64_t EntityParagraphFileReader::table_entry(uint64_t index) const {
  return read_u64(file_->bytes() + 8 + 8 * index);
}

EntityParagraph EntityParagraphFileReader::read_paragraph(uint64_t index) const {
  if (index >= count_) {
    utility::Logger::default_logger()->log(2, "%s", "EntityParagraphFileReader: paragraph_index is out-of-range");
    VELTRIX_FATAL();
  }
  uint64_t size = file_->length();
  uint64_t start = table_entry(index);
  // The table holds only starts, so a record ends where the next one begins and the last ends with
  // the file. With starts 24 and 34 in a 40-byte file, the slices are 24 to 34 and 34 to 40.
  uint64_t end = index + 1 < count_ ? table_entry(index + 1) : size;
  if (start > end || end > size) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered malformed data");
    return nullptr;
  }
  DecodedParagraph decoded = deserialize_paragraph(file_->bytes() + start, end - start, text_length_);
  if (!decoded.paragraph) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered malformed data");
    return nullptr;
  }
  if (decoded.consumed < end - start) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered unconsumed data");
    return nullptr;
  }
  // Text ranges of one paragraph never overlap in a written entity; the
  // queries rely on that, so a file that says otherwise is damaged.
  ParagraphSpans spans;
  // The spans are gathered only for this check and then dropped.
  if (!collect_paragraph_spans(*decoded.paragraph, spans)) {
    log_entity_file_warning("EntityParagraphFileReader: Encountered malformed data");
    return nullptr;
  }
  return decoded.paragraph;
}

}  // namespace veltrix::model
