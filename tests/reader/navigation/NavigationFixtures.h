#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reader/core/context/LXReaderContext.h"
#include "tests/reader/core/ChapterFixtures.h"

// Chapters of small documents, each with a cache directory of its own, and the
// reader context over a list publication of them with its page counts built.
class NavigationBook {
 public:
  // Paragraphs 1..count of a few lines each, as a document's JSON array items.
  static std::string paragraphs(int count, int firstID = 1);
  // An expandable illustration with an optional legend.
  static std::string expandableImage(uint64_t id, int sequence, const std::string& legend = "");
  // A PNG of the size, in one colour.
  static std::string png(int width, int height);

  Ref<LXChapter> chapter(const std::string& items, std::vector<std::pair<std::string, std::string>> entries = {});
  // The context over the publication, its pages counted.
  Ref<LXReaderContext> open();

  Ref<ListPublication> publication = std::make_shared<ListPublication>();

 private:
  TempDir dir_;
  int caches_ = 0;
};
