/*
 * Exposes a typesetter through plain functions: a call checks its engine handle, then reads or
 * changes the typesetter behind it. Setters validate values and turn points into device pixels,
 * layout or a read of saved pages supplies the page list, and the page calls then work from that
 * list. Location queries go both ways: from page to text by scanning the page's line boxes, and
 * from text to page by a binary search over the page records. Rejected option values stop the
 * process, while a bad creation argument or page index passed to the page calls warns and yields
 * null or false.
 */
#include "engine/api/VTLayoutEngine.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/api/LayoutFile.h"
#include "engine/api/Stop.h"
#include "engine/api/VTPage.h"
#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/base/SmallBuffer.h"
#include "engine/model/Entity.h"

using veltrix::model::Entity;
using veltrix::model::StyleSheet;
using veltrix::typesetter::PageRecord;
using veltrix::typesetter::Typesetter;
using veltrix::typesetter::VerticalItem;
using veltrix::typesetter::VerticalItemKind;

namespace {

VELTRIX_DEFINE_TYPE_ID(kVTLayoutEngineTypeID);

// Lengths and scales are compared with a strict greater-than, so a value of exactly 2^-12 is
// refused too.
constexpr double kSmallestLength = 1.0 / 4096.0;  // 2^-12
constexpr const char* kOutOfRange = "VTLayoutEngine: Page index is out-of-range.";

void warn(const char* message) { veltrix::utility::Logger::default_logger()->log(4, "%s", message); }

using veltrix::api::stop;

VTLayoutEngine& checked(VTLayoutEngine* engine) {
  veltrix::utility::check_object_type(engine, kVTLayoutEngineTypeID);
  return *engine;
}

Typesetter& typesetter_of(VTLayoutEngine* engine) { return checked(engine).typesetter(); }

// Points to device pixels, rounded up; past the 64-bit range (infinity
// included) it saturates to all ones, which the typesetter reads as unset.
uint64_t to_pixels(double points, double scale) {
  // Rounding up keeps a fractional pixel as a whole one: 100.3 points at scale 2 are 200.6 pixels
  // and become 201.
  const double pixels = std::ceil(points * scale);
  // The bound is 2^64, tested before the cast because converting a double outside the target's
  // range is undefined. Written as a negated less-than, it sends NaN to the unset value as well.
  if (!(pixels < 18446744073709551616.0)) return Typesetter::kUnset;
  return static_cast<uint64_t>(pixels);
}

float checked_tolerance(double tolerance) {
  // The negated comparison refuses NaN along with negative numbers; zero passes. The value is then
  // narrowed to float, so a getter may return a slightly different double than was set, 0.1 coming
  // back as about 0.1000000015.
  if (!(tolerance >= 0)) stop("VTLayoutEngine: Invalid adjustment ratio tolerance.");
  return static_cast<float>(tolerance);
}

// The switches share one options field, so this sets or clears only the given bit and keeps the
// others as they were.
void set_option(VTLayoutEngine* engine, uint8_t bit, bool value) {
  Typesetter& typesetter = typesetter_of(engine);
  typesetter.options = value ? (typesetter.options | bit) : (typesetter.options & ~bit);
}

bool get_option(VTLayoutEngine* engine, uint8_t bit) { return (typesetter_of(engine).options & bit) != 0; }

// Items of other kinds, and boxes that carry no line, hold no text position and have to be skipped
// before the text fields of an item are used.
bool is_line_box(const VerticalItem& item) {
  return item.kind == VerticalItemKind::Box && item.line_index != VerticalItem::kNoLine;
}

// The location a line box stands for: its first character, or with `last`
// the last character of the line (its first when it holds none).
VTTextLocation location_of(const VerticalItem& item, bool last) {
  uint64_t character = item.text_offset;
  // A line with offset 40 and length 12 covers characters 40 to 51, so its last is 40 + 12 - 1 =
  // 51. Without the length test an empty line would step back to the character before its offset.
  if (last && item.text_length != 0) character += item.text_length - 1;
  return {item.paragraph_index, character};
}

// The first (or last) line of the page, passing over empty paragraphs that are
// not images when another line follows. A page index past the end comes from
// saved progress or a synced location, so it answers false instead of stopping.
bool line_location_of_page(VTLayoutEngine* engine, uint64_t page_index, uint64_t* paragraph_index,
                           uint64_t* character_index, bool last) {
  Typesetter& typesetter = typesetter_of(engine);
  // Null outputs are a caller's mistake and stop the process, even when the page index would have
  // been refused as well.
  if (paragraph_index == nullptr) stop("VTLayoutEngine: Invalid paragraph index.");
  if (character_index == nullptr) stop("VTLayoutEngine: Invalid relative character index.");
  if (page_index >= typesetter.number_of_pages()) {
    warn(kOutOfRange);
    return false;
  }
  const PageRecord page = typesetter.page_list->page_at(page_index);
  const Entity& entity = engine->entity();
  // Tells a page without a line box, which leaves the outputs untouched, from one whose lines were
  // all passed over. The outputs are overwritten at each line visited, so on a page of nothing but
  // empty paragraphs the answer is the last one visited: the lowest for a first-line query, the
  // topmost for a last-line query.
  bool found = false;
  for (uint64_t k = 0; k < page.count; ++k) {
    // The same loop serves both directions: with five items and `last` set, k = 0 reads item 4 and
    // k = 4 reads item 0.
    const VerticalItem& item = page.first[last ? page.count - 1 - k : k];
    if (!is_line_box(item)) continue;
    const VTTextLocation location = location_of(item, last);
    *paragraph_index = location.paragraph_index;
    *character_index = location.character_index;
    found = true;
    if (item.line_index != 0 || item.text_offset != 0 || item.text_length != 0) return true;
    // An image paragraph can have the same zero values as an empty one, so the entity is asked for
    // its kind before the line is passed over.
    if (entity.paragraph_kind(item.paragraph_index) == static_cast<uint8_t>(veltrix::model::EntityContentKind::Image))
      return true;
  }
  return found;
}

// Whether the page ends before the location: its last line box lies in an
// earlier paragraph, or in the same one and ends before the character.
bool page_lies_before(const PageRecord& page, uint64_t paragraph, uint64_t character) {
  // Scans backwards because only the last line box decides; items after it that are not lines are
  // skipped.
  for (uint64_t k = page.count; k > 0; --k) {
    const VerticalItem& item = page.first[k - 1];
    if (!is_line_box(item)) continue;
    if (item.paragraph_index != paragraph) return item.paragraph_index < paragraph;
    // The sum is one past the line's last character. A line at offset 40 with length 12 ends at
    // 52, so the page lies before character 52 but not before character 51.
    if (item.text_length != 0) return item.text_offset + item.text_length <= character;
    // An empty line still holds the character at its own offset: at offset 0 it does not lie
    // before character 0, but does lie before character 1.
    return item.text_offset < character;
  }
  return false;
}

}  // namespace

