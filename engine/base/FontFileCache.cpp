/*
 * Keeps opened font files by path under one mutex and hands out their face names or single faces.
 * Both lookups go to the map first and open the file on a miss. A face lookup also stores a null
 * entry for a file without faces, and later face lookups take that as their answer.
 */
#include "engine/base/FontFileCache.h"

namespace veltrix::font {

FontFileCache& FontFileCache::shared() {
  // Held by pointer and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static FontFileCache* const cache = new FontFileCache;
  return *cache;
}

utility::IntrusivePtr<FontFile> FontFileCache::open_file(const std::string& path, std::string_view keptName) {
  // Callers hold mutex_, which guards this counter.
  ++filesOpened_;
  return utility::make_intrusive<FontFile>(path.c_str(), keptName);
}

bool FontFileCache::face_names(const char* path, std::vector<std::string>* names) {
  names->clear();
  if (path == nullptr || *path == '\0') return false;
  std::lock_guard guard(mutex_);
  auto found = files_.find(path);
  utility::IntrusivePtr<FontFile> file = found != files_.end() ? found->second : nullptr;
  if (!file) {
    file = open_file(path);
    if (file->face_count() == 0) return false;
    // Replaces the null marker if the path had one, so open_face finds the file from now on.
    files_[path] = file;
  }
  *names = file->postscript_names();
  return true;
}

utility::IntrusivePtr<FontFace> FontFileCache::open_face(const char* path, const char* name, bool horizontal) {
  if (path == nullptr || *path == '\0' || name == nullptr) return nullptr;
  std::lock_guard guard(mutex_);
  auto found = files_.find(path);
  if (found == files_.end()) {
    // Only a horizontal face is the file's own, worth keeping from the naming pass.
    auto file = open_file(path, horizontal ? std::string_view(name) : std::string_view());
    found = files_.emplace(path, file->face_count() > 0 ? file : nullptr).first;
  }
  const utility::IntrusivePtr<FontFile>& file = found->second;
  if (!file) return nullptr;
  for (size_t i = 0; i < file->face_count(); ++i) {
    if (file->postscript_name(i) != name) continue;
    // A face without metrics for the other direction is refused; hand out no closed face.
    auto face = horizontal ? file->face(i) : utility::make_intrusive<FontFace>(file->mapping(), false, i);
    return face->is_open() ? face : nullptr;
  }
  return nullptr;
}

uint64_t FontFileCache::files_opened() const {
  std::lock_guard guard(mutex_);
  return filesOpened_;
}

}  // namespace veltrix::font
