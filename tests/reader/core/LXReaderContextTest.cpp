/*
 * Drives LXReaderContext through a publication of small chapters written as JSON, and checks page
 * counts, rendering, text selection, lookups by block, cache builds and style changes. The usual
 * path is to fill publication, make a context, run countPages and then ask about the counted
 * pages. Completions arrive on the main queue, so tests pump it while they wait instead of just
 * blocking. What happens on the reader's own queues is seen through NotificationCounter and
 * RecordingDrawable, which guard their records with a mutex. The queues and user defaults outlive
 * a test, so a held queue has to be released and stored styles removed.
 */
#include "reader/core/context/LXReaderContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ChapterFixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/StreamedZip.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Date.h"
#include "platform/graphics/CGImage.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/NSUserDefaults.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorChapterParser.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXTextSelection.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

namespace {

// Paragraphs 1..count, each a few lines of text.
std::string paragraphs(int count) {
  // Block IDs start at 1 while paragraph indexes start at 0, so ID 4 is the paragraph at index 3.
  // A count of 0 gives the empty list "[]".
  std::string document = "[";
  for (int i = 1; i <= count; ++i) {
    document += (i > 1 ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(i) +
                R"(, "data": {"text": "Paragraph )" + std::to_string(i) +
                R"( tells of boats and gulls, of ropes made fast and ledgers kept in a hand nobody could read."}})";
  }
  return document + "]";
}

std::string png() {
  // 200 pixels are 20 times 10, the same width and height that the illustrations below declare.
  return CGImage::create(20, 10, std::vector<uint32_t>(200, 0xff336699))->pngData().toString();
}

// Counts the notifications of one name while it lives.
class NotificationCounter {
 public:
  // Hears only what is posted after it is made, so it has to stand before the action it counts. It
  // registers under its own address, which is also the key the destructor removes it by.
  explicit NotificationCounter(const char* name) {
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](const Ref<NSNotification>& note) {
          std::lock_guard lock(mutex_);
          userInfos_.push_back(note->userInfo());
        },
        name);
  }
  ~NotificationCounter() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
  // Hands out a copy made under the lock, so a test can index it while further notifications
  // arrive on other threads.
  std::vector<Value> userInfos() {
    std::lock_guard lock(mutex_);
    return userInfos_;
  }

 private:
  std::mutex mutex_;
  std::vector<Value> userInfos_;
};

// Keeps the last page it was given.
class RecordingDrawable : public LXReaderDrawable {
 public:
  // Locked because a test may change the identifier while a rendering job asks for it.
  std::string renderingIdentifier() override {
    std::lock_guard lock(mutex);
    return identifier;
  }
  void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* images,
                  LXReaderTextSelectionMnemonicProvider* marks) override {
    std::lock_guard lock(mutex);
    // The flag starts out true, so reading false afterwards proves that a render came without
    // marks.
    withProvider = marks != nullptr;
    drawn = page;
    origin = point;
    manager = images;
    // Raised last, after the page and its origin are stored: a test that waits for this count and
    // then takes the mutex reads the page of that call.
    ++renders;
  }
  std::mutex mutex;
  std::string identifier = "first";
  Ref<VXPage> drawn;
  CGPoint origin;
  VXImageAttachmentManager* manager = nullptr;
  // The context leaves the marks to the drawable itself.
  bool withProvider = true;
  std::atomic<int> renders{0};
};

class LXReaderContextTest : public ::testing::Test {
 protected:
  // The shared user defaults outlive each test's app home: every test starts
  // from the reader's default styles, whatever an earlier one chose.
  void SetUp() override {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXReaderContextPersistentContentStyleTypeKey);
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXReaderContextPersistentThemeStyleTypeKey);
  }
  // A chapter over the document with a cache directory of its own (not built).
  Ref<LXChapter> chapter(const std::string& document,
                         std::vector<std::pair<std::string, std::string>> entries = {}) {
    Ref<LXChapter> made = chapterWithContent(dir, document, std::move(entries));
    // Numbering starts at 1 in each test, so the first chapter made gets "cache-1"; one test below
    // opens that directory by name.
    std::string cache = dir.file("cache-" + std::to_string(++caches));
    std::filesystem::create_directories(cache);
    made->setChapterCacheDirectory(cache);
    return made;
  }
  // Runs the page-count pass and waits for its completion on main: a hundred
  // thousand words take minutes on a machine loaded at ten times its cores.
  void countPages(const Ref<LXReaderContext>& context) {
    std::atomic<bool> done{false};
    context->buildChapterNumberOfPagesCacheWithCompletion([&] { done = true; });
    // A failed assertion here leaves only this helper; the calling test runs on after a timeout.
    ASSERT_TRUE(pumpMainUntil([&] { return done.load(); }, 600));
  }
  static Ref<LXReaderQorTableOfContentsItem> item(uint64_t chapterIndex, uint64_t blockID, std::string title) {
    auto made = LXReaderQorTableOfContentsItem::init();
    made->setChapterIndex(chapterIndex);
    made->setBlockID(blockID);
    made->setTitle(std::move(title));
    return made;
  }

  // Declared first and so destroyed last: the temporary directory and the publication are gone
  // before the app home is taken down.
  ScopedAppHome home;
  TempDir dir;
  int caches = 0;
  Ref<ListPublication> publication = std::make_shared<ListPublication>();
};

TEST_F(LXReaderContextTest, PlaceholdersAroundTwoChaptersGiveStatusesAndCountsAfterThePass) {
  publication->chapters = {LXReaderQorChapter::publicationBeginnningPlaceholderChapter(), chapter(paragraphs(3)),
                           chapter(paragraphs(40)), LXReaderQorChapter::publicationEndingPlaceholderChapter()};
  auto context = LXReaderContext::contextWithPublication(publication);
  EXPECT_FALSE(context->isChapterNumberOfPagesCacheReady());
  // Both counters exist before the pass, as an announcement made earlier would be missed.
  NotificationCounter willStart(LXReaderContextWillStartBuildingCacheNotification);
  NotificationCounter didFinish(LXReaderContextDidFinishBuildingCacheNotification);
  countPages(context);
  EXPECT_TRUE(context->isChapterNumberOfPagesCacheReady());
  EXPECT_EQ(willStart.userInfos().size(), 1u);
  EXPECT_EQ(didFinish.userInfos().size(), 1u);

  const std::vector<LXReaderContextChapterStatus> statuses = {
      context->statusForChapterAtIndex(0), context->statusForChapterAtIndex(1), context->statusForChapterAtIndex(2),
      context->statusForChapterAtIndex(3)};
  // Compared with plain numbers, so a change to the status values shows here: 1 for the
  // placeholders at both ends, 0 for the two chapters with text.
  EXPECT_EQ(statuses, (std::vector<LXReaderContextChapterStatus>{1, 0, 0, 1}));
  EXPECT_EQ(context->numberOfPagesInChapter(0), 1u);
  EXPECT_EQ(context->numberOfPagesInChapter(1), 1u);
  EXPECT_GT(context->numberOfPagesInChapter(2), 1u);
  EXPECT_EQ(context->numberOfPagesInChapter(3), 1u);

  // A second pass over valid caches rebuilds nothing and announces nothing.
  auto again = LXReaderContext::contextWithPublication(publication);
  // This context has counted nothing itself, so its numbers must come from the caches the first
  // pass left. The counters still run, and a rebuild would take them to 2.
  countPages(again);
  EXPECT_EQ(willStart.userInfos().size(), 1u);
  EXPECT_EQ(didFinish.userInfos().size(), 1u);
  EXPECT_EQ(again->numberOfPagesInChapter(2), context->numberOfPagesInChapter(2));
}

