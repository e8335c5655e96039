// The app's reader screen: bookmarks, underlines and annotations from the
// works' stores. The stores keep server locations (a paragraph inside a
// container is named by the container); the pages speak reader locations.
#include <algorithm>
#include <cctype>

#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIAlertController.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXAnnotationSheetScreen.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/alerts/LXStorageFaultBar.h"

namespace {

constexpr const char* kDeleteAnnotationTitle = "Confirm to delete this annotation";

// Looks the key up in the LXReaderCore table, so the key passed in must match an entry's spelling
// there exactly.
std::string localizedCoreString(const char* key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "", "LXReaderCore");
}

// A mark the stores refused: the pages show again what is stored, and the bar
// says why. Called on the thread that tried the write, right after it.
void tellUnsavedMark(const Ref<LXExtendedReaderViewController>& reader, const char* what,
                     void (LXReaderViewController::*reload)()) {
  // Copied here and carried into the block by value. Read inside the block, it would be taken on
  // the main thread and after whatever other writes had run by then.
  const StorageFault fault = DBDatabase::lastWriteFault();
  // The block keeps the reader alive through its Ref, but "what" is a bare pointer that is read
  // later. Callers must therefore pass text that outlives the call; the ones here pass string
  // literals.
  DispatchQueue::main()->async([reader, what, reload, fault] {
    (reader.get()->*reload)();
    LXStorageFaultBar::tellUnsaved(fault, what);
  });
}

// Two different sentinels mean "no such place", and one of them in any of the five fields spoils
// the whole location. For example {3, 120, NSNotFound, 120, 8} gives true although its other four
// fields are usable. Callers test this before a write, because the fields are then cast to signed
// numbers and would be stored as if they were real positions.
bool hasServerNotFoundField(const LXReaderExternalLocation& l) {
  for (uint64_t field : {l.chapterIndex, l.blockID, l.relativeCharacterIndex, l.blockID2, l.relativeCharacterIndex2})
    if (field == NSNotFound || field == LXReaderQorNotFound) return true;
  return false;
}

// The annotation card's order: package, start and end by paragraph index and
// offset, then UUID. The clauses take fifteen values; the layer's first-row
// query adds "LIMIT 1".
constexpr const char* kAnnotationsBeforeClause =
    "worksID = ? AND deleted = ? AND type = ? AND userID IN (0, ?) AND (packageIndex < ? OR (packageIndex = ? AND "
    "(paragraphIndexOfStartPoint < ? OR (paragraphIndexOfStartPoint = ? AND (paragraphOffsetOfStartPoint < ? OR "
    "(paragraphOffsetOfStartPoint = ? AND (paragraphIndexOfEndPoint < ? OR (paragraphIndexOfEndPoint = ? AND "
    "(paragraphOffsetOfEndPoint < ? OR (paragraphOffsetOfEndPoint = ? AND UUID < ?)))))))))) ORDER BY packageIndex "
    "DESC, paragraphIndexOfStartPoint DESC, paragraphOffsetOfStartPoint DESC, paragraphIndexOfEndPoint DESC, "
    "paragraphOffsetOfEndPoint DESC, UUID DESC";
// Mirror image of the clause above: the comparisons and the sort direction are both turned round,
// and the values are bound in the same order. A later key counts only when all earlier ones are
// equal. From package 2, paragraph 5, offset 10, a row at package 2, paragraph 5, offset 12
// matches, and so does one at package 3, paragraph 0. UUID breaks the last tie, so two annotations
// on the same passage are neither skipped nor visited twice.
constexpr const char* kAnnotationsAfterClause =
    "worksID = ? AND deleted = ? AND type = ? AND userID IN (0, ?) AND (packageIndex > ? OR (packageIndex = ? AND "
    "(paragraphIndexOfStartPoint > ? OR (paragraphIndexOfStartPoint = ? AND (paragraphOffsetOfStartPoint > ? OR "
    "(paragraphOffsetOfStartPoint = ? AND (paragraphIndexOfEndPoint > ? OR (paragraphIndexOfEndPoint = ? AND "
    "(paragraphOffsetOfEndPoint > ? OR (paragraphOffsetOfEndPoint = ? AND UUID > ?)))))))))) ORDER BY packageIndex "
    "ASC, paragraphIndexOfStartPoint ASC, paragraphOffsetOfStartPoint ASC, paragraphIndexOfEndPoint ASC, "
    "paragraphOffsetOfEndPoint ASC, UUID ASC";
// The same four opening conditions as the two clauses above, so that the number of annotations
// agrees with the rows that can be browsed. A change to one of the three belongs in all of them.
// Rows with userID 0 count along with those of the current user.
constexpr const char* kAnnotationsCountClause = "worksID = ? AND deleted = ? AND type = ? AND userID IN (0, ?)";

}  // namespace

