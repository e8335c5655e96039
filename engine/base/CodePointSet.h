#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix::utility {

// A set of Unicode code points (U+0000 to U+10FFFF) as one bitmap per plane.
// The BMP lives inside the set; planes 1 to 16 are allocated on the first mark.
// An inverted set holds exactly the unmarked code points, so an empty inverted
// set holds every code point. Not synchronised: fill on one thread, then read
// from any.
class CodePointSet {
 public:
  static constexpr size_t kPlaneBytes = 8192;
  static constexpr unsigned kSupplementaryPlanes = 16;

  explicit CodePointSet(bool inverted = false);
  CodePointSet(const CodePointSet& other);
  CodePointSet(CodePointSet&& other) noexcept;
  CodePointSet& operator=(const CodePointSet& other);
  CodePointSet& operator=(CodePointSet&& other) noexcept;
  ~CodePointSet();

  bool contains(uint32_t codePoint) const {
    const uint8_t* bitmap = plane_bitmap(codePoint >> 16);
    const bool marked = bitmap != nullptr && (bitmap[(codePoint >> 3) & 0x1FFF] >> (codePoint & 7)) & 1;
    return marked != inverted_;
  }

  // Makes the code point a member. Code points above U+10FFFF are ignored.
  void insert(uint32_t codePoint);

  bool is_inverted() const { return inverted_; }
  // Whether supplementary plane 1 to 16 has a bitmap.
  bool has_plane(unsigned plane) const { return plane >= 1 && plane <= kSupplementaryPlanes && planes_[plane - 1] != nullptr; }

  // Allocates a zero-filled bitmap for a supplementary plane (1 to 16) whose
  // bitmap is absent and returns it.
  uint8_t* allocate_plane(unsigned plane);

 private:
  const uint8_t* plane_bitmap(uint32_t plane) const {
    if (plane == 0) return bmp_;
    return plane <= kSupplementaryPlanes ? planes_[plane - 1] : nullptr;
  }
  void free_planes();
  void copy_from(const CodePointSet& other);

  uint8_t bmp_[kPlaneBytes];
  uint8_t* planes_[kSupplementaryPlanes];
  bool inverted_;
};

}  // namespace veltrix::utility