// The pass drops what was stored about a chapter it rebuilt: asked before, a
// chapter without its cache reads malformed with one page; after, ready with
// its real count.
TEST_F(LXReaderContextTest, ThePassReplacesTheStatusAndCountOfAChapterItRebuilds) {
  publication->chapters = {chapter(paragraphs(40))};
  auto context = LXReaderContext::contextWithPublication(publication);
  {
    ReaderLogCapture log;
    EXPECT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusMalformed);
    EXPECT_EQ(context->numberOfPagesInChapter(0), 1u);
  }
  // Both answers above were given before the cache existed. If the pass left them in place, the
  // checks below would still see malformed and 1.
  countPages(context);
  EXPECT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusReady);
  EXPECT_GT(context->numberOfPagesInChapter(0), 1u);
}

// A chapter listed twice is one package and one cache directory: asked about
// before the pass, both copies read malformed; the pass builds the directory
// once and both read it.
TEST_F(LXReaderContextTest, AChapterListedTwiceIsReadyTwiceAfterThePass) {
  Ref<LXChapter> first = chapter(paragraphs(40));
  // A second record, not a second reference: only the package path and the cache directory tie it
  // to the first.
  Ref<LXChapter> copy = LXChapter::initWithWorksID(1, 2);
  copy->setPackagePath(first->packagePath());
  copy->setChapterCacheDirectory(first->chapterCacheDirectory());
  publication->chapters = {first, copy};
  auto context = LXReaderContext::contextWithPublication(publication);
  {
    ReaderLogCapture log;
    EXPECT_EQ(context->statusForChapterAtIndex(1), LXReaderContextChapterStatusMalformed);
  }
  // Made after the question above, so it hears only what is posted from the pass on. Reading
  // either copy then must not announce a malformed cache.
  NotificationCounter malformed(LXReaderContextDidEncounterMalformedChapterCacheNotification);
  countPages(context);
  EXPECT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusReady);
  EXPECT_EQ(context->statusForChapterAtIndex(1), LXReaderContextChapterStatusReady);
  EXPECT_GT(context->numberOfPagesInChapter(1), 1u);
  EXPECT_EQ(context->numberOfPagesInChapter(1), context->numberOfPagesInChapter(0));
  EXPECT_TRUE(malformed.userInfos().empty());
}

// A book of many chapters built and counted in one pass: every count lands on its own
// chapter (each length gives its own count), the build is announced once
// before it starts and once when all is done, and the completion runs once on
// main. After a size change the pass lays every chapter out again.
TEST_F(LXReaderContextTest, ManyChaptersCountedInOnePassKeepEachCountWithItsChapter) {
  constexpr int kChapters = 24;
  publication->chapters = {LXReaderQorChapter::publicationBeginnningPlaceholderChapter()};
  // Chapter i holds 6 * i paragraphs, from 6 to 144, and sits at index i because the placeholder
  // takes index 0. The corruption placeholder follows at 25 and one more chapter of 6 paragraphs
  // at 26.
  for (int i = 1; i <= kChapters; ++i) publication->chapters.push_back(chapter(paragraphs(6 * i)));
  publication->chapters.push_back(LXReaderQorChapter::corruptionPlaceholderChapter());
  publication->chapters.push_back(chapter(paragraphs(6)));
  auto context = LXReaderContext::contextWithPublication(publication);
  NotificationCounter willStart(LXReaderContextWillStartBuildingCacheNotification);
  NotificationCounter didFinish(LXReaderContextDidFinishBuildingCacheNotification);
  // Each announcement is heard before any chapter cache exists, or after all do.
  std::atomic<int> builtWhenAnnounced{-1};
  // The starting value -1 tells "never announced" from "announced with no cache built", which is
  // 0. The block refers to locals of this test, so the observer is removed by hand before they go.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [&](const Ref<NSNotification>&) {
        int built = 0;
        std::error_code error;
        // Counts one block-infos file for each built cache. The error_code overloads end the walk
        // quietly if the tree changes under it, where the plain ones would throw on the posting
        // thread.
        for (std::filesystem::recursive_directory_iterator it(dir.path(), error), end; !error && it != end;
             it.increment(error))
          built += it->path().filename() == LXReaderQorChapterCacheBlockInfosFileName;
        builtWhenAnnounced = built;
      },
      LXReaderContextWillStartBuildingCacheNotification);
  std::atomic<int> completions{0};
  std::atomic<bool> completedOnMain{false};
  ReaderLogCapture log;
  context->buildChapterNumberOfPagesCacheWithCompletion([&] {
    // Set before the count goes up, so the flag is settled once the wait below sees a completion.
    completedOnMain = isMainThread();
    ++completions;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return completions.load() > 0; }, 120));
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The wait above ends at the first completion. Draining the main queue gives a wrongly repeated
  // one the chance to arrive before the count is compared with 1.
  pumpMainUntilIdle();
  EXPECT_EQ(completions.load(), 1);
  EXPECT_TRUE(completedOnMain.load());
  EXPECT_EQ(willStart.userInfos().size(), 1u);
  EXPECT_EQ(didFinish.userInfos().size(), 1u);
  EXPECT_EQ(builtWhenAnnounced.load(), 0);
  EXPECT_TRUE(context->isChapterNumberOfPagesCacheReady());

  auto counts = [&](const Ref<LXReaderContext>& of) {
    std::vector<uint64_t> result;
    for (uint64_t i = 0; i < of->numberOfChapters(); ++i) result.push_back(of->numberOfPagesInChapter(i));
    return result;
  };
  const std::vector<uint64_t> medium = counts(context);
  EXPECT_EQ(medium.front(), 1u);
  EXPECT_EQ(medium[kChapters + 1], 1u);  // the corruption placeholder
  // The last chapter has the same text as the one at index 1, so equal counts show that each
  // result landed at its own index, even past the placeholders.
  EXPECT_EQ(medium.back(), medium[1]);
  // Neighbours differ by six paragraphs and may fill the same number of pages, so equality is
  // allowed here. The next check asks for a clear gap between the longest and the shortest, so
  // that equal counts throughout cannot pass.
  for (int i = 2; i <= kChapters; ++i) EXPECT_GE(medium[i], medium[i - 1]) << "chapter " << i;
  EXPECT_GT(medium[kChapters], medium[1] + 4);
  // Read one chapter at a time from the caches the pass left.
  EXPECT_EQ(counts(LXReaderContext::contextWithPublication(publication)), medium);

  context->setContentStyleType(LXReaderStyleContentStyleTypeExtraLarge);
  context->purge();
  // The second pass runs after the size change, so the counts it leaves are those of the larger
  // type; the longest chapter must then need more pages.
  countPages(context);
  const std::vector<uint64_t> large = counts(context);
  EXPECT_GT(large[kChapters], medium[kChapters]);
  EXPECT_EQ(counts(LXReaderContext::contextWithPublication(publication)), large);
  // One announcement from each of the two passes on context; the contexts made only for reading
  // added none.
  EXPECT_EQ(didFinish.userInfos().size(), 2u);
}

