/*
 * Writes the entity text to a staged file and maps a stored one for reading, and holds the
 * logging, directory and staging helpers that the paragraph file also uses. A write settles the
 * directory first, then reserves a unique name, then fills that file, and removes it again if
 * filling fails. The reader hands out a pointer straight into the mapping, so the text is usable
 * only while something keeps that mapping alive.
 */
#include "engine/model/EntityStringFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"

namespace veltrix::model {

void log_entity_file_warning(const std::string& message) {
  // The message is passed as an argument and not as the format, so a percent sign in a path is
  // printed as it is.
  utility::Logger::default_logger()->log(4, "%s", message.c_str());
}

bool ensure_entity_directory(const utility::FilePath& directory, const char* component) {
  if (utility::is_directory(directory)) return true;
  if (utility::create_directory(directory)) return true;
  log_entity_file_warning(std::string(component) + ": Failed to create directory at " + std::string(directory.view()));
  return false;
}

utility::FilePath create_staged_file(const utility::FilePath& directory, const char* name) {
  utility::FilePath path = directory;
  utility::append_path(path, utility::FilePath(name));
  path.append(".XXXXXX");
  // mkstemp replaces the six X characters in place, so path holds the real name afterwards. It
  // also creates the file, which keeps the name reserved once the descriptor is closed; the
  // writers reopen it by path.
  int fd = ::mkstemp(path.data());
  if (fd < 0) return utility::FilePath();
  ::close(fd);
  return path;
}

bool EntityStringFile::write(const char16_t* units, uint64_t count, const utility::FilePath& directory,
                             utility::FilePath& staged_path) {
  static const char16_t kSpace = u' ';
  // A null pointer counts as empty text even when count is not zero.
  if (units == nullptr || count == 0) {
    // The file is never empty, since an empty file cannot be mapped.
    units = &kSpace;
    count = 1;
  }
  if (directory.empty()) return false;
  if (!ensure_entity_directory(directory, "EntityStringFile")) return false;
  staged_path = create_staged_file(directory, kEntityStringFileName);
  if (staged_path.empty()) {
    utility::FilePath path = directory;
    utility::append_path(path, utility::FilePath(kEntityStringFileName));
    log_entity_file_warning("EntityStringFileWriter: Failed to open file at " + std::string(path.view()));
    return false;
  }
  if (EntityStringFileWriter::write(units, count, staged_path)) return true;
  ::unlink(staged_path.c_str());
  return false;
}

bool EntityStringFileWriter::write(const char16_t* units, uint64_t count, const utility::FilePath& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    log_entity_file_warning("EntityStringFileWriter: Failed to open file at " + std::string(path.view()));
    return false;
  }
  // Units go out little-endian whatever the machine, a byte pair at a time
  // through stdio's buffer.
  uint64_t written = 0;
  // The unit 0x20AC goes out as AC 20. A short write leaves the loop early, and written < count
  // then reports it below.
  for (; written < count; ++written) {
    uint16_t unit = units[written];
    unsigned char pair[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
    if (std::fwrite(pair, 1, 2, file) != 2) break;
  }
  bool closed = std::fclose(file) == 0;
  if (written < count || !closed) {
    log_entity_file_warning("EntityStringFileWriter: Failed to write file at " + std::string(path.view()));
    return false;
  }
  return true;
}

std::unique_ptr<EntityStringFileReader> EntityStringFileReader::open(const char* directory) {
  if (directory == nullptr || *directory == '\0') return nullptr;
  utility::FilePath path(directory);
  utility::append_path(path, utility::FilePath(kEntityStringFileName));
  utility::IntrusivePtr<utility::MappedFile> file(new utility::MappedFile(path.c_str(), false));
  if (file->empty()) return nullptr;
  // A file of one byte still opens; units() then gives null and length() gives 0.
  return std::unique_ptr<EntityStringFileReader>(new EntityStringFileReader(std::move(file)));
}

const char16_t* EntityStringFileReader::units() const {
  if (file_->length() < 2) return nullptr;
  return static_cast<const char16_t*>(file_->address());
}

}  // namespace veltrix::model