// --- Conversions

LXLocalSearchRange LXExtendedReaderViewController::searchRangeWithExternalLocation(
    const LXReaderExternalLocation& location) {
  Ref<LXWorksContext> works = sharedWorksContext();
  // Without a works context the result is a range of five zeros, and no error is reported.
  if (!works) return LXLocalSearchRange{0, 0, 0, 0, 0};
  // The works context does the mapping. What follows only carries its five unsigned fields over to
  // the signed ones of the search range, in the same order.
  const LXReaderExternalLocation range = works->searchRangeWithExternalLocation(location);
  return LXLocalSearchRange{static_cast<int64_t>(range.chapterIndex), static_cast<int64_t>(range.blockID),
                            static_cast<int64_t>(range.relativeCharacterIndex), static_cast<int64_t>(range.blockID2),
                            static_cast<int64_t>(range.relativeCharacterIndex2)};
}

// Used on the way into the stores. Without a works context the result is a default location rather
// than the unconverted input, so a reader position is not mistaken for a server one.
LXReaderExternalLocation LXExtendedReaderViewController::serverLocation(const LXReaderExternalLocation& location) {
  Ref<LXWorksContext> works = sharedWorksContext();
  return works ? works->serverCompatibleLocationWithExternalLocation(location) : LXReaderExternalLocation{};
}

// The opposite direction, for positions that come out of the stores. Without a works context the
// input is lost and a default location returned, so a caller that wants to keep the server's
// numbers has to check for the context first, as the underlines do.
LXReaderExternalLocation LXExtendedReaderViewController::readerLocation(const LXReaderExternalLocation& server) {
  Ref<LXWorksContext> works = sharedWorksContext();
  return works ? works->readerCompatibleLocationWithExternalLocation(server) : LXReaderExternalLocation{};
}

// Turns a chapter's position in the book into the ID under which the stores file marks. With 5
// chapters, indexes 0 to 4 can give an ID and index 5 gives nullopt. So do a missing context and a
// chapter that is not an LXChapter. The blocks that write marks call this from a background queue.
std::optional<uint64_t> LXExtendedReaderViewController::chapterIDAtIndex(uint64_t chapterIndex) {
  Ref<LXReaderContext> context = this->context();
  if (!context || chapterIndex >= context->numberOfChapters()) return std::nullopt;
  auto chapter = std::dynamic_pointer_cast<LXChapter>(context->chapterAtIndex(chapterIndex));
  if (!chapter) return std::nullopt;
  return chapter->chapterID();
}

// Also false while there is no context or no works yet, so false does not prove that the works is
// an ordinary one.
bool LXExtendedReaderViewController::isGalleryWorks() {
  Ref<LXExtendedReaderContext> context = extendedContext();
  return context && context->works() && context->works()->isGallery();
}

// Builds the location from the paragraph IDs of the row, while the browsing clauses sort by its
// paragraph indexes; the two are not interchangeable. Without a works context the stored numbers
// are returned unconverted, unlike readerLocation, which would give a default location.
LXReaderExternalLocation LXExtendedReaderViewController::_externalLocationOfAnnotation(const LXAnnotation& annotation) {
  const LXReaderExternalLocation server{static_cast<uint64_t>(annotation.packageIndex()),
                                        static_cast<uint64_t>(annotation.paragraphIDOfStartPoint()),
                                        static_cast<uint64_t>(annotation.paragraphOffsetOfStartPoint()),
                                        static_cast<uint64_t>(annotation.paragraphIDOfEndPoint()),
                                        static_cast<uint64_t>(annotation.paragraphOffsetOfEndPoint())};
  Ref<LXWorksContext> works = sharedWorksContext();
  return works ? works->readerCompatibleLocationWithExternalLocation(server) : server;
}

// --- Bookmarks

bool LXExtendedReaderViewController::readerViewControllerHasBookmarkAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& location) {
  return localBookmarkManager_ && localBookmarkManager_->hasBookmarkWithSearchRange(searchRangeWithExternalLocation(location));
}

void LXExtendedReaderViewController::readerViewControllerDidAddBookmarkAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& location) {
  HVKLogger::sharedLogger()->logWithLevel(7, "Added bookmark at: %s",
                                          LXReaderExternalLocationJSONString(location).c_str());
  // The stores are taken on main: a new context may replace them meanwhile.
  Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
  Ref<LXLocalBookmarkManager> store = localBookmarkManager_;
  // Converted before the hop as well, so that the location and the store belong to the same
  // moment. The block holds both by value, together with a Ref that keeps this controller alive
  // until the write is over.
  const LXReaderExternalLocation server = serverLocation(location);
  DispatchQueue::global(DispatchQueuePriority::Default)->async([self, store, location, server] {
    // The chapter is looked up with the reader's index, while the block and the offset below come
    // from the server location.
    std::optional<uint64_t> chapterID = self->chapterIDAtIndex(location.chapterIndex);
    if (!chapterID || !store) return;
    // The place has no server name, so no write is tried and there is no storage fault to tell.
    if (hasServerNotFoundField(server)) return;
    // A bookmark is a single point: package, block and offset. The end fields of the location are
    // not stored, though a sentinel in them has already stopped the write above. Only a refusal
    // reloads the bookmarks from here.
    if (!store->createBookmarkWithPackageID(static_cast<int64_t>(*chapterID), static_cast<int64_t>(server.blockID),
                                            static_cast<int64_t>(server.relativeCharacterIndex)))
      tellUnsavedMark(self, "the bookmark could not be added", &LXReaderViewController::reloadBookmarks);
  });
}

