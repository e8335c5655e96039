#include "engine/base/FontFile.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/base/Logger.h"

namespace veltrix::font {

namespace {

// A file is opened again on every registration, so its warning is given once.
void warn_nameless_face_once(const char* path, uint64_t faceIndex) {
  static std::mutex mutex;
  static auto* const warned = new std::set<std::string>;
  {
    std::lock_guard guard(mutex);
    if (!warned->insert(path).second) return;
  }
  std::ostringstream message;
  message << "FontFile: Failed to retrieve postscript name of face " << faceIndex << " of \"" << path
          << "\"; the file is not used.";
  utility::Logger::default_logger()->log(4, "%s", message.str().c_str());
}

}  // namespace

FontFile::FontFile(const char* path, std::string_view keptName) {
  if (path == nullptr) return;
  mapping_ = utility::make_intrusive<utility::MappedFile>(path, false);
  if (mapping_->empty()) return;
  auto first = utility::make_intrusive<FontFace>(mapping_, true, 0);
  if (!first->is_open()) return;
  const uint64_t count = first->face_count();
  std::vector<std::string> names;
  utility::IntrusivePtr<FontFace> kept;
  uint64_t keptIndex = 0;
  // Each face is closed only once the next one is open: closing it first would
  // hand its memory back to the system, for the next face to fault in again.
  utility::IntrusivePtr<FontFace> previous;
  for (uint64_t index = 0; index < count; ++index) {
    auto face = index == 0 ? first : utility::make_intrusive<FontFace>(mapping_, true, index);
    if (!face->is_open()) return;
    // A face that cannot name itself cannot be found by name: the file is not used.
    const char* name = face->postscript_name();
    if (name == nullptr) {
      warn_nameless_face_once(path, index);
      return;
    }
    // Lookups by name take the first face of the name.
    const bool firstOfName = std::find(names.begin(), names.end(), name) == names.end();
    names.emplace_back(name);
    if (index != 0 && firstOfName && keptName == names.back()) {
      kept = face;
      keptIndex = index;
    }
    previous = std::move(face);
  }
  names_ = std::move(names);
  faces_.resize(names_.size());
  faces_[0] = std::move(first);
  if (kept) faces_[keptIndex] = std::move(kept);
  // Naming every face of a collection read megabytes of its tables, most of
  // them for faces that stay closed.
  if (count > 1) mapping_->release_pages();
}

utility::IntrusivePtr<FontFace> FontFile::face(size_t index) {
  std::lock_guard guard(facesMutex_);
  utility::IntrusivePtr<FontFace>& face = faces_[index];
  if (!face) face = utility::make_intrusive<FontFace>(mapping_, true, index);
  return face;
}

}  // namespace veltrix::font