VTLayoutEngine::VTLayoutEngine(Entity& entity, StyleSheet& style_sheet)
    : entity_(entity), style_sheet_(style_sheet) {
  // Both objects are held only by reference, so the engine takes its own count on each before
  // building the typesetter that works on them.
  VTRetain(&entity_);
  VTRetain(&style_sheet_);
  typesetter_ =
      std::make_unique<Typesetter>(std::make_unique<veltrix::typesetter::EntityObjectSource>(entity_), style_sheet_);
}

VTLayoutEngine::~VTLayoutEngine() {
  // Members are destroyed after the destructor's body has run. Without this explicit reset the
  // typesetter would still exist when the two references below are given up, possibly the last
  // ones to objects it uses.
  typesetter_.reset();  // lets go of the sheet's freeze and the entity
  VTRelease(&style_sheet_);
  VTRelease(&entity_);
}

VTTypeID VTLayoutEngine::type_id() const { return kVTLayoutEngineTypeID; }

VTTypeID VTLayoutEngineGetTypeID() { return kVTLayoutEngineTypeID; }

// Unlike the setters, creation answers bad arguments with null. The type ids are compared first
// because the static casts at the end perform no check of their own.
VTLayoutEngine* VTLayoutEngineCreate(VTEntity* entity, VTStyleSheet* style_sheet) {
  if (entity == nullptr || entity->type_id() != VTEntityGetTypeID()) {
    warn("VTLayoutEngine: Invalid entity.");
    return nullptr;
  }
  if (style_sheet == nullptr || style_sheet->type_id() != VTStyleSheetGetTypeID()) {
    warn("VTLayoutEngine: Invalid stylesheet.");
    return nullptr;
  }
  return new VTLayoutEngine(*static_cast<Entity*>(entity), *static_cast<StyleSheet*>(style_sheet));
}