void LXExtendedReaderViewController::readerViewControllerDidRemoveBookmarkAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& location) {
  HVKLogger::sharedLogger()->logWithLevel(7, "Removed bookmark at: %s",
                                          LXReaderExternalLocationJSONString(location).c_str());
  Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
  Ref<LXLocalBookmarkManager> store = localBookmarkManager_;
  // The same conversion as in the bookmark query, so the removal searches the very range in which
  // the page found its bookmark. No chapter ID is needed, unlike when adding one.
  const LXLocalSearchRange range = searchRangeWithExternalLocation(location);
  DispatchQueue::global(DispatchQueuePriority::Default)->async([self, store, range] {
    // The bar appears only when a store exists and refuses. Without a store nothing was tried, and
    // the last write fault would belong to some other write.
    if (store && !store->deleteBookmarkWithSearchRange(range))
      tellUnsavedMark(self, "the bookmark could not be removed", &LXReaderViewController::reloadBookmarks);
  });
}

// --- Underlines

std::vector<std::optional<LXReaderExternalLocation>>
LXExtendedReaderViewController::readerViewControllerExternalLocationsForUnderlines(
    LXReaderViewController&, const LXReaderExternalLocation& pageLocation) {
  Ref<LXLocalAnnotationManager> store = sharedAnnotationStore();
  // Gallery works get no underlines, whatever the store holds. changeUnderlining applies the same
  // rule when writing.
  if (isGalleryWorks() || !store) return {};
  std::optional<LXLocalAnnotationManager::Annotations> underlines =
      store->underlinesWithSearchRange(searchRangeWithExternalLocation(pageLocation));
  std::vector<std::optional<LXReaderExternalLocation>> locations;
  // A query that yields no result at all is treated like one that finds nothing: the page shows no
  // underlines.
  if (!underlines) return locations;
  for (const Ref<LXAnnotation>& underline : *underlines) {
    // The chapter index is that of the page being asked about; only the paragraphs and offsets
    // come from the row.
    const LXReaderExternalLocation server{pageLocation.chapterIndex,
                                          static_cast<uint64_t>(underline->paragraphIDOfStartPoint()),
                                          static_cast<uint64_t>(underline->paragraphOffsetOfStartPoint()),
                                          static_cast<uint64_t>(underline->paragraphIDOfEndPoint()),
                                          static_cast<uint64_t>(underline->paragraphOffsetOfEndPoint())};
    // The context is checked first because readerLocation returns a default location without one.
    // The server's own numbers still name a place, so they serve as the fallback.
    locations.push_back(sharedWorksContext() ? readerLocation(server) : server);
  }
  return locations;
}

bool LXExtendedReaderViewController::readerViewControllerDidUnderlineExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect) {
  // The change is only queued here. The true below therefore says that the request was taken, not
  // that the underline was stored; a refusal shows up later through the bar.
  changeUnderlining(passage, true);
  return true;
}

bool LXExtendedReaderViewController::readerViewControllerDidCancelUnderlineAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect) {
  changeUnderlining(passage, false);
  return true;
}

