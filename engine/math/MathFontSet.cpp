/*
 * Picks the STIX faces and point sizes that draw math, and caches the resulting fonts. A font is a
 * chain of entries, each pairing a code point set with a face, and earlier entries are preferred.
 * font_set_for reuses the thread's last set or makes one, which first registers the font files.
 * The set then builds ordinary fonts by face and rounded size, and delimiter fonts by the variant
 * that reaches a wanted height. Its two caches share one mutex, which is released while a font is
 * built, so two threads may build the same font at once.
 */
#include "engine/math/MathFontSet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "engine/base/Fatal.h"
#include "engine/base/FilePath.h"
#include "engine/base/FileSystem.h"
#include "engine/base/FontRegistry.h"
#include "engine/base/ResourceDirectory.h"
#include "engine/base/ThreadLocalStorage.h"

namespace veltrix::latex {

namespace {

using font::Font;
using font::FontChain;
using font::FontChainEntry;
using utility::CodePointSet;
using utility::IntrusivePtr;

// Faces are looked up elsewhere in this code by these names without the extension, so a face newly
// used in a chain or variant table needs its file listed here and the count below raised.
constexpr const char* kMathFontFiles[] = {
    "STIXGeneral-Bold.otf",        "STIXGeneral-BoldItalic.otf",  "STIXGeneral-Italic.otf",
    "STIXGeneral-Regular.otf",     "STIXIntegralsD-Bold.otf",     "STIXIntegralsD-Regular.otf",
    "STIXIntegralsSm-Bold.otf",    "STIXIntegralsSm-Regular.otf", "STIXIntegralsUp-Bold.otf",
    "STIXIntegralsUp-Regular.otf", "STIXIntegralsUpD-Bold.otf",   "STIXIntegralsUpD-Regular.otf",
    "STIXIntegralsUpSm-Bold.otf",  "STIXIntegralsUpSm-Regular.otf", "STIXNonUnicode-Bold.otf",
    "STIXNonUnicode-BoldItalic.otf", "STIXNonUnicode-Italic.otf", "STIXNonUnicode-Regular.otf",
    "STIXSizeFiveSym-Regular.otf", "STIXSizeFourSym-Bold.otf",    "STIXSizeFourSym-Regular.otf",
    "STIXSizeOneSym-Bold.otf",     "STIXSizeOneSym-Regular.otf",  "STIXSizeThreeSym-Bold.otf",
    "STIXSizeThreeSym-Regular.otf", "STIXSizeTwoSym-Bold.otf",    "STIXSizeTwoSym-Regular.otf",
    "STIXVariants-Bold.otf",       "STIXVariants-Regular.otf",
};
static_assert(std::size(kMathFontFiles) == 29);

std::atomic<uint64_t> registered_files{0};
std::atomic<bool> fonts_loaded{false};

struct Range {
  uint32_t first, last;
};

// Both ends of a range are included: {0x5B, 0x5D} adds three code points, 0x5B, 0x5C and 0x5D. A
// range must end below the largest uint32_t, or the counter would wrap and the loop never finish.
CodePointSet coverage(std::initializer_list<Range> ranges) {
  CodePointSet set;
  for (const Range& range : ranges)
    for (uint32_t c = range.first; c <= range.last; ++c) set.insert(c);
  return set;
}

// Like the coverage functions after it, this builds its set once, on first use; C++ makes that
// initialization thread-safe, so callers need no lock.
const CodePointSet& delimiter_coverage() {
  static const CodePointSet set = coverage({{0x28, 0x29}, {0x2F, 0x2F}, {0x5B, 0x5D}, {0x7B, 0x7B}, {0x7D, 0x7D},
                                            {0x221A, 0x221A}, {0x2308, 0x230B}, {0x27E8, 0x27E9}});
  return set;
}
const CodePointSet& variant_coverage() {
  static const CodePointSet set = coverage({{0x2032, 0x2032}, {0x210F, 0x210F}, {0x2205, 0x2205},
                                            {0x2216, 0x2216}, {0x221A, 0x221A}});
  return set;
}
const CodePointSet& integral_coverage() {
  static const CodePointSet set = coverage({{0x222B, 0x2233}, {0x2A0B, 0x2A1C}});
  return set;
}
const CodePointSet& private_use_coverage() {
  static const CodePointSet set = coverage({{0xE000, 0xF8FF}});
  return set;
}
const CodePointSet& size_symbol_coverage() {
  static const CodePointSet set = coverage({{0x20, 0x20},       {0x28, 0x29},     {0x2F, 0x2F},     {0x5B, 0x5D},
                                            {0x5F, 0x5F},       {0x7B, 0x7B},     {0x7D, 0x7D},     {0xA0, 0xA0},
                                            {0x2B0, 0x338},     {0x203E, 0x203E}, {0x20D0, 0x20EF}, {0x2140, 0x2140},
                                            {0x220F, 0x2211},   {0x221A, 0x221C}, {0x22C0, 0x22C3}, {0x2308, 0x230B},
                                            {0x2320, 0x2321},   {0x239B, 0x23B9}, {0x23DC, 0x23E1}, {0x2772, 0x2773},
                                            {0x27E6, 0x27EB},   {0x2983, 0x2986}, {0x29F8, 0x29F9}, {0x2A00, 0x2A0A},
                                            {0x2AFC, 0x2AFF}});
  return set;
}

IntrusivePtr<font::SizedFontFace> find_face(const char* name, uint64_t point_size, uint64_t resolution,
                                            uint64_t backing_scale) {
  return font::FontRegistry::shared().find_face(name, true, point_size, resolution, backing_scale);
}

// A missing face leaves its entry out: the chain goes on with the next one.
void add_entry(FontChain& chain, CodePointSet coverage, IntrusivePtr<font::SizedFontFace> face) {
  if (!face) return;
  chain.push_back(FontChainEntry{std::move(coverage), std::move(face)});
}

// One step in a ladder of delimiter sizes. The height factor is the height reached per em of the
// requested size, with the size factor already counted in; the size factor multiplies the point
// size at which the face is opened.
struct Variant {
  double height_factor;
  const char* face;
  double size_factor;
};

// Heights must rise down the table, because the first one tall enough wins. A row that reuses the
// face above it is that face enlarged: 1.23 * 1.1 = 1.353. The 0 in the first row is a
// placeholder, replaced by first_height_factor for the code point at hand.
constexpr Variant kDelimiterVariants[] = {
    {0, "STIXGeneral-Regular", 1},          {1.23, "STIXSizeOneSym-Regular", 1},
    {1.353, "STIXSizeOneSym-Regular", 1.1}, {1.845, "STIXSizeTwoSym-Regular", 1},
    {2.048, "STIXSizeTwoSym-Regular", 1.11}, {2.46, "STIXSizeThreeSym-Regular", 1},
    {2.472, "STIXSizeThreeSym-Regular", 1.005}, {3.075, "STIXSizeFourSym-Regular", 1},
};
constexpr Variant kRadicalVariants[] = {
    {0.954, "STIXVariants-Regular", 1}, {1.232, "STIXGeneral-Regular", 1}, {1.847, "STIXSizeOneSym-Regular", 1},
    {2.46, "STIXSizeTwoSym-Regular", 1}, {3.075, "STIXSizeThreeSym-Regular", 1},
};

// Variant 0's height factor of a delimiter with eight variants; 0 when it has none.
double first_height_factor(uint32_t code_point) {
  // Each value must stay below 1.23, the next step in kDelimiterVariants, to keep the search in
  // rising order. The radical is absent here because its table carries its own first height.
  switch (code_point) {
    case 0x28: case 0x29: return 0.844;
    case 0x2F: case 0x5C: return 0.69;
    case 0x5B: case 0x5D: return 0.818;
    case 0x7B: case 0x7D: return 0.861;
    case 0x2308: case 0x2309: case 0x230A: case 0x230B: case 0x27E8: case 0x27E9: return 0.926;
    default: return 0;
  }
}

// Enlarging the last variant stops at this many times the requested size: a
// request as tall as a page must not ask FreeType for a face of thousands of points.
constexpr uint64_t kMaximumDelimiterEnlargement = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Font set

uint64_t math_point_size(const MathFontSet& set, double scale) {
  // A point size of 0 would make a face of no pixels: deep scripts stay at 1.
  // Nested \Bigg grows without end: faces stop at a size whose glyphs still fit in memory.
  const double largest = double(kMaximumMathScale) * double(std::max<uint64_t>(1, set.size));
  // With a size of 12, a scale of 0.7 gives 8.4 and so 8 points; with a size of 1, a scale of 0.4
  // rounds to 0 and is raised to 1. Clamping happens before the cast, since converting a double
  // too large for uint64_t is undefined.
  return uint64_t(std::clamp(std::round(scale * double(set.size)), 1.0, largest));
}

// Null means not built yet. The result is a counted reference, so it stays valid after the lock is
// released even if store_font replaces the entry.
IntrusivePtr<Font> MathFontSet::cached_font(uint32_t face, uint64_t point_size) {
  std::lock_guard lock(mutex_);
  auto found = fonts_.find({face, point_size});
  return found == fonts_.end() ? nullptr : found->second;
}

void MathFontSet::store_font(uint32_t face, uint64_t point_size, IntrusivePtr<Font> font) {
  std::lock_guard lock(mutex_);
  // When two threads build the same font, the later one replaces the earlier; callers already
  // holding the earlier font keep it alive.
  fonts_[{face, point_size}] = std::move(font);
}

IntrusivePtr<Font> MathFontSet::font(uint32_t face, double scale) {
  // The key uses rounded points, not the scale: at size 10, scales 0.7 and 0.72 both look up 7
  // points.
  if (IntrusivePtr<Font> found = cached_font(face, math_point_size(*this, scale))) return found;
  return build_math_font(*this, face, scale);
}

IntrusivePtr<Font> MathFontSet::delimiter_font(const DelimiterRequest& request) {
  // Requests differ by every pixel of width and height, but only a few faces
  // and sizes answer them: keyed by the answer, the cache stays small however
  // many formulas a thread lays out.
  const DelimiterChoice choice = choose_delimiter_variant(resolution, backing_scale, request);
  return variant_font(request.code_point, choice.face_name, choice.point_size);
}

IntrusivePtr<Font> MathFontSet::variant_font(uint32_t code_point, const char* face_name, uint64_t point_size) {
  // The key holds a view of the face name, not a copy. Names from choose_delimiter_variant are
  // string literals, which last as long as the program; a name from a temporary buffer would not
  // do.
  const auto key = std::make_tuple(code_point, std::string_view(face_name), point_size);
  {
    std::lock_guard lock(mutex_);
    if (auto found = delimiters_.find(key); found != delimiters_.end()) return found->second;
  }
  IntrusivePtr<Font> made = make_variant_font(resolution, backing_scale, code_point, face_name, point_size);
  std::lock_guard lock(mutex_);
  // If another thread stored this key in the meantime, try_emplace keeps that font and the one
  // made here is dropped, so all callers share a single font per key.
  return delimiters_.try_emplace(key, std::move(made)).first->second;
}

// Larger scales select faces with larger symbols: 2.5 falls in the SizeFour step, and anything
// under 1.352 uses SizeOne. From 3.0 up bold makes no difference, as the file list has SizeFive in
// regular only.
const char* size_symbol_face_name(double scale, bool bold) {
  if (scale >= 3.0) return "STIXSizeFiveSym-Regular";
  if (scale >= 2.059) return bold ? "STIXSizeFourSym-Bold" : "STIXSizeFourSym-Regular";
  if (scale >= 1.706) return bold ? "STIXSizeThreeSym-Bold" : "STIXSizeThreeSym-Regular";
  if (scale >= 1.352) return bold ? "STIXSizeTwoSym-Bold" : "STIXSizeTwoSym-Regular";
  return bold ? "STIXSizeOneSym-Bold" : "STIXSizeOneSym-Regular";
}

// Builds the chain for one of the faces 0 to 4 and stores it in the set. Faces 2 and 4 take the
// bold files. Faces 1 and 2 have no entries of their own and use just the shared ones below. A
// direct call skips the cache lookup and replaces whatever was stored under the same key.
IntrusivePtr<Font> build_math_font(MathFontSet& set, uint32_t face, double scale) {
  VELTRIX_CHECK(face <= 4);
  const uint64_t points = math_point_size(set, scale);
  auto open = [&](const char* name) { return find_face(name, points, set.resolution, set.backing_scale); };
  const bool bold = face == 2 || face == 4;
  FontChain chain;
  switch (face) {
    case 0:
      // Only ASCII letters are italic in face 0; digits, operators and everything else come from
      // the upright entries below.
      add_entry(chain, coverage({{'A', 'Z'}, {'a', 'z'}}), open("STIXGeneral-Italic"));
      break;
    case 3:
      add_entry(chain, private_use_coverage(), open("STIXNonUnicode-Italic"));
      add_entry(chain, CodePointSet(true), open("STIXGeneral-Italic"));
      break;
    case 4:
      add_entry(chain, private_use_coverage(), open("STIXNonUnicode-BoldItalic"));
      add_entry(chain, CodePointSet(true), open("STIXGeneral-BoldItalic"));
      break;
    default:
      break;
  }
  // The order is part of the result, since these sets overlap: 0x28 is in both the delimiter and
  // the size symbol sets and comes from the General face, while 0x221A is in three and also stops
  // here. The General face closes the chain for whatever the narrower sets leave out.
  add_entry(chain, delimiter_coverage(), open(bold ? "STIXGeneral-Bold" : "STIXGeneral-Regular"));
  add_entry(chain, variant_coverage(), open(bold ? "STIXVariants-Bold" : "STIXVariants-Regular"));
  add_entry(chain, integral_coverage(), open(bold ? "STIXIntegralsD-Bold" : "STIXIntegralsD-Regular"));
  add_entry(chain, private_use_coverage(), open(bold ? "STIXNonUnicode-Bold" : "STIXNonUnicode-Regular"));
  add_entry(chain, size_symbol_coverage(), open(size_symbol_face_name(scale, bold)));
  add_entry(chain, CodePointSet(true), open(bold ? "STIXGeneral-Bold" : "STIXGeneral-Regular"));
  auto made = utility::make_intrusive<Font>(std::move(chain), true);
  set.store_font(face, points, made);
  return made;
}

// ---------------------------------------------------------------------------
// Stretched delimiters

bool has_delimiter_variants(uint32_t code_point) { return code_point == 0x221A || first_height_factor(code_point) > 0; }

// Picks the first variant tall enough, or enlarges the last one. Take code point 0x28 at font size
// 12, resolution 72 and backing scale 2, so em = 24. A height of 40 passes over 20.3, 29.5 and
// 32.5 and stops at 44.3, which is STIXSizeTwoSym-Regular at 12 points. The code point must have
// variants, or the check fails.
DelimiterChoice choose_delimiter_variant(uint64_t resolution, uint64_t backing_scale, const DelimiterRequest& request) {
  VELTRIX_CHECK(has_delimiter_variants(request.code_point));
  const bool radical = request.code_point == 0x221A;
  const Variant* variants = radical ? kRadicalVariants : kDelimiterVariants;
  const size_t count = radical ? std::size(kRadicalVariants) : std::size(kDelimiterVariants);
  auto height_factor = [&](size_t i) {
    return !radical && i == 0 ? first_height_factor(request.code_point) : variants[i].height_factor;
  };
  const double em = double(backing_scale * request.font_size * resolution / 72);
  const double wanted = double(request.height);
  size_t chosen = count;
  for (size_t i = 0; i < count; ++i) {
    if (em * height_factor(i) >= wanted) {
      chosen = i;
      break;
    }
  }
  uint64_t font_size = request.font_size;
  // No variant reached the height. With the same em of 24 and a height of 150, ceil(150 / 3.075) =
  // 49 pixels per em, or 24.5 points, cut to 24. A height of 400 would need 65.5 points and is
  // held to the limit of 48.
  if (chosen == count) {
    chosen = count - 1;
    // The floor of 1 avoids dividing by zero when the resolution or backing scale is 0.
    const uint64_t per_point = std::max<uint64_t>(1, resolution * backing_scale);
    const double enlarged = std::ceil(wanted / height_factor(chosen)) * 72.0 / double(per_point);
    const double limit = double(kMaximumDelimiterEnlargement) * double(request.font_size);
    font_size = uint64_t(std::min(enlarged, limit));
  }
  const uint64_t points = uint64_t(std::round(double(font_size) * variants[chosen].size_factor));
  // A requested size of 0, or an enlargement below one point, still yields a face of 1 point.
  return {variants[chosen].face, std::max<uint64_t>(1, points)};
}

// The chain covers just two code points: the overline 0x203E from the General face and the
// delimiter from its variant face, both opened at the same point size.
IntrusivePtr<Font> make_variant_font(uint64_t resolution, uint64_t backing_scale, uint32_t code_point,
                                     const char* face_name, uint64_t point_size) {
  FontChain chain;
  CodePointSet overline, own;
  overline.insert(0x203E);
  own.insert(code_point);
  add_entry(chain, std::move(overline), find_face("STIXGeneral-Regular", point_size, resolution, backing_scale));
  add_entry(chain, std::move(own), find_face(face_name, point_size, resolution, backing_scale));
  // Without the STIX files the system's faces draw what they can.
  const bool no_face = chain.empty();
  return utility::make_intrusive<Font>(std::move(chain), no_face);
}

// Builds a new font on each call and stores it nowhere; MathFontSet::delimiter_font makes the same
// choice but goes through the cache.
IntrusivePtr<Font> make_extensible_delimiter(uint64_t resolution, uint64_t backing_scale,
                                             const DelimiterRequest& request) {
  const DelimiterChoice choice = choose_delimiter_variant(resolution, backing_scale, request);
  return make_variant_font(resolution, backing_scale, request.code_point, choice.face_name, choice.point_size);
}

// ---------------------------------------------------------------------------
// Sets per thread and registration

namespace {

// This thread's set and the values it was made for.
class FontSetThreadSlot final : public utility::RefCountedObject {
 public:
  FontSetThreadSlot(uint64_t size, uint64_t resolution, uint64_t backing_scale, IntrusivePtr<FontSet> set)
      : size(size), resolution(resolution), backing_scale(backing_scale), font_set(std::move(set)) {}
  // Constant, so a slot never changes after it is made: other values mean a new slot in its place.
  const uint64_t size, resolution, backing_scale;
  const IntrusivePtr<FontSet> font_set;
};

// Its address identifies the slot in thread-local storage; the value is not used.
const uint64_t font_set_slot_key = 0;

}  // namespace

// A thread remembers one set, the last made here. Asking for sizes 12, 14 and 12 again makes three
// sets, and each new one starts with empty font caches.
IntrusivePtr<FontSet> font_set_for(uint64_t size, uint64_t resolution, uint64_t backing_scale) {
  IntrusivePtr<utility::RefCountedObject> held = utility::ThreadLocalStorage::get(&font_set_slot_key);
  // The cast is unchecked and relies on nothing but a FontSetThreadSlot being stored under this
  // key.
  if (auto* slot = static_cast<FontSetThreadSlot*>(held.get());
      slot && slot->size == size && slot->resolution == resolution && slot->backing_scale == backing_scale) {
    return slot->font_set;
  }
  IntrusivePtr<FontSet> made = make_font_set(size, resolution, backing_scale);
  auto slot = utility::make_intrusive<FontSetThreadSlot>(size, resolution, backing_scale, made);
  utility::ThreadLocalStorage::set(&font_set_slot_key, slot.get());
  return made;
}

IntrusivePtr<FontSet> make_font_set(uint64_t size, uint64_t resolution, uint64_t backing_scale) {
  ensure_math_fonts_loaded();
  return utility::make_intrusive<FontSet>(utility::make_intrusive<MathFontSet>(size, resolution, backing_scale));
}

// The size must be above 0, because subtracting from an unsigned 0 wraps to a huge value. The new
// set shares no cached fonts with the old one.
IntrusivePtr<MathFontSet> make_smaller_font_set(const MathFontSet& set) {
  return utility::make_intrusive<MathFontSet>(set.size - 1, set.resolution, set.backing_scale);
}

// Each call registers the whole list again and adds 29 to the counter, so going through
// ensure_math_fonts_loaded keeps it to one pass.
void load_math_fonts() {
  font::FontRegistry& registry = font::FontRegistry::shared();
  for (const char* name : kMathFontFiles) {
    utility::FilePath path(utility::resource_directory_path());
    utility::append_path(path, utility::FilePath("fonts/stix"));
    utility::append_path(path, utility::FilePath(name));
    registry.register_font_at_path(path.c_str());
    registered_files.fetch_add(1, std::memory_order_relaxed);
  }
}

void ensure_math_fonts_loaded() {
  // The acquire load pairs with the release store below: a thread that reads true also sees the
  // finished registrations and can skip call_once.
  if (fonts_loaded.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  // Threads arriving during the load wait here until it ends. The flag is set last, so the early
  // return above cannot be taken while files are still being registered.
  std::call_once(once, [] {
    load_math_fonts();
    fonts_loaded.store(true, std::memory_order_release);
  });
}

// Counts registration calls, not their outcomes; during a load it can return any number up to 29.
uint64_t math_font_files_registered() { return registered_files.load(std::memory_order_relaxed); }

}  // namespace veltrix::latex
