#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/FontFace.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/MappedFile.h"
#include "engine/base/RefCountedObject.h"

namespace veltrix::font {

// One font file (a single font or a collection) mapped into memory, with a
// horizontal face for each face it holds and each face's PostScript name. A file
// with any face that cannot be used has no faces at all. Faces are opened for
// their names, then closed but the first and the one the opener names; any
// other stays closed until asked for, since a collection of CJK faces takes
// megabytes open and a text usually needs one of them. Thread-safe.
class FontFile : public utility::RefCountedObject {
 public:
  // A null path leaves a file without faces. The face named `keptName`, when
  // there is one, stays open from the naming pass: opening a CJK face costs
  // about a millisecond, and its opener asks for it next.
  explicit FontFile(const char* path, std::string_view keptName = {});

  size_t face_count() const { return names_.size(); }
  // The file's face at the index, opened on first request and kept.
  utility::IntrusivePtr<FontFace> face(size_t index);
  const std::string& postscript_name(size_t index) const { return names_[index]; }
  const std::vector<std::string>& postscript_names() const { return names_; }
  const utility::IntrusivePtr<utility::MappedFile>& mapping() const { return mapping_; }

 private:
  utility::IntrusivePtr<utility::MappedFile> mapping_;
  std::vector<std::string> names_;
  std::mutex facesMutex_;
  std::vector<utility::IntrusivePtr<FontFace>> faces_;  // null until asked for
};

}  // namespace veltrix::font