// Adding and removing share this path, so that both name a passage by the same five numbers. If
// they converted it differently, an underline inside a container could be stored under one name
// and searched for under another.
void LXExtendedReaderViewController::changeUnderlining(const LXReaderExternalLocation& passage, bool underline) {
  if (isGalleryWorks()) return;
  Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
  Ref<LXLocalAnnotationManager> store = localAnnotationManager_;
  // Stored as the server names it, as the removal names it, so that a passage
  // inside a container is found again.
  const LXReaderExternalLocation server = serverLocation(passage);
  // The store and the server location were fixed before the hop. The block uses these copies, not
  // the members, which may change while it waits in the queue.
  DispatchQueue::global(DispatchQueuePriority::Default)->async([self, store, passage, server, underline] {
    std::optional<uint64_t> chapterID = self->chapterIDAtIndex(passage.chapterIndex);
    if (!chapterID || !store) return;
    // A passage the server cannot name is neither stored nor searched for, and the pages are left
    // as they are.
    if (hasServerNotFoundField(server)) return;
    const auto package = static_cast<int64_t>(*chapterID);
    const auto p1 = static_cast<int64_t>(server.blockID), o1 = static_cast<int64_t>(server.relativeCharacterIndex);
    const auto p2 = static_cast<int64_t>(server.blockID2), o2 = static_cast<int64_t>(server.relativeCharacterIndex2);
    // The two calls report differently: creating returns the row, or null when refused, and
    // deleting returns a bool. Both are reduced to one flag, so the handling below serves either
    // direction.
    const bool kept = underline ? store->createUnderlineWithPackageID(package, p1, o1, p2, o2) != nullptr
                                : store->deleteUnderlineWithPackageID(package, p1, o1, p2, o2);
    if (!kept) {
      // Has to follow the write directly, on this thread, since the fault of the last write is
      // read inside. It also queues its own reload, which is why the function returns before the
      // one below.
      tellUnsavedMark(self, underline ? "the underline could not be saved" : "the underline could not be removed",
                      &LXReaderViewController::reloadUnderlines);
      return;
    }
    // The pages are reloaded on main, and only after the write, so they read the store with the
    // change already in it.
    DispatchQueue::main()->async([self] { self->reloadUnderlines(); });
  });
}

// --- Annotations

std::vector<Ref<LXReaderAnnotation>> LXExtendedReaderViewController::readerViewControllerAnnotationsAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& pageLocation) {
  Ref<LXLocalAnnotationManager> store = sharedAnnotationStore();
  if (isGalleryWorks() || !store) return {};
  // The same page range as for the underlines. No result from the store again means an empty list.
  std::optional<LXLocalAnnotationManager::Annotations> notes =
      store->notesWithSearchRange(searchRangeWithExternalLocation(pageLocation));
  std::vector<Ref<LXReaderAnnotation>> annotations;
  if (!notes) return annotations;
  // The UUID travels with the location as the identifier. When the user taps the mark, the page
  // hands that identifier back and the row is looked up by it.
  for (const Ref<LXAnnotation>& note : *notes)
    annotations.push_back(LXReaderAnnotation::initWithAnnotationIdentifier(note->UUID(), _externalLocationOfAnnotation(*note)));
  return annotations;
}

// Returns a Ref copied under the lock, so the annotation stays alive for the caller even if
// another one is highlighted straight afterwards.
Ref<LXAnnotation> LXExtendedReaderViewController::currentHighlightedAnnotation() const {
  std::lock_guard lock(highlightMutex_);
  return currentHighlightedAnnotation_;
}

void LXExtendedReaderViewController::setCurrentHighlightedAnnotation(Ref<LXAnnotation> annotation) {
  std::lock_guard lock(highlightMutex_);
  currentHighlightedAnnotation_ = std::move(annotation);
}

Ref<LXReaderAnnotation> LXExtendedReaderViewController::highlightedAnnotationInReaderViewController(
    LXReaderViewController&) {
  // One copy is taken and used for both the test and the result. Asking twice could find an
  // annotation the first time and null the second.
  Ref<LXAnnotation> highlighted = currentHighlightedAnnotation();
  if (!highlighted) return nullptr;
  return LXReaderAnnotation::initWithAnnotationIdentifier(highlighted->UUID(), _externalLocationOfAnnotation(*highlighted));
}

bool LXExtendedReaderViewController::readerViewControllerResetHighlightedAnnotation(LXReaderViewController&, bool) {
  // The result tells whether there was a highlight to clear. With none, the pages are not
  // reloaded.
  if (!currentHighlightedAnnotation()) return false;
  // Cleared before the reload, so that pages asking for the highlighted annotation again are told
  // there is none.
  setCurrentHighlightedAnnotation(nullptr);
  reloadAnnotations();
  return true;
}

void LXExtendedReaderViewController::readerViewControllerDidTapAnnotation(LXReaderViewController&,
                                                                         const Ref<LXReaderAnnotation>& tapped) {
  if (!tapped) return;
  const std::string& identifier = tapped->annotationIdentifier();
  // Identifiers are stored as they came; the server's are upper case.
  Ref<LXAnnotation> annotation = DBDatabase::shared().find<LXAnnotation>(Value(identifier));
  // The identifier is tried as it came first, and in upper case only if that fails: "ab12-cd" is
  // looked up again as "AB12-CD".
  if (!annotation) {
    std::string upper = identifier;
    // The character is taken as unsigned because toupper is undefined for negative values, which a
    // plain char may hold for bytes above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    annotation = DBDatabase::shared().find<LXAnnotation>(Value(upper));
  }
  // A row that belongs to another works is treated like a missing one: it is logged and no card
  // opens.
  if (!annotation || annotation->worksID() != worksID()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Failed to retrieve underlying annotation with identifier \"%s\".",
                                            identifier.c_str());
    return;
  }
  LXAnalytics::logWithEventName("reader_tap_annotation", Value::dictionary({{"id", Value(annotation->annotationID())},
                                                                            {"uuid", Value(annotation->UUID())}}));
  presentAnnotation(annotation, true);
}