void VTLayoutEngineSetBackingScale(VTLayoutEngine* engine, double backing_scale) {
  VTLayoutEngine& checked_engine = checked(engine);
  // The finiteness test refuses NaN and infinity, the sign test refuses negative values and
  // negative zero, and the last one refuses scales too small to divide by sensibly.
  if (!std::isfinite(backing_scale) || std::signbit(backing_scale) || !(std::fabs(backing_scale) > kSmallestLength))
    stop("VTLayoutEngine: Invalid backing scale.");
  // Only the scale is stored; a width and height set earlier are not converted again. A width of
  // 300 points set at scale 2 stays 600 pixels even if the scale then becomes 3, which is why the
  // scale has to come first.
  checked_engine.backing_scale = backing_scale;
}

void VTLayoutEngineSetConstrainedSize(VTLayoutEngine* engine, const VTSize* size) {
  VTLayoutEngine& checked_engine = checked(engine);
  // The negated comparisons refuse NaN too. An infinite length passes and becomes the unset value
  // in the conversion below.
  if (size == nullptr || !(size->width > kSmallestLength) || !(size->height > kSmallestLength))
    stop("VTLayoutEngine: Invalid constrained size.");
  Typesetter& typesetter = checked_engine.typesetter();
  typesetter.width = to_pixels(size->width, checked_engine.backing_scale);
  typesetter.height = to_pixels(size->height, checked_engine.backing_scale);
}

double VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(VTLayoutEngine* engine) {
  return typesetter_of(engine).first_pass_tolerance;
}

void VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(VTLayoutEngine* engine, double tolerance) {
  Typesetter& typesetter = typesetter_of(engine);
  typesetter.first_pass_tolerance = checked_tolerance(tolerance);
}

double VTLayoutEngineGetSecondPassAdjustmentRatioTolerance(VTLayoutEngine* engine) {
  return typesetter_of(engine).second_pass_tolerance;
}

void VTLayoutEngineSetSecondPassAdjustmentRatioTolerance(VTLayoutEngine* engine, double tolerance) {
  Typesetter& typesetter = typesetter_of(engine);
  typesetter.second_pass_tolerance = checked_tolerance(tolerance);
}

uint8_t VTLayoutEngineGetNumberOfOptimumFitAlgorithmPasses(VTLayoutEngine* engine) {
  return typesetter_of(engine).number_of_passes;
}

void VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(VTLayoutEngine* engine, uint8_t passes) {
  Typesetter& typesetter = typesetter_of(engine);
  // The typesetter offers one or two passes, so zero is refused rather than taken as a default.
  if (passes != 1 && passes != 2) stop("VTLayoutEngine: Invalid optimum fit algorithm passes.");
  typesetter.number_of_passes = passes;
}

uint16_t VTLayoutEngineGetMaxNumberOfLines(VTLayoutEngine* engine) { return typesetter_of(engine).max_number_of_lines; }

void VTLayoutEngineSetMaxNumberOfLines(VTLayoutEngine* engine, uint16_t lines) {
  typesetter_of(engine).max_number_of_lines = lines;
}

bool VTLayoutEngineGetShouldReadjustLineBreak(VTLayoutEngine* engine) {
  return get_option(engine, veltrix::typesetter::kReadjustLineBreak);
}
void VTLayoutEngineSetShouldReadjustLineBreak(VTLayoutEngine* engine, bool value) {
  set_option(engine, veltrix::typesetter::kReadjustLineBreak, value);
}
bool VTLayoutEngineGetAllowsPagination(VTLayoutEngine* engine) {
  return get_option(engine, veltrix::typesetter::kAllowsPagination);
}
void VTLayoutEngineSetAllowsPagination(VTLayoutEngine* engine, bool value) {
  set_option(engine, veltrix::typesetter::kAllowsPagination, value);
}
bool VTLayoutEngineGetAllowsWidow(VTLayoutEngine* engine) {
  return get_option(engine, veltrix::typesetter::kAllowsWidow);
}
void VTLayoutEngineSetAllowsWidow(VTLayoutEngine* engine, bool value) {
  set_option(engine, veltrix::typesetter::kAllowsWidow, value);
}
bool VTLayoutEngineGetAllowsOrphan(VTLayoutEngine* engine) {
  return get_option(engine, veltrix::typesetter::kAllowsOrphan);
}
void VTLayoutEngineSetAllowsOrphan(VTLayoutEngine* engine, bool value) {
  set_option(engine, veltrix::typesetter::kAllowsOrphan, value);
}
bool VTLayoutEngineGetPrefersGalleryMode(VTLayoutEngine* engine) {
  return get_option(engine, veltrix::typesetter::kPrefersGalleryMode);
}
void VTLayoutEngineSetPrefersGalleryMode(VTLayoutEngine* engine, bool value) {
  set_option(engine, veltrix::typesetter::kPrefersGalleryMode, value);
}