// Past the layout file's 16-bit fields: 70,000 paragraphs, and one paragraph of
// 100,000 characters. The layouts stay in memory and every page can be drawn.
TEST_F(LXReaderContextTest, ChaptersPastTheLayoutFileReadFromMemory) {
  std::string many = "[";
  // 70,000 is past 65,535, the largest value of a 16-bit field. Each text is a single short word,
  // so the number of paragraphs is what goes over, not their length.
  for (int i = 1; i <= 70000; ++i)
    many += (i > 1 ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(i) +
            R"(, "data": {"text": "w)" + std::to_string(i) + R"("}})";
  many += "]";
  std::string words;
  while (words.size() < 100000) words += "harbour ";
  // Eight characters a turn reach 100,000 exactly after 12,500 turns; the resize keeps the length
  // right should the word change.
  words.resize(100000);
  const std::string one = R"([{"type": "paragraph", "id": 1, "data": {"text": ")" + words + R"("}}])";
  publication->chapters = {chapter(many), chapter(one)};
  auto context = LXReaderContext::contextWithPublication(publication);
  ReaderLogCapture log;
  countPages(context);
  for (uint64_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(context->statusForChapterAtIndex(index), LXReaderContextChapterStatusReady);
    const uint64_t pages = context->numberOfPagesInChapter(index);
    EXPECT_GT(pages, 10u);
    auto drawable = std::make_shared<RecordingDrawable>();
    // The last page is asked for because it lies at the far end of the layout, beyond what the
    // 16-bit fields could reach. Each chapter has its own drawable, so one render is the whole
    // wait.
    context->renderPage(pages - 1, index, drawable);
    ASSERT_TRUE(pumpMainUntil([&] { return drawable->renders.load() == 1; }, 60));
    std::lock_guard lock(drawable->mutex);
    EXPECT_EQ(lx_reader_pageIndex(*drawable->drawn), pages - 1);
  }
  EXPECT_TRUE(log.contains("cannot be saved; it is kept in memory"));
}

TEST_F(LXReaderContextTest, TheCorruptionPlaceholderIsMalformedWithOnePage) {
  publication->chapters = {chapter(paragraphs(1)), LXReaderQorChapter::corruptionPlaceholderChapter()};
  auto context = LXReaderContext::contextWithPublication(publication);
  NotificationCounter malformed(LXReaderContextDidEncounterMalformedChapterCacheNotification);
  ReaderLogCapture log;
  EXPECT_EQ(context->statusForChapterAtIndex(1), LXReaderContextChapterStatusMalformed);
  EXPECT_EQ(context->numberOfPagesInChapter(1), 1u);
  // Without a cache the number of paragraphs is unknown, which is told apart from a chapter of
  // none by the not-found value.
  EXPECT_EQ(context->numberOfParagraphsInChapter(1), LXReaderQorNotFound);
  // Three questions were asked about the chapter, yet the malformed cache is announced once.
  ASSERT_EQ(malformed.userInfos().size(), 1u);
  EXPECT_EQ(malformed.userInfos()[0][LXReaderContextChapterIndexUserInfoKey].asUInt64(), 1u);
  EXPECT_TRUE(log.contains("Encoutered malformed cache for chapter #1 of publication \"The Sample\"."));
}

// A gigabyte paragraph (a few megabytes deflated) and a paragraph just past
// the string bound: both chapters read as malformed, the reader's
// corrupted-chapter page with one page, in bounded memory; the book's other
// chapter reads as ever.
TEST_F(LXReaderContextTest, AChapterPastItsBoundsIsMalformedAndTheRestReads) {
  // chapter() takes the document as one string, which here would be a gigabyte and would itself
  // raise the peak measured below. This writes the package from a repeated byte and a length, then
  // sets up the record in the same way.
  auto streamed = [&](const std::string& name, uint64_t length) {
    writeStreamedZip(dir.file(name), {{"content", repeatedContent(R"([{"type": "paragraph", "data": {"text": ")", 'a',
                                                                  length, R"("}}])")}});
    Ref<LXChapter> made = LXChapter::initWithWorksID(1, 2);
    made->setPackagePath(dir.file(name));
    std::string cache = dir.file("cache-" + name);
    std::filesystem::create_directories(cache);
    made->setChapterCacheDirectory(cache);
    return made;
  };
  // The second text is 1 << 30, or 1,073,741,824 bytes long; the third is a single byte past the
  // parser's own limit, to test the edge.
  publication->chapters = {chapter(paragraphs(3)), streamed("gigabyte.zip", uint64_t{1} << 30),
                           streamed("long-string.zip", LXReaderQorChapterParser::kMaximumStringLength + 1)};
  auto context = LXReaderContext::contextWithPublication(publication);
  NotificationCounter malformed(LXReaderContextDidEncounterMalformedChapterCacheNotification);
  ReaderLogCapture log;
  // Read after the packages are written, so their making is not charged to the pass.
  const uint64_t peakBefore = peakResidentBytes();
  countPages(context);
  // 256 << 20 is 268,435,456 bytes, a quarter of the long paragraph, so the pass cannot have held
  // that text whole.
  EXPECT_LT(peakResidentBytes() - peakBefore, uint64_t{256} << 20);
  EXPECT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusReady);
  for (uint64_t index : {1u, 2u}) {
    EXPECT_EQ(context->statusForChapterAtIndex(index), LXReaderContextChapterStatusMalformed) << index;
    EXPECT_EQ(context->numberOfPagesInChapter(index), 1u) << index;
  }
  // The over-long string has about two million bytes, well below 16777216, so this message must
  // come from the gigabyte chapter and the next from the other.
  EXPECT_TRUE(log.contains("more than the bound of 16777216 bytes."));
  EXPECT_TRUE(log.contains("A string is longer than the bound of 2097152 bytes."));
}

