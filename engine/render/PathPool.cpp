/*
 * Serves fixed-size records for path segments and contours, reusing the most recently released
 * record first and otherwise cutting the next one from the newest block. Each pool guards its
 * lists with its own mutex, so the segment kinds share no lock. A record must go back under the
 * kind it was allocated with, since nothing in it tells its size.
 */
#include "engine/render/PathPool.h"

#include <cstdlib>
#include <new>

#include "engine/render/Path.h"

namespace veltrix::graphics {

// Rounds up to a multiple of 8, so 12 becomes 16 and 16 stays.
FixedRecordPool::FixedRecordPool(size_t recordSize) : recordSize_((recordSize + 7) & ~size_t{7}) {}

FixedRecordPool::~FixedRecordPool() {
  for (Block* block = blocks_; block != nullptr;) {
    // Read before the free, because the link lives inside the block.
    Block* next = block->next;
    std::free(block);
    block = next;
  }
}

void* FixedRecordPool::allocate() {
  std::lock_guard guard(lock_);
  if (free_ != nullptr) {
    FreeRecord* record = free_;
    free_ = record->next;
    return record;
  }
  if (blocks_ == nullptr || blocks_->bump == blocks_->end) {
    const size_t header = (sizeof(Block) + 7) & ~size_t{7};
    auto* block = static_cast<Block*>(std::malloc(header + recordSize_ * kRecordsPerBlock));
    if (block == nullptr) return nullptr;
    block->next = blocks_;
    block->bump = reinterpret_cast<char*>(block) + header;
    block->end = block->bump + recordSize_ * kRecordsPerBlock;
    // Only the head block is cut from; those behind it are already full.
    blocks_ = block;
  }
  void* record = blocks_->bump;
  blocks_->bump += recordSize_;
  return record;
}

void FixedRecordPool::release(void* record) {
  if (record == nullptr) return;
  std::lock_guard guard(lock_);
  // The link overwrites the record's first bytes, so its old contents are lost here.
  auto* freed = static_cast<FreeRecord*>(record);
  freed->next = free_;
  free_ = freed;
}

size_t FixedRecordPool::block_count() const {
  std::lock_guard guard(lock_);
  size_t count = 0;
  for (Block* block = blocks_; block != nullptr; block = block->next) ++count;
  return count;
}

PathSegmentPool::PathSegmentPool()
    : lines_(2 * sizeof(Point)), quadratics_(3 * sizeof(Point)), cubics_(4 * sizeof(Point)) {}

PathSegmentPool* PathSegmentPool::default_pool() {
  // Held by pointer, so no destructor runs at exit and records stay valid during static teardown.
  static PathSegmentPool* pool = new PathSegmentPool;
  return pool;
}

FixedRecordPool& PathSegmentPool::sub_pool(unsigned kind) {
  switch (kind) {
    case 1:
      return lines_;
    case 2:
      return quadratics_;
    case 3:
      return cubics_;
  }
  // Kinds are written by Path alone; anything else is memory corruption.
  __builtin_trap();
}

void* PathSegmentPool::allocate(unsigned kind) { return sub_pool(kind).allocate(); }

void PathSegmentPool::release(unsigned kind, void* record) { sub_pool(kind).release(record); }

PathContourPool::PathContourPool() : FixedRecordPool(sizeof(void*) + sizeof(uint64_t)) {}

PathContourPool* PathContourPool::default_pool() {
  static PathContourPool* pool = new PathContourPool;
  return pool;
}

}  // namespace veltrix::graphics
