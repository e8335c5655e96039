/*
 * Builds an entity and a style sheet through the flat interface and turns them into layout engines
 * whose pages can be compared byte by byte. Content goes into a Book first; its first engine()
 * call makes the entity immutable, so paragraphs and images have to be added before that. Book
 * releases the font, sheet and entity itself, while engines, pages and bitmaps come back with a
 * reference the caller must drop, usually through Held. renderAllPages joins the steps: create a
 * page, draw it on white, copy the bytes, release both.
 */
#pragma once

// An entity and a style sheet built through the flat interface, with the
// system's DejaVu Sans, and layout engines over them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"
#include "engine/base/VTFont.h"
#include "engine/bitmap/VTBitmap.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace layout_engine_test {

// What the interface answers for no page, paragraph, character or block.
inline constexpr uint64_t kNone = ~uint64_t{0};

// The setting stores the address of value, so value must outlive the setting's use; a temporary
// would leave the pointer dangling. The argument's type decides the size, which is why callers
// pass named locals of the exact type.
template <typename T>
VTStyleSetting setting(uint32_t specifier, const T& value) {
  return VTStyleSetting{specifier, sizeof(T), &value};
}

class Book {
 public:
  // Fonts at the backing scale the engines will use, so the pixel sizes match.
  explicit Book(uint64_t scale = 1, bool detect_links = true) {
    font_ = VTFontCreateWithName("DejaVuSans", 14, 72, scale);
    EXPECT_NE(font_, nullptr);
    // The setting must hold the address of a pointer to the font, not of the font, so the pointer
    // needs a variable of its own.
    VTObject* font_value = font_;
    const bool yes = true;
    const bool links = detect_links;
    const double spacing = 0.4;
    std::vector<VTStyleSetting> paragraph = {setting(kVTParagraphStyleParagraphSpacing, spacing),
                                             setting(kVTParagraphStyleShouldDetectURL, links),
                                             setting(kVTParagraphStyleShouldDetectEmail, links),
                                             setting(kVTParagraphStyleAllowsHyphenation, yes)};
    // The paragraph style is a nested array of settings, with its size given in bytes: four
    // entries make 4 * sizeof(VTStyleSetting). The locals and the vector have to live until the
    // sheet is created.
    const VTStyleSetting last_resort[] = {
        setting(kVTStyleFont, font_value),
        VTStyleSetting{kVTStyleParagraphStyle, paragraph.size() * sizeof(VTStyleSetting), paragraph.data()}};
    sheet = VTStyleSheetCreateWithLastResort(last_resort, sizeof last_resort);
    entity = VTEntityCreateMutableWithOptions(VTEntityOptionTextInMemory);
  }
  ~Book() {
    VTRelease(entity);
    VTRelease(sheet);
    VTRelease(font_);
  }

  // The length passed on counts UTF-16 units, not the bytes of text: "é" is two bytes in UTF-8 but
  // one unit. The default block_id has the value of kNone.
  Book& paragraph(const std::string& text, uint64_t block_id = ~uint64_t{0}) {
    const std::u16string units = typesetter_test::utf16(text);
    VTEntityBeginParagraph(entity, nullptr, block_id);
    VTEntityAppendInlineText(entity, nullptr, false, units.data(), units.size());
    VTEntityEndParagraph(entity);
    return *this;
  }
  Book& image(const char* key, double width, double height, uint64_t block_id) {
    const double size[2] = {width, height};
    const double multiple[2] = {1, 1};
    VTEntityBeginBlockImage(entity, nullptr, nullptr, key, size, multiple, 0, block_id);
    VTEntityEndBlockImage(entity);
    return *this;
  }
  // A paragraph of text with an inline image after it.
  Book& inline_image(const std::string& text, const char* key, double width, double height) {
    const std::u16string units = typesetter_test::utf16(text);
    const double size[2] = {width, height};
    VTEntityBeginParagraph(entity, nullptr, ~uint64_t{0});
    VTEntityAppendInlineText(entity, nullptr, false, units.data(), units.size());
    VTEntityAppendInlineBlockImage(entity, nullptr, key, size);
    VTEntityEndParagraph(entity);
    return *this;
  }
  Book& chapter(int paragraphs) {
    for (int i = 0; i < paragraphs; ++i)
      paragraph("Paragraph " + std::to_string(i) +
                " tells of a long road through hills and rivers, where the travellers stop at every inn and "
                "trade stories with whoever is willing to listen until the night is over.");
    return *this;
  }

