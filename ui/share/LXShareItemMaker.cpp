/*
 * Hands out the maker of share items and builds the default items. Callers go through shared(),
 * which prefers the maker found in the LXNeighbours registry and otherwise answers one default
 * kept for the whole process. The default's methods only pack their arguments into a Value
 * dictionary.
 */
#include "ui/share/LXShareItemMaker.h"

#include "app/LXNeighbours.h"

Ref<LXShareItemMaker> LXShareItemMaker::shared() {
  // Looked up on each call, so a maker registered after the fallback was handed out takes over
  // from the next call; a null answer from the registry falls through too.
  if (LXNeighbours::isRegistered(kClassName))
    if (auto maker = LXNeighbours::shared<LXShareItemMaker>(kClassName)) return maker;
  LXNeighbours::noteStandInAnswered(kClassName);
  static const Ref<LXShareItemMaker> fallback = std::make_shared<LXShareItemMaker>();
  return fallback;
}

Ref<LXActivityItemSource> LXShareItemMaker::compositeChapterItem(const LXCompositeChapterShare& chapter) {
  // The cover is reduced to a flag; the image itself is not kept.
  return std::make_shared<LXStandInShareItem>(
      "compositeChapter", Value::dictionary({{"chapterID", Value(chapter.chapterID)},
                                             {"chapterTitle", Value(chapter.chapterTitle)},
                                             {"chapterAuthor", Value(chapter.chapterAuthor)},
                                             {"chapterAbstract", Value(chapter.chapterAbstract)},
                                             {"columnID", Value(chapter.columnID)},
                                             {"publicationTitle", Value(chapter.publicationTitle)},
                                             {"hasPublicationCoverImage", Value(chapter.publicationCoverImage != nullptr)},
                                             {"publicationSerial", Value(chapter.publicationSerial)}}));
}

Ref<LXActivityItemSource> LXShareItemMaker::worksItem(const LXWorksShare& works,
                                                     const std::optional<std::string>& abstract) {
  // An absent abstract keeps its key, with an empty Value; `weixin` is left out.
  return std::make_shared<LXStandInShareItem>(
      "works", Value::dictionary({{"worksID", Value(works.worksID)},
                                  {"title", Value(works.title)},
                                  {"abstract", abstract ? Value(*abstract) : Value()}}));
}
