#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/CodePointSet.h"
#include "engine/base/FontMetrics.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/LoaderCache.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SizedFontFace.h"
#include "engine/base/SpinLock.h"

namespace veltrix::font {

// One link of a fallback chain: a sized face and the code points it may serve.
struct FontChainEntry {
  utility::CodePointSet coverage{true};  // every code point unless narrowed
  utility::IntrusivePtr<SizedFontFace> face;
};

using FontChain = std::vector<FontChainEntry>;

// One measured glyph of a Font: the chain entry that draws it and its glyph
// index in that entry's face. Record 0 of every Font stands for "no glyph".
struct GlyphRunRecord {
  uint64_t chain_index = ~uint64_t{0};
  uint32_t glyph = 0;
};
static_assert(sizeof(GlyphRunRecord) == 16);

// Code point to glyph-run record index: open addressing over a power-of-two
// slot array, triangular probing (the k-th probe steps k slots on) from the
// loader caches' hash. Holds nothing, and no storage, until the first add.
// Entries are never removed. Not thread-safe; the Font's lock guards it.
class GlyphRunMap {
 public:
  static constexpr size_t kInitialCapacity = 16;

  // The record index of the code point, or false when it has no entry.
  bool find(uint32_t codePoint, uint32_t* recordIndex) const;
  // Adds the code point, or replaces the record index of one already present.
  void insert(uint32_t codePoint, uint32_t recordIndex);

  size_t size() const { return size_; }
  size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    uint32_t code_point = 0;
    uint32_t record_index = 0;
    bool used = false;
  };

  // The slot holding the code point, or the empty slot where it belongs.
  size_t probe(uint32_t codePoint) const;
  void grow_before_insert();

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

// The answers of a GlyphRunMap again, for readers that take no lock: every
// thread laying text out with one font asks it for each glyph. Planes of
// blocks of entries, each made on first use and kept for the table's life; an
// entry holds the record index plus one, 0 until the code point is answered.
// Written only under the Font's lock.
class CodePointRecordTable {
 public:
  CodePointRecordTable() = default;
  CodePointRecordTable(const CodePointRecordTable&) = delete;
  CodePointRecordTable& operator=(const CodePointRecordTable&) = delete;
  ~CodePointRecordTable();

  // The record index plus one, 0 when the code point has no answer yet.
  uint32_t find(uint32_t codePoint) const;
  void insert(uint32_t codePoint, uint32_t recordIndex);

 private:
  static constexpr uint32_t kPlanes = 17;  // every code point up to U+10FFFF
  using Entries = std::atomic<uint32_t>[256];
  struct Plane {
    std::atomic<Entries*> blocks[256] = {};
  };

  std::atomic<Plane*> planes_[kPlanes] = {};
};

// Glyph-run records by index, readable without a lock: segments that double
// in size, so a record never moves as more are appended. Appended only under
// the Font's lock; an index handed out after its append reads its record.
class GlyphRunRecordStore {
 public:
  GlyphRunRecordStore() = default;
  GlyphRunRecordStore(const GlyphRunRecordStore&) = delete;
  GlyphRunRecordStore& operator=(const GlyphRunRecordStore&) = delete;
  ~GlyphRunRecordStore();

  // The index of the appended record.
  uint32_t append(const GlyphRunRecord& record);
  const GlyphRunRecord& operator[](uint32_t index) const;
  uint32_t size() const { return size_.load(std::memory_order_acquire); }

 private:
  static constexpr unsigned kFirstSegmentBits = 6;  // 64 records
  static constexpr unsigned kSegments = 33 - kFirstSegmentBits;  // every 32-bit index
  static unsigned segment_of(uint64_t shifted) { return unsigned(std::bit_width(shifted)) - 1 - kFirstSegmentBits; }

  std::atomic<GlyphRunRecord*> segments_[kSegments] = {};
  std::atomic<uint32_t> size_{0};
};

// What a style names: an ordered fallback chain of faces at one size. A code
// point is drawn by the first entry whose coverage holds it and whose face has
// a glyph for it. Carries the metrics of the whole chain in pixels. Immutable
// after construction apart from its caches; shared between threads.
class Font : public utility::RefCountedObject {
 public:
  // Takes the entries (the caller's list is left empty) and, when asked, appends
  // the system fallback faces for the first face's style. The chain must not
  // end up empty.
  Font(FontChain&& entries, bool addSystemFallbacks);

  // Index of the chain entry that draws the code point, -1 when none does. Cached.
  int64_t chain_index(uint32_t codePoint) { return chainIndexCache_.lookup(codePoint); }
  // The walk behind chain_index: the first entry covering the code point whose
  // face has a glyph for it.
  static int64_t face_index_for_code_point(const Font& font, uint32_t codePoint);

  size_t chain_size() const { return chain_.size(); }
  const FontChainEntry& entry(size_t index) const { return chain_[index]; }
  SizedFontFace& sized_face(size_t index) const { return *chain_[index].face; }

  // Metrics of the chain in pixels: the box holds the origin and every entry's
  // box; heights, gaps and thickness are the largest over the entries,
  // underline position the smallest (never above 0); units per em and italic
  // angle are the first face's. Both max advances hold the largest advance
  // along each entry's layout direction.
  const FontMetrics& metrics() const { return metrics_; }

  // Guards the glyph-run records and their map.
  utility::SpinLock& lock() const { return lock_; }

  // A glyph-run record by index (see glyph_record_index); the index must exist.
  GlyphRunRecord glyph_record(uint32_t recordIndex) const;
  // Inspection, for diagnostics and tests: records made so far (record 0
  // included), code points mapped, and slots of the map (0 before its first entry).
  size_t glyph_record_count() const;
  size_t glyph_map_size() const;
  size_t glyph_map_capacity() const;

 private:
  friend uint32_t glyph_record_index(Font& font, uint32_t codePoint);

  void append_system_fallbacks();
  void finalize_metrics();

  FontChain chain_;
  FontMetrics metrics_;
  utility::LoaderCache<uint32_t, int64_t> chainIndexCache_;

  // Glyph measurement, shared by every thread that measures with the font;
  // records are only ever appended, so an index stays valid for the font's life.
  GlyphRunRecordStore glyphRecords_;
  GlyphRunMap glyphMap_;
  CodePointRecordTable knownCodePoints_;
  mutable utility::SpinLock lock_;
};

// The glyph-run record of a code point, made on its first use: 0 when no entry
// of the chain draws it. Each code point an entry serves costs at most one walk
// of the chain per font, and two threads never make two records for it.
uint32_t glyph_record_index(Font& font, uint32_t codePoint);
// The advance, in pixels of its sized face, of the glyph of a record other than 0.
double glyph_record_advance(const Font& font, uint32_t recordIndex);

}  // namespace veltrix::font