TEST_F(LXReaderContextTest, GalleryPagesLowerThanTheContentRectangleAreCentred) {
  const CGRect content{{0, 20}, {375, 984}};
  // The content rectangle is 984 high and the page 600, leaving 384. Half of that, 192, is added
  // to the rectangle's top of 20.
  EXPECT_EQ(LXReaderContext::originForPage({375, 600}, content, true).y, 212);
  // Without the gallery flag the whole remainder goes above the page: 20 + 384 is 404. A page as
  // high as the rectangle leaves no remainder and stays at 20.
  EXPECT_EQ(LXReaderContext::originForPage({375, 600}, content, false).y, 404);
  EXPECT_EQ(LXReaderContext::originForPage({375, 984}, content, true).y, 20);
  EXPECT_EQ(LXReaderContext::originForPage({375, 600}, content, true).x, 0);
}

TEST_F(LXReaderContextTest, RendersOnTheRenderingQueueAndReportsAPageThatIsNotThere) {
  publication->chapters = {chapter(paragraphs(40))};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  const uint64_t pages = context->numberOfPagesInChapter(0);
  // Page 7 is asked for below as one that is not there, so the chapter has to stay shorter than
  // that.
  ASSERT_LT(pages, 7u);

  auto drawable = std::make_shared<RecordingDrawable>();
  // The page index comes first and the chapter index second.
  context->renderPage(1, 0, drawable);
  ASSERT_TRUE(pumpMainUntil([&] { return drawable->renders.load() == 1; }));
  {
    std::lock_guard lock(drawable->mutex);
    EXPECT_EQ(lx_reader_chapterIndex(*drawable->drawn), 0u);
    EXPECT_EQ(lx_reader_pageIndex(*drawable->drawn), 1u);
    // The page carries its chapter, its index and its context as tags. Text selection later finds
    // the chapter by them, so a page without them cannot be selected on.
    EXPECT_EQ(lx_reader_context(*drawable->drawn), context);
    EXPECT_TRUE(lx_reader_backgroundColor(*drawable->drawn));
    EXPECT_NE(drawable->manager, nullptr);
    EXPECT_FALSE(drawable->withProvider);
  }

  NotificationCounter failed(LXReaderContextDidFailToRenderPageNotification);
  ReaderLogCapture log;
  context->renderPage(7, 0, drawable);
  ASSERT_TRUE(pumpMainUntil([&] { return failed.userInfos().size() == 1; }));
  const Value info = failed.userInfos()[0];
  EXPECT_EQ(info[LXReaderContextChapterIndexUserInfoKey].asUInt64(), 0u);
  EXPECT_EQ(info[LXReaderContextPageIndexUserInfoKey].asUInt64(), 7u);
  // The failure names the drawable's identifier as well as the page, so a listener can tell which
  // request it belongs to.
  EXPECT_EQ(info[LXReaderContextRenderingIdentifierUserInfoKey].string(), "first");
  EXPECT_EQ(log.warnings(),
            (std::vector<std::string>{"Failed to render page #7 in chapter #0 of publication \"The Sample\"."}));
  // Still the one render from before: a page that fails never reaches the drawable.
  EXPECT_EQ(drawable->renders.load(), 1);
}

// A chapter that sets nothing is ready with one blank page, which is drawn,
// and every place in it leads to that page.
TEST_F(LXReaderContextTest, AChapterThatSetsNothingHasOneBlankPage) {
  publication->chapters = {chapter(R"([{"type": "paragraph", "id": 7, "data": {"text": ""}}])")};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  ASSERT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusReady);
  EXPECT_EQ(context->numberOfPagesInChapter(0), 1u);
  EXPECT_EQ(context->indexOfPageForParagraphWithBlockID(7, 0, 0), 0u);
  auto drawable = std::make_shared<RecordingDrawable>();
  context->renderPage(0, 0, drawable);
  ASSERT_TRUE(pumpMainUntil([&] { return drawable->renders.load() == 1; }, 60));
  std::lock_guard lock(drawable->mutex);
  EXPECT_EQ(lx_reader_pageIndex(*drawable->drawn), 0u);
  // The page has no height and is drawn all the same; a chapter without lines must not leave the
  // drawable waiting.
  EXPECT_EQ(drawable->drawn->size().height, 0);
}

// A ready chapter whose layout for the new content size cannot be had (its
// files are gone): the page is announced as failed, not dropped in silence.
TEST_F(LXReaderContextTest, APageWhoseLayoutCannotBeHadIsReportedAsFailed) {
  publication->chapters = {chapter(paragraphs(3))};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  ASSERT_EQ(context->statusForChapterAtIndex(0), LXReaderContextChapterStatusReady);
  // Only the layout files go. The rest of the cache stays, so the chapter still counts as ready
  // and the failure is met at rendering.
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("cache-1")))
    if (entry.path().extension() == ".veltrix-layout") std::filesystem::remove(entry.path());
  // The layout of the old size may still be in memory; another size makes the context look for one
  // it does not have.
  context->setContentStyleType(LXReaderStyleContentStyleTypeLarge);

  NotificationCounter failed(LXReaderContextDidFailToRenderPageNotification);
  NotificationCounter malformed(LXReaderContextDidEncounterMalformedChapterCacheNotification);
  ReaderLogCapture log;
  auto drawable = std::make_shared<RecordingDrawable>();
  context->renderPage(0, 0, drawable);
  ASSERT_TRUE(pumpMainUntil([&] { return failed.userInfos().size() == 1; }, 60));
  const Value info = failed.userInfos()[0];
  EXPECT_EQ(info[LXReaderContextChapterIndexUserInfoKey].asUInt64(), 0u);
  EXPECT_EQ(info[LXReaderContextPageIndexUserInfoKey].asUInt64(), 0u);
  EXPECT_EQ(info[LXReaderContextRenderingIdentifierUserInfoKey].string(), "first");
  EXPECT_TRUE(log.contains("Failed to render page #0 in chapter #0 of publication \"The Sample\"."));
  EXPECT_EQ(drawable->renders.load(), 0);
  // The failure belongs to the page: the chapter is not declared malformed because of it.
  EXPECT_TRUE(malformed.userInfos().empty());
}

