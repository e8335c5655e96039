#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/FontFace.h"
#include "engine/base/FontFile.h"
#include "engine/base/IntrusivePtr.h"

namespace veltrix::font {

// The open font files of the process by path. A file, once opened, stays mapped
// for the life of the process; a file without usable faces is remembered as
// such, so that face lookups do not open it again. Thread-safe.
class FontFileCache {
 public:
  FontFileCache() = default;
  FontFileCache(const FontFileCache&) = delete;
  FontFileCache& operator=(const FontFileCache&) = delete;

  // The process-wide cache, made on first use.
  static FontFileCache& shared();

  // The PostScript names of the file's faces in face order; false (and no
  // names) for a null or empty path or a file without usable faces. A file
  // remembered as unusable is tried again, since its owner may have fixed it.
  bool face_names(const char* path, std::vector<std::string>* names);
  // The face of that PostScript name in the file, or null. The horizontal face
  // is the file's own, shared; a vertical one is made anew on each request.
  utility::IntrusivePtr<FontFace> open_face(const char* path, const char* name, bool horizontal);

  // How many times a font file was opened, for diagnostics.
  uint64_t files_opened() const;

 private:
  utility::IntrusivePtr<FontFile> open_file(const std::string& path, std::string_view keptName = {});

  mutable std::mutex mutex_;
  // A null file marks a path whose file had no usable face.
  std::unordered_map<std::string, utility::IntrusivePtr<FontFile>> files_;
  uint64_t filesOpened_ = 0;
};

}  // namespace veltrix::font