  // A configured engine (one reference); the entity is made immutable first.
  VTLayoutEngine* engine(double width, double height, double scale = 1) {
    // The check lets one Book serve several engines: later calls find the entity already
    // immutable.
    if (VTEntityIsMutable(entity)) VTEntityMakeImmutable(entity);
    VTLayoutEngine* made = VTLayoutEngineCreate(entity, sheet);
    EXPECT_NE(made, nullptr);
    VTLayoutEngineSetBackingScale(made, scale);
    const VTSize size{width, height};
    VTLayoutEngineSetConstrainedSize(made, &size);
    return made;
  }

  VTEntity* entity = nullptr;
  VTStyleSheet* sheet = nullptr;

 private:
  VTFont* font_ = nullptr;
};

// Holds one reference of a flat-interface object and drops it at the end.
template <typename T>
class Held {
 public:
  // Takes over the caller's reference without adding one. Null is allowed and releases nothing.
  explicit Held(T* object = nullptr) : object_(object) {}
  ~Held() {
    if (object_ != nullptr) VTRelease(object_);
  }
  // A copy would release the same single reference a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* get() const { return object_; }
  operator T*() const { return object_; }
  T* operator->() const { return object_; }

 private:
  T* object_;
};

// A white BGRA bitmap of the page's pixel size with the page drawn into it.
inline VTBitmap* renderPage(VTPage* page, const VTPoint* point = nullptr,
                            const VTPageImageCallbacks* callbacks = nullptr) {
  const VTSize size = VTPageGetSize(page);
  const double scale = VTPageGetBackingScale(page);
  // The casts cut fractions off: a width of 200 at scale 2 gives 400 pixels, 100.5 at scale 1
  // gives 100.
  const uint64_t width = uint64_t(size.width * scale), height = uint64_t(size.height * scale);
  VTBitmap* bitmap =
      VTBitmapCreate(width, height, 0, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, false, false);
  EXPECT_NE(bitmap, nullptr);
  EXPECT_TRUE(VTBitmapLock(bitmap));
  // 0xFF in all four channels is opaque white. The size uses bytes per row because a row may be
  // longer than width * 4.
  std::memset(VTBitmapGetMutableBytePtr(bitmap), 0xFF, VTBitmapGetBytesPerRow(bitmap) * height);
  VTPageRenderInBitmapWithImageCallbacks(page, bitmap, point, callbacks);
  VTBitmapUnlock(bitmap);
  return bitmap;
}

// Copies whole rows with any padding, so the result outlives the bitmap. renderPage fills the
// padding too, which keeps comparisons independent of old memory.
inline std::vector<uint8_t> pixelsOf(VTBitmap* bitmap) {
  const auto* bytes = static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap));
  return std::vector<uint8_t>(bytes, bytes + VTBitmapGetBytesPerRow(bitmap) * VTBitmapGetHeight(bitmap));
}

// Every page of the engine rendered, in order.
inline std::vector<std::vector<uint8_t>> renderAllPages(VTLayoutEngine* engine) {
  std::vector<std::vector<uint8_t>> pages;
  for (uint64_t i = 0; i < VTLayoutEngineGetNumberOfPages(engine); ++i) {
    Held<VTPage> page(VTLayoutEngineCreatePageAtIndex(engine, i));
    EXPECT_NE(page.get(), nullptr);
    // EXPECT does not stop the function, so the break keeps a null page from being drawn; the
    // result then has fewer entries than the engine has pages.
    if (page.get() == nullptr) break;
    Held<VTBitmap> bitmap(renderPage(page));
    pages.push_back(pixelsOf(bitmap));
  }
  return pages;
}

}  // namespace layout_engine_test
