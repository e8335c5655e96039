#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/FilePath.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/MappedFile.h"

namespace veltrix::model {

// "string.veltrix-entity": the entity text as raw little-endian UTF-16 units,
// without byte order mark or terminator; an empty text is stored as one U+0020.
inline constexpr const char* kEntityStringFileName = "string.veltrix-entity";

class EntityStringFile {
 public:
  // Writes the text into a new file of a unique name next to where the string
  // file belongs in `directory` (made when missing) and hands that name back in
  // `staged_path`; the caller renames it into place, so a mapped string file is
  // never truncated under its readers. False, with a warning, on failure.
  static bool write(const char16_t* units, uint64_t count, const utility::FilePath& directory,
                    utility::FilePath& staged_path);
};

class EntityStringFileWriter {
 public:
  // Creates or truncates the file and writes every unit; false with a warning otherwise.
  static bool write(const char16_t* units, uint64_t count, const utility::FilePath& path);
};

// The mapped string file of an opened entity.
class EntityStringFileReader {
 public:
  // Null for a null or empty directory and for a missing, unreadable or empty file.
  static std::unique_ptr<EntityStringFileReader> open(const char* directory);

  // The text: file size / 2 units (an odd last byte is ignored); null and 0
  // for a file shorter than 2 bytes.
  const char16_t* units() const;
  uint64_t length() const { return file_->length() / 2; }

 private:
  explicit EntityStringFileReader(utility::IntrusivePtr<utility::MappedFile> file) : file_(std::move(file)) {}
  utility::IntrusivePtr<utility::MappedFile> file_;
};

// A unique file name "<directory>/<name>.XXXXXX", created empty; empty on failure.
utility::FilePath create_staged_file(const utility::FilePath& directory, const char* name);

// Logs `message`, which begins with the component's name, as a warning (level 4).
void log_entity_file_warning(const std::string& message);

// Makes `directory` when it is not a directory yet (one level). Logs
// "<component>: Failed to create directory at <directory>" on failure.
bool ensure_entity_directory(const utility::FilePath& directory, const char* component);

}  // namespace veltrix::model
