#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "vxkit/VXPage.h"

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
    if (drawable && drawable->renderingIdentifier() == identifier) return drawable;
    // A drawable is a view: if this job holds the last reference, it goes away on main.
    if (drawable) DispatchQueue::main()->async([drawable = std::move(drawable)] {});
    return nullptr;
  };
  {
    Ref<LXReaderDrawable> probe = current();
    if (!probe) return;
    // Main may have dropped the view meanwhile: its last reference must not go here.
    DispatchQueue::main()->async([probe = std::move(probe)] {});
  }
  // Held for the whole job, so the cache keeps its chapter while it draws.
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForChapterAtIndex(chapterIndex, hold);
  // Without a cache the chapter is a placeholder, or malformed and announced as
  // such; a cache whose layout cannot be had fails this page like any other
  // page that cannot be made, so that whoever waits for it hears of it.
  if (!hold) return;
  Ref<VXPage> page = engine ? engine->pageAtIndex(pageIndex) : nullptr;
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
  lx_reader_setBackgroundColor(*page, manager->themeStyle()->backgroundColor);
  lx_reader_setContext(*page, selfAs<LXReaderContext>());
  lx_reader_setChapterIndex(*page, chapterIndex);
  lx_reader_setPageIndex(*page, pageIndex);
  const CGPoint origin = originForPage(page->size(), manager->contentRectForScreenBounds(true),
                                       hold.chapter->chapterTypesettingStyle() == 1);
  drawable->renderPage(page, origin, hold.cache.get(), nullptr);
  // A drawable is a view: if this job holds the last reference, it goes away on main.
  DispatchQueue::main()->async([drawable = std::move(drawable)] {});
}
