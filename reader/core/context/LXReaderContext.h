#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/core/styles/LXReaderStyleManager.h"

class LXReaderQorChapterCache;
class LXReaderQorTableOfContentsItem;
class LXReaderRequestCoordinator;
class NSProgress;
class VXLayoutEngine;
class VXPage;
class VXTextSelection;
class VXTextSelectionMnemonicInfo;
class VXTextSelectionStorage;
struct VXTextLocation;
class VXImageAttachmentManager;
class LXReaderTextSelectionMnemonicProvider;
class _LXVXLayoutEngine;

using LXReaderContextChapterStatus = uint64_t;
enum : LXReaderContextChapterStatus {
  LXReaderContextChapterStatusReady = 0,
  LXReaderContextChapterStatusPlaceholder = 1,
  LXReaderContextChapterStatusMalformed = 2,
};

inline constexpr const char* LXReaderContextWillInvalidateLayoutNotification =
    "LXReaderContextWillInvalidateLayoutNotification";
inline constexpr const char* LXReaderContextDidInvalidateLayoutNotification =
    "LXReaderContextDidInvalidateLayoutNotification";
inline constexpr const char* LXReaderContextWillInvalidateDisplayNotification =
    "LXReaderContextWillInvalidateDisplayNotification";
inline constexpr const char* LXReaderContextDidInvalidateDisplayNotification =
    "LXReaderContextDidInvalidateDisplayNotification";
inline constexpr const char* LXReaderContextWillStartBuildingCacheNotification =
    "LXReaderContextWillStartBuildingCacheNotification";
inline constexpr const char* LXReaderContextDidFinishBuildingCacheNotification =
    "LXReaderContextDidFinishBuildingCacheNotification";
inline constexpr const char* LXReaderContextDidEncounterMalformedChapterCacheNotification =
    "LXReaderContextDidEncounterMalformedChapterCacheNotification";
inline constexpr const char* LXReaderContextDidFailToRenderPageNotification =
    "LXReaderContextDidFailToRenderPageNotification";
inline constexpr const char* LXReaderContextChapterIndexUserInfoKey = "LXReaderContextChapterIndexUserInfoKey";
inline constexpr const char* LXReaderContextPageIndexUserInfoKey = "LXReaderContextPageIndexUserInfoKey";
inline constexpr const char* LXReaderContextRenderingIdentifierUserInfoKey =
    "LXReaderContextRenderingIdentifierUserInfoKey";

inline constexpr const char* LXReaderContextPersistentContentStyleTypeKey = "LXReaderContextPersistentContentStyleType";
inline constexpr const char* LXReaderContextPersistentThemeStyleTypeKey = "LXReaderContextPersistentThemeStyleType";

// A render target of the reader: a page view with a rendering surface.
class LXReaderDrawable {
 public:
  virtual ~LXReaderDrawable() = default;
  // Replaced whenever the drawable is reused or cleared; read from any thread.
  virtual std::string renderingIdentifier() = 0;
  virtual void invalidateRendering() {}
  // Draws the marks of the page shown again, leaving the page as it is.
  virtual void redisplayTextSelections() {}
  // Called on the rendering queue. The point is the page's lower-left corner in
  // the flipped space of the screen's content rectangle. A nullptr page clears
  // the drawable; a nullptr provider means the drawable's own marks.
  virtual void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                          LXReaderTextSelectionMnemonicProvider* textSelectionMnemonicProvider) = 0;
};

// The reader's model of one open publication: its style manager, the request
// coordinator, and memo tables of chapter statuses, page counts and the table of
// contents. Every query that reads a chapter makes the style manager current on
// the calling thread for its run, since chapter caches hand out the layout of
// the current manager's content style.
//
// Queries come from the main thread; render jobs run on the rendering queue and
// the page-count pass on the miscellaneous queue, its chapters on the cache
// queue. The memo tables are guarded by one lock that is never held while a
// chapter is read or the main queue awaited.
class LXReaderContext : public NSObject {
 public:
  static Ref<LXReaderContext> contextWithPublication(Ref<LXReaderQorPublication> publication);
  explicit LXReaderContext(Ref<LXReaderQorPublication> publication);
  ~LXReaderContext() override;

  const Ref<LXReaderQorPublication>& publication() const { return publication_; }
  // Made with the context; keeps one live request per request class. Main thread.
  const Ref<LXReaderRequestCoordinator>& requestCoordinator();
  const std::shared_ptr<LXReaderStyleManager>& styleManager() const { return styleManager_; }