TEST_F(LXReaderContextTest, AReusedOrReleasedDrawableIsNotDrawn) {
  publication->chapters = {chapter(paragraphs(3))};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  // Holding the queue with a barrier keeps the jobs waiting while the drawables move on.
  std::atomic<bool> release{false};
  // On a concurrent queue, blocks submitted after a barrier wait until it ends, so the three
  // requests below stay queued until release is set. The queue is shared with other tests, so it
  // must be let go.
  LXReaderContext::renderingQueue()->barrierAsync([&] {
    while (!release.load()) std::this_thread::yield();
  });
  auto reused = std::make_shared<RecordingDrawable>();
  context->renderPage(0, 0, reused);
  {
    std::lock_guard lock(reused->mutex);
    // The request was made under "first". By the time its job runs the drawable answers "second",
    // as a view does once it is reused for another page.
    reused->identifier = "second";
  }
  auto released = std::make_shared<RecordingDrawable>();
  context->renderPage(0, 0, released);
  // Gives up the test's only reference before the job can run, so the job finds no drawable to
  // draw into.
  released.reset();
  auto kept = std::make_shared<RecordingDrawable>();
  context->renderPage(0, 0, kept);
  release = true;
  ASSERT_TRUE(pumpMainUntil([&] { return kept->renders.load() == 1; }));
  // Jobs on this queue may end in any order, so the kept drawable being done says nothing about
  // the reused one. The barrier waits for the jobs submitted before it, and only then does a count
  // of 0 mean "not drawn".
  LXReaderContext::renderingQueue()->barrierSync([] {});
  EXPECT_EQ(reused->renders.load(), 0);
}

// Theme changes on main while pages render: each job draws with a whole sheet.
TEST_F(LXReaderContextTest, StyleChangesOnMainWhilePagesRender) {
  publication->chapters = {chapter(paragraphs(40))};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  const uint64_t pages = context->numberOfPagesInChapter(0);
  std::vector<Ref<RecordingDrawable>> drawables;
  for (int round = 0; round < 4; ++round) {
    for (uint64_t p = 0; p < pages; ++p) {
      // The vector keeps each drawable alive; a released one would be skipped and the wait below
      // would never end.
      drawables.push_back(std::make_shared<RecordingDrawable>());
      context->renderPage(p, 0, drawables.back());
    }
    // Rounds go dark, light, dark, light. The context starts light, so each call is a real change
    // while pages of that round may still be rendering.
    context->setThemeStyleType(round % 2 ? LXReaderStyleThemeStyleTypeLight : LXReaderStyleThemeStyleTypeDark);
  }
  ASSERT_TRUE(pumpMainUntil([&] {
    for (const auto& drawable : drawables)
      if (drawable->renders.load() != 1) return false;
    return true;
  }, 60));
}

// Renders one page through the rendering queue and hands it back tagged.
Ref<VXPage> renderedPage(const Ref<LXReaderContext>& context, uint64_t pageIndex, uint64_t chapterIndex) {
  auto drawable = std::make_shared<RecordingDrawable>();
  context->renderPage(pageIndex, chapterIndex, drawable);
  // gtest's ASSERT macros need a void function, so this only records a failure. After a timeout
  // the page returned is null, which the callers check for.
  EXPECT_TRUE(pumpMainUntil([&] { return drawable->renders.load() == 1; }));
  std::lock_guard lock(drawable->mutex);
  return drawable->drawn;
}

// The middle of a line's rectangle is sure to lie on the line, where a corner might touch its
// neighbour.
CGPoint centre(const CGRect& rect) {
  return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

TEST_F(LXReaderContextTest, AFingerSelectsTextOnARenderedPage) {
  publication->chapters = {chapter(paragraphs(40)), chapter(paragraphs(3))};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  Ref<VXPage> page = renderedPage(context, 0, 0);
  ASSERT_NE(page, nullptr);

  Ref<VXTextSelectionMnemonicInfo> firstLines = context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(1, page);
  ASSERT_NE(firstLines, nullptr);
  ASSERT_GE(firstLines->numberOfRects(), 3u);
  // The last rectangle must belong to a later paragraph than the first, so that dragging from one
  // to the other crosses a paragraph boundary.
  const uint64_t last = firstLines->numberOfRects() - 1;
  const uint64_t lastParagraph = firstLines->paragraphIndexOfRectAtIndex(last);
  ASSERT_GT(lastParagraph, 0u);

  Ref<VXTextSelection> selection = context->beginTextSelectionWithGranularity(1, centre(firstLines->rectAtIndex(0)), page);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(lx_reader_chapterIndex(*selection), 0u);
  EXPECT_EQ(selection->startLocation().paragraphIndex, firstLines->paragraphIndexOfRectAtIndex(0));

  // The start stays where the selection began; only the end follows the finger to the last
  // paragraph.
  EXPECT_TRUE(context->continueTextSelection(selection, centre(firstLines->rectAtIndex(last)), page));
  EXPECT_EQ(selection->endLocation().paragraphIndex, lastParagraph);
  EXPECT_TRUE(context->endTextSelection(selection, centre(firstLines->rectAtIndex(last)), page));
  // The phases seen in these tests are 0 after the beginning, 1 while continued and 2 once ended.
  EXPECT_EQ(selection->phase(), 2u);
  EXPECT_FALSE(context->endTextSelection(selection, centre(firstLines->rectAtIndex(last)), page)) << "ended twice";
  // An ended selection cannot be ended again but can be taken up once more, which brings it from
  // phase 2 back to 1.
  EXPECT_TRUE(context->continueTextSelection(selection, 1, 0, centre(firstLines->rectAtIndex(1)), page));
  EXPECT_EQ(selection->phase(), 1u);

  Ref<VXTextSelectionMnemonicInfo> underline = context->textSelectionMnemonic(0, selection, page);
  ASSERT_NE(underline, nullptr);
  EXPECT_GE(underline->numberOfRects(), 2u);
  // A mark made from a selection refers back to that selection; the one below is made from two
  // bare locations.
  EXPECT_EQ(underline->storage(), selection);
  // Each location is a paragraph index and a character index, so this runs from the start of
  // paragraph 0 into paragraph 1, and the rectangles must cover both.
  Ref<VXTextSelectionMnemonicInfo> placed = context->textSelectionMnemonic(1, {0, 0}, {1, 5}, page);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->paragraphIndexOfRectAtIndex(0), 0u);
  EXPECT_EQ(placed->paragraphIndexOfRectAtIndex(placed->numberOfRects() - 1), 1u);
}

