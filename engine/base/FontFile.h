#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/FontFace.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/MappedFile.h"
#include "engine/base/RefCountedObject.h"

namespace veltrix::font {

// One font file (a single font or a collection) mapped into memory, with a
// horizontal face for each face it holds and each face's PostScript name. A file
// with any face that cannot be used has no faces at all.
class FontFile : public utility::RefCountedObject {
 public:
  // A null path leaves a file without faces.
  explicit FontFile(const char* path);

  size_t face_count() const { return faces_.size(); }
  const utility::IntrusivePtr<FontFace>& face(size_t index) const { return faces_[index]; }
  const std::string& postscript_name(size_t index) const { return names_[index]; }
  const std::vector<std::string>& postscript_names() const { return names_; }
  const utility::IntrusivePtr<utility::MappedFile>& mapping() const { return mapping_; }

 private:
  utility::IntrusivePtr<utility::MappedFile> mapping_;
  std::vector<utility::IntrusivePtr<FontFace>> faces_;
  std::vector<std::string> names_;
};

}  // namespace veltrix::font
