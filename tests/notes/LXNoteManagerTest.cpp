// The note list model over the sample book as the fixture's reader downloads
// it (works 1: packages 1001-1003 are chapters 1-3), with the user's real
// stores in a temporary home.
#include "notes/LXNoteManager.h"

#include <gtest/gtest.h>

#include <map>

#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "notes/LXAnnotationNoteManager.h"
#include "notes/LXBookmarkNoteManager.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tests/notes/NotesBookFixture.h"

namespace {

using namespace notes_test;

// The bookmark list, with the pages it read from the store.
class RecordingBookmarks : public LXBookmarkNoteManager {
 public:
  using LXBookmarkNoteManager::LXBookmarkNoteManager;
  // Notes the range asked for and passes the call on, so the list still gets its real rows. The
  // inner block releases the lock before the store is read.
  std::vector<Ref<LXNoteRow>> localNotesWithRange(uint64_t offset, uint64_t limit) override {
    {
      std::lock_guard lock(mutex);
      reads.emplace_back(offset, limit);
    }
    return LXBookmarkNoteManager::localNotesWithRange(offset, limit);
  }
  std::vector<std::pair<uint64_t, uint64_t>> takeReads() {
    std::lock_guard lock(mutex);
    // Leaves an empty list behind, so each check sees only the reads made since the one before.
    return std::exchange(reads, {});
  }
  std::mutex mutex;
  std::vector<std::pair<uint64_t, uint64_t>> reads;
};

using Reads = std::vector<std::pair<uint64_t, uint64_t>>;

uint64_t itemCount(const LXNoteManager& manager) {
  uint64_t count = 0;
  // There are no sections before the first publication, and that counts as 0 too; a test that must
  // tell an unpublished list from an empty one has to look at sections itself.
  if (auto sections = manager.sections())
    for (const auto& section : *sections) count += section->items().size();
  return count;
}

using NoteManagerTest = NotesBookTest;

TEST_F(NoteManagerTest, ReadsAPageMoreThanItKeepsToKnowWhetherMoreFollow) {
  struct Case {
    int stored;
    uint64_t shownAfterReload;
    bool moreAfterReload;
  };
  // A page shows 20 rows but asks for 21, and the last one only tells whether more follow. With 20
  // stored, 20 come back and the list is complete; with 21 stored, all 21 come back, 20 are shown
  // and hasMore is true.
  for (const Case& c : {Case{7, 7, false}, Case{20, 20, false}, Case{21, 20, true}}) {
    SCOPED_TRACE(c.stored);
    std::vector<std::string> UUIDs = addBookmarks(c.stored);
    // The counter is shared by every watched manager and the round before has raised it;
    // published(1) has to count from zero.
    counter->updates = 0;
    auto manager = watched(std::make_shared<RecordingBookmarks>(kWorks));
    manager->reload();
    ASSERT_TRUE(published(1));
    EXPECT_EQ(manager->takeReads(), (Reads{{0, 21}}));
    EXPECT_EQ(itemCount(*manager), c.shownAfterReload);
    EXPECT_EQ(manager->hasMore(), c.moreAfterReload);
    if (c.moreAfterReload) {
      manager->loadMore();
      ASSERT_TRUE(published(2));
      // The next page starts at 20, the number of rows shown and not the number read, so the extra
      // row of the first page is read again and now shown.
      EXPECT_EQ(manager->takeReads(), (Reads{{20, 21}}));
      EXPECT_EQ(itemCount(*manager), 21u);
      EXPECT_FALSE(manager->hasMore());
    }
    // Each round states how many rows are stored, so these must be gone before the next one adds
    // its own.
    bookmarks->deleteBookmarkWithUUIDs(UUIDs, false);
  }
}

TEST_F(NoteManagerTest, AReloadKeepsAsManyRowsAsWereLoaded) {
  addBookmarks(45);
  auto manager = watched(std::make_shared<RecordingBookmarks>(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  manager->loadMore();
  // The second call comes without waiting for the first. Both have to take effect, each with a
  // publication, taking the list from 20 rows to 40 and then 45.
  manager->loadMore();
  ASSERT_TRUE(published(3));
  EXPECT_EQ(itemCount(*manager), 45u);
  // Drops the reads of the three pages, so the check below sees only the reload.
  manager->takeReads();
  manager->reload();
  ASSERT_TRUE(published(4));
  // The reload asks for the 45 rows shown and one more in a single read from the start. Going back
  // to the first page would shrink the list to 20 under a reader who had scrolled down.
  EXPECT_EQ(manager->takeReads(), (Reads{{0, 46}}));
  EXPECT_EQ(itemCount(*manager), 45u);
  EXPECT_FALSE(manager->hasMore());
}

TEST_F(NoteManagerTest, SectionsTakeTheHeadingsOfTheBookAndDeletingReloads) {
  std::vector<std::string> first = addBookmarks(2, kChapterOne, 111);
  addBookmarks(1, kChapterTwo, 200);
  auto manager = watched(LXBookmarkNoteManager::initWithWorksID(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  auto sections = manager->sections();
  ASSERT_TRUE(sections);
  ASSERT_EQ(sections->size(), 2u);
  EXPECT_EQ((*sections)[0]->title(), "Chapter One: The Harbour");
  EXPECT_EQ((*sections)[0]->packageID(), kChapterOne);
  EXPECT_EQ((*sections)[0]->items().size(), 2u);
  EXPECT_EQ((*sections)[1]->title(), "第二章　园中");
  EXPECT_FALSE((*sections)[0]->items()[0]->content().empty());

  manager->deleteNoteWithUUID(first[0]);
  manager->deleteNoteWithUUID(first[1]);
  // One publication came from the reload and one comes from each deletion.
  ASSERT_TRUE(published(3));
  // The list has to be fetched again: the pointer held so far still refers to the sections as they
  // were before the deletions.
  sections = manager->sections();
  ASSERT_EQ(sections->size(), 1u);
  EXPECT_EQ((*sections)[0]->packageID(), kChapterTwo);
  // Deleted for upload: the row stays, marked.
  Ref<LXBookmark> row = DBDatabase::shared().find<LXBookmark>(Value(first[0]));
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isDeleted());
  EXPECT_FALSE(row->isSynced());
}

// A bookmark on a displayed formula is listed by name, in the app's language,
// not by its LaTeX source; one on a paragraph with a formula in its text
// keeps the text.
TEST_F(NoteManagerTest, ABookmarkOnAFormulaIsListedAsAFormula) {
  constexpr int64_t kChapterThree = 1003;
  addBookmarks(1, kChapterThree, 314);  // e^{i\pi} + 1 = 0, displayed
  addBookmarks(1, kChapterThree, 311);  // "A wave of height h and length λ ..."
  auto manager = watched(LXBookmarkNoteManager::initWithWorksID(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  auto sections = manager->sections();
  ASSERT_TRUE(sections);
  ASSERT_EQ(sections->size(), 1u);
  ASSERT_EQ((*sections)[0]->items().size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // content begins with the words. The bookmark on paragraph 311 comes first although it was added
  // second, since rows stand in the book's order.
  EXPECT_EQ((*sections)[0]->items()[0]->content().rfind("A wave of height ", 0), 0u)
      << (*sections)[0]->items()[0]->content();
  EXPECT_EQ((*sections)[0]->items()[1]->content(), "Formula");
}

TEST_F(NoteManagerTest, UnderlinesAndAnnotationsAreListedApart) {
  ASSERT_TRUE(annotations->createUnderlineWithPackageID(kChapterOne, 112, 0, 112, 5));
  Ref<LXAnnotation> note = annotations->createNoteWithPackageID(kChapterOne, 111, 0, 111, 5, "Mine", 1);
  ASSERT_TRUE(note);
  // The second argument chooses the kind: 0 lists underlines and 1 annotations with a note, both
  // from the same store.
  auto underlines = watched(LXAnnotationNoteManager::initWithWorksID(kWorks, 0));
  auto notes = watched(LXAnnotationNoteManager::initWithWorksID(kWorks, 1));
  underlines->reload();
  notes->reload();
  // Both managers report to one counter, so two publications mean that each list is there.
  ASSERT_TRUE(published(2));
  ASSERT_EQ(itemCount(*underlines), 1u);
  ASSERT_EQ(itemCount(*notes), 1u);
  Ref<LXNoteItem> underline = underlines->itemAt(0, 0);
  EXPECT_FALSE(underline->excerpt());
  Ref<LXNoteItem> annotation = notes->itemAt(0, 0);
  EXPECT_EQ(annotation->content(), "Mine");
  ASSERT_TRUE(annotation->excerpt());
  EXPECT_FALSE(annotation->excerpt()->empty());
  EXPECT_TRUE(annotation->isPublicized());
  // The section comes first and the row second. A row past the end, a section past the end and a
  // negative section all give null.
  EXPECT_FALSE(notes->itemAt(0, 1));
  EXPECT_FALSE(notes->itemAt(1, 0));
  EXPECT_FALSE(notes->itemAt(-1, 0));
}

TEST_F(NoteManagerTest, AWorksOffTheShelfPublishesNothing) {
  addBookmarks(3);
  auto manager = watched(LXBookmarkNoteManager::initWithWorksID(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  // The list has been published once by now, so the checks below can tell that its rows stay after
  // the works has left the shelf.
  ASSERT_TRUE(context->shelfManager()->removeItemWithPublicationID(kWorks));
  manager->reload();
  // The mode is read without pumping the main queue, so reload has to set it before it returns.
  EXPECT_EQ(manager->mode(), LXNoteManagerModeNotOnShelf);
  manager->loadMore();
  // The absence of a publication proves something only once all queued work has run.
  pumpMainUntilIdle();
  EXPECT_EQ(counter->updates, 1);
  EXPECT_EQ(itemCount(*manager), 3u);

  auto stranger = watched(LXBookmarkNoteManager::initWithWorksID(424242));
  stranger->reload();
  pumpMainUntilIdle();
  EXPECT_EQ(counter->updates, 1);
  // Null rather than an empty list: nothing was ever published for a works that is not on the
  // shelf.
  EXPECT_FALSE(stranger->sections());
}

TEST_F(NoteManagerTest, AReleasedReaderContextEndsTheWait) {
  addBookmarks(2);
  // The chapter preparation queues behind a block that holds the queue until
  // the reader context is gone; it then never calls back.
  auto gate = DispatchSemaphore::create();
  // A barrier block runs alone on its queue, so whatever is queued after it has to wait for the
  // gate. The block holds its own reference to the semaphore.
  LXReaderContext::miscellaneousQueue()->barrierAsync([gate] { gate->wait(); });
  auto manager = watched(LXBookmarkNoteManager::initWithWorksID(kWorks));
  // A weak reference, so that the test itself does not keep the context alive. It can expire only
  // if the waiting manager holds no strong reference either.
  Weak<LXExtendedReaderContext> reader = worksContext->readerContext();
  manager->reload();
  ASSERT_TRUE(pumpMainUntil([&] { return manager->isWaitingForReaderPreparation(); }));
  EXPECT_EQ(counter->updates, 0);
  worksContext->setReaderContext(nullptr);
  EXPECT_TRUE(reader.expired());
  // The queue is still blocked here, so this publication can only come from the loss of the
  // context and not from a finished preparation.
  EXPECT_TRUE(published(1));
  // The queue is shared, so it has to be let go before later tests use it.
  gate->signal();
  // Without a reader context no heading is known: nothing is listed.
  EXPECT_EQ(itemCount(*manager), 0u);
}

// Section building over records made in memory, headings by package.
class TitledNotes : public LXNoteManager {
 public:
  TitledNotes() : LXNoteManager("TitledNotes", 1) {}
  // The store is left out: the tests hand their items straight to lx_buildSectionsWithItems.
  std::vector<Ref<LXNoteRow>> localNotesWithRange(uint64_t, uint64_t) override { return {}; }
  std::optional<std::string> sectionTitleWithItem(const LXNoteItem& item) override {
    auto found = titles.find(item.packageID());
    // No value means that the heading is unknown, which is different from an empty heading; such
    // an item is left out of the list.
    if (found == titles.end()) return std::nullopt;
    return found->second;
  }
  // Packages 1 and 3 share one heading and 2 and 4 another, so the tests can tell grouping by
  // heading from grouping by package.
  std::map<int64_t, std::string> titles = {{1, "One"}, {2, "Two"}, {3, "One"}, {4, "Two"}};
};

Ref<LXNoteItem> noteIn(int64_t package, const std::string& UUID) {
  Ref<LXBookmark> row = DBDatabase::shared().findOrCreate<LXBookmark>(Value(UUID));
  row->setWorksID(1);
  row->setPackageID(package);
  return LXNoteItem::itemWithNote(row);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::vector<std::string> describe(const LXNoteManager::Sections& sections) {
  // Gives one line for each section, such as "One@1: a b" for heading, package and UUIDs, so that
  // a failed comparison can be read.
  std::vector<std::string> lines;
  for (const auto& section : sections) {
    std::string line = section->title() + "@" + std::to_string(section->packageID()) + ":";
    for (const auto& item : section->items()) line += " " + item->UUID();
    lines.push_back(line);
  }
  return lines;
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(NoteManagerTest, SectionsGatherRunsOfEqualHeadings) {
  auto manager = std::make_shared<TitledNotes>();
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> notes;
    std::vector<std::string> sections;
  };
  // A section takes the package of its first item: 2 and 4 are both titled Two, so their notes
  // join under Two@2. Only neighbours join, so One appears twice when Two lies between. Package 9
  // has no heading and its notes drop out, and a UUID seen before is not listed again.
  const Case cases[] = {
      {"runs of one heading", {{1, "a"}, {1, "b"}, {2, "c"}}, {"One@1: a b", "Two@2: c"}},
      {"adjacent chapters titled alike", {{2, "a"}, {4, "b"}, {1, "c"}}, {"Two@2: a b", "One@1: c"}},
      {"a heading that comes back", {{1, "a"}, {2, "b"}, {3, "c"}}, {"One@1: a", "Two@2: b", "One@3: c"}},
      {"no heading", {{9, "a"}, {1, "b"}, {9, "c"}}, {"One@1: b"}},
      {"a repeated UUID", {{1, "a"}, {1, "a"}, {1, "b"}}, {"One@1: a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases use the same UUIDs with different packages, and rows are looked up by UUID, so
    // each case makes its items just before they are grouped.
    std::vector<Ref<LXNoteItem>> items;
    for (const auto& [package, UUID] : c.notes) items.push_back(noteIn(package, UUID));
    EXPECT_EQ(describe(manager->lx_buildSectionsWithItems(items, nullptr)), c.sections);
  }
}

TEST_F(NoteManagerTest, APageContinuingTheLastChapterGrowsACopy) {
  auto manager = std::make_shared<TitledNotes>();
  const LXNoteManager::Sections shown =
      manager->lx_buildSectionsWithItems({noteIn(2, "a"), noteIn(1, "b"), noteIn(1, "c")}, nullptr);
  // Taken before the next page is built, to show afterwards that building it did not alter the
  // list on display.
  const std::vector<std::string> before = describe(shown);
  // The store's rows moved by one: "c" comes again at the page's start.
  LXNoteManager::Sections next =
      manager->lx_buildSectionsWithItems({noteIn(1, "c"), noteIn(3, "d"), noteIn(2, "e")}, &shown);
  // The second "c" is dropped, as the last section holds it already. "d" is in package 3, but its
  // heading is One as well, so it joins that section, which keeps package 1. "e" opens a new
  // section, since the earlier Two is not the last one.
  EXPECT_EQ(describe(next), (std::vector<std::string>{"Two@2: a", "One@1: b c d", "Two@2: e"}));
  EXPECT_EQ(describe(shown), before);
  // These compare pointers. The untouched section is shared between both lists, while the one that
  // grows is replaced by a new object, because a view may still be drawing from the old one.
  EXPECT_EQ(next[0], shown[0]);
  EXPECT_NE(next[1], shown[1]);
}

}  // namespace

namespace {

// Ten thousand bookmarks: each page reads one page more than it shows from the
// store, never the whole list, and the pages add up in order.
TEST_F(NoteManagerTest, TenThousandNotesArePagedTwentyAtATime) {
  // Written straight to the store, where they stand once the book placed one:
  // the manager's own path looks each one up first.
  std::vector<std::string> first = addBookmarks(1);
  ASSERT_EQ(first.size(), 1u);
  {
    // A first list lays the chapters out, which places the bookmark in the book.
    auto warm = watched(std::make_shared<RecordingBookmarks>(kWorks));
    warm->reload();
    ASSERT_TRUE(published(1));
    ASSERT_EQ(itemCount(*warm), 1u);
  }
  Ref<LXBookmark> placed = DBDatabase::shared().find<LXBookmark>(Value(first[0]));
  // The generated rows copy these indexes, so the placed bookmark must really have them; a
  // negative one would mean that it has no place yet.
  ASSERT_TRUE(placed && placed->packageIndex() >= 0 && placed->paragraphIndex() >= 0);
  // One transaction covers all the rows. The block answers false as soon as a save fails, which
  // fails the assertion.
  ASSERT_TRUE(DBDatabase::shared().inTransaction([&] {
    for (int i = 0; i < 10000; ++i) {
      Ref<LXBookmark> row = DBDatabase::shared().findOrCreate<LXBookmark>(Value("HOSTILE-" + std::to_string(i)));
      row->setWorksID(kWorks);
      row->setPackageID(kChapterOne);
      row->setParagraphID(111);
      // Every row gets an offset of its own, so no two generated rows claim the same place in the
      // paragraph.
      row->setParagraphOffset(i + 1);
      row->setPackageIndex(placed->packageIndex());
      row->setParagraphIndex(placed->paragraphIndex());
      row->setEtag(placed->etag());
      row->setDeleted(false);
      row->setUpdateTime(Date(1451476800 + i));
      if (DBDatabase::shared().save(row) != DBResultSucceeded) return false;
    }
    return true;
  }));
  // The first list has already published once through the same counter.
  counter->updates = 0;
  auto manager = watched(std::make_shared<RecordingBookmarks>(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  EXPECT_EQ(manager->takeReads(), (Reads{{0, 21}}));
  EXPECT_EQ(itemCount(*manager), 20u);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(manager->hasMore());
    manager->loadMore();
    ASSERT_TRUE(published(1 + page));
    // Page 1 reads from 20, page 2 from 40 and page 3 from 60, each time 21 rows, and leaves 40,
    // 60 and 80 shown. A read that grew with the list would fail here.
    EXPECT_EQ(manager->takeReads(), (Reads{{uint64_t(20 * page), 21}}));
    EXPECT_EQ(itemCount(*manager), uint64_t(20 * (page + 1)));
  }
  EXPECT_TRUE(manager->hasMore());
}

}  // namespace