// A selection carried onto another chapter's page, or a page that names no
// chapter with a cache here, answers nothing instead of stopping the reader.
TEST_F(LXReaderContextTest, SelectionsStayInTheirChapter) {
  // The first two chapters have the same text, so the same point hits a line on either page, and a
  // refusal can only be due to the chapter.
  publication->chapters = {chapter(paragraphs(4)), chapter(paragraphs(4)),
                           LXReaderQorChapter::corruptionPlaceholderChapter()};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  Ref<VXPage> first = renderedPage(context, 0, 0);
  Ref<VXPage> second = renderedPage(context, 0, 1);
  ASSERT_TRUE(first && second);
  Ref<VXTextSelectionMnemonicInfo> lines = context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(1, second);
  ASSERT_NE(lines, nullptr);
  const CGPoint point = centre(lines->rectAtIndex(0));
  Ref<VXTextSelection> selection = context->beginTextSelectionWithGranularity(1, point, second);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(lx_reader_chapterIndex(*selection), 1u);
  const VXTextLocation end = selection->endLocation();
  {
    ReaderLogCapture log;
    EXPECT_FALSE(context->continueTextSelection(selection, point, first));
    EXPECT_FALSE(context->continueTextSelection(selection, 1, 1, point, first));
    EXPECT_FALSE(context->endTextSelection(selection, point, first));
    // One warning for each of the three refused calls, and no others.
    EXPECT_EQ(log.warnings(), std::vector<std::string>(3, "Attempted to initiate cross-chapter text selection..."));
  }
  // Refused calls change nothing: the end and the phase are as they were, and the selection can
  // still be ended on its own page.
  EXPECT_EQ(selection->endLocation(), end);
  EXPECT_EQ(selection->phase(), 0u);
  EXPECT_TRUE(context->endTextSelection(selection, point, second));

  // The publication has chapters 0 to 2, so 3 is just past the last, and 2 is the corruption
  // placeholder, which has no cache.
  struct Case {
    const char* page;
    uint64_t chapterIndex;
  } cases[] = {{"untagged", LXReaderQorNotFound}, {"of a chapter past the last", 3}, {"of a malformed chapter", 2}};
  for (const Case& c : cases) {
    ReaderLogCapture log;
    // Retags a page already rendered. The context goes by the tag to find the chapter, so this is
    // enough to make the page point anywhere.
    lx_reader_setChapterIndex(*first, c.chapterIndex);
    EXPECT_EQ(context->beginTextSelectionWithGranularity(1, point, first), nullptr) << c.page;
    EXPECT_EQ(context->textSelectionMnemonic(1, selection, first), nullptr) << c.page;
    EXPECT_EQ(context->textSelectionMnemonic(1, {0, 0}, {0, 3}, first), nullptr) << c.page;
    EXPECT_EQ(context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(1, first), nullptr) << c.page;
  }
}

TEST_F(LXReaderContextTest, HeadersComeFromTheCoveringItemElseThePublicationTitle) {
  publication->chapters = {LXReaderQorChapter::publicationBeginnningPlaceholderChapter(), chapter(paragraphs(6))};
  // The items begin at blocks 4 and 6 of chapter 1; the chapter at index 0 is the placeholder.
  publication->items = {item(1, 4, "Section"), item(1, 6, "")};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  for (uint64_t block : {1, 2, 3}) {
    EXPECT_EQ(context->tableOfContentsItemForParagraphWithBlockID(block, 0, 1), nullptr) << block;
    EXPECT_EQ(context->textOfHeaderForParagraphWithBlockID(block, 0, 1), "The Sample") << block;
  }
  EXPECT_EQ(context->textOfHeaderForParagraphWithBlockID(4, 0, 1), "Section");
  // Block 5 has no item of its own and falls under the nearest one before it, that of block 4.
  // Blocks 1 to 3 come before any item and so have none.
  EXPECT_EQ(context->textOfHeaderForParagraphWithBlockID(5, 0, 1), "Section");
  EXPECT_EQ(context->tableOfContentsItemForParagraphWithBlockID(6, 0, 1), publication->items[1]);
  // Finding an item is not enough for a header: block 6 has the second item, and still the
  // publication's title is shown.
  EXPECT_EQ(context->textOfHeaderForParagraphWithBlockID(6, 0, 1), "The Sample");
  EXPECT_EQ(context->indexOfParagraphWithBlockID(4, 1), 3u);
  EXPECT_EQ(context->blockIDForParagraphAtIndex(3, 1), 4u);
  EXPECT_EQ(context->numberOfTableOfContentsItems(), 2u);
  // The item passed in is newly made, so the search goes by content and not by identity.
  EXPECT_EQ(context->indexOfTableOfContentsItem(*item(1, 6, "")), 1u);
  EXPECT_EQ(context->indexOfTableOfContentsItem(*item(1, 5, "Other")), LXReaderQorNotFound);
  uint64_t block = 0;
  EXPECT_TRUE(context->getBlockIDForParagraphOfFirstLineForPageAtIndex(&block, nullptr, 0, 1));
  EXPECT_EQ(block, 1u);
  // Either output may be null; the answer tells whether the page has a first line.
  EXPECT_TRUE(context->getBlockIDForParagraphOfFirstLineForPageAtIndex(nullptr, nullptr, 0, 1));
  EXPECT_EQ(context->indexOfPageForParagraphWithBlockID(1, 0, 1), 0u);
  ReaderLogCapture log;
  // An unknown block gives the not-found value and a line in the log, so a stale bookmark cannot
  // pass for page 0.
  EXPECT_EQ(context->indexOfPageForParagraphWithBlockID(99, 0, 1), LXReaderQorNotFound);
  EXPECT_TRUE(log.contains("Failed to recognize block id #99 in chapter #1"));
}

TEST_F(LXReaderContextTest, AnImageParagraphSitsWhereTheTextBeforeItEnds) {
  const std::string text(120, 'x');
  // The entries "image/1" and "image/2" answer to the "seq" numbers 1 and 2. By index, the
  // paragraphs are image 5, the text, and image 2.
  publication->chapters = {chapter(R"([{"type": "illus", "id": 5, "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 20, "height": 10}},
      {"type": "paragraph", "id": 1, "data": {"text": ")" + text + R"("}},
      {"type": "illus", "id": 2, "data": {"seq": 2, "dimension": "S", "layout": "L", "width": 20, "height": 10}}])",
                                   {{"image/1", png()}, {"image/2", png()}})};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  const NSRange textRange = context->rangeOfCharactersForParagraphAtIndex(1, 0);
  EXPECT_EQ(textRange.location, 0u);
  EXPECT_EQ(textRange.length, 120u);
  const NSRange image = context->rangeOfCharactersForParagraphWithBlockID(2, 0);
  // Images add no characters, so the second one is an empty range where the 120 characters before
  // it end.
  EXPECT_EQ(image.location, 120u);
  EXPECT_EQ(image.length, 0u);
  // The image that opens the chapter has no text before it to be placed by, so it has no location
  // at all.
  EXPECT_EQ(context->rangeOfCharactersForParagraphAtIndex(0, 0).location, NSNotFound);
  EXPECT_EQ(context->charactersWithRange({0, 3}, 0), "xxx");
}

// An illustration that can be opened full size.
std::string expandable(uint64_t id, int sequence) {
  // The sequence number has to match an "image/N" entry of the package; the ID is what the context
  // is asked about.
  return R"({"type": "illus", "id": )" + std::to_string(id) + R"(, "data": {"seq": )" + std::to_string(sequence) +
         R"(, "dimension": "S", "layout": "L", "width": 20, "height": 10, "expandable": true}})";
}