bool VTLayoutEngineLayout(VTLayoutEngine* engine) { return typesetter_of(engine).layout(); }

bool VTLayoutEngineReadLayoutFromDirectory(VTLayoutEngine* engine, const char* directory, const char* identifier) {
  return veltrix::api::read_layout_from_directory(typesetter_of(engine), directory, identifier);
}

bool VTLayoutEngineWriteLayoutToDirectory(VTLayoutEngine* engine, const char* directory, const char* identifier) {
  return veltrix::api::write_layout_to_directory(typesetter_of(engine), directory, identifier);
}

uint64_t VTLayoutEngineGetNumberOfPages(VTLayoutEngine* engine) { return typesetter_of(engine).number_of_pages(); }

VTPage* VTLayoutEngineCreatePageAtIndex(VTLayoutEngine* engine, uint64_t page_index) {
  VTLayoutEngine& checked_engine = checked(engine);
  // Taken before the page count is read and held until the page object exists, so a second caller
  // waits for the whole build. The guard also releases the lock on the early returns.
  std::lock_guard<std::mutex> hold(checked_engine.page_lock);
  const Typesetter& typesetter = checked_engine.typesetter();
  if (page_index >= typesetter.number_of_pages()) {
    warn(kOutOfRange);
    return nullptr;
  }
  veltrix::utility::IntrusivePtr<veltrix::typesetter::EntityNode_Page> node = typesetter.create_page(page_index);
  if (node == nullptr) {
    veltrix::utility::Logger::default_logger()->log(4, "VTLayoutEngine: Failed to create page #%llu",
                                                     static_cast<unsigned long long>(page_index));
    return nullptr;
  }
  // The page receives the scale as it is now, so changing the engine's scale later does not alter
  // the points reported by pages already created.
  return new VTPage(std::move(node), page_index, checked_engine.backing_scale);
}

bool VTLayoutEngineGetFirstLineLocationOfPage(VTLayoutEngine* engine, uint64_t page_index, uint64_t* paragraph_index,
                                              uint64_t* relative_character_index) {
  return line_location_of_page(engine, page_index, paragraph_index, relative_character_index, false);
}

bool VTLayoutEngineGetLastLineLocationOfPage(VTLayoutEngine* engine, uint64_t page_index, uint64_t* paragraph_index,
                                             uint64_t* relative_character_index) {
  return line_location_of_page(engine, page_index, paragraph_index, relative_character_index, true);
}

uint64_t VTLayoutEngineGetIndexOfPageWithLocation(VTLayoutEngine* engine, uint64_t paragraph_index,
                                                  uint64_t relative_character_index) {
  const Typesetter& typesetter = typesetter_of(engine);
  const uint64_t count = typesetter.number_of_pages();
  veltrix::utility::SmallBuffer<PageRecord, 256> pages;
  // The records are copied out once, giving the search below plain indexed access.
  for (uint64_t i = 0; i < count; ++i) pages.push_back(typesetter.page_list->page_at(i));
  uint64_t low = 0, high = count;
  // Pages below `low` end before the location, and pages from `high` on do not; this relies on
  // pages following text order. With four pages and a location on page 2, the middle is 2 and
  // `high` becomes 2, then the middle is 0 + 2 / 2 = 1 and `low` becomes 2, which ends the loop
  // with page 2.
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (page_lies_before(pages[middle], paragraph_index, relative_character_index)) low = middle + 1;
    else high = middle;
  }
  // `low` reaches the count when the location lies past the last page, and at once when there are
  // no pages.
  return low == count ? ~uint64_t{0} : low;
}
