/*
 * Routes text selection and selection info requests for a reader page to the layout engine of the
 * page's chapter. The chapter comes from the index tagged on the page, and a new selection gets
 * the same tag, which later changes compare with the page's before they reach the engine. Two
 * shared helpers do the checks and the setup, then run the kit call they are given as a function.
 * Refused input ends as false or nullptr, with no exception thrown here.
 */
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "vxkit/VXLayoutEngineTextSelection.h"

// The tag of an untagged page is all ones, so the one range check below covers it too: with 12
// chapters, tags 0 to 11 pass, while 12 and the unset tag give nullptr. The caller supplies the
// hold and must keep it in scope for as long as it uses the engine.
Ref<_LXVXLayoutEngine> LXReaderContext::_layoutEngineForPage(const VXPage& page, ChapterHold& hold) {
  const uint64_t chapterIndex = lx_reader_chapterIndex(page);
  // An untagged page, or one of a longer publication, names no chapter here.
  if (chapterIndex >= numberOfChapters()) return nullptr;
  return _layoutEngineForChapterAtIndex(chapterIndex, hold);
}

bool LXReaderContext::changeTextSelection(const Ref<VXTextSelection>& selection, const Ref<VXPage>& page,
                                          const std::function<bool(VXLayoutEngine&, VXTextSelection&, VXPage&)>& call) {
  // The null test must come first, since both references are dereferenced to read their chapter
  // tags.
  if (!selection || !page) return false;
  // Locations are paragraph indexes of one chapter's entity: carried onto
  // another chapter they would select unrelated text.
  if (lx_reader_chapterIndex(*selection) != lx_reader_chapterIndex(*page)) {
    LXReaderQorLogWarning("Attempted to initiate cross-chapter text selection...");
    return false;
  }
  // Declaration order matters: locals are destroyed in reverse, so the engine reference goes
  // first, then the hold, then the bracket. All three outlive the kit call made in the return
  // statement.
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  // A selection and a page that are both untagged pass the chapter comparison, as their tags are
  // equal, and are refused here because no engine is found.
  return engine && call(*engine, *selection, *page);
}

// The counterpart of changeTextSelection for queries: it compares no chapters, because the caller
// hands over no selection object whose tag could be checked.
Ref<VXTextSelectionMnemonicInfo> LXReaderContext::mnemonicOnPage(
    const Ref<VXPage>& page, const std::function<Ref<VXTextSelectionMnemonicInfo>(VXLayoutEngine&, VXPage&)>& call) {
  if (!page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  return engine ? call(*engine, *page) : nullptr;
}

Ref<VXTextSelection> LXReaderContext::beginTextSelectionWithGranularity(uint64_t granularity, CGPoint point,
                                                                        const Ref<VXPage>& page) {
  if (!page) return nullptr;
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForPage(*page, hold);
  if (!engine) return nullptr;
  // The leading :: picks the kit's free function; without it the name would resolve to this
  // member.
  Ref<VXTextSelection> selection = ::beginTextSelectionWithGranularity(*engine, granularity, point, *page);
  // Without this tag the selection would keep the unset index, and each later continue or end call
  // on a tagged page would be refused as cross-chapter.
  if (selection) lx_reader_setChapterIndex(*selection, lx_reader_chapterIndex(*page));
  return selection;
}

bool LXReaderContext::continueTextSelection(const Ref<VXTextSelection>& selection, CGPoint point,
                                            const Ref<VXPage>& page) {
  // Capturing by reference is fine here because the helper runs the function before it returns and
  // does not store it.
  return changeTextSelection(selection, page, [&](VXLayoutEngine& engine, VXTextSelection& s, VXPage& p) {
    return ::continueTextSelection(engine, s, point, p);
  });
}

bool LXReaderContext::continueTextSelection(const Ref<VXTextSelection>& selection, uint64_t granularity,
                                            uint64_t affinity, CGPoint point, const Ref<VXPage>& page) {
  return changeTextSelection(selection, page, [&](VXLayoutEngine& engine, VXTextSelection& s, VXPage& p) {
    return ::continueTextSelection(engine, s, granularity, affinity, point, p);
  });
}

bool LXReaderContext::endTextSelection(const Ref<VXTextSelection>& selection, CGPoint point,
                                       const Ref<VXPage>& page) {
  return changeTextSelection(selection, page, [&](VXLayoutEngine& engine, VXTextSelection& s, VXPage& p) {
    return ::endTextSelection(engine, s, point, p);
  });
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonic(uint64_t mnemonic,
                                                                        std::shared_ptr<VXTextSelectionStorage> storage,
                                                                        const Ref<VXPage>& page) {
  if (!storage) return nullptr;
  return mnemonicOnPage(page, [&](VXLayoutEngine& engine, VXPage& p) {
    return ::textSelectionMnemonic(engine, mnemonic, storage, p);
  });
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonic(uint64_t mnemonic,
                                                                        VXTextLocation startLocation,
                                                                        VXTextLocation endLocation,
                                                                        const Ref<VXPage>& page) {
  return mnemonicOnPage(page, [&](VXLayoutEngine& engine, VXPage& p) {
    return ::textSelectionMnemonic(engine, mnemonic, startLocation, endLocation, p);
  });
}

Ref<VXTextSelectionMnemonicInfo> LXReaderContext::textSelectionMnemonicForFirstLinesOfParagraphsOfPage(
    uint64_t mnemonic, const Ref<VXPage>& page) {
  return mnemonicOnPage(page, [&](VXLayoutEngine& engine, VXPage& p) {
    return ::textSelectionMnemonicForFirstLinesOfParagraphsOfPage(engine, mnemonic, p);
  });
}