void LXExtendedReaderViewController::presentAnnotationFromRoute(const Value& annotation) {
  // The route's value may be of any kind; anything but a non-empty string is ignored, as is a
  // route that arrives while worksID is 0.
  const std::string* UUID = annotation.stringIf();
  if (!UUID || UUID->empty() || worksID() == 0) return;
  Ref<LXAnnotation> stored = DBDatabase::shared().find<LXAnnotation>(Value(*UUID));
  // Only a live annotation of this works opens from a route.
  if (!stored || stored->isDeleted() || stored->worksID() != worksID() ||
      stored->type() != LXAnnotationTypeAnnotation)
    return;
  presentAnnotation(stored, true);
}

void LXExtendedReaderViewController::presentAnnotation(const Ref<LXAnnotation>& annotation, bool /*animated*/) {
  if (!annotation) return;
  // The steps before the card are in order: the passage text is filled in, the highlight is set,
  // and then the pages reload and can pick the highlight up.
  fillAnnotationExcerpt(annotation);
  setCurrentHighlightedAnnotation(annotation);
  reloadAnnotations();
  // The card lives in a later layer: it is reached through the notes route.
  Ref<UIViewController> screen = LXExtendedReaderHost::shared()->showRoute(
      *this, "/annotation/",
      Value::dictionary({{"uuid", Value(annotation->UUID())},
                         {"worksID", Value(worksID())},
                         {"theme", Value(static_cast<uint64_t>(context() ? context()->themeStyleType() : 0))}}),
      LXExtendedReaderHost::Presentation::Present);
  // The cast gives null when the route showed no screen or one of another kind, and nothing is
  // connected then. Otherwise this controller supplies the card's count and neighbours and carries
  // out its edits, deletions and privacy changes.
  if (auto* card = dynamic_cast<LXAnnotationCardScreen*>(screen.get())) {
    Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
    card->setDataSource(self);
    card->setDelegate(self);
  }
}

// Takes the quoted passage from the works' text and puts it into the annotation object in memory;
// nothing is saved here. When the works gives no text for the location, the earlier content stays.
void LXExtendedReaderViewController::fillAnnotationExcerpt(const Ref<LXAnnotation>& annotation) {
  Ref<LXWorksContext> works = sharedWorksContext();
  if (!annotation || !works) return;
  if (std::optional<std::string> text =
          works->displayStringWithExternalLocation(_externalLocationOfAnnotation(*annotation), true))
    annotation->setContent(*text);
}

bool LXExtendedReaderViewController::readerViewControllerDidAnnotateAtExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect) {
  Ref<UIViewController> screen = LXExtendedReaderHost::shared()->showRoute(
      *this, "/annotation/add/", annotationSheetParams(passage, nullptr), LXExtendedReaderHost::Presentation::Present);
  auto* sheet = dynamic_cast<LXAnnotationSheetScreen*>(screen.get());
  // Without a sheet there is nothing to connect, but the tap still counts as handled.
  if (!sheet) return true;
  sheet->setWorksContext(sharedWorksContext());
  // Both references are weak. The sheet keeps the handler, so a strong reference to the sheet
  // inside it would make the two hold each other for good.
  Weak<LXExtendedReaderViewController> weak = selfAs<LXExtendedReaderViewController>();
  Weak<UIViewController> weakSheet = screen;
  sheet->setDidFinishComposingAnnotationHandler([weak, weakSheet] {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    Ref<UIViewController> shown = weakSheet.lock();
    auto* composed = dynamic_cast<LXAnnotationSheetScreen*>(shown.get());
    // Does nothing once the reader or the sheet is gone, or when the sheet is no longer composing,
    // so a late call creates no further note.
    if (!self || !composed || !composed->isComposing()) return;
    // The sheet's visibility value 1 means public here; any other value makes the note private. It
    // is turned back into 1 or 0 when the note is created.
    const bool isPublic = composed->contentsVisibility() == 1;
    // Closing the sheet is handed over as the completion instead of being done here. The note is
    // written in the background, and a refused write must leave the sheet open with its text.
    self->didFinishComposingAnnotation(composed->externalLocation(), composed->content(), isPublic,
                                       composed->selectedSocialSharingBarItems(), [weakSheet] {
                                         if (Ref<UIViewController> done = weakSheet.lock())
                                           done->dismissViewControllerAnimated(true, nullptr);
                                       });
  });
  return true;
}