  // --- Style.
  LXReaderStyleContentStyleType contentStyleType() const { return styleManager_->contentStyleType(); }
  void setContentStyleType(LXReaderStyleContentStyleType type);
  LXReaderStyleThemeStyleType themeStyleType() const { return styleManager_->themeStyleType(); }
  // Ignored when the publication sets its own theme.
  void setThemeStyleType(LXReaderStyleThemeStyleType type);
  bool hasSpecificThemeStyleType() { return publication_->hasPublicationSpecificThemeStyleType(); }
  LXReaderStyleThemeStyleType specificThemeStyleType() { return publication_->publicationSpecificThemeStyleType(); }
  void reloadThemeStyleType();
  // "contentStyleType" and "themeStyleType" are observable and follow every
  // change the style manager makes ("_styleManager.contentStyleType", …).
  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  static LXReaderStyleContentStyleType persistentContentStyleType();
  static void setPersistentContentStyleType(LXReaderStyleContentStyleType type);
  static LXReaderStyleThemeStyleType persistentThemeStyleType();
  static void setPersistentThemeStyleType(LXReaderStyleThemeStyleType type);

  // --- Chapters and status.
  uint64_t numberOfChapters() { return publication_->numberOfChapters(); }
  // Stops the process when the publication has no chapter there.
  Ref<LXReaderQorChapter> chapterAtIndex(uint64_t index);
  LXReaderContextChapterStatus statusForChapterAtIndex(uint64_t index);
  // A ready chapter whose layout at the current style is held only in memory
  // (see LXReaderQorChapterCache::isLayoutHeldInMemory).
  bool isLayoutOfChapterHeldInMemory(uint64_t index);

  // --- Page counts. Placeholder and malformed chapters count one page.
  uint64_t numberOfPagesInChapter(uint64_t index);
  bool isChapterNumberOfPagesCacheReady();
  // Builds every missing cache and layout and counts every chapter's pages, many
  // chapters at once; the completion runs on the main queue once all are counted
  // (not at all when the context is gone first). Never wait for it on the main thread.
  void buildChapterNumberOfPagesCacheWithCompletion(std::function<void()> completion);

  // Empties the chapters kept, the statuses, the table of contents and the page counts.
  void purge();

