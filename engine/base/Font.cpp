/*
 * Resolves a code point to the first face in a fallback chain that can draw it, and records the
 * result so that repeated lookups need no lock. The constructor settles the chain and its combined
 * metrics; afterwards only the caches and glyph records change. glyph_record_index first asks the
 * lock-free table, then takes the font's lock, checks the map, walks the chain and appends a
 * record. The record must be stored before its index is published in the table, because readers
 * follow that index without locking. glyph_record_advance turns an index back into a face and
 * glyph.
 */
#include "engine/base/Font.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/base/Fatal.h"
#include "engine/base/FontRegistry.h"

namespace veltrix::font {

Font::Font(FontChain&& entries, bool addSystemFallbacks)
    : chain_(std::move(entries)),
      chainIndexCache_([this](uint32_t codePoint) { return face_index_for_code_point(*this, codePoint); }) {
  entries.clear();
  // Must be the first append: it takes index 0, so real glyphs start at 1 and 0 is free to mean
  // that nothing draws the code point.
  glyphRecords_.append(GlyphRunRecord{});
  if (addSystemFallbacks) append_system_fallbacks();
  // Runs after the fallbacks are added, so their boxes and heights count in the chain's metrics
  // too.
  finalize_metrics();
}

// Tests coverage first, which needs no lock, and asks the face only when the entry may serve the
// code point. Each face's lock is released before the next entry is tried, so the walk holds one
// face lock at a time.
int64_t Font::face_index_for_code_point(const Font& font, uint32_t codePoint) {
  for (size_t i = 0; i < font.chain_.size(); ++i) {
    const FontChainEntry& entry = font.chain_[i];
    if (!entry.coverage.contains(codePoint)) continue;
    uint32_t glyph;
    {
      std::lock_guard guard(entry.face->lock());
      glyph = entry.face->face().has_glyph(codePoint);
    }
    if (glyph != 0) return int64_t(i);
  }
  return -1;
}

// Takes style, size, resolution, scale and direction from the first face alone, so the chain needs
// an entry before this runs. A name the registry cannot resolve is skipped. Fallbacks go behind
// the caller's entries, which therefore keep precedence.
void Font::append_system_fallbacks() {
  VELTRIX_CHECK(!chain_.empty());
  FontRegistry& registry = FontRegistry::shared();
  SizedFontFace& first = *chain_.front().face;
  const uint8_t flags = first.face().flags();
  const std::vector<std::string> names =
      registry.system_fallback_names(flags & kFontFaceBold, flags & kFontFaceItalic);
  bool horizontal;
  {
    std::lock_guard guard(first.lock());
    horizontal = first.face().is_horizontal();
  }
  const uint64_t pointSize = first.point_size();
  const uint64_t resolution = first.device_resolution();
  const uint64_t scale = first.backing_scale();
  // Faces already in the chain are not skipped: a face may simply appear twice.
  for (const std::string& name : names) {
    auto face = registry.find_face(name.c_str(), horizontal, pointSize, resolution, scale);
    if (!face) continue;
    chain_.push_back(FontChainEntry{utility::CodePointSet(true), std::move(face)});
  }
}

void Font::finalize_metrics() {
  VELTRIX_CHECK(!chain_.empty());
  FontMetrics& m = metrics_;
  const FontMetrics& first = chain_.front().face->metrics();
  m.units_per_em = first.units_per_em;
  m.italic_angle = first.italic_angle;
  // The box starts as the origin, so it always holds (0, 0).
  double left = 0, bottom = 0, right = 0, top = 0;
  // Boxes are merged as edges, since origins and extents cannot be combined directly. An entry
  // with x -2 and width 10 spans -2 to 8, one with x 1 and width 12 spans 1 to 13; the result is x
  // -2, width 15.
  for (const FontChainEntry& entry : chain_) {
    const FontMetrics& e = entry.face->metrics();
    left = std::min(left, e.bbox_x);
    bottom = std::min(bottom, e.bbox_y);
    right = std::max(right, e.bbox_x + e.bbox_width);
    top = std::max(top, e.bbox_y + e.bbox_height);
    m.ascender = std::max(m.ascender, e.ascender);
    m.descender = std::max(m.descender, e.descender);
    m.line_height = std::max(m.line_height, e.line_height);
    m.line_gap = std::max(m.line_gap, e.line_gap);
    m.internal_leading = std::max(m.internal_leading, e.internal_leading);
    m.cap_height = std::max(m.cap_height, e.cap_height);
    m.x_height = std::max(m.x_height, e.x_height);
    bool horizontal;
    {
      std::lock_guard guard(entry.face->lock());
      horizontal = entry.face->face().is_horizontal();
    }
    const double advance = horizontal ? e.max_advance_width : e.max_advance_height;
    // The width field collects the running maximum for both directions and is then copied to the
    // height. A horizontal entry advancing 20 and a vertical one advancing 24 leave 24 in both.
    m.max_advance_width = std::max(m.max_advance_width, advance);
    m.max_advance_height = m.max_advance_width;
    m.underline_position = std::min(m.underline_position, e.underline_position);
    m.underline_thickness = std::max(m.underline_thickness, e.underline_thickness);
  }
  m.bbox_x = left;
  m.bbox_y = bottom;
  m.bbox_width = right - left;
  m.bbox_height = top - bottom;
}

// ---------------------------------------------------------------------------
// Glyph measurement

size_t GlyphRunMap::probe(uint32_t codePoint) const {
  // The mask replaces a modulo and needs a non-empty power-of-two array. With 16 slots and a start
  // at 14, the walk visits 14, 15, 1, 4, 8.
  const size_t mask = slots_.size() - 1;
  size_t slot = size_t(utility::LoaderCache<uint32_t, uint32_t>::hash(codePoint)) & mask;
  // Triangular steps visit every slot of a power-of-two array, and the array
  // always keeps empty slots, so the walk ends.
  for (size_t step = 1; slots_[slot].used && slots_[slot].code_point != codePoint; ++step) {
    slot = (slot + step) & mask;
  }
  return slot;
}

bool GlyphRunMap::find(uint32_t codePoint, uint32_t* recordIndex) const {
  // Before the first insert there are no slots, and probe would index an empty array.
  if (size_ == 0) return false;
  const Slot& slot = slots_[probe(codePoint)];
  if (!slot.used) return false;
  *recordIndex = slot.record_index;
  return true;
}

void GlyphRunMap::insert(uint32_t codePoint, uint32_t recordIndex) {
  // Growth comes before the probe because it replaces the slot array; a slot reference taken
  // earlier would dangle.
  grow_before_insert();
  Slot& slot = slots_[probe(codePoint)];
  if (!slot.used) ++size_;
  slot = Slot{codePoint, recordIndex, true};
}

void GlyphRunMap::grow_before_insert() {
  // With 16 slots, the insert that finds 11 entries sees 48 <= 48 and doubles to 32; with 10
  // entries, 48 <= 44 fails and the array stays.
  size_t capacity = slots_.empty() ? kInitialCapacity : slots_.size();
  // Keeps the load below three quarters, counting the entry about to come.
  while (3 * capacity <= 4 * (size_ + 1)) capacity *= 2;
  if (capacity == slots_.size()) return;
  // The new array must be in place before rehashing, since probe reads slots_ and its mask. Slots
  // cannot be copied across by position: a changed mask moves their start.
  const std::vector<Slot> previous = std::exchange(slots_, std::vector<Slot>(capacity));
  for (const Slot& slot : previous) {
    if (slot.used) slots_[probe(slot.code_point)] = slot;
  }
}

CodePointRecordTable::~CodePointRecordTable() {
  // Relaxed loads suffice here, as no other thread may still use the table while it is destroyed.
  for (std::atomic<Plane*>& planeSlot : planes_) {
    Plane* plane = planeSlot.load(std::memory_order_relaxed);
    if (!plane) continue;
    for (std::atomic<Entries*>& block : plane->blocks) delete[] block.load(std::memory_order_relaxed);
    delete plane;
  }
}

// Splits the code point into plane, block and entry: U+1F600 is plane 1, block 246, entry 0. The
// acquire loads pair with insert's release stores, so a visible pointer leads to initialised
// contents. Anything past the last plane reads as unanswered.
uint32_t CodePointRecordTable::find(uint32_t codePoint) const {
  if (codePoint >> 16 >= kPlanes) return 0;
  const Plane* plane = planes_[codePoint >> 16].load(std::memory_order_acquire);
  if (!plane) return 0;
  const Entries* entries = plane->blocks[(codePoint >> 8) & 255].load(std::memory_order_acquire);
  return entries ? (*entries)[codePoint & 255].load(std::memory_order_acquire) : 0;
}

void CodePointRecordTable::insert(uint32_t codePoint, uint32_t recordIndex) {
  // Past the last plane the GlyphRunMap alone answers.
  if (codePoint >> 16 >= kPlanes) return;
  std::atomic<Plane*>& planeSlot = planes_[codePoint >> 16];
  // Relaxed is enough for the writer's own reads, because the font's lock already orders writers.
  Plane* plane = planeSlot.load(std::memory_order_relaxed);
  if (!plane) {
    plane = new Plane;
    planeSlot.store(plane, std::memory_order_release);
  }
  std::atomic<Entries*>& block = plane->blocks[(codePoint >> 8) & 255];
  Entries* entries = block.load(std::memory_order_relaxed);
  if (!entries) {
    entries = new Entries[1];
    // Zeroed before the block is published, so a lock-free reader finds "no answer yet" in entries
    // that have not been filled.
    for (std::atomic<uint32_t>& entry : *entries) entry.store(0, std::memory_order_relaxed);
    block.store(entries, std::memory_order_release);
  }
  (*entries)[codePoint & 255].store(recordIndex + 1, std::memory_order_release);
}

GlyphRunRecordStore::~GlyphRunRecordStore() {
  for (std::atomic<GlyphRunRecord*>& segment : segments_) delete[] segment.load(std::memory_order_relaxed);
}

// Adding 64 to the index makes its top bit select the segment and the remaining bits the offset.
// Index 0 becomes 64: segment 0, offset 0. Index 200 becomes 264: segment 2, which starts at 256,
// offset 8.
uint32_t GlyphRunRecordStore::append(const GlyphRunRecord& record) {
  const uint32_t index = size_.load(std::memory_order_relaxed);
  const uint64_t shifted = uint64_t(index) + (uint64_t{1} << kFirstSegmentBits);
  const unsigned segment = segment_of(shifted);
  GlyphRunRecord* records = segments_[segment].load(std::memory_order_relaxed);
  if (!records) {
    records = new GlyphRunRecord[size_t{1} << (segment + kFirstSegmentBits)];
    segments_[segment].store(records, std::memory_order_release);
  }
  records[shifted - (uint64_t{1} << (segment + kFirstSegmentBits))] = record;
  // Published last, so a reader that sees the new size also sees the finished record.
  size_.store(index + 1, std::memory_order_release);
  return index;
}

// Makes no bounds check: the index must come from an earlier append, or its segment may be null.
const GlyphRunRecord& GlyphRunRecordStore::operator[](uint32_t index) const {
  const uint64_t shifted = uint64_t(index) + (uint64_t{1} << kFirstSegmentBits);
  const unsigned segment = segment_of(shifted);
  return segments_[segment].load(std::memory_order_acquire)[shifted - (uint64_t{1} << (segment + kFirstSegmentBits))];
}

GlyphRunRecord Font::glyph_record(uint32_t recordIndex) const {
  VELTRIX_CHECK(recordIndex < glyphRecords_.size());
  return glyphRecords_[recordIndex];
}

size_t Font::glyph_record_count() const { return glyphRecords_.size(); }

size_t Font::glyph_map_size() const {
  std::lock_guard guard(lock_);
  return glyphMap_.size();
}

size_t Font::glyph_map_capacity() const {
  std::lock_guard guard(lock_);
  return glyphMap_.capacity();
}

uint32_t glyph_record_index(Font& font, uint32_t codePoint) {
  // The table stores index plus one, so 1 means a known "no glyph" (record 0) and 6 means record
  // 5, while 0 falls through to the locked path.
  if (const uint32_t known = font.knownCodePoints_.find(codePoint)) return known - 1;
  // The lock covers the chain walk as well, so that two threads meeting a new
  // code point make one record for it between them.
  std::lock_guard guard(font.lock_);
  uint32_t recordIndex;
  // Checked again under the lock, since another thread may have added the code point after the
  // table was read. Mapped code points past the table's last plane are also answered here.
  if (font.glyphMap_.find(codePoint, &recordIndex)) return recordIndex;
  const int64_t chainIndex = font.chain_index(codePoint);
  // Not in the map: the chain-index cache already keeps this answer.
  if (chainIndex < 0) {
    font.knownCodePoints_.insert(codePoint, 0);
    return 0;
  }
  SizedFontFace& face = font.sized_face(size_t(chainIndex));
  uint32_t glyph;
  {
    // Taken while the font's lock is held. Code that holds a face's lock must therefore not ask
    // for the font's lock, or two threads could wait for each other.
    std::lock_guard faceGuard(face.lock());
    glyph = face.face().has_glyph(codePoint);
  }
  recordIndex = 0;
  if (glyph != 0) {
    recordIndex = font.glyphRecords_.append(GlyphRunRecord{uint64_t(chainIndex), glyph});
  }
  font.glyphMap_.insert(codePoint, recordIndex);
  // Comes after the append, so a thread that reads this index from the table can read the record
  // at once.
  font.knownCodePoints_.insert(codePoint, recordIndex);
  return recordIndex;
}

double glyph_record_advance(const Font& font, uint32_t recordIndex) {
  // Record 0 names no chain entry.
  VELTRIX_CHECK(recordIndex != 0);
  const GlyphRunRecord record = font.glyph_record(recordIndex);
  SizedFontFace* face = font.entry(size_t(record.chain_index)).face.get();
  VELTRIX_CHECK(face != nullptr);
  // Outside the font's lock: the advance cache takes a lock of its own.
  return face->advance(record.glyph);
}

}  // namespace veltrix::font