TEST_F(LXReaderContextTest, ExpandableImagesFollowAcrossChaptersAndAStaleIdAnswersNo) {
  publication->chapters = {
      chapter("[" + expandable(12, 1) + "," + expandable(14, 2) + "]", {{"image/1", png()}, {"image/2", png()}}),
      chapter(paragraphs(2)), chapter("[" + expandable(30, 1) + "]", {{"image/1", png()}})};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  uint64_t block = 0, chapterIndex = 0;
  // The outputs come first, then the block and the chapter to start from.
  EXPECT_TRUE(context->getBlockIDForExpandableImageFollowing(&block, &chapterIndex, 12, 0));
  EXPECT_EQ(std::pair(block, chapterIndex), std::pair(uint64_t{14}, uint64_t{0}));
  // 14 is the last image of chapter 0. The search passes over chapter 1, which has only text, and
  // stops at 30 in chapter 2; the way back skips it too.
  EXPECT_TRUE(context->getBlockIDForExpandableImageFollowing(&block, &chapterIndex, 14, 0));
  EXPECT_EQ(std::pair(block, chapterIndex), std::pair(uint64_t{30}, uint64_t{2}));
  EXPECT_TRUE(context->getBlockIDForExpandableImagePreceding(&block, &chapterIndex, 30, 2));
  EXPECT_EQ(std::pair(block, chapterIndex), std::pair(uint64_t{14}, uint64_t{0}));
  // Neither output may be touched when there is no neighbour: 12 is the first image of the book
  // and 30 the last, so both searches fail and 77 has to remain.
  block = chapterIndex = 77;
  EXPECT_FALSE(context->getBlockIDForExpandableImagePreceding(&block, &chapterIndex, 12, 0));
  EXPECT_FALSE(context->getBlockIDForExpandableImageFollowing(&block, &chapterIndex, 30, 2));
  EXPECT_EQ(std::pair(block, chapterIndex), std::pair(uint64_t{77}, uint64_t{77}));
  ReaderLogCapture log;
  EXPECT_FALSE(context->getBlockIDForExpandableImageFollowing(&block, &chapterIndex, 99, 0));
  EXPECT_TRUE(log.contains("No expandable image with block id #99 in chapter #0"));
}

TEST_F(LXReaderContextTest, FootnotesAndImageTextsAreTypesetOnTheirOwn) {
  publication->chapters = {chapter(R"([
      {"type": "paragraph", "id": 1, "data": {"text": [{"content": "Text"}, {"kind": "footnote", "content": "a note"}]}},
      {"type": "illus", "id": 12, "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 20, "height": 10,
          "expandable": true, "legend": {"type": "paragraph", "id": 13, "data": {"text": "a caption"}}}}])",
                                   {{"image/1", png()}}),
                           LXReaderQorChapter::publicationEndingPlaceholderChapter()};
  auto context = LXReaderContext::contextWithPublication(publication);
  countPages(context);
  // One below the largest 64-bit number, far from the block IDs a document gives, so footnote and
  // paragraph IDs do not collide here.
  constexpr uint64_t kFirstFootnoteID = 18446744073709551614u;
  // The size gives a width of 300 and a height of 0; the note is still laid out, on one page.
  Ref<_LXVXLayoutEngine> footnote = context->layoutEngineForFootnoteWithID(kFirstFootnoteID, {300, 0}, 0);
  ASSERT_TRUE(footnote);
  EXPECT_EQ(footnote->numberOfPages(), 1u);
  // The text is found by the illustration's ID, 12, and not by 13, the ID of the legend paragraph
  // inside it.
  EXPECT_TRUE(context->layoutEngineForImageTextWithID(12, {300, 0}, 0));
  // Chapter 1 is a placeholder and has no footnotes, so the result is null.
  EXPECT_FALSE(context->layoutEngineForFootnoteWithID(kFirstFootnoteID, {300, 0}, 1));
}

TEST_F(LXReaderContextTest, PublicationCacheBuildCountsUnitsAndStopsOnANilChapter) {
  // A publication without chapters has nothing to build, and that is a success.
  EXPECT_TRUE(LXReaderContext::buildCacheForPublication(publication));
  publication->chapters = {LXReaderQorChapter::publicationBeginnningPlaceholderChapter(), chapter(paragraphs(2)),
                           chapter(paragraphs(3)), chapter(paragraphs(4)),
                           LXReaderQorChapter::publicationEndingPlaceholderChapter()};
  Ref<NSProgress> progress;
  EXPECT_TRUE(LXReaderContext::buildCacheForPublication(publication, &progress));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->totalUnitCount(), 302);
  // The completed units must reach the total, placeholders included, or somebody watching the
  // progress would never see it end.
  EXPECT_EQ(progress->completedUnitCount(), 302);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(LXReaderQorChapterGetCache(publication->chapters[i])->isValid());
  // Everything valid: nothing to build, still a success.
  EXPECT_TRUE(LXReaderContext::buildCacheForPublication(publication));

  Ref<LXChapter> unbuilt = chapter(paragraphs(2));
  publication->chapters = {unbuilt, nullptr};
  ReaderLogCapture log;
  EXPECT_FALSE(LXReaderContext::buildCacheForPublication(publication));
  EXPECT_TRUE(log.contains("Chapter #1 of publication \"The Sample\" is nil."));
  // The chapter before the missing one was not built either: the build stops before it has made
  // any cache.
  EXPECT_FALSE(LXReaderQorChapterGetCache(unbuilt)->isValid());
}

// A cache built for another screen scale holds footnote and image-text
// directories of its own: the publication's build replaces it whole.
TEST_F(LXReaderContextTest, APublicationBuildReplacesACacheOfAnotherScale) {
  Ref<LXChapter> noted = chapter(R"([
      {"type": "paragraph", "id": 1, "data": {"text": [{"content": "Text"}, {"kind": "footnote", "content": "a note"}]}},
      {"type": "illus", "id": 12, "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 20, "height": 10,
          "expandable": true, "legend": {"type": "paragraph", "id": 13, "data": {"text": "a caption"}}}}])",
                                 {{"image/1", png()}});
  publication->chapters = {noted};
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(publication));
  // The same cache object is asked three times, so its answer has to follow what is on disk:
  // valid, then not, then valid again.
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(noted);
  ASSERT_TRUE(cache->isValid());
  const std::string directory = *noted->chapterCacheDirectory();
  // Overwrites the scale recorded on the directory and leaves its content alone, so the cache
  // looks as if made for another screen.
  VXEntity::setExtendedAttributeString("1", LXReaderQorChapterCacheScreenScaleAttributeName, directory);
  // Needed as a check of the setup: were the cache still valid, the build below would have nothing
  // to do and prove nothing.
  ASSERT_FALSE(cache->isValid());
  ReaderLogCapture log;
  EXPECT_TRUE(LXReaderContext::buildCacheForPublication(publication));
  EXPECT_TRUE(cache->isValid());
  // Directories left from the old cache would get in the way of making new ones; no such complaint
  // may be logged.
  EXPECT_FALSE(log.contains("Failed to create"));
}