// Both uses of the sheet share these parameters. The five numbers of the location go by position,
// so their order must stay as it is. A "uuid" is present only when an existing annotation is
// edited; a new note has none.
Value LXExtendedReaderViewController::annotationSheetParams(const LXReaderExternalLocation& passage,
                                                            const LXAnnotation* edited) {
  Value params = Value::dictionary(
      {{"worksID", Value(worksID())},
       {"location", Value::array({Value(passage.chapterIndex), Value(passage.blockID),
                                  Value(passage.relativeCharacterIndex), Value(passage.blockID2),
                                  Value(passage.relativeCharacterIndex2)})},
       {"theme", Value(static_cast<uint64_t>(context() ? context()->themeStyleType() : 0))}});
  if (edited) params.set("uuid", Value(edited->UUID()));
  return params;
}

void LXExtendedReaderViewController::annotationViewControllerDidEditAnnotation(
    UIViewController& card, const Ref<LXAnnotation>& annotation, LXAnnotationViewControllerDelegate::Completion done) {
  if (!annotation) return;
  // The card is on top: the sheet comes over it.
  Ref<UIViewController> screen = LXExtendedReaderHost::shared()->showRoute(
      card, "/annotation/add/", annotationSheetParams(_externalLocationOfAnnotation(*annotation), annotation.get()),
      LXExtendedReaderHost::Presentation::Present);
  auto* sheet = dynamic_cast<LXAnnotationSheetScreen*>(screen.get());
  if (!sheet) return;
  sheet->setWorksContext(sharedWorksContext());
  Ref<LXLocalAnnotationManager> store = localAnnotationManager_;
  Weak<UIViewController> weakSheet = screen;
  Weak<LXExtendedReaderViewController> weak = selfAs<LXExtendedReaderViewController>();
  // The annotation is held strongly, as it is the object to be updated, while the sheet and the
  // reader are held weakly so that the handler does not keep either alive.
  sheet->setDidFinishComposingAnnotationHandler([store, annotation, weakSheet, weak, done] {
    Ref<UIViewController> shown = weakSheet.lock();
    auto* edited = dynamic_cast<LXAnnotationSheetScreen*>(shown.get());
    if (!edited) return;
    // Unlike a new note, the update runs directly in the handler and not on a background queue. A
    // missing store counts as not saved.
    const bool saved = store && store->updateNote(edited->content(), annotation);
    // Read before anything else can touch the database, since a later write could replace the
    // fault.
    const StorageFault fault = saved ? StorageFault::none : DBDatabase::lastWriteFault();
    // Saving reads the row back, which drops the passage the card quotes.
    if (auto self = weak.lock()) self->fillAnnotationExcerpt(annotation);
    // Only a refused write keeps the sheet open. Without a store the code goes on: the sheet
    // closes and the card is told false.
    if (!saved && store) {
      // The sheet keeps the text, for the user to copy or confirm again.
      LXStorageFaultBar::tellUnsaved(fault, "the note could not be saved");
      return;
    }
    if (saved) synchronizeUserData();
    // This reference is not null: the sheet pointer tested above was obtained from it.
    shown->dismissViewControllerAnimated(true, nullptr);
    if (done) done(saved);
  });
}

void LXExtendedReaderViewController::didFinishComposingAnnotation(const LXReaderExternalLocation& passage,
                                                                  const std::string& note, bool isPublic,
                                                                  uint64_t socialSharingItems,
                                                                  std::function<void()> done) {
  const auto style = static_cast<ZKThemeStyle>(lx_kitThemeStyle());
  LXSimpleProgressHUD::showWithThemeStyle(style);
  // Only sharing needs the network. When it is unreachable the user sees an error and the sharing
  // items are set to 0, but the note itself is still stored below.
  if (socialSharingItems != 0 && !ZKNetworkReachability::sharedReachability()->isReachable()) {
    LXSimpleProgressHUD::showErrorWithStatus(
        NSBundle::mainBundle()->localizedStringForKey(
            "Failed to share annotation, please check your network connectivity and try again later.", "",
            "LXReaderCore"),
        style);
    socialSharingItems = 0;
  }
  Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
  Ref<LXLocalAnnotationManager> store = localAnnotationManager_;
  const LXReaderExternalLocation server = serverLocation(passage);
  DispatchQueue::global(DispatchQueuePriority::Default)->async([self, store, passage, server, note, isPublic,
                                                                socialSharingItems, done = std::move(done)] {
    std::optional<uint64_t> chapterID = self->chapterIDAtIndex(passage.chapterIndex);
    Ref<LXAnnotation> created;
    // A write is tried only with a chapter ID, a store and a location without sentinels.
    const bool placed = chapterID && store && !hasServerNotFoundField(server);
    if (placed)
      created = store->createNoteWithPackageID(
          static_cast<int64_t>(*chapterID), static_cast<int64_t>(server.blockID),
          static_cast<int64_t>(server.relativeCharacterIndex), static_cast<int64_t>(server.blockID2),
          static_cast<int64_t>(server.relativeCharacterIndex2), note, isPublic ? 1 : 0);
    // Refused means that a write was tried and returned no row. If the chapter was not found,
    // placed is false, so this is false too and no storage fault is reported.
    const bool refused = placed && !created;
    // Taken on this thread before the block goes to main, for the same reason as in
    // tellUnsavedMark.
    const StorageFault fault = refused ? DBDatabase::lastWriteFault() : StorageFault::none;
    if (created) {
      // Nothing is shared at this point: the chosen items are noted on the row as pending. This
      // takes a second save after the creation, and it comes before the synchronization so that
      // the row is complete by then.
      created->setPendingSocialSharingItems(socialSharingItems);
      DBDatabase::shared().save(created);
      synchronizeUserData();
    }
    DispatchQueue::main()->async([self, created, done, refused, fault] {
      // Set before the reload, so that the pages draw the new note as the highlighted one. If
      // nothing was created, the earlier highlight stays.
      if (created) self->setCurrentHighlightedAnnotation(created);
      self->reloadAnnotations();
      // Reached on every outcome; it has to stay ahead of the return below, or the progress
      // display would remain over the sheet after a refusal.
      LXSimpleProgressHUD::dismiss();
      if (refused) {
        // The sheet stays with the text, for the user to copy or confirm again.
        LXStorageFaultBar::tellUnsaved(fault, "the note could not be saved");
        return;
      }
      if (done) done();
    });
  });
}

