#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace veltrix::graphics {

// Fixed-size records carved from 1,024-record blocks and recycled through a free
// list; blocks go back to the system only with the pool. Thread-safe.
class FixedRecordPool {
 public:
  explicit FixedRecordPool(size_t recordSize);
  ~FixedRecordPool();
  FixedRecordPool(const FixedRecordPool&) = delete;
  FixedRecordPool& operator=(const FixedRecordPool&) = delete;

  static constexpr size_t kRecordsPerBlock = 1024;

  // An 8-byte aligned record, or null when memory ran out.
  void* allocate();
  // Null does nothing.
  void release(void* record);

  // Blocks allocated so far, for inspection.
  size_t block_count() const;

 private:
  struct Block {
    Block* next;
    char* bump;
    char* end;
  };
  struct FreeRecord {
    FreeRecord* next;
  };

  const size_t recordSize_;
  mutable std::mutex lock_;
  Block* blocks_ = nullptr;
  FreeRecord* free_ = nullptr;
};

// Segment records of the three kinds, each kind from its own sub-pool.
class PathSegmentPool {
 public:
  PathSegmentPool();
  // The pool every producer uses: made on first use, never destroyed.
  static PathSegmentPool* default_pool();

  // Kind 1 line, 2 quadratic, 3 cubic; any other kind is a fatal precondition failure.
  void* allocate(unsigned kind);
  void release(unsigned kind, void* record);
  FixedRecordPool& sub_pool(unsigned kind);

 private:
  FixedRecordPool lines_;
  FixedRecordPool quadratics_;
  FixedRecordPool cubics_;
};

// Contour records.
class PathContourPool : public FixedRecordPool {
 public:
  PathContourPool();
  static PathContourPool* default_pool();
};

}  // namespace veltrix::graphics