TEST_F(LXReaderContextTest, ACancelledPublicationBuildFails) {
  publication->chapters = {chapter(paragraphs(2)), chapter(paragraphs(2))};
  // The progress that the build makes becomes a child of the current one on this thread, so
  // cancelling the parent beforehand cancels the build from its start.
  auto parent = NSProgress::progressWithTotalUnitCount(1);
  parent->cancel();
  parent->becomeCurrentWithPendingUnitCount(1);
  const bool built = LXReaderContext::buildCacheForPublication(publication);
  // Pairs with becoming current, on the same thread and before the check, so that no later
  // progress is attached to this parent.
  parent->resignCurrent();
  EXPECT_FALSE(built);
}

TEST_F(LXReaderContextTest, AContextGoneBeforeItsPassStartsNeverCallsTheCompletion) {
  publication->chapters = {chapter(paragraphs(1))};
  std::atomic<bool> release{false}, called{false};
  // Holds the queue so that the pass cannot start before the context is gone.
  LXReaderContext::miscellaneousQueue()->barrierAsync([&] {
    while (!release.load()) std::this_thread::yield();
  });
  {
    auto context = LXReaderContext::contextWithPublication(publication);
    // The scope ends with the pass still queued. The context must go here, which it can only do if
    // the waiting job does not keep it alive.
    context->buildChapterNumberOfPagesCacheWithCompletion([&] { called = true; });
  }
  release = true;
  // First the queue is emptied, then the main queue, where a completion would arrive. Only after
  // both does the flag still being false mean that it was never called.
  LXReaderContext::miscellaneousQueue()->barrierSync([] {});
  pumpMainUntilIdle();
  EXPECT_FALSE(called.load());
}

TEST_F(LXReaderContextTest, ReaderQueuesAreMadeOnceWithTheirLabels) {
  EXPECT_EQ(LXReaderContext::renderingQueue()->label(), "com.halvik.LXReaderContext.rendering");
  EXPECT_EQ(LXReaderContext::cacheQueue()->label(), "com.halvik.LXReaderContext.cache");
  EXPECT_EQ(LXReaderContext::miscellaneousQueue()->label(), "com.halvik.LXReaderContext.miscellaneous");
  EXPECT_EQ(LXReaderContext::queue()->label(), "com.halvik.LXReaderContext.queue");
  // The same queue on each call, and not a new one with the same label; the barriers in the tests
  // above depend on this.
  EXPECT_EQ(LXReaderContext::renderingQueue(), LXReaderContext::renderingQueue());
  EXPECT_TRUE(LXReaderContext::renderingQueue()->isConcurrent());
  EXPECT_EQ(LXReaderContext::renderingQueue()->qualityOfService(), QualityOfService::UserInteractive);
  EXPECT_EQ(LXReaderContext::miscellaneousQueue()->qualityOfService(), QualityOfService::Utility);
}

// Writes "key old->new" for each change it hears.
class StyleObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord& change,
                              void*) override {
    // Writes both values, so a test sees the order of the changes and that each starts where the
    // last one ended.
    heard.push_back(keyPath + " " + std::to_string(change.oldValue.asUInt64()) + "->" +
                    std::to_string(change.newValue.asUInt64()));
  }
  std::vector<std::string> heard;
};

TEST_F(LXReaderContextTest, ObserversOfTheContextHearEveryStyleChange) {
  auto context = LXReaderContext::contextWithPublication(publication);
  auto observer = std::make_shared<StyleObserver>();
  // The context is given a raw pointer, so the observer is taken off again at the end of the test,
  // before it is destroyed.
  for (const char* key : {"contentStyleType", "themeStyleType"})
    context->addObserver(observer.get(), key, NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, nullptr);

  context->setContentStyleType(LXReaderStyleContentStyleTypeLarge);
  context->setContentStyleType(LXReaderStyleContentStyleTypeLarge);  // no change, nothing heard
  // The change is made behind the context's back, and its observers must hear of it nonetheless,
  // as 2->1.
  context->styleManager()->decreaseFontSize();                       // made by the manager itself
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(observer->heard, (std::vector<std::string>{"contentStyleType 1->2", "contentStyleType 2->1",
                                                       "themeStyleType 0->1"}));
  EXPECT_EQ(context->valueForKey("themeStyleType").asUInt64(), LXReaderStyleThemeStyleTypeDark);

  // Set while the dark theme is in use, so the light one requested below would be a real change if
  // it were not ignored. Only the reload takes over the publication's theme, as 1->0.
  publication->specificTheme = LXReaderStyleThemeStyleTypeLight;
  observer->heard.clear();
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeLight);  // ignored: the publication sets its theme
  EXPECT_TRUE(observer->heard.empty());
  context->reloadThemeStyleType();
  EXPECT_EQ(observer->heard, (std::vector<std::string>{"themeStyleType 1->0"}));
  for (const char* key : {"contentStyleType", "themeStyleType"}) context->removeObserver(observer.get(), key);
  // The setters store their choice in the shared defaults, so this takes it out again for tests
  // that do not use this fixture.
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXReaderContextPersistentContentStyleTypeKey);
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXReaderContextPersistentThemeStyleTypeKey);
}

TEST_F(LXReaderContextTest, PersistentStylesReadOddDefaultsAsMediumAndLight) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Only a string that names a size is taken. A number, an unknown name and a missing value all
  // fall back to 1, the medium size.
  struct Case {
    Value stored;
    LXReaderStyleContentStyleType content;
  } cases[] = {{Value(""), 1}, {Value(int64_t{3}), 1}, {Value("Huge"), 1}, {Value("Large"), 2}, {Value(), 1}};
  for (const Case& c : cases) {
    defaults->setObject(c.stored, LXReaderContextPersistentContentStyleTypeKey);
    EXPECT_EQ(LXReaderContext::persistentContentStyleType(), c.content) << c.stored.description();
  }
  auto context = LXReaderContext::contextWithPublication(publication);
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(LXReaderContext::persistentThemeStyleType(), LXReaderStyleThemeStyleTypeDark);
  // A context made afterwards starts with the stored theme, without having been told.
  EXPECT_EQ(LXReaderContext::contextWithPublication(publication)->themeStyleType(), LXReaderStyleThemeStyleTypeDark);
  defaults->removeObjectForKey(LXReaderContextPersistentContentStyleTypeKey);
  defaults->removeObjectForKey(LXReaderContextPersistentThemeStyleTypeKey);
}

}  // namespace
