#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/typesetter/PageList.h"
#include "engine/typesetter/Typesetter.h"

namespace veltrix::api {

// A saved page list: the vertical items of every page, so a later engine for
// the same entity and settings opens without typesetting. Little-endian, no
// magic number or version:
//   u64 N, then N u64 offsets of the page blocks, then the blocks in order;
//   a block is u64 n and n items of 12 bytes (six 16-bit fields).
// The file keeps no settings; keeping files apart per setting is the caller's.
inline constexpr const char* kLayoutFileNameFormat = "%s.veltrix-layout";
inline constexpr uint64_t kLayoutItemSize = 12;
// A longer identifier would make a file name past the usual 255-byte limit.
inline constexpr size_t kMaxLayoutIdentifierLength = 240;

// Non-empty, at most kMaxLayoutIdentifierLength bytes of [A-Za-z0-9._-]: the
// identifier becomes a file name and must not reach outside its directory.
bool is_valid_layout_identifier(std::string_view identifier);

// The file's path in the directory; empty when the directory or the
// identifier is unusable.
utility::FilePath layout_file_path(const char* directory, const char* identifier);

// The file's bytes for a page list; false when an item does not fit the
// 16-bit fields (a paragraph, offset or height past them, a line index of 0xFFFF).
bool encode_layout(const typesetter::PageList& pages, std::vector<uint8_t>& bytes);

// The page list of a loaded layout file. The items are decoded and checked
// when the file is loaded, so page access never meets a damaged block and the
// mapping is not held afterwards (a later write may replace the file freely).
class LayoutFilePageList final : public typesetter::PageList {
 public:
  uint64_t number_of_pages() const override { return page_count; }
  // A stale index (saved progress, a synced location) answers an empty page
  // and logs, rather than stopping.
  typesetter::PageRecord page_at(uint64_t index) const override;

  uint64_t page_count = 0;
  std::vector<typesetter::VerticalItem> items;
  std::vector<uint64_t> page_starts;  // page_count + 1 indexes into items
};

// Checks and decodes a whole layout file's bytes. With an entity source, every
// box must also name a paragraph and characters the entity has. Null when
// anything does not fit; `problem` then says what.
std::unique_ptr<LayoutFilePageList> decode_layout(const uint8_t* bytes, uint64_t size,
                                                  const typesetter::EntitySource* entity, const char** problem);

// Writes the typesetter's page list to the directory (made when missing, the
// last component only) under a staged name renamed over the old file, so a
// reader never sees a half-written file and a failed write leaves the old one.
bool write_layout_to_directory(const typesetter::Typesetter& typesetter, const char* directory,
                               const char* identifier);

// Loads the file as the typesetter's page list, which must not exist yet. A
// missing, damaged or foreign file is refused with a warning; the caller lays
// out again. For a paginating typesetter a file without pages loads as one
// blank page, the page a layout that sets nothing has.
bool read_layout_from_directory(typesetter::Typesetter& typesetter, const char* directory, const char* identifier);

}  // namespace veltrix::api