// --- The annotation card's browsing

uint64_t LXExtendedReaderViewController::numberOfAnnotations() {
  const int64_t count = DBDatabase::shared().count<LXAnnotation>(
      kAnnotationsCountClause, {Value(worksID()), Value(false), Value(int64_t{LXAnnotationTypeAnnotation}),
                                Value(LXAppContext::sharedContext()->userID())});
  // The count is signed. A negative one is cut to 0, because a plain cast would turn -1 into
  // 18446744073709551615.
  return count > 0 ? static_cast<uint64_t>(count) : 0;
}

Ref<LXAnnotation> LXExtendedReaderViewController::annotationNextTo(const LXAnnotation& a, bool after) {
  // The values are bound by position. The first four fill the filter, then each sort key appears
  // twice, once for the comparison and once for the equality test, and the UUID once: 4 + 5 x 2 +
  // 1 = 15. Both clauses use this order, so a change to one needs the same change in the other and
  // here.
  const Value::Array values = {Value(worksID()),
                               Value(false),
                               Value(int64_t{LXAnnotationTypeAnnotation}),
                               Value(LXAppContext::sharedContext()->userID()),
                               Value(a.packageIndex()),
                               Value(a.packageIndex()),
                               Value(a.paragraphIndexOfStartPoint()),
                               Value(a.paragraphIndexOfStartPoint()),
                               Value(a.paragraphOffsetOfStartPoint()),
                               Value(a.paragraphOffsetOfStartPoint()),
                               Value(a.paragraphIndexOfEndPoint()),
                               Value(a.paragraphIndexOfEndPoint()),
                               Value(a.paragraphOffsetOfEndPoint()),
                               Value(a.paragraphOffsetOfEndPoint()),
                               Value(a.UUID())};
  // The sort direction makes the first row the nearest one. With annotations in packages 1, 2 and
  // 4, going back from 4 matches 1 and 2, and the descending order puts 2 first; ascending order
  // would jump to 1.
  return DBDatabase::shared().first<LXAnnotation>(after ? kAnnotationsAfterClause : kAnnotationsBeforeClause, values);
}

Ref<LXAnnotation> LXExtendedReaderViewController::annotationBeforeAnnotation(const LXAnnotation& annotation) {
  return annotationNextTo(annotation, false);
}

Ref<LXAnnotation> LXExtendedReaderViewController::annotationAfterAnnotation(const LXAnnotation& annotation) {
  return annotationNextTo(annotation, true);
}

// Nothing needs doing before the card moves; the pages follow once it has arrived.
void LXExtendedReaderViewController::annotationCardWillTransitionToAnnotation(const Ref<LXAnnotation>&) {}

void LXExtendedReaderViewController::annotationCardDidTransitionToAnnotation(const Ref<LXAnnotation>& annotation) {
  if (!annotation) return;
  // The pages follow the card: the new annotation is highlighted, the marks are redrawn, and the
  // reader then moves to its passage.
  setCurrentHighlightedAnnotation(annotation);
  reloadAnnotations();
  setExternalLocation(_externalLocationOfAnnotation(*annotation), true);
}

