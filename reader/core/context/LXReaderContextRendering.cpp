#include <cmath>
#include <unordered_map>

#include "platform/foundation/NSNotificationCenter.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"
#include "vxkit/VXPage.h"

namespace {

// The tags of live pages; an entry goes with its page.
std::mutex gPageTagsMutex;
std::unordered_map<const VXPage*, LXReaderPageTags>& pageTags() {
  static auto* tags = new std::unordered_map<const VXPage*, LXReaderPageTags>;
  return *tags;
}

}  // namespace

LXReaderPageTags LXReaderPageGetTags(const VXPage& page) {
  std::lock_guard lock(gPageTagsMutex);
  auto it = pageTags().find(&page);
  return it == pageTags().end() ? LXReaderPageTags{} : it->second;
}

void LXReaderPageSetTags(VXPage& page, LXReaderPageTags tags) {
  bool first;
  {
    std::lock_guard lock(gPageTagsMutex);
    first = pageTags().insert_or_assign(&page, std::move(tags)).second;
  }
  if (first) {
    const VXPage* key = &page;
    page.addDeallocationHandler([key] {
      std::lock_guard lock(gPageTagsMutex);
      pageTags().erase(key);
    });
  }
}

CGPoint LXReaderContext::originForPage(CGSize pageSize, CGRect contentRect, bool gallery) {
  const double minY = contentRect.origin.y;
  const double maxY = contentRect.origin.y + contentRect.size.height;
  CGPoint origin{contentRect.origin.x, maxY - pageSize.height};
  if (gallery && pageSize.height < contentRect.size.height)
    origin.y = minY + std::round((contentRect.size.height - pageSize.height) * 0.5);
  return origin;
}

void LXReaderContext::renderPage(uint64_t pageIndex, uint64_t chapterIndex, const Ref<LXReaderDrawable>& drawable) {
  if (!drawable) return;
  std::string identifier = drawable->renderingIdentifier();
  Weak<LXReaderDrawable> weakDrawable = drawable;
  // The job holds the context until it has run.
  Ref<LXReaderContext> self = selfAs<LXReaderContext>();
  _dispatchBlock(
      [self, pageIndex, chapterIndex, weakDrawable, identifier] {
        self->renderJob(pageIndex, chapterIndex, weakDrawable, identifier);
      },
      renderingQueue(), true);
}

void LXReaderContext::renderJob(uint64_t pageIndex, uint64_t chapterIndex, const Weak<LXReaderDrawable>& weakDrawable,
                                const std::string& identifier) {
  auto current = [&]() -> Ref<LXReaderDrawable> {
    Ref<LXReaderDrawable> drawable = weakDrawable.lock();
    return drawable && drawable->renderingIdentifier() == identifier ? drawable : nullptr;
  };
  if (!current()) return;
  // Held for the whole job, so the cache keeps its chapter while it draws.
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForChapterAtIndex(chapterIndex, hold);
  if (!engine) return;
  Ref<VXPage> page = engine->pageAtIndex(pageIndex);
  if (!page) {
    LXReaderQorLogWarning("Failed to render page #%llu in chapter #%llu of publication \"%s\".",
                          static_cast<unsigned long long>(pageIndex), static_cast<unsigned long long>(chapterIndex),
                          publication_->publicationTitle().c_str());
    NSNotificationCenter::defaultCenter()->postNotificationName(
        LXReaderContextDidFailToRenderPageNotification, nullptr,
        Value::dictionary({{LXReaderContextChapterIndexUserInfoKey, Value(chapterIndex)},
                           {LXReaderContextPageIndexUserInfoKey, Value(pageIndex)},
                           {LXReaderContextRenderingIdentifierUserInfoKey, Value(identifier)}}));
    return;
  }
  Ref<LXReaderDrawable> drawable = current();
  if (!drawable) return;
  const std::shared_ptr<LXReaderStyleManager> manager = LXReaderStyleManager::currentStyleManager();
  LXReaderPageTags tags;
  tags.backgroundColor = manager->themeStyle()->backgroundColor;
  tags.context = weakSelfAs<LXReaderContext>();
  tags.chapterIndex = chapterIndex;
  tags.pageIndex = pageIndex;
  LXReaderPageSetTags(*page, std::move(tags));
  const CGPoint origin = originForPage(page->size(), manager->contentRectForScreenBounds(true),
                                       hold.chapter->chapterTypesettingStyle() == 1);
  drawable->renderPage(page, origin, hold.cache.get());
}
