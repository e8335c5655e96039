/*
 * Builds chapters from small JSON documents held in strings and opens a reader context over them.
 * The JSON helpers return items without brackets; `chapter` wraps them in an array and gives each
 * chapter a numbered cache directory. `chapter` does not add its result to `publication`, so the
 * caller fills that before `open` counts the pages.
 */
#include "tests/reader/navigation/NavigationFixtures.h"

#include <atomic>
#include <memory>
#include <filesystem>

#include "platform/dispatch/PumpMain.h"
#include "platform/graphics/CGImage.h"

std::string NavigationBook::paragraphs(int count, int firstID) {
  std::string items;
  for (int id = firstID; id < firstID + count; ++id) {
    // The comma goes before each item but the first; a count of 0 gives an empty string.
    items += (id > firstID ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(id) +
             R"(, "data": {"text": "Paragraph )" + std::to_string(id) +
             R"( tells of boats and gulls, of ropes made fast and ledgers kept in a hand nobody could read."}})";
  }
  return items;
}

std::string NavigationBook::expandableImage(uint64_t id, int sequence, const std::string& legend) {
  std::string item = R"({"type": "illus", "id": )" + std::to_string(id) + R"(, "data": {"seq": )" +
                     std::to_string(sequence) +
                     R"(, "dimension": "S", "layout": "L", "width": 100, "height": 50, "expandable": true)";
  if (!legend.empty()) {
    // The legend takes the id after the image's, so the next free id is id + 2. Its text goes in
    // unescaped.
    item += R"(, "legend": {"type": "paragraph", "id": )" + std::to_string(id + 1) + R"(, "data": {"text": ")" +
            legend + R"("}})";
  }
  return item + "}}";
}

std::string NavigationBook::png(int width, int height) {
  return CGImage::create(width, height, std::vector<uint32_t>(size_t(width) * height, 0xff336699))->pngData().toString();
}

Ref<LXChapter> NavigationBook::chapter(const std::string& items,
                                       std::vector<std::pair<std::string, std::string>> entries) {
  Ref<LXChapter> made = chapterWithContent(dir_, "[" + items + "]", std::move(entries));
  std::string cache = dir_.file("cache-" + std::to_string(++caches_));
  std::filesystem::create_directories(cache);
  made->setChapterCacheDirectory(cache);
  return made;
}

Ref<LXReaderContext> NavigationBook::open() {
  auto context = LXReaderContext::contextWithPublication(publication);
  // Shared with the build, which may end after a wait that gave up.
  auto done = std::make_shared<std::atomic<bool>>(false);
  context->buildChapterNumberOfPagesCacheWithCompletion([done] { *done = true; });
  // A count that does not finish in time gives null, so callers check the result.
  if (!pumpMainUntil([&] { return done->load(); }, 120)) return nullptr;
  return context;
}
