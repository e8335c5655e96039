/*
 * Stores, copies and fills a set of code points kept as bitmaps, one bit each. The set owns its
 * supplementary planes, and a null pointer stands for a plane without marks; copying duplicates
 * the planes that exist, while moving hands them over. Both assignments free the old planes before
 * taking new ones.
 */
#include "engine/base/CodePointSet.h"

#include <cstring>

namespace veltrix::utility {

CodePointSet::CodePointSet(bool inverted) : inverted_(inverted) {
  std::memset(bmp_, 0, sizeof bmp_);
  std::memset(planes_, 0, sizeof planes_);
}

CodePointSet::CodePointSet(const CodePointSet& other) : inverted_(other.inverted_) {
  // copy_from skips planes the source lacks, so the pointers must be null beforehand or the
  // destructor would free garbage.
  std::memset(planes_, 0, sizeof planes_);
  copy_from(other);
}

CodePointSet::CodePointSet(CodePointSet&& other) noexcept : inverted_(other.inverted_) {
  std::memcpy(bmp_, other.bmp_, sizeof bmp_);
  std::memcpy(planes_, other.planes_, sizeof planes_);
  // The planes now belong to this set; clearing the source's pointers prevents a second delete.
  std::memset(other.planes_, 0, sizeof other.planes_);
}

CodePointSet& CodePointSet::operator=(const CodePointSet& other) {
  if (this != &other) {
    free_planes();
    inverted_ = other.inverted_;
    copy_from(other);
  }
  return *this;
}

CodePointSet& CodePointSet::operator=(CodePointSet&& other) noexcept {
  if (this != &other) {
    free_planes();
    inverted_ = other.inverted_;
    std::memcpy(bmp_, other.bmp_, sizeof bmp_);
    std::memcpy(planes_, other.planes_, sizeof planes_);
    std::memset(other.planes_, 0, sizeof other.planes_);
  }
  return *this;
}

CodePointSet::~CodePointSet() { free_planes(); }

void CodePointSet::insert(uint32_t codePoint) {
  const uint32_t plane = codePoint >> 16;
  if (plane > kSupplementaryPlanes) return;
  // The low 16 bits split into a byte index and a bit: U+1F603 is plane 1, byte 0x1EC0, bit 3.
  const uint32_t byte = (codePoint >> 3) & 0x1FFF;
  const uint8_t bit = uint8_t(1u << (codePoint & 7));
  uint8_t* bitmap = plane == 0 ? bmp_ : planes_[plane - 1];
  if (inverted_) {
    // An absent plane has no marks, so its code points are members already.
    if (bitmap != nullptr) bitmap[byte] &= uint8_t(~bit);
    return;
  }
  if (bitmap == nullptr) bitmap = allocate_plane(plane);
  bitmap[byte] |= bit;
}

// Overwrites the pointer without freeing it, so the plane must be absent, and plane 0 has no entry
// here.
uint8_t* CodePointSet::allocate_plane(unsigned plane) {
  auto* bitmap = new uint8_t[kPlaneBytes]();
  planes_[plane - 1] = bitmap;
  return bitmap;
}

void CodePointSet::free_planes() {
  for (auto*& plane : planes_) {
    delete[] plane;
    plane = nullptr;
  }
}

void CodePointSet::copy_from(const CodePointSet& other) {
  std::memcpy(bmp_, other.bmp_, sizeof bmp_);
  for (unsigned i = 0; i < kSupplementaryPlanes; ++i) {
    if (other.planes_[i] == nullptr) continue;
    planes_[i] = new uint8_t[kPlaneBytes];
    std::memcpy(planes_[i], other.planes_[i], kPlaneBytes);
  }
}

}  // namespace veltrix::utility
