#include "engine/api/LayoutFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/base/MappedFile.h"
#include "engine/model/EntityStringFile.h"

namespace veltrix::api {

namespace {

using typesetter::PageRecord;
using typesetter::VerticalItem;
using typesetter::VerticalItemKind;

constexpr const char* kInvalidPath = "VTLayoutEngine: Invalid layout file path or stylesheet identifier.";
constexpr uint16_t kNone16 = 0xFFFF;

void warn(const std::string& message) { utility::Logger::default_logger()->log(4, "%s", message.c_str()); }

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put64(uint8_t* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put64(std::vector<uint8_t>& out, uint64_t value) {
  uint8_t bytes[8];
  put64(bytes, value);
  out.insert(out.end(), bytes, bytes + 8);
}

uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
int16_t get16s(const uint8_t* in) { return static_cast<int16_t>(get16(in)); }

uint64_t get64(const uint8_t* in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

bool fits_unsigned(uint64_t value) { return value <= 0xFFFF; }
bool fits_signed(int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

// The six 16-bit fields of one item; false when a value would be cut.
bool encode_item(const VerticalItem& item, std::vector<uint8_t>& out) {
  uint16_t fields[6] = {0, 0, 0, 0, 0, static_cast<uint16_t>(item.kind)};
  switch (item.kind) {
    case VerticalItemKind::Box:
      if (!fits_unsigned(item.paragraph_index) || !fits_signed(item.height)) return false;
      fields[0] = static_cast<uint16_t>(item.paragraph_index);
      if (item.line_index == VerticalItem::kNoLine) {
        fields[1] = kNone16;
        fields[2] = kNone16;
      } else {
        // 0xFFFF is the spacer's mark, so a line cannot carry it.
        if (item.line_index >= kNone16 || !fits_unsigned(item.text_offset) || !fits_unsigned(item.text_length))
          return false;
        fields[1] = static_cast<uint16_t>(item.line_index);
        fields[2] = static_cast<uint16_t>(item.text_offset);
        fields[3] = static_cast<uint16_t>(item.text_length);
      }
      fields[4] = static_cast<uint16_t>(item.height);
      break;
    case VerticalItemKind::Glue:
      if (!fits_signed(item.stretch) || !fits_signed(item.shrink) || !fits_signed(item.height)) return false;
      fields[0] = static_cast<uint16_t>(item.stretch);
      fields[1] = static_cast<uint16_t>(item.shrink);
      fields[4] = static_cast<uint16_t>(item.height);
      break;
    case VerticalItemKind::Penalty:
      if (!fits_signed(item.value) || !fits_signed(item.height)) return false;
      fields[0] = static_cast<uint16_t>(item.value);
      fields[1] = item.flagged ? 1 : 0;
      fields[4] = static_cast<uint16_t>(item.height);
      break;
    default:
      return false;
  }
  for (uint16_t field : fields) put16(out, field);
  return true;
}

// One stored item back; false for a kind or a field no writer makes, or a box
// outside the entity.
bool decode_item(const uint8_t* in, const typesetter::EntitySource* entity, uint64_t text_length,
                 VerticalItem& item) {
  uint16_t f[6];
  for (int i = 0; i < 6; ++i) f[i] = get16(in + 2 * i);
  item = VerticalItem();
  switch (f[5]) {
    case 0:
      item.kind = VerticalItemKind::Box;
      item.paragraph_index = f[0];
      item.height = get16s(in + 8);
      if (f[1] == kNone16) {
        if (f[2] != kNone16 || f[3] != 0) return false;
      } else {
        item.line_index = f[1];
        item.text_offset = f[2];
        item.text_length = f[3];
      }
      if (entity != nullptr) {
        if (item.paragraph_index >= entity->number_of_paragraphs()) return false;
        if (item.line_index != VerticalItem::kNoLine && uint64_t{f[2]} + f[3] > text_length) return false;
      }
      return true;
    case 1:
      if (f[2] != 0 || f[3] != 0) return false;
      item.kind = VerticalItemKind::Glue;
      item.stretch = get16s(in);
      item.shrink = get16s(in + 2);
      item.height = get16s(in + 8);
      return true;
    case 2:
      if (f[1] > 1 || f[2] != 0 || f[3] != 0) return false;
      item.kind = VerticalItemKind::Penalty;
      item.value = get16s(in);
      item.flagged = f[1] == 1;
      item.height = get16s(in + 8);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_valid_layout_identifier(std::string_view identifier) {
  if (identifier.empty() || identifier.size() > kMaxLayoutIdentifierLength) return false;
  for (char c : identifier) {
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

utility::FilePath layout_file_path(const char* directory, const char* identifier) {
  if (directory == nullptr || *directory == '\0' || identifier == nullptr || !is_valid_layout_identifier(identifier))
    return utility::FilePath();
  utility::SmallBuffer<char, 128> name;
  utility::format_string(name, kLayoutFileNameFormat, identifier);
  utility::FilePath path(directory);
  utility::append_path(path, utility::FilePath(std::string_view(name.data(), name.size())));
  return path;
}

bool encode_layout(const typesetter::PageList& pages, std::vector<uint8_t>& bytes) {
  const uint64_t count = pages.number_of_pages();
  uint64_t total = 8 + 8 * count;
  for (uint64_t i = 0; i < count; ++i) total += 8 + kLayoutItemSize * pages.page_at(i).count;
  bytes.clear();
  bytes.reserve(total);
  put64(bytes, count);
  // Every block's place is known from the counts, so the table is written
  // before the blocks rather than patched in afterwards.
  uint64_t offset = 8 + 8 * count;
  for (uint64_t i = 0; i < count; ++i) {
    put64(bytes, offset);
    offset += 8 + kLayoutItemSize * pages.page_at(i).count;
  }
  for (uint64_t i = 0; i < count; ++i) {
    PageRecord page = pages.page_at(i);
    put64(bytes, page.count);
    for (uint64_t k = 0; k < page.count; ++k)
      if (!encode_item(page.first[k], bytes)) return false;
  }
  return true;
}

PageRecord LayoutFilePageList::page_at(uint64_t index) const {
  if (index >= page_count) {
    warn("VTLayoutEngine: Page index is out-of-range.");
    return PageRecord();
  }
  uint64_t begin = page_starts[index], end = page_starts[index + 1];
  if (begin == end) return PageRecord();
  return PageRecord{items.data() + begin, end - begin};
}

std::unique_ptr<LayoutFilePageList> decode_layout(const uint8_t* bytes, uint64_t size,
                                                  const typesetter::EntitySource* entity, const char** problem) {
  auto fail = [problem](const char* what) {
    if (problem != nullptr) *problem = what;
    return std::unique_ptr<LayoutFilePageList>();
  };
  if (bytes == nullptr || size < 8) return fail("shorter than its header");
  const uint64_t count = get64(bytes);
  if (count > (size - 8) / 8) return fail("page table larger than the file");
  const uint64_t table_end = 8 + 8 * count;
  if (count == 0 && size != 8) return fail("bytes after an empty page table");
  // The blocks must lie one after the other from the table's end to the
  // file's end, as written: then every item is read once, and pages that
  // share or skip bytes (a damaged or forged table) never load.
  uint64_t expected = table_end;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t begin = get64(bytes + 8 + 8 * i);
    if (begin != expected || size - begin < 8) return fail("page table does not match the page blocks");
    const uint64_t items = get64(bytes + begin);
    if (items > (size - begin - 8) / kLayoutItemSize) return fail("page block longer than the file");
    expected = begin + 8 + kLayoutItemSize * items;
  }
  if (expected != size) return fail("page blocks do not end with the file");

  auto pages = std::make_unique<LayoutFilePageList>();
  pages->page_count = count;
  pages->items.resize((size - table_end - 8 * count) / kLayoutItemSize);
  pages->page_starts.reserve(count + 1);
  const uint64_t text_length = entity != nullptr ? entity->text().length : 0;
  uint64_t item = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t begin = get64(bytes + 8 + 8 * i);
    const uint64_t n = get64(bytes + begin);
    pages->page_starts.push_back(item);
    for (uint64_t k = 0; k < n; ++k, ++item)
      if (!decode_item(bytes + begin + 8 + kLayoutItemSize * k, entity, text_length, pages->items[item]))
        return fail(entity != nullptr ? "an item the file format or this entity does not allow"
                                      : "an item the file format does not allow");
  }
  pages->page_starts.push_back(item);
  return pages;
}

bool write_layout_to_directory(const typesetter::Typesetter& typesetter, const char* directory,
                               const char* identifier) {
  utility::FilePath path = layout_file_path(directory, identifier);
  if (path.empty()) {
    warn(kInvalidPath);
    return false;
  }
  utility::FilePath folder(directory);
  if (!utility::is_directory(folder) && !utility::create_directory(folder)) {
    warn(std::string("VTLayoutEngine: Failed to create directory at ") + directory);
    warn(kInvalidPath);
    return false;
  }
  if (typesetter.page_list == nullptr) {
    warn("VTLayoutEngine: Layout information is not available.");
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!encode_layout(*typesetter.page_list, bytes)) {
    warn("VTLayoutEngine: Layout does not fit the layout file format.");
    return false;
  }
  // A staged file renamed over the old one: a reader never sees half a file,
  // and the old file's bytes stay intact for whoever still has them mapped.
  utility::FilePath staged = model::create_staged_file(folder, ".veltrix-layout-staged");
  if (staged.empty()) {
    warn(std::string("VTLayoutEngine: Failed to open file at ") + directory);
    return false;
  }
  FILE* file = std::fopen(staged.c_str(), "wb");
  if (file == nullptr) {
    ::unlink(staged.c_str());
    warn(std::string("VTLayoutEngine: Failed to open file at ") + directory);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fflush(file) == 0 && written;
  written = ::fsync(fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(staged.c_str(), path.c_str()) != 0) {
    ::unlink(staged.c_str());
    warn(std::string("VTLayoutEngine: Failed to write file at ") + directory);
    return false;
  }
  return true;
}

bool read_layout_from_directory(typesetter::Typesetter& typesetter, const char* directory, const char* identifier) {
  utility::FilePath path = layout_file_path(directory, identifier);
  if (path.empty()) {
    warn(kInvalidPath);
    return false;
  }
  if (typesetter.page_list != nullptr) {
    warn("VTLayoutEngine: Layout information has already been loaded.");
    return false;
  }
  // No file yet is every first layout, not damage.
  if (!utility::exists(path)) {
    utility::Logger::default_logger()->log(7, "VTLayoutEngine: No layout file at %s yet.", path.c_str());
    return false;
  }
  const char* problem = "empty or unreadable";
  std::unique_ptr<LayoutFilePageList> pages;
  {
    utility::MappedFile file(path.c_str(), false);
    if (!file.empty()) pages = decode_layout(file.bytes(), file.length(), typesetter.entity_source.get(), &problem);
  }
  if (pages == nullptr) {
    warn(std::string("VTLayoutEngine: Layout file at ") + std::string(path.view()) + " is corrupted.");
    warn(std::string("VTLayoutEngine: Layout file refused: ") + problem + ".");
    return false;
  }
  // A file without pages can only hold a layout of an entity that set nothing;
  // it reads as the one blank page such a layout has.
  if (pages->page_count == 0 && (typesetter.options & typesetter::kAllowsPagination) != 0) {
    pages->items.push_back(VerticalItem::penalty(atoms::kForcedBreakPenalty));
    pages->page_count = 1;
    pages->page_starts = {0, 1};
  }
  typesetter.page_list = std::move(pages);
  return true;
}

}  // namespace veltrix::api