void LXExtendedReaderViewController::annotationCardDidDeleteAnnotation(const Ref<LXAnnotation>& annotation,
                                                                       std::function<void(bool)> completion,
                                                                       UIViewController* presenter) {
  if (!annotation) return;
  // Nothing is deleted until the user confirms. The alert is shown over the presenter if one is
  // given, and otherwise over this controller.
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      localizedCoreString(kDeleteAnnotationTitle), "", UIAlertControllerStyleAlert);
  Ref<LXExtendedReaderViewController> self = selfAs<LXExtendedReaderViewController>();
  Ref<LXLocalAnnotationManager> store = localAnnotationManager_;
  alert->addAction(UIAlertAction::actionWithTitle(
      localizedCoreString("Delete"), UIAlertActionStyleDestructive, [self, store, annotation, completion](UIAlertAction&) {
        DispatchQueue::global(DispatchQueuePriority::Default)->async([self, store, annotation, completion] {
          if (store) store->deleteAnnotationWithUUID(annotation->UUID());
          // Back on main for the pages and the completion. The highlight is dropped before the
          // reload, as it would otherwise still name the deleted annotation.
          DispatchQueue::main()->async([self, completion] {
            self->setCurrentHighlightedAnnotation(nullptr);
            self->reloadAnnotations();
            synchronizeUserData();
            if (completion) completion(true);
          });
        });
      }));
  alert->addAction(UIAlertAction::actionWithTitle(localizedCoreString("Cancel"), UIAlertActionStyleCancel,
                                                  [completion](UIAlertAction&) {
                                                    // Cancelling answers false, so the caller can tell
                                                    // it from a confirmed deletion, which answers true.
                                                    if (completion) completion(false);
                                                  }));
  (presenter ? *presenter : static_cast<UIViewController&>(*this)).presentViewController(alert, true);
}

void LXExtendedReaderViewController::annotationCardDidTogglePrivacyOfAnnotation(const Ref<LXAnnotation>& annotation,
                                                                                std::function<void(bool)> completion) {
  Ref<LXLocalAnnotationManager> store = localAnnotationManager_;
  DispatchQueue::global(DispatchQueuePriority::Default)->async([store, annotation, completion] {
    // False when the store or the annotation is missing, as well as when the store does not make
    // the change. The completion receives this on main.
    const bool toggled = store && annotation && store->togglePrivacyOfAnnotation(annotation);
    DispatchQueue::main()->async([toggled, completion] {
      synchronizeUserData();
      if (completion) completion(toggled);
    });
  });
}

// --- The card's data source and delegate

uint64_t LXExtendedReaderViewController::numberOfAnnotationsInAnnotationViewController(UIViewController&) {
  return numberOfAnnotations();
}

Ref<LXAnnotation> LXExtendedReaderViewController::annotationBeforeAnnotation(UIViewController&,
                                                                             const Ref<LXAnnotation>& annotation) {
  // The card may ask without a current annotation. It then gets no neighbour, and the reference
  // version is not called with a null pointer.
  return annotation ? annotationBeforeAnnotation(*annotation) : nullptr;
}

Ref<LXAnnotation> LXExtendedReaderViewController::annotationAfterAnnotation(UIViewController&,
                                                                            const Ref<LXAnnotation>& annotation) {
  return annotation ? annotationAfterAnnotation(*annotation) : nullptr;
}

void LXExtendedReaderViewController::annotationViewControllerWillTransitionToAnnotation(
    UIViewController&, const Ref<LXAnnotation>& annotation) {
  // A neighbour fetched from the database comes without the quoted passage, so it is filled in
  // before the card shows it. A null annotation is ignored there.
  fillAnnotationExcerpt(annotation);
  annotationCardWillTransitionToAnnotation(annotation);
}

void LXExtendedReaderViewController::annotationViewControllerDidTransitionToAnnotation(
    UIViewController&, const Ref<LXAnnotation>& annotation) {
  annotationCardDidTransitionToAnnotation(annotation);
}

void LXExtendedReaderViewController::annotationViewControllerDidShareAnnotation(UIViewController& card,
                                                                                const Ref<LXAnnotation>& annotation,
                                                                                CGRect rect) {
  annotationCardDidShareAnnotation(card, annotation, rect);
}

void LXExtendedReaderViewController::annotationViewControllerDidDeleteAnnotation(UIViewController& card,
                                                                                 const Ref<LXAnnotation>& annotation,
                                                                                 LXAnnotationViewControllerDelegate::Completion done) {
  // The question shows over the card, which is on top.
  annotationCardDidDeleteAnnotation(annotation, std::move(done), &card);
}

void LXExtendedReaderViewController::annotationViewControllerDidTogglePrivacyOfAnnotation(
    UIViewController&, const Ref<LXAnnotation>& annotation, LXAnnotationViewControllerDelegate::Completion done) {
  annotationCardDidTogglePrivacyOfAnnotation(annotation, std::move(done));
}