  // --- Table of contents (no chapter is read).
  uint64_t numberOfTableOfContentsItems();
  // nullptr (logged) out of range.
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t index);
  // All ones when the item is not in the table.
  uint64_t indexOfTableOfContentsItem(const LXReaderQorTableOfContentsItem& item);

  // --- Queries of a chapter's content; all ones, nullopt or nullptr when unknown.
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemForPageAtIndex(uint64_t pageIndex, uint64_t chapterIndex);
  // The covering item's title, else the publication title.
  std::string textOfHeaderForPageAtIndex(uint64_t pageIndex, uint64_t chapterIndex);
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemForParagraphWithBlockID(uint64_t blockID,
                                                                                uint64_t relativeCharacterIndex,
                                                                                uint64_t chapterIndex);
  std::string textOfHeaderForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                                  uint64_t chapterIndex);
  uint64_t numberOfParagraphsInChapter(uint64_t chapterIndex);
  virtual uint64_t indexOfParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  virtual uint64_t blockIDForParagraphAtIndex(uint64_t paragraphIndex, uint64_t chapterIndex);
  // All ones when the paragraph lies in no container.
  virtual uint64_t containerBlockIDForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  // The paragraphs of a container in order; nullopt when the id is not a container's.
  virtual std::optional<std::vector<uint64_t>> blockIDsForContainerWithID(uint64_t containerID,
                                                                          uint64_t chapterIndex);
  virtual std::optional<std::string> charactersWithRange(NSRange range, uint64_t chapterIndex);
  // In the chapter text, in UTF-16 units. An image paragraph has an empty range at
  // the end of the text before it; location NSNotFound when unknown.
  NSRange rangeOfCharactersForParagraphAtIndex(uint64_t paragraphIndex, uint64_t chapterIndex);
  virtual NSRange rangeOfCharactersForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  // A short excerpt from the place, and the image key of an image paragraph.
  virtual std::optional<std::string> abstractForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                                                     std::string* imageKey, uint64_t chapterIndex);
  // A displayed formula, whose excerpt would be its LaTeX source.
  bool isFormulaParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  bool getBlockIDForParagraphOfFirstLineForPageAtIndex(uint64_t* blockID, uint64_t* relativeCharacterIndex,
                                                       uint64_t pageIndex, uint64_t chapterIndex);
  bool getBlockIDForParagraphOfLastLineForPageAtIndex(uint64_t* blockID, uint64_t* relativeCharacterIndex,
                                                      uint64_t pageIndex, uint64_t chapterIndex);
  uint64_t indexOfPageForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                              uint64_t chapterIndex);
  virtual Ref<UIImage> imageForKey(const std::string& imageKey, uint64_t chapterIndex);
  Ref<UIImage> expandedImageWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  bool isExpandableImageForKey(const std::string& imageKey, uint64_t blockID, uint64_t chapterIndex);
  // New engines of an image text or footnote, typeset within the size.
  Ref<_LXVXLayoutEngine> layoutEngineForImageTextWithID(uint64_t blockID, CGSize constrainedSize,
                                                        uint64_t chapterIndex);
  Ref<_LXVXLayoutEngine> layoutEngineForFootnoteWithID(uint64_t footnoteID, CGSize constrainedSize,
                                                       uint64_t chapterIndex);
  // The expandable image before or after one, searching neighbouring chapters;
  // false (out-values untouched) when there is none. An image its chapter does
  // not list (a stale tap) is logged and answers false.
  bool getBlockIDForExpandableImagePreceding(uint64_t* blockID, uint64_t* chapterIndex, uint64_t imageBlockID,
                                             uint64_t imageChapterIndex);
  bool getBlockIDForExpandableImageFollowing(uint64_t* blockID, uint64_t* chapterIndex, uint64_t imageBlockID,
                                             uint64_t imageChapterIndex);

  // --- Rendering. Returns at once; the page is drawn on the rendering queue,
  // unless the drawable has been reused (a new identifier) or has gone by then.
  void renderPage(uint64_t pageIndex, uint64_t chapterIndex, const Ref<LXReaderDrawable>& drawable);
  // Where a page of a chapter is drawn within the content rectangle (flipped):
  // hung from its top, or centred when a gallery page is lower than it.
  static CGPoint originForPage(CGSize pageSize, CGRect contentRect, bool gallery);

  // --- Text selection on a page the context rendered (its chapter tag names the
  // chapter); main thread. Points are page points; granularity, affinity and
  // mnemonic numbers are the kit's. A page of a chapter without a cache answers
  // nullptr or false, and so does a selection carried onto a page of another
  // chapter (logged).
  // A new selection tagged with the page's chapter, or nullptr.
  Ref<VXTextSelection> beginTextSelectionWithGranularity(uint64_t granularity, CGPoint point,
                                                         const Ref<VXPage>& page);
  bool continueTextSelection(const Ref<VXTextSelection>& selection, CGPoint point, const Ref<VXPage>& page);
  bool continueTextSelection(const Ref<VXTextSelection>& selection, uint64_t granularity, uint64_t affinity,
                             CGPoint point, const Ref<VXPage>& page);
  bool endTextSelection(const Ref<VXTextSelection>& selection, CGPoint point, const Ref<VXPage>& page);
  // Where a stored selection, two text locations, or the first lines of the
  // page's paragraphs fall on the page, for the drawing kind `mnemonic`.
  Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(uint64_t mnemonic,
                                                         std::shared_ptr<VXTextSelectionStorage> storage,
                                                         const Ref<VXPage>& page);
  Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(uint64_t mnemonic, VXTextLocation startLocation,
                                                         VXTextLocation endLocation, const Ref<VXPage>& page);
  Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonicForFirstLinesOfParagraphsOfPage(uint64_t mnemonic,
                                                                                      const Ref<VXPage>& page);

  // --- Reader queues, one per kind of work, made once per process.
  static const Ref<DispatchQueue>& queue();
  static const Ref<DispatchQueue>& cacheQueue();
  static const Ref<DispatchQueue>& renderingQueue();
  static const Ref<DispatchQueue>& miscellaneousQueue();

  // --- Publication cache build: every chapter's cache, in parallel on the cache
  // queue, as one cancellable progress (a child of the thread's current one).
  // Blocks until all chapters are done; false on any failure or cancellation.
  // The publication's progress is handed out through the pointer when given.
  static bool buildCacheForPublication(const Ref<LXReaderQorPublication>& publication,
                                       Ref<NSProgress>* publicationProgress = nullptr);

  // A chapter with its cache; both are held for as long as the hold lives, so
  // the cache's weak reference to its chapter stays good.
  struct ChapterHold {
    Ref<LXReaderQorChapter> chapter;
    Ref<LXReaderQorChapterCache> cache;
    explicit operator bool() const { return cache != nullptr; }
  };

 protected:
  // The twins: each needs the style manager current on the calling thread. A
  // chapter given is the one at the index, already at hand.
  LXReaderContextChapterStatus _statusForChapterAtIndex(uint64_t index, ChapterHold* hold,
                                                        Ref<LXReaderQorChapter> chapter = nullptr);
  // Status 0 only; a malformed chapter is logged and announced.
  ChapterHold _cacheForChapterAtIndex(uint64_t index, Ref<LXReaderQorChapter> chapter = nullptr);
  Ref<_LXVXLayoutEngine> _layoutEngineForChapterAtIndex(uint64_t index, ChapterHold& hold);
  uint64_t _numberOfPagesInChapter(uint64_t index, Ref<LXReaderQorChapter> chapter = nullptr);
  void _purgeWhileKeepingChapterNumberOfPagesCache();
  // Runs the block on a reader queue with the style manager current, unless the
  // context is gone by then.
  void _dispatchBlock(std::function<void()> block, const Ref<DispatchQueue>& queue, bool asynchronously);

 private:
  class StyleDelegate;
  // Makes the style manager current on this thread while it lives.
  class StyleBracket {
   public:
    explicit StyleBracket(LXReaderStyleManager& manager) : manager_(manager) { manager_.becomeCurrent(); }
    ~StyleBracket() { manager_.resignCurrent(); }
    StyleBracket(const StyleBracket&) = delete;
    StyleBracket& operator=(const StyleBracket&) = delete;

   private:
    LXReaderStyleManager& manager_;
  };

  // The page-count pass of one chapter: its entity and layout built when
  // missing, its status and count stored. Any thread, style manager not yet
  // current; true when it built something. The first build of a pass announces
  // building on the main thread before it starts.
  bool buildAndCountChapter(uint64_t index, std::once_flag& announced);
  void postOnMainAndWait(const char* name);
  const std::vector<Ref<LXReaderQorTableOfContentsItem>>& tableOfContents(
      std::vector<Ref<LXReaderQorTableOfContentsItem>>& holder);
  uint64_t paragraphIndexOfItem(const Ref<LXReaderQorTableOfContentsItem>& item, uint64_t chapterIndex,
                                const ChapterHold& hold);
  Ref<LXReaderQorTableOfContentsItem> _tableOfContentsItemForParagraphAtIndex(uint64_t paragraphIndex,
                                                                             uint64_t chapterIndex,
                                                                             const ChapterHold& hold);
  std::string headerTextOfItem(const Ref<LXReaderQorTableOfContentsItem>& item);
  NSRange _rangeOfCharactersForParagraphAtIndex(uint64_t paragraphIndex, const ChapterHold& hold);
  bool _getBlockIDForParagraphOfLineForPageAtIndex(bool first, uint64_t* blockID, uint64_t* relativeCharacterIndex,
                                                   uint64_t pageIndex, uint64_t chapterIndex);
  bool _getBlockIDForExpandableImageNextTo(bool preceding, uint64_t* blockID, uint64_t* chapterIndex,
                                            uint64_t imageBlockID, uint64_t imageChapterIndex);
  // The layout engine of the page's chapter, held; nullptr for a page of no
  // chapter of this publication or of a chapter without a cache.
  Ref<_LXVXLayoutEngine> _layoutEngineForPage(const VXPage& page, ChapterHold& hold);
  // Runs a selection call with the engine of the page's chapter, the style
  // manager current; false without one, or (logged) when the selection was
  // begun in another chapter.
  bool changeTextSelection(const Ref<VXTextSelection>& selection, const Ref<VXPage>& page,
                           const std::function<bool(VXLayoutEngine&, VXTextSelection&, VXPage&)>& call);
  // Runs a mnemonic call the same way; nullptr without an engine.
  Ref<VXTextSelectionMnemonicInfo> mnemonicOnPage(
      const Ref<VXPage>& page, const std::function<Ref<VXTextSelectionMnemonicInfo>(VXLayoutEngine&, VXPage&)>& call);
  void renderJob(uint64_t pageIndex, uint64_t chapterIndex, const Weak<LXReaderDrawable>& drawable,
                 const std::string& identifier);

  Ref<LXReaderQorPublication> publication_;
  std::shared_ptr<LXReaderStyleManager> styleManager_;
  std::shared_ptr<StyleDelegate> styleDelegate_;
  NSCache<uint64_t, LXReaderQorChapter> chapters_;
  std::mutex tablesMutex_;
  std::map<uint64_t, LXReaderContextChapterStatus> statuses_;
  std::map<uint64_t, uint64_t> pageCounts_;
  std::optional<std::vector<Ref<LXReaderQorTableOfContentsItem>>> tableOfContents_;
  // Paragraph indexes of table-of-contents items, by item address, while the table lives.
  std::map<const LXReaderQorTableOfContentsItem*, uint64_t> itemParagraphIndexes_;
  Ref<LXReaderRequestCoordinator> requestCoordinator_;
};
