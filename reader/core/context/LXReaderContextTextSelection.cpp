#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "vxkit/VXLayoutEngineTextSelection.h"

Ref<_LXVXLayoutEngine> LXReaderContext::_layoutEngineForPage(const VXPage& page, ChapterHold& hold) {
  const uint64_t chapterIndex = lx_reader_chapterIndex(page);
  // An untagged page, or one of a longer publication, names no chapter here.
  if (chapterIndex >= numberOfChapters()) return nullptr;
  return _layoutEngineForChapterAtIndex(chapterIndex, hold);
}

Ref<_LXVXLayoutEngine> LXReaderContext::_layoutEngineForSelection(const VXTextSelection& selection,
                                                                  const VXPage& page, ChapterHold& hold) {
  // Locations are paragraph indexes of one chapter's entity: carried onto
  // another chapter they would select unrelated text.
  if (lx_reader_chapterIndex(selection) != lx_reader_chapterIndex(page)) {
    LXReaderQorLogWarning("Attempted to initiate cross-chapter text selection...");
    return nullptr;
  }
  return _layoutEngineForPage(page, hold);
}

Ref<VXTextSelection> LXReaderContext::beginTextSelectionWithGranularity(uint64_t granularity, CGPoint point,
                                                                        const Ref<VXPage>& page) {
  if (!page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  if (!engine) return nullptr;
  Ref<VXTextSelection> selection = ::beginTextSelectionWithGranularity(*engine, granularity, point, *page);
  if (selection) lx_reader_setChapterIndex(*selection, lx_reader_chapterIndex(*page));
  return selection;
}

bool LXReaderContext::continueTextSelection(const Ref<VXTextSelection>& selection, CGPoint point,
                                            const Ref<VXPage>& page) {
  if (!selection || !page) return false;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForSelection(*selection, *page, hold);
  return engine && ::continueTextSelection(*engine, *selection, point, *page);
}

bool LXReaderContext::continueTextSelection(const Ref<VXTextSelection>& selection, uint64_t granularity,
                                            uint64_t affinity, CGPoint point, const Ref<VXPage>& page) {
  if (!selection || !page) return false;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForSelection(*selection, *page, hold);
  return engine && ::continueTextSelection(*engine, *selection, granularity, affinity, point, *page);
}

bool LXReaderContext::endTextSelection(const Ref<VXTextSelection>& selection, CGPoint point,
                                       const Ref<VXPage>& page) {
  if (!selection || !page) return false;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForSelection(*selection, *page, hold);
  return engine && ::endTextSelection(*engine, *selection, point, *page);
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonic(uint64_t mnemonic,
                                                                        std::shared_ptr<VXTextSelectionStorage> storage,
                                                                        const Ref<VXPage>& page) {
  if (!storage || !page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  return engine ? ::textSelectionMnemonic(*engine, mnemonic, std::move(storage), *page) : nullptr;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonic(uint64_t mnemonic,
                                                                        VXTextLocation startLocation,
                                                                        VXTextLocation endLocation,
                                                                        const Ref<VXPage>& page) {
  if (!page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  return engine ? ::textSelectionMnemonic(*engine, mnemonic, startLocation, endLocation, *page) : nullptr;
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonicForFirstLinesOfParagraphsOfPage(
    uint64_t mnemonic, const Ref<VXPage>& page) {
  if (!page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  return engine ? ::textSelectionMnemonicForFirstLinesOfParagraphsOfPage(*engine, mnemonic, *page) : nullptr;
}
