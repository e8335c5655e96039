// The app's reader screen over the sample book as the fixture's reader
// downloads it (works 1: packages 1001-1003 are chapters 1-3), signed in
// against a publisher server of the test's own, driven on the manual clock.
#include "reader/screen/LXExtendedReaderViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>

#include "ReaderScreenWaits.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIReferenceLibraryViewController.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "reader/screen/LXExtendedReaderSharing.h"
#include "reader/screen/LXNotesScreen.h"
#include "reader/screen/LXReaderPassageCopy.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/LXShareItemMaker.h"
#include "ui/share/ZKActivity.h"
#include "reader/screen/LXAnnotationSheetScreen.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "tests/data/SignedInFixture.h"
#include "tests/support/FaultySQLiteStorage.h"
#include "tests/support/ScopedCalendar.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kWorks = 1;
// The reader's not-found value serves three purposes here: a paragraph index without a block, a
// screen without a current page, and the unset parts of an expected location. It can't be replaced
// by 0, because chapter 0 is a real chapter, the beginning page.
constexpr uint64_t kNone = LXReaderQorNotFound;

// Tests pick one of two ways in: route() gives a new controller its parameters without showing it,
// and open() does the same, then puts the controller in the window and waits until it is ready.
// The first suits checks of what the parameters alone cause, the second suits checks of pages,
// sessions and timers.
class ExtendedReaderTest : public SignedInTest {
 protected:
  // The order counts. The host is registered and the style set before any reader exists, and the
  // works is downloaded before the manual clock is put in. The tests rely on finding the works
  // installed and no reader open.
  void SetUp() override {
    SignedInTest::SetUp();
    // A fatal GoogleTest assertion returns only from the function it stands in, so a failure in
    // the base's SetUp would not stop this one. Without the check the lines below would run on a
    // half-built fixture.
    if (HasFatalFailure()) return;
    LXWorksContext::registerWithShelf();
    host = std::make_shared<LXExtendedReaderHost>();
    // The factory hands out the member itself and not a new host per lookup, so the requests the
    // reader makes end up in the object the tests read with requestsOfKind().
    LXNeighbours::registerClass(LXExtendedReaderHost::kClassName, [this] { return host; });
    LXReaderScreenNeighbours::reset();
    // The style and the theme are set outright so that page breaks and the theme of shared items
    // don't depend on an earlier test. The passage sharing test expects the light theme set here.
    LXReaderContext::setPersistentContentStyleType(LXReaderStyleContentStyleTypeMedium);
    LXReaderContext::setPersistentThemeStyleType(LXReaderStyleThemeStyleTypeLight);
    download();
    // From here on, timers and fades that use this clock move when a helper or a test advances it.
    // A wait that needs such time to pass must therefore call advance() in its condition, as
    // settle() does; pumping the main queue is not enough.
    clock.emplace();
    window->makeKeyAndVisible();
  }

  // Taking the controller out of the window ends its reading session, and the pump lets the work
  // this queues run. Both come before clock.reset() and the base's TearDown, so that late work
  // still finds the manual clock and the signed-in state it was started under.
  void TearDown() override {
    drainReaderRendering();
    window->setRootViewController(nullptr);
    controller.reset();
    pumpMainUntilIdle();
    clock.reset();
    SignedInTest::TearDown();
  }

  // The works as the app downloads it, on the shelf.
  void download() {
    Ref<LXDownloadManager> downloads = context->downloadManager();
    ASSERT_TRUE(downloads);
    ASSERT_TRUE(downloads->downloadWorksWithID(kWorks));
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          // Both conditions are needed: a download that failed is no longer running either, so the
          // first alone would let a test go on without the works. The status shows that it really
          // was installed.
          return !downloads->isDownloadingWorksWithID(kWorks) &&
                 LXWorks::worksWithID(kWorks)->status() == LXWorksStatusInstalled;
        },
        60));
  }

  // Lets one test open several readers in turn. The main queue is pumped while the controller is
  // still held, so work queued by the end of the session runs before the last reference of the
  // fixture goes.
  void closeReader() {
    drainReaderRendering();
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
    controller.reset();
  }

  // A new reader given the route's parameters as the app's router hands them
  // over: an array's items become the key's list.
  void route(const Value& params) {
    // The controller is not in the window yet, so after route() a test can check the bound works,
    // a started download or the chosen opening place before any page is shown.
    controller = LXExtendedReaderViewController::create();
    auto query = LXRouteQueryDictionary::create();
    query->updateWithDictionary(params);
    controller->setParams(query);
  }
  // Without arguments the route names the works and nothing else, which leaves the opening place
  // to the saved position or, without one, to the start of the book. The function asserts and so
  // returns void; callers that must stop on failure wrap it in ASSERT_NO_FATAL_FAILURE.
  void open(const Value& params = Value::dictionary({{"worksID", Value(kWorks)}})) {
    route(params);
    window->setRootViewController(controller);
    ASSERT_TRUE(settle());
  }

  // Ready means that the loading view is gone and the reader would accept a save of its position.
  // The answer is returned and not asserted, so the caller's ASSERT_TRUE stops the test itself.
  bool settle() {
    const bool ready = pumpMainUntil(
        [&] {
          // The condition moves the manual clock by 0.05 s at each poll. Without this, steps of
          // the opening that wait on a timer would stand still while the main queue is pumped.
          clock->advance(0.05);
          return !controller->loadingView() && controller->canSavePersistentExternalLocation();
        },
        120);
    // Ten more steps of 0.05 s let whatever began at the moment of readiness finish, such as a bar
    // coming in. A settled reader has thus used at least 0.5 s of the manual clock, which tests
    // that count seconds must allow for.
    for (int i = 0; i < 10; ++i) {
      clock->advance(0.05);
      pumpMainUntilIdle();
    }
    // Brings the frames up to date, so that questions about the current page and the views don't
    // meet a layout that is still pending.
    window->layoutIfNeeded();
    return ready;
  }

  // Time passes in steps of 0.5 s with the main queue pumped after each, so a callback can set up
  // the next timer before the clock moves on; one big jump would not give it the chance. run(59)
  // takes 118 steps. A length that is no multiple of 0.5 is rounded up: run(0.7) advances 1 s.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      clock->advance(0.5);
      pumpMainUntilIdle();
    }
  }

  // The first paragraph of chapter 1 outside any container with 60 characters or more.
  uint64_t longParagraph() const {
    // The tests mark passages at offsets up to 60 in this paragraph, hence the length asked for.
    // The search looks at 50 paragraphs at most and stops at the first index without a block,
    // which is the end of the chapter.
    for (uint64_t i = 0; i < 50; ++i) {
      const uint64_t id = block(1, i);
      if (id == kNone) break;
      const LXReaderExternalLocation here{1, id, 0, id, 0};
      // A location that the conversion for the server gives back unchanged belongs to a paragraph
      // outside a container. Inside one, the block or offset would come back different, and the
      // rows in the stores would not match the numbers the tests write.
      if (controller->worksContext()->serverCompatibleLocationWithExternalLocation(here) == here &&
          controller->worksContext()->locationRangeWithBlockID(id, 1).length >= 60)
        return id;
    }
    // No paragraph fits. Callers compare the result with kNone before they build locations from
    // it.
    return kNone;
  }

  std::optional<NSIndexPath> page() const { return controller->indexPathForCurrentPage(); }
  // Answers kNone when there is no current page, so a comparison with a chapter fails plainly
  // instead of reading an empty optional.
  uint64_t chapterOnScreen() const { return page() ? indexPathChapter(*page()) : kNone; }

  Ref<LXExtendedReaderContext> reader() const { return controller->extendedContext(); }
  // Takes the chapter first, while the context's method takes the paragraph first. Paragraphs
  // count from 0 and chapter 0 is the beginning page, so block(2, 1) is the second paragraph of
  // package 1002.
  uint64_t block(uint64_t chapter, uint64_t paragraph) const {
    return reader()->blockIDForParagraphAtIndex(paragraph, chapter);
  }

  // A row of another device, `age` seconds older than the calendar's now (negative: newer).
  Ref<LXProgress> remoteRow(int64_t package, int64_t paragraph, int64_t offset, double age) {
    // Written straight to the database and not through the progress manager, because the manager
    // saves positions of this device. The row has to carry another device's id and a time chosen
    // by the test.
    Ref<LXProgress> row = LXProgress::progressWithNewID();
    row->setWorksID(kWorks);
    row->setPackageID(package);
    row->setParagraphID(paragraph);
    row->setParagraphOffset(offset);
    row->setDeviceType(1);
    row->setDeviceID("other-device");
    row->setSynced(true);
    // The age is subtracted from the calendar's time: an age of 10 gives a row ten seconds old,
    // and -10 gives one stamped ten seconds ahead of now, which is newer than any row this device
    // saves at this moment.
    row->setUpdateTime(Date(Date::now().timeIntervalSince1970() - age));
    // EXPECT and not ASSERT, since GoogleTest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_EQ(DBDatabase::shared().save(row), DBResultSucceeded);
    return row;
  }
  // Goes through the same manager the reader saves with, so the row gets its device and its time
  // stamp the way a real save does.
  Ref<LXProgress> currentRow(int64_t package, int64_t paragraph, int64_t offset) {
    return LXProgressManager::managerWithWorksID(kWorks)->saveProgressWithPackageID(package, paragraph, offset);
  }

  // The requests keep the order in which the host recorded them, so back() on the result is the
  // latest. Older ones stay in the list until clearRequests(), and a test that counts has to clear
  // first.
  std::vector<LXExtendedReaderHost::Request> requestsOfKind(const std::string& kind) const {
    std::vector<LXExtendedReaderHost::Request> found;
    for (const auto& request : host->requests())
      if (request.kind == kind) found.push_back(request);
    return found;
  }

  // Optional, because it must start after the download in SetUp() and end before the base's
  // TearDown(), neither of which the lifetime of a plain member would give.
  std::optional<ScopedManualClock> clock;
  Ref<LXExtendedReaderHost> host;
  // Made when the fixture object is constructed, so before SetUp() runs; SetUp() makes it the key
  // window.
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<LXExtendedReaderViewController> controller;
};

TEST_F(ExtendedReaderTest, OpensAShelfBookByWorksIDWithItsStoresAtTheSavedPosition) {
  // Saved on this device earlier: the second chapter's (package 1002) second paragraph.
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  // The block id is needed before a reader is open, so the publication's cache is built through a
  // separate context. The ids found in it are the ones the saved rows name.
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  const uint64_t second = probe->blockIDForParagraphAtIndex(1, 2);
  // Without this check a missing block would be saved as a position, and the test would fail later
  // at the chapter with no hint of the cause.
  ASSERT_NE(second, kNone);
  currentRow(1002, static_cast<int64_t>(second), 0);

  // The route names neither a chapter nor a location, so nothing but the saved row can bring the
  // reader to chapter 2.
  open();
  EXPECT_EQ(controller->worksID(), kWorks);
  EXPECT_TRUE(controller->progressManager());
  EXPECT_TRUE(controller->worksContext());
  EXPECT_TRUE(controller->localBookmarkManager());
  EXPECT_TRUE(controller->localAnnotationManager());
  EXPECT_EQ(chapterOnScreen(), 2u);
  EXPECT_EQ(controller->lx_screenName(), "Reader");

  // Binding nothing lets the stores go; a reader without works answers 0.
  controller->setContext(nullptr);
  // The stores belong to the bound works: once the context is gone, the id falls back to 0 and the
  // managers are null, so callers of these getters must be ready for both.
  EXPECT_EQ(controller->worksID(), 0u);
  EXPECT_FALSE(controller->progressManager());
  EXPECT_FALSE(controller->localAnnotationManager());
}

// The activity lives as long as the session and not as long as the controller: the same
// controller, taken off the window and put back, has to drop one activity and make another.
TEST_F(ExtendedReaderTest, AReadingSessionPublishesItsReadingUntilItEnds) {
  open();
  // Held here past the end of the session. That allows the check that it was invalidated, and it
  // keeps its address in use, so that the later comparison with the new activity can't succeed by
  // a reused address.
  Ref<NSUserActivity> activity = controller->userActivity();
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->activityType(), NSBundle::mainBundle()->bundleIdentifier() + ".activity-reading");
  Ref<LXLocalShelfItem> item = context->shelfManager()->itemWithPublicationID(kWorks);
  ASSERT_TRUE(item);
  EXPECT_EQ(activity->title(), item->title());
  EXPECT_EQ(activity->userInfo(), Value::dictionary({{"publicationID", Value(kWorks)}}));
  EXPECT_EQ(activity->webpageURL(), LXWorks::worksWithID(kWorks)->webReaderURL());
  EXPECT_TRUE(activity->isCurrent());

  // Leaving ends it; the next session publishes a new one.
  window->setRootViewController(nullptr);
  pumpMainUntilIdle();
  EXPECT_TRUE(activity->isInvalidated());
  EXPECT_FALSE(controller->userActivity());
  window->setRootViewController(controller);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(controller->userActivity());
  // Compares the objects, not their contents: the second session has the same works and title, and
  // an activity that was invalidated can't become current again.
  EXPECT_NE(controller->userActivity(), activity);
  EXPECT_TRUE(controller->userActivity()->isCurrent());
}

// Chapter indexes run from 0 to 4, so the location with 4 is the ending page and needs nothing,
// while 5 is one past the end and starts a download. Chapter id 1009 starts one although the
// location beside it is in range, so a good location does not make up for an unknown chapter id.
TEST_F(ExtendedReaderTest, TheRouteStartsADownloadOnlyForPlacesTheInstalledWorksLacks) {
  // The works has 5 logical chapters: the beginning page, 1001-1003, the ending page.
  struct Case {
    const char* what;
    Value params;
    bool downloads;
    // Binding is separate from downloading: a place the installed works lacks still binds the
    // works. The reader stays without one when the id is absent or 0.
    bool binds;
  } cases[] = {
      {"a location in the last chapter", Value::dictionary({{"worksID", Value(kWorks)},
                                                            {"location", Value::array({4, 0, 0, 0, 0})}}),
       false, true},
      {"a location at the chapter count", Value::dictionary({{"worksID", Value(kWorks)},
                                                             {"location", Value::array({5, 0, 0, 0, 0})}}),
       true, true},
      {"a chapter id in the manifest", Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1002)}}),
       false, true},
      {"a chapter id the manifest lacks, the location in range",
       Value::dictionary({{"worksID", Value(kWorks)},
                          {"chapterID", Value(1009)},
                          {"location", Value::array({1, 0, 0, 0, 0})}}),
       true, true},
      {"the works id as the address gives it", Value::dictionary({{"worksID", Value("1")}}), false, true},
      {"no works id", Value::dictionary({{"chapterID", Value(1002)}}), false, false},
      {"works id 0", Value::dictionary({{"worksID", Value(0)}}), false, false},
  };
  Ref<LXDownloadManager> downloads = context->downloadManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    route(c.params);
    // Checked before anything pumps the main queue. After a pump a quick download might already be
    // over and the row would look as if none had been started.
    EXPECT_EQ(downloads->isDownloadingWorksWithID(kWorks), c.downloads);
    EXPECT_EQ(controller->worksID(), c.binds ? kWorks : 0u);
    // Lets a started download finish before the next row.
    ASSERT_TRUE(pumpMainUntil([&] { return !downloads->isDownloadingWorksWithID(kWorks); }, 60));
  }
}

// The order of choice is the location, then the chapter id, then the saved position. The saved row
// lies in chapter 2 and no usable parameter in the table points there, so an answer of 2 shows
// that the fallback was taken.
TEST_F(ExtendedReaderTest, ChoosesWhereToOpen) {
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  const uint64_t third = probe->blockIDForParagraphAtIndex(0, 3);
  // Used in the last row, where the location is text: five numbers joined by commas, the chapter,
  // the start block and offset, and the end block and offset.
  const uint64_t secondOfOne = probe->blockIDForParagraphAtIndex(1, 1);
  // Progress rows store paragraph ids as signed numbers while the context gives unsigned ones,
  // hence the cast here and in the tests below.
  const auto saved = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 2));
  struct Case {
    const char* what;
    Value params;
    uint64_t chapter;
  } cases[] = {
      {"the location beats the chapter id",
       Value::dictionary({{"worksID", Value(kWorks)},
                          {"chapterID", Value(1001)},
                          {"location", Value::array({Value(3), Value(third), Value(0), Value(third), Value(0)})}}),
       3},
      {"a chapter id opens its chapter's first page",
       Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}), 1},
      {"a chapter id not in the manifest falls to the saved position",
       Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1009)}}), 2},
      {"a chapter id of -1 falls to the saved position",
       Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(-1)}}), 2},
      {"a location past the chapters falls to the saved position",
       Value::dictionary({{"worksID", Value(kWorks)},
                          {"location", Value::array({Value(9), Value(third), Value(0), Value(third), Value(0)})}}),
       2},
      {"a location that is no location falls to the saved position",
       Value::dictionary({{"worksID", Value(kWorks)}, {"location", Value("here")}}), 2},
      {"the location as an address writes it",
       Value::dictionary({{"worksID", Value(kWorks)},
                          {"location", Value("1," + std::to_string(secondOfOne) + ",0," +
                                             std::to_string(secondOfOne) + ",0")}}),
       1},
  };
  // Has to be stored before the first route() in the loop, since five of the seven rows are
  // answered by parameters that are either missing from the works or overruled only by this
  // position.
  currentRow(1002, saved, 0);
  Ref<LXDownloadManager> downloads = context->downloadManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    route(c.params);
    // The question is put to the delegate method directly, which gives the reader's choice without
    // laying out pages for every row of the table.
    std::optional<LXReaderExternalLocation> answer =
        controller->readerViewControllerShouldRestorePersistentExternalLocation(*controller);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->chapterIndex, c.chapter);
    // The rows with chapter id 1009 and with location 9 name places the works lacks and may start
    // a download. It has to end here, or it would replace the works' files under the next row.
    ASSERT_TRUE(pumpMainUntil([&] { return !downloads->isDownloadingWorksWithID(kWorks); }, 60));
  }
  // On screen: the chapter id's chapter, from its first page.
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1003)}}));
  EXPECT_EQ(chapterOnScreen(), 3u);
  EXPECT_EQ(indexPathPage(*page()), 0u);

  // A chapter whose first paragraph has no block id (its package is gone) still
  // opens at its first page.
  closeReader();
  const Ref<LXFileRouter>& router = context->fileManager()->router();
  std::error_code error;
  // Both the content and the cache go, because the blocks of a cached chapter could still be found
  // without its content. The error_code overload keeps a directory that isn't there from throwing;
  // the check that follows shows whether the block is really gone.
  fs::remove_all(*router->contentPathForWorksID(kWorks, 1003), error);
  fs::remove_all(*router->cachePathForWorksID(kWorks, 1003), error);
  route(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1003)}}));
  // The chapter index is known from the manifest while the block is not, so the answer names
  // chapter 3 and leaves the other four parts at not-found. A reader of this answer must accept a
  // chapter without a block and take it as the first page.
  EXPECT_EQ(controller->readerViewControllerShouldRestorePersistentExternalLocation(*controller),
            (LXReaderExternalLocation{3, kNone, kNone, kNone, kNone}));
  window->setRootViewController(controller);
  ASSERT_TRUE(settle());
  EXPECT_EQ(chapterOnScreen(), 3u);
  EXPECT_EQ(indexPathPage(*page()), 0u);
}

// A position from another device is offered and not taken: with no row of its own, this device
// opens at chapter 0 even though a newer place is known, and moves after the tap.
TEST_F(ExtendedReaderTest, OffersAnotherDevicesNewerPositionOnAnotherPage) {
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  const auto third = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 3));

  // Only another device's position: the book opens at its start and offers it.
  Ref<LXProgress> remote = remoteRow(1003, third, 0, -10);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(chapterOnScreen(), 0u);
  ASSERT_TRUE(controller->progressAlertController());
  // rfind with start position 0 can match at the very beginning alone, so this is a test for a
  // prefix. The page number that follows is left out because it depends on the layout.
  EXPECT_EQ(controller->progressAlertController()->title().rfind("You have already read to page ", 0), 0u)
      << controller->progressAlertController()->title();
  // A tap moves there and makes it this device's position.
  controller->readerAlertControllerDidClick(*controller->progressAlertController());
  // The move to the offered page takes time on the manual clock, so the clock is stepped while
  // waiting for chapter 3 to be on screen.
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        clock->advance(0.05);
        return chapterOnScreen() == 3u;
      },
      120));
  // After the tap the position belongs to this device: no remote one is left to offer, and the
  // current row names package 1003. If the remote row stayed, the next opening would offer the
  // place the reader is already at.
  EXPECT_FALSE(controller->progressManager()->remoteProgress());
  ASSERT_TRUE(controller->progressManager()->currentProgress());
  EXPECT_EQ(controller->progressManager()->currentProgress()->packageID(), 1003);
}

// A copy taken as a gift: the server's manifest names its giver and message,
// and the book opens on the message page, which stands before the text.
TEST_F(ExtendedReaderTest, ATakenGiftOpensOnItsMessagePage) {
  // Makes an API call look synchronous: both the success and the failure callback set done, so a
  // refused request ends the wait at once. It then returns a null value, and the caller's checks
  // on the reply fail.
  auto call = [&](const std::string& path, const Value& parameters) {
    std::optional<Value> answer;
    bool done = false;
    context->apiSession()->POST(
        path, parameters,
        [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          answer = reply;
          done = true;
        },
        [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    return answer.value_or(Value());
  };
  const Value pack = call("credit/purchase_gift", Value::dictionary({{"works_id", "1"},
                                                                     {"quantity", 1},
                                                                     {"event_id", "7"},
                                                                     {"message", "Read the garden first"}}));
  // stringIf() gives null when the reply has no such text; the description of the whole reply is
  // printed then, which shows what the server answered instead.
  const std::string* hash = pack["hash_code"].stringIf();
  ASSERT_TRUE(hash) << pack.description();
  // The gift was bought by the first user, whose name the book later shows as the giver. A second
  // user has to take it, so the session changes between the purchase and the take.
  ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
  ASSERT_TRUE(call("gifts/" + *hash + "/take", Value::Dictionary{}).isDictionary());
  // Downloaded once more under the second user, so that the installed manifest is the one with the
  // gift in it; the copy from SetUp() was fetched before there was a gift.
  ASSERT_NO_FATAL_FAILURE(download());
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(reader()->publication()->isGiftedPublication());
  EXPECT_EQ(reader()->publication()->publicationGiftSender(), "reader");
  EXPECT_EQ(reader()->publication()->publicationGiftMessage(), "Read the garden first");
  // The message page takes index 1, right after the beginning page at 0. In a gifted works the
  // text therefore starts later than index 1, and the numbers used elsewhere in these tests, where
  // chapter 1 is package 1001, don't hold.
  EXPECT_EQ(chapterOnScreen(), 1u);
  EXPECT_TRUE(LXReaderQorChapterIsEqual(reader()->chapterAtIndex(1).get(),
                                        LXReaderQorChapter::giftMessagePlaceholderChapter().get()));
}

// This device saved its place in chapter 1 after the app's clock had run
// three days ahead of the calendar (a script's waits); another device read on
// to chapter 3 a minute later by the calendar. Both are stamped by the
// calendar, so the other device's is the newer one, and it is offered.
TEST_F(ExtendedReaderTest, TheNewestPositionWinsHoweverFarThisDevicesClockRan) {
  // The app's clock starts at the calendar's time, as `qor app` starts it.
  ScopedCalendar calendar(clock->now());
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  const auto first = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 1));
  const auto third = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 3));
  // Moves the manual clock by 259200 s and leaves the calendar where it is. A row stamped with
  // this clock would lie three days ahead of the other device's row and win wrongly.
  clock->advance(3 * 86400);
  ASSERT_TRUE(currentRow(1001, first, 0));
  calendar.advance(60);
  // With T as the calendar's time at the save above, this row is stamped T + 60 and this device's
  // row T. The other device is newer by 60 s whatever the manual clock says.
  remoteRow(1003, third, 0, 0);
  ASSERT_NO_FATAL_FAILURE(open());
  // The reader still opens at its own place in chapter 1; the newer position shows up as an offer.
  EXPECT_EQ(chapterOnScreen(), 1u);
  ASSERT_TRUE(controller->progressAlertController());
  EXPECT_EQ(controller->progressAlertController()->title().rfind("You have already read to page ", 0), 0u);
  // The bar stands over the page's first lines on a ground of its own.
  EXPECT_EQ(controller->progressAlertController()->alertView()->backgroundColor()->alpha(), 1.0);
}

// This device read to chapter 3; another device's position in the database
// when the book opens, newer or older, on another page or the same.
struct RemotePositionCase {
  // Also the suffix of the generated test's name, so it must be unique and consist of letters,
  // digits and underscores.
  const char* what;
  bool onTheSamePage;
  double remoteAge;  // seconds older than this device's
  bool offers;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// Without it a struct is printed as its raw bytes.
void PrintTo(const RemotePositionCase& c, std::ostream* out) { *out << c.what; }

// Adds GetParam() to the reader fixture, so the parameterized test has the same helpers and the
// same SetUp() as the others.
class ExtendedReaderRemotePositionTest : public ExtendedReaderTest,
                                         public ::testing::WithParamInterface<RemotePositionCase> {};

TEST_P(ExtendedReaderRemotePositionTest, IsOfferedOnlyWhenNewerAndOnAnotherPage) {
  const RemotePositionCase& c = GetParam();
  // Sets the calendar for the whole test, so that both rows count from one moment. The row with
  // equal times depends on it: even a slight difference between the two stamps would make one of
  // them the newer.
  ScopedCalendar calendar(Date::now().timeIntervalSince1970());
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  const auto first = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 1));
  const auto third = static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 3));
  ASSERT_TRUE(currentRow(1003, third, 0));
  // The remote row's time is relative to the calendar's now; this device's is stamped now too.
  remoteRow(c.onTheSamePage ? 1003 : 1001, c.onTheSamePage ? third : first, 0, c.remoteAge);
  // Which row was written first plays no part, since the stamps decide. This device's own row puts
  // the reader in chapter 3 in all cases; they differ in whether the offer appears beside it.
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(chapterOnScreen(), 3u);
  EXPECT_EQ(controller->progressAlertController() != nullptr, c.offers);
}

// The offer needs both a strictly newer time and another page. The first row has both; the second
// lacks the other page, the third is not newer because its time is equal, and the fourth is ten
// seconds older.
constexpr RemotePositionCase kRemotePositions[] = {
    {"newer_another_page", false, -10, true},
    {"newer_the_same_page", true, -10, false},
    {"equal_times_count_as_this_devices", false, 0, false},
    {"older", false, 10, false},
};
INSTANTIATE_TEST_SUITE_P(ExtendedReaderTest, ExtendedReaderRemotePositionTest, ::testing::ValuesIn(kRemotePositions),
                         [](const ::testing::TestParamInfo<RemotePositionCase>& info) { return info.param.what; });

TEST_F(ExtendedReaderTest, AnOfferDuringTheControlCenterWaitsForItToHide) {
  Ref<LXExtendedReaderContext> probe = LXExtendedReaderContext::contextWithWorksID(kWorks);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(probe->publication()));
  open();
  // The control center is up before the other device's row exists, so the offer has to arise while
  // it covers the page.
  controller->setShowsControlCenter(true, false);
  remoteRow(1003, static_cast<int64_t>(probe->blockIDForParagraphAtIndex(0, 3)), 0, -10);
  // Runs the look-up of positions again by hand, because opening the reader has already done it
  // once without finding a remote row.
  controller->restorePersistentExternalLocation(false);
  ASSERT_TRUE(controller->progressAlertController());
  // The controller exists but is not visible: the offer is kept, not dropped. A caller therefore
  // can't conclude from a non-null controller that the bar is on screen.
  EXPECT_FALSE(controller->progressAlertController()->isVisible());
  controller->setShowsControlCenter(false, false);
  run(1);
  EXPECT_TRUE(controller->progressAlertController()->isVisible());
}

TEST_F(ExtendedReaderTest, SavesThePositionEveryMinuteAndWhenTheAppResigns) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1002)}}));
  Ref<LXProgressManager> progress = controller->progressManager();
  // Opening at a chapter id does not save a position by itself, so a row that appears below comes
  // from the timer.
  EXPECT_FALSE(progress->currentProgress());
  ASSERT_TRUE(controller->progressAutosavingTimer());
  // A tenth of the 60 s interval, which lets the system group the timer with others.
  EXPECT_DOUBLE_EQ(controller->progressAutosavingTimer()->tolerance(), 6.0);
  // With the 0.5 s that settle() spends after readiness this comes to about 59.5 s, still short of
  // a minute. The further 1.5 s below lead past it, so the two checks enclose the moment of the
  // save.
  run(59);
  EXPECT_FALSE(progress->currentProgress());
  run(1.5);
  ASSERT_TRUE(progress->currentProgress());
  EXPECT_EQ(progress->currentProgress()->packageID(), 1002);
  EXPECT_EQ(progress->currentProgress()->paragraphID(), static_cast<int64_t>(block(2, 0)));
  // The shelf shows how far the reader got.
  Ref<LXLocalShelfItem> item = context->shelfManager()->itemWithPublicationID(kWorks);
  ASSERT_TRUE(item && item->readingProgressPercentage());
  EXPECT_GT(*item->readingProgressPercentage(), 0.0);

  // Resigning stops the timer and saves where the reader is now.
  controller->readerView()->scrollToPageAtIndexPath(indexPathForPage(0, 3), false);
  pumpMainUntilIdle();
  // Brings the app into the active state first, so that the resignation that follows is a real
  // change of state.
  UIApplication::sharedApplication()->becomeActive();
  UIApplication::sharedApplication()->resignActive();
  pumpMainUntilIdle();
  // No timer may run while the app is inactive; becoming active has to make a new one, as the last
  // check shows, or a long session after a pause would go unsaved.
  EXPECT_FALSE(controller->progressAutosavingTimer());
  EXPECT_EQ(progress->currentProgress()->packageID(), 1003);
  UIApplication::sharedApplication()->becomeActive();
  pumpMainUntilIdle();
  EXPECT_TRUE(controller->progressAutosavingTimer());
}

// The beginning page has no paragraph that could be stored as a position, so no progress row may
// appear. The shelf still gets a fraction, and 0.0 counts as a value there, distinct from a works
// without one.
TEST_F(ExtendedReaderTest, APlaceholderPageSavesOnlyTheFraction) {
  open();
  ASSERT_EQ(chapterOnScreen(), 0u);  // the beginning page
  controller->lx_saveProgress();
  EXPECT_FALSE(controller->progressManager()->currentProgress());
  Ref<LXLocalShelfItem> item = context->shelfManager()->itemWithPublicationID(kWorks);
  ASSERT_TRUE(item && item->readingProgressPercentage());
  EXPECT_DOUBLE_EQ(*item->readingProgressPercentage(), 0.0);
}

TEST_F(ExtendedReaderTest, BookmarksUnderlinesAndAnnotationsGoToTheStoresAndComeBackOnThePages) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  // Starts and ends at offset 0: a bookmark marks a place and not a passage. The page asks with a
  // range, and the bookmark is found because its place lies inside it.
  const LXReaderExternalLocation point{1, b, 0, b, 0};
  // The page's location as the pages ask with it: the paragraph, whole.
  const LXReaderExternalLocation pageLocation{1, b, 0, b, 60};

  // A pull on the header adds one bookmark row.
  EXPECT_FALSE(controller->readerViewControllerHasBookmarkAtExternalLocation(*controller, pageLocation));
  controller->readerViewControllerDidAddBookmarkAtExternalLocation(*controller, point);
  // The store does its work after the call has returned, so the result is polled for. The same
  // holds for the underlines and annotations below.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return controller->readerViewControllerHasBookmarkAtExternalLocation(*controller, pageLocation); }, 30));
  EXPECT_EQ(DBDatabase::shared().count<LXBookmark>("worksID = ? AND deleted = 0", {Value(kWorks)}), 1);

  // Underline 0-40, then cancel 10-20: two rows, both shown on the page.
  auto underlineRows = [&] {
    return DBDatabase::shared().count<LXAnnotation>("worksID = ? AND deleted = 0 AND type = 0", {Value(kWorks)});
  };
  controller->readerViewControllerDidUnderlineExternalLocation(*controller, {1, b, 0, b, 40}, CGRectZero);
  ASSERT_TRUE(pumpMainUntil([&] { return underlineRows() == 1; }, 30));
  // A cut in the middle can't shorten one row, so the underline becomes two. Offsets count their
  // last character as included: 0-40 without 10-20 leaves 0-9 and 21-40.
  controller->readerViewControllerDidCancelUnderlineAtExternalLocation(*controller, {1, b, 10, b, 20}, CGRectZero);
  ASSERT_TRUE(pumpMainUntil([&] { return underlineRows() == 2; }, 30));
  // Deleted rows are left out of the count, since the store may mark the underline it replaces as
  // deleted instead of removing the row.
  EXPECT_EQ(DBDatabase::shared().count<LXAnnotation>("worksID = ? AND deleted = 0 AND type = 0", {Value(kWorks)}), 2);
  auto underlines = controller->readerViewControllerExternalLocationsForUnderlines(*controller, pageLocation);
  ASSERT_EQ(underlines.size(), 2u);
  // What stays ends just before the cut and starts just after it.
  EXPECT_EQ(underlines[0], (LXReaderExternalLocation{1, b, 0, b, 9}));
  EXPECT_EQ(underlines[1], (LXReaderExternalLocation{1, b, 21, b, 40}));

  // Two annotations of one passage: the card orders them by UUID.
  controller->didFinishComposingAnnotation({1, b, 5, b, 9}, "first", false);
  ASSERT_TRUE(pumpMainUntil([&] { return controller->currentHighlightedAnnotation() != nullptr; }, 30));
  // Clears the highlight of the first note. Otherwise the wait after the second would be satisfied
  // at once by the first, and the store might hold just one note when the count is checked.
  controller->readerViewControllerResetHighlightedAnnotation(*controller, false);
  controller->didFinishComposingAnnotation({1, b, 5, b, 9}, "second", true);
  ASSERT_TRUE(pumpMainUntil([&] { return controller->currentHighlightedAnnotation() != nullptr; }, 30));
  EXPECT_EQ(controller->numberOfAnnotations(), 2u);
  auto notes = controller->readerViewControllerAnnotationsAtExternalLocation(*controller, pageLocation);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->externalLocation(), (LXReaderExternalLocation{1, b, 5, b, 9}));
  Ref<LXAnnotation> one = DBDatabase::shared().find<LXAnnotation>(Value(notes[0]->annotationIdentifier()));
  Ref<LXAnnotation> two = DBDatabase::shared().find<LXAnnotation>(Value(notes[1]->annotationIdentifier()));
  ASSERT_TRUE(one && two);
  // UUIDs don't follow the order of creation, so the two are put in UUID order first; the checks
  // then hold whichever note got the smaller one.
  if (two->UUID() < one->UUID()) std::swap(one, two);
  EXPECT_EQ(controller->annotationAfterAnnotation(*one), two);
  EXPECT_EQ(controller->annotationBeforeAnnotation(*two), one);
  // At either end of the order there is no neighbour and the answer is null; the order does not
  // wrap around.
  EXPECT_FALSE(controller->annotationAfterAnnotation(*two));
  EXPECT_FALSE(controller->annotationBeforeAnnotation(*one));
  // The last written is highlighted; a reset clears it once.
  EXPECT_TRUE(controller->highlightedAnnotationInReaderViewController(*controller));
  // The return value says whether there was a highlight to clear, so the second call answers
  // false.
  EXPECT_TRUE(controller->readerViewControllerResetHighlightedAnnotation(*controller, true));
  EXPECT_FALSE(controller->readerViewControllerResetHighlightedAnnotation(*controller, true));

  // A tap on a badge presents the annotation, even named in lower case.
  std::string lower = one->UUID();
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can have.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  host->clearRequests();
  controller->readerViewControllerDidTapAnnotation(
      *controller, LXReaderAnnotation::initWithAnnotationIdentifier(lower, {1, b, 5, b, 9}));
  ASSERT_EQ(requestsOfKind("present").size(), 1u);
  EXPECT_EQ(requestsOfKind("present")[0].route, "/annotation/");
  // The lookup ignores the case of the identifier, and the highlight moves to the tapped note,
  // although the other one was written last.
  EXPECT_EQ(controller->currentHighlightedAnnotation(), one);

  // Delete asks first; "Delete" removes it.
  bool deleted = false;
  // The callback reports the outcome later, after the user has chosen; until then nothing is
  // deleted.
  controller->annotationCardDidDeleteAnnotation(one, [&](bool done) { deleted = done; });
  pumpMainUntilIdle();
  ASSERT_TRUE(UIAlertController::selectActionInWindow(*window, "Delete"));
  // The choice lands once the alert's fade ends.
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        clock->advance(0.05);
        return deleted;
      },
      30));
  EXPECT_EQ(controller->numberOfAnnotations(), 1u);
  // The deleted note was the highlighted one, so the highlight must go with it instead of pointing
  // to a note that no longer exists.
  EXPECT_FALSE(controller->currentHighlightedAnnotation());
}

TEST_F(ExtendedReaderTest, AnAnnotationSharedWhileOfflineIsStoredWithoutItsSharingAndSaysSo) {
  open();
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  const std::string failure =
      "Failed to share annotation, please check your network connectivity and try again later.";
  Ref<ZKNetworkReachability> reachability = ZKNetworkReachability::sharedReachability();
  // Stops the monitor, so that the real network of the machine can't overwrite the flags that the
  // cases set.
  reachability->setMonitoring(false);
  struct Case {
    const char* note;
    uint32_t flags;  // 0: not known to be reachable
    // What the user chose to share, against what the stored note keeps as still to be shared in
    // the next field. Offline, 3 becomes 0: the note itself is kept, but no sharing is left behind
    // to happen later.
    uint64_t items;
    uint64_t stored;
    bool says;
  } cases[] = {
      {"offline, shared", 0, 3, 0, true},
      {"on Wi-Fi, shared", 0x2, 3, 3, false},
      {"offline, not shared", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // Back to the not-known state at the start of each case, so that the flags of the Wi-Fi case
    // don't carry over into the one after it.
    reachability->_resetReachabilityFlags();
    if (c.flags) reachability->_updateReachabilityFlags(c.flags);
    bool dismissed = false;
    controller->didFinishComposingAnnotation({1, b, 5, b, 9}, c.note, false, c.items, [&] { dismissed = true; });
    // Read straight after the call and before any pump: the message comes up at once, while the
    // note is still being stored. The last bar in the list is taken as the one this call added.
    auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
    EXPECT_EQ(!bars.empty() && bars.back()->title() == failure, c.says);
    ASSERT_TRUE(pumpMainUntil([&] { return dismissed; }, 30));
    // Found by its text, so each case needs a note text of its own.
    Ref<LXAnnotation> stored = DBDatabase::shared().first<LXAnnotation>("note = ?", {Value(c.note)});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pendingSocialSharingItems(), c.stored);
    ASSERT_TRUE(controller->currentHighlightedAnnotation());
    EXPECT_EQ(controller->currentHighlightedAnnotation()->UUID(), stored->UUID());
    run(2);  // the bars fade out
    // No bar may be left, or the next case would find this case's message at the end of the list
    // and take it for its own.
    EXPECT_TRUE(LXReaderOneShotAlertController::oneShotAlertControllers().empty());
  }
}

TEST_F(ExtendedReaderTest, ARouteAnnotationOpensOnlyWhenItNamesALiveAnnotationOfTheWorks) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  controller->didFinishComposingAnnotation({1, b, 5, b, 9}, "a note", false);
  ASSERT_TRUE(pumpMainUntil([&] { return controller->currentHighlightedAnnotation() != nullptr; }, 30));
  const std::string UUID = controller->currentHighlightedAnnotation()->UUID();
  // Another works' annotation, written straight to the store.
  Ref<LXAnnotation> foreign =
      LXLocalAnnotationManager::managerWithWorksID(2)->createNoteWithPackageID(1001, 101, 0, 101, 3, "elsewhere", 0);
  // This note is in the same database under works 2. A lookup by UUID alone would find it, so the
  // refusal in the table shows that the reader compares the works as well.
  ASSERT_TRUE(foreign);
  struct Case {
    const char* what;
    Value annotation;
    bool presents;
  } cases[] = {
      {"a stored annotation of the works", Value(UUID), true},
      {"null", Value(), false},
      {"a UUID nobody stored", Value("00000000-0000-0000-0000-000000000000"), false},
      {"another works' annotation", Value(foreign->UUID()), false},
      {"a number", Value(7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The annotation is looked at when a reader opens, so each case needs a fresh one. The
    // requests are cleared after the old reader has closed, so that nothing it asks for on the way
    // out is counted.
    closeReader();
    host->clearRequests();
    open(Value::dictionary({{"worksID", Value(kWorks)}, {"annotation", c.annotation}}));
    const auto presented = requestsOfKind("present");
    EXPECT_EQ(!presented.empty() && presented[0].route == "/annotation/", c.presents);
  }
}

TEST_F(ExtendedReaderTest, ASessionChangeOpensTheNewUsersStores) {
  open();
  // Keeping the old manager alive makes the comparison below meaningful: had it been freed, a new
  // manager could sit at the same address.
  Ref<LXProgressManager> before = controller->progressManager();
  // Signing in again closes the user's database and opens it anew.
  context->setApiSession(nullptr);
  pumpMainUntilIdle();
  // The user is the same as before, so what changes is the database and not the name. The stores
  // must be replaced even then, because the old ones belong to the database that was closed.
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(DBDatabase::shared().isOpen());
  // Posted by the test itself; the reader answers within the post, which is why the checks follow
  // without a pump.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  ASSERT_TRUE(controller->progressManager());
  EXPECT_NE(controller->progressManager(), before);
  // A manager counts as current when it belongs to the database that is open now. Writes through
  // one that is not would miss the new session's stores.
  EXPECT_TRUE(controller->progressManager()->isCurrent());
  EXPECT_TRUE(controller->localAnnotationManager()->isCurrent());
}

TEST_F(ExtendedReaderTest, AGalleryWorksShowsAndTakesNoUnderlines) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  const LXReaderExternalLocation pageLocation{1, b, 0, b, 60};
  auto underlineRows = [&] {
    return DBDatabase::shared().count<LXAnnotation>("worksID = ? AND type = 0", {Value(kWorks)});
  };
  // Stores an underline while the works is still an ordinary book, so the empty answer below comes
  // from the works' identity and not from an empty store.
  controller->readerViewControllerDidUnderlineExternalLocation(*controller, {1, b, 0, b, 40}, CGRectZero);
  ASSERT_TRUE(pumpMainUntil([&] { return underlineRows() == 1; }, 30));
  // A copy of the manifest is changed and then set back on the works; editing the copy alone would
  // have no effect.
  Value manifest = *reader()->works()->manifest();
  manifest.set("identities", Value(uint64_t{LXWorks::kIdentityGallery}));
  reader()->works()->setManifest(manifest);
  EXPECT_TRUE(controller->readerViewControllerExternalLocationsForUnderlines(*controller, pageLocation).empty());
  EXPECT_TRUE(controller->readerViewControllerAnnotationsAtExternalLocation(*controller, pageLocation).empty());
  // Refused at once, before any store work.
  controller->readerViewControllerDidUnderlineExternalLocation(*controller, {1, b, 50, b, 60}, CGRectZero);
  pumpMainUntilIdle();
  // Still the one from before. The count takes in deleted rows too, so a row that was written and
  // then undone would also show.
  EXPECT_EQ(underlineRows(), 1);
}

TEST_F(ExtendedReaderTest, FollowsOnlyItsOwnWorksDownloads) {
  open();
  std::vector<std::pair<std::string, const void*>> posted;
  auto center = NSNotificationCenter::defaultCenter();
  // Its address serves as the observer's identity; the value is not used. The handler writes to a
  // local list by reference, so the observer has to be removed before this function ends.
  int token = 0;
  for (const char* name : {LXReaderLoadingProgressDidFinishNotification, LXReaderLoadingProgressDidFailNotification})
    center->addObserver(
        &token, [&](const Ref<NSNotification>& n) { posted.emplace_back(n->name(), n->object().get()); }, name);
  Ref<NSProgress> progress = NSProgress::discreteProgressWithTotalUnitCount(10);
  auto post = [&](const char* name, uint64_t works) {
    // The works id travels in the dictionary of plain values and the progress in the separate map
    // of objects, the two places from which the reader takes them.
    center->postNotification(NSNotification::create(name, nullptr,
                                                    Value::dictionary({{LXDownloadWorksIDUserInfoKey, Value(works)}}),
                                                    {{LXDownloadProgressUserInfoKey, progress}}));
  };
  post(LXDownloadDidFinishNotification, 2);
  post(LXDownloadDidFailNotification, 2);
  EXPECT_TRUE(posted.empty());
  post(LXDownloadDidFinishNotification, kWorks);
  post(LXDownloadDidFailNotification, kWorks);
  // One notification for each post with the reader's works, received within the post. The object
  // passed on is the download's own progress, so a loading view can tell which loading has ended.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], std::make_pair(std::string(LXReaderLoadingProgressDidFinishNotification),
                                      static_cast<const void*>(progress.get())));
  EXPECT_EQ(posted[1].first, LXReaderLoadingProgressDidFailNotification);
  center->removeObserver(&token);

  // A finished loading binds a fresh context of the same works.
  Ref<LXReaderContext> before = controller->context();
  controller->readerViewControllerDidFinishLoading(*controller);
  EXPECT_NE(controller->context(), before);
  EXPECT_EQ(controller->worksID(), kWorks);
}

TEST_F(ExtendedReaderTest, AForcedDownloadRemovesTheVersionsAndCachesAndDownloadsAgain) {
  open();
  const Ref<LXFileRouter>& router = context->fileManager()->router();
  // The open reader may make a chapter's cache directory again at once, so a
  // file in it stands for the cache.
  std::vector<std::string> files;
  // Three files for each of the three packages make nine: the content version, the version beside
  // the download, and a file in the cache. If a version were left, the chapter could pass for up
  // to date and not be fetched again.
  for (uint64_t package : {1001, 1002, 1003}) {
    files.push_back(*router->contentVersionPathForWorksID(kWorks, package));
    files.push_back(*router->contentDownloadPathForWorksID(kWorks, package) + ".ver");
    files.push_back(*router->cachePathForWorksID(kWorks, package) + "/stale");
  }
  for (const std::string& file : files) {
    fs::create_directories(fs::path(file).parent_path());
    // A file that the install has already written is left as it is; the missing ones get dummy
    // text, so that all nine exist before the forced download.
    if (!fs::exists(file)) writeTextFile(file, "x");
  }
  Ref<NSProgress> progress =
      controller->readerViewControllerDidDownloadPurchasable(*controller, reader()->publication(), 0);
  EXPECT_TRUE(progress);
  // Checked before the main queue is pumped, because the new download writes version files again
  // as it goes on.
  for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(context->downloadManager()->isDownloadingWorksWithID(kWorks));
  // Lets the download end, so that it doesn't run on into the teardown.
  pumpMainUntil([&] { return !context->downloadManager()->isDownloadingWorksWithID(kWorks); }, 60);
}

TEST_F(ExtendedReaderTest, AsksForARatingAfterFiveMinutesOfReading) {
  // The values go to run() and so are seconds on the manual clock, 300 being five minutes. With
  // the time spent in settle() the first session lasts about 299.5 s and stays below the limit,
  // while the second passes it.
  for (double minutes : {299.0, 300.0}) {
    SCOPED_TRACE(minutes);
    host->clearRequests();
    open();
    run(minutes);
    // The question is asked when the session ends, not when the five minutes are reached, so the
    // reader has to leave the window before the requests are counted.
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
    EXPECT_EQ(requestsOfKind("review-alert").size(), minutes >= 300 ? 1u : 0u);
    drainReaderRendering();
  }
}

// The notes screen as a later layer makes it: the reader hands it the block
// that brings a picked note back.
class PickingNotesScreen : public UIViewController, public LXNotesScreen {
 public:
  uint64_t worksID() const override { return kWorks; }
  // Keeps the reader's block, so that the test can call it at the moment a user would tap a note.
  void setDidSelectExternalLocation(ExternalLocationHandler handler) override { pick = std::move(handler); }
  ExternalLocationHandler pick;
};

// Answers the notes route with a real screen and leaves the other routes to the base host. The
// screen is kept in a member, because the reader is not asked to give it back.
class NotesRoutingHost : public LXExtendedReaderHost {
 public:
  Ref<UIViewController> matchRoute(const std::string& route, const Value& params) override {
    if (route != "/notes/") return LXExtendedReaderHost::matchRoute(route, params);
    notes = std::make_shared<PickingNotesScreen>();
    return notes;
  }
  Ref<PickingNotesScreen> notes;
};

TEST_F(ExtendedReaderTest, ANotePickedOnTheNotesScreenTakesTheReaderThere) {
  auto notesHost = std::make_shared<NotesRoutingHost>();
  // Takes the place of the fixture's host and must do so before the reader asks for one. The
  // fixture's host member gets none of this reader's requests.
  LXNeighbours::registerClass(LXExtendedReaderHost::kClassName, [notesHost] { return notesHost; });
  open();
  controller->setShowsControlCenter(true);
  controller->readerViewControllerDidClickNotesButton(*controller);
  ASSERT_TRUE(notesHost->notes);
  // Calling an empty std::function throws, so the block is checked first.
  ASSERT_TRUE(notesHost->notes->pick);
  run(1);
  EXPECT_EQ(controller->presentedViewController(), notesHost->notes);
  const uint64_t second = block(2, 1);
  ASSERT_NE(second, kNone);
  // Calls back with the first paragraph location of a note in chapter 2. The reader has to do
  // three things at once: dismiss the notes screen, hide the control center and turn to the
  // passage.
  notesHost->notes->pick(LXReaderExternalLocation{2, second, 0, second, 0}, Value());
  run(1);
  EXPECT_FALSE(controller->presentedViewController());
  EXPECT_FALSE(controller->showsControlCenter());
  EXPECT_EQ(chapterOnScreen(), 2u);
}

TEST_F(ExtendedReaderTest, RoutesTheLinkedScreens) {
  open();
  host->clearRequests();
  // On a scale of five stars the values come to 0.5, 2.5 and 4, and the halves are expected to go
  // up, which gives 1, 3 and 4. The lowest drag thus still yields one star and not zero.
  for (auto [value, stars] : {std::pair{0.1f, 1u}, {0.5f, 3u}, {0.8f, 4u}}) {
    controller->readerViewControllerDidRateWithValue(*controller, value);
    auto presented = requestsOfKind("present");
    ASSERT_FALSE(presented.empty());
    // The host goes on recording over the loop, so the latest request is the one this rating
    // caused.
    EXPECT_EQ(presented.back().route, "/review/add/");
    EXPECT_EQ(presented.back().params["rating"].asUInt64(), stars) << value;
  }
  controller->readerViewControllerDidClickInformationButton(*controller);
  ASSERT_FALSE(requestsOfKind("push").empty());
  EXPECT_EQ(requestsOfKind("push").back().route, "/profile/");
  controller->readerViewControllerDidClickNotesButton(*controller);
  EXPECT_EQ(requestsOfKind("present").back().route, "/notes/");
  controller->readerViewControllerDidClickCommentsButton(*controller);
  EXPECT_EQ(requestsOfKind("present").back().route, "/review_list/");
  EXPECT_EQ(requestsOfKind("present").back().params["title"].string(), "The Harbour and the Garden");

  // The selection menu's Note and Typo on chapter 1's title.
  const LXReaderExternalLocation title{1, 100, 0, 100, 10};
  EXPECT_TRUE(controller->readerViewControllerDidAnnotateAtExternalLocation(*controller, title, {}));
  EXPECT_EQ(requestsOfKind("present").back().route, "/annotation/add/");
  EXPECT_TRUE(controller->readerViewControllerDidReportErratumAtExternalLocation(*controller, title, {}));
  EXPECT_EQ(requestsOfKind("present").back().route, "/erratum/");
  // The passage covers offsets 0 to 10 of the title with the last one included. That is eleven
  // characters, just the length of "The Harbour"; with the end left out the last letter would be
  // missing.
  EXPECT_EQ(requestsOfKind("present").back().params["content"].string(), "The Harbour");

  // Links: the web and mail only.
  for (const char* url : {"https://example.org/a", "mailto:someone@example.org", "tel:123", "app-settings:", ""})
    controller->readerViewControllerDidOpenURL(*controller, url);
  auto opened = requestsOfKind("url");
  // Five addresses are tried and two get through. The phone and settings schemes and the empty
  // text are dropped without a request to the host.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].route, "https://example.org/a");
  EXPECT_EQ(opened[1].route, "mailto:someone@example.org");
}

TEST_F(ExtendedReaderTest, DefineShowsTheDictionaryScreenOverTheReader) {
  open();
  auto analytics = LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
  ASSERT_TRUE(analytics);
  analytics->clear();
  // The selection menu's Define row, as the reader's selection offers it.
  auto& menu = dynamic_cast<LXReaderStandInSelectionMenu&>(*LXReaderScreenNeighbours::selectionMenu());
  // The menu reports the chosen row to its listener. With the reader as listener, choosing the row
  // below takes the same path as a tap in the app.
  menu.setListener(controller);
  menu.setAuxiliaryItems(LXReaderScreenMenuAuxiliaryItems{{2, "harbours"}});
  menu.presentFromRect({}, controller->view(), false);
  menu.selectAuxiliaryItem(0);
  run(1);
  auto library = std::dynamic_pointer_cast<UIReferenceLibraryViewController>(controller->presentedViewController());
  ASSERT_TRUE(library);
  EXPECT_EQ(library->term(), "harbours");
  ASSERT_FALSE(library->definitions().empty());
  // The term is an inflected form and the entry found is its base form, while the screen and the
  // analytics keep the term as it was selected.
  EXPECT_EQ(library->definitions()[0].headword, "harbour");
  EXPECT_EQ(library->presentingViewController(), controller);
  std::vector<LXRecordingAnalytics::Event> events = analytics->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "reader_define_terminology");
  EXPECT_EQ(events.back().trackingInfo["terminology"].string(), "harbours");

  // Done brings the reader back; an empty term shows nothing and logs nothing.
  library->topViewController()->navigationItem()->rightBarButtonItem()->sendAction();
  run(1);
  EXPECT_FALSE(controller->presentedViewController());
  // Emptied so that the last check sees events of the empty term alone and not the one recorded
  // above.
  analytics->clear();
  controller->readerViewControllerDidDefineTerminology(*controller, "");
  run(1);
  EXPECT_FALSE(controller->presentedViewController());
  EXPECT_TRUE(analytics->events().empty());
}

// --- Sharing and copying

// The reader's share answers, as the selection menu, the image viewer, the
// control center and the annotation card call them (the phone: sheets come
// from the host, which presents them from the reader or what it shows).
class ExtendedReaderSharingTest : public ExtendedReaderTest {
 protected:
  // The bars are cleared first because their fading needs the manual clock, which the base's
  // TearDown() resets. A bar left in the shared list would show up in the next test.
  void TearDown() override {
    clearBars();
    ExtendedReaderTest::TearDown();
  }

  // The installed works as a column: composite and serial, its cover on the test server.
  void becomeColumn() {
    // The manifest is changed on disk, since the next reader reads it from there. The change lasts
    // for the rest of the test, so cases with an ordinary book have to come before the call, and
    // no reader may be open during it.
    const std::string path = *context->fileManager()->router()->manifestPathForWorksID(kWorks);
    std::optional<Value> manifest = NSJSONSerialization::JSONObjectWithData(Data::contentsOfFile(path));
    ASSERT_TRUE(manifest && manifest->isDictionary());
    manifest->set("identities", Value(136));
    manifest->set("cover", Value(server->baseURL() + "/static/popup_coupon.png"));
    ASSERT_TRUE(Data(*NSJSONSerialization::dataWithJSONObject(*manifest)).writeToFile(path));
    // A held works keeps the manifest it read; the last reader's loads let go of it soon after it closed.
    ASSERT_TRUE(pumpMainUntil([] { return !LXWorks::worksIfCachedWithID(kWorks); }, 10));
  }

  // Lets the bars shown so far leave.
  void clearBars() {
    // The progress HUD is dismissed by hand; the one-shot bars go by themselves as their time runs
    // out.
    LXSimpleProgressHUD::dismiss();
    // The steps add up to 2.51 s. They are separate because the end of one stage, such as the fade
    // in, sets the timer of the next, which a single jump could not reach.
    for (double step : {0.5, 1.5, 0.5, 0.01}) {
      clock->advance(step);
      pumpMainUntilIdle();
    }
  }

  Ref<ZKActivityViewController> sheetOver(const Ref<UIViewController>& presenter) const {
    // Null when nothing is presented or when it is not a share sheet, so a test can use the result
    // for "nothing was shared" as well.
    return std::dynamic_pointer_cast<ZKActivityViewController>(presenter->presentedViewController());
  }
  template <class Item>
  Ref<Item> itemOf(const Ref<ZKActivityViewController>& sheet) const {
    // A sheet that is missing, holds more than one item or holds an item of another type gives
    // null, and the ASSERT in the test then stops it.
    if (!sheet || sheet->activityItems().size() != 1) return nullptr;
    return std::dynamic_pointer_cast<Item>(sheet->activityItems()[0]);
  }
  void dismissSheet(const Ref<UIViewController>& presenter) {
    presenter->dismissViewControllerAnimated(false, nullptr);
    pumpMainUntilIdle();
  }
  // Whether a bar with the title is up (the bars come in no order).
  bool showsBar(const std::string& title) const {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == title) return true;
    return false;
  }
};

TEST_F(ExtendedReaderSharingTest, SharesASelectedPassageWithItsCharactersEndIncluded) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  // The expected text is worked out with the end included, so offsets 0 to 9 take in ten
  // characters. A range that left the end out would give nine and differ from what the reader
  // shares.
  const NSRange range = controller->worksContext()->locationRangeWithReaderExternalLocation({1, b, 0, b, 9}, true);
  const std::optional<std::string> expected = reader()->charactersWithRange(range, 1);
  ASSERT_TRUE(expected && !expected->empty());

  EXPECT_TRUE(controller->readerViewControllerDidRecommendExternalLocation(*controller, {1, b, 0, b, 9},
                                                                            CGRectMake(20, 40, 10, 10)));
  auto item = itemOf<_LXExtendedReaderUnderlineActivityItemSource>(sheetOver(controller));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->content(), *expected);
  EXPECT_EQ(item->externalLocation(), (LXReaderExternalLocation{1, b, 0, b, 9}));
  EXPECT_EQ(item->themeStyle(), ZKThemeStyleLight);
  dismissSheet(controller);

  // A passage of no characters or of an unknown block shares nothing.
  for (const LXReaderExternalLocation& nothing :
       {LXReaderExternalLocation{1, b, 9, b, 3}, LXReaderExternalLocation{1, 999999, 0, 999999, 4}}) {
    // The delegate answers true though nothing is presented: the request counts as handled. The
    // first location runs backwards from 9 to 3 and has no characters; the second names a block
    // the works does not have.
    EXPECT_TRUE(controller->readerViewControllerDidRecommendExternalLocation(*controller, nothing, CGRectZero));
    EXPECT_FALSE(controller->presentedViewController());
  }
}

TEST_F(ExtendedReaderSharingTest, CopiesTheDisplayStringOfAPassageOrSaysItFailed) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  const LXReaderExternalLocation passage{1, b, 0, b, 9};
  const std::optional<std::string> shown = controller->worksContext()->displayStringWithExternalLocation(passage, true);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(controller->readerViewControllerDidCopyExternalLocation(*controller, passage, CGRectZero));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(),
            LXReaderPassageCopyText(*shown, reader()->publication()->publicationAuthor(),
                                    reader()->publication()->publicationTitle(),
                                    reader()->publication()->publicationURL()));
  EXPECT_TRUE(showsBar("Copy succeeded"));
  clearBars();
  ASSERT_FALSE(showsBar("Copy succeeded"));

  // A known text on the pasteboard shows whether the failing copy leaves it alone; an emptied
  // pasteboard would be a loss to the user.
  UIPasteboard::generalPasteboard()->setString("before");
  EXPECT_TRUE(
      controller->readerViewControllerDidCopyExternalLocation(*controller, {1, 999999, 0, 999999, 4}, CGRectZero));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "before");
  EXPECT_TRUE(showsBar("Could not copy"));
}

TEST_F(ExtendedReaderSharingTest, AnIllustrationIsSharedFromTheViewerWithItsChapterOnlyInAColumn) {
  struct Case {
    bool column;
    // ~0ull stands for no chapter: in an ordinary book the illustration is shared as part of the
    // works, in a column with the id of the package, 1002 for chapter 2.
    uint64_t chapterID;
  };
  // The ordinary book comes first, because becomeColumn() rewrites the installed manifest and
  // there is no way back within the test.
  for (const Case& c : {Case{false, ~0ull}, Case{true, 1002}}) {
    SCOPED_TRACE(c.column);
    if (c.column) becomeColumn();
    open();
    // The image viewer over the reader, its share button inside a bar.
    auto viewer = std::make_shared<UIViewController>();
    controller->presentViewController(viewer, false);
    pumpMainUntilIdle();
    auto bar = UIView::create(CGRectMake(0, 500, 320, 44));
    auto button = UIView::create(CGRectMake(270, 5, 40, 30));
    // The button sits inside the bar and not directly in the viewer's view, so its frame is not in
    // the view's coordinates, and the screen that shows it has to be found by way of its
    // ancestors.
    bar->addSubview(button);
    viewer->view()->addSubview(bar);
    const uint64_t image = block(2, 0);
    controller->readerViewControllerDidRecommendImageWithBlockID(*controller, image, 2, *button, CGPointZero);
    // The sheet is looked for over the viewer: a controller that is already presenting can't
    // present a second screen, so the reader has to put the sheet on top of what it shows.
    auto item = itemOf<_LXExtendedReaderIllusActivityItemSource>(sheetOver(viewer));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->paragraphID(), image);
    EXPECT_EQ(item->chapterID(), c.chapterID);
    EXPECT_EQ(item->works()->ID(), kWorks);
    dismissSheet(viewer);
    dismissSheet(controller);
    closeReader();
  }
}

TEST_F(ExtendedReaderSharingTest, TheShareButtonSharesTheColumnChapterOnceItsColumnAndCoverCameElseTheWorks) {
  auto button = UIView::create(CGRectMake(10, 10, 40, 40));
  // Taps the share button in whichever reader is open now and returns the shared item, or null if
  // no sheet came up. The sheet is dismissed afterwards, so the next tap finds the reader free.
  auto share = [&]() -> Ref<LXStandInShareItem> {
    controller->view()->addSubview(button);
    controller->readerViewControllerDidClickRecommendButton(*controller, *button, CGPointZero);
    auto item = itemOf<LXStandInShareItem>(sheetOver(controller));
    if (item) dismissSheet(controller);
    return item;
  };

  // A book: the works.
  open();
  Ref<LXStandInShareItem> works = share();
  ASSERT_TRUE(works);
  EXPECT_EQ(works->kind(), "works");
  EXPECT_EQ(works->arguments()["worksID"].asUInt64(), kWorks);
  EXPECT_EQ(works->arguments()["abstract"], Value());
  closeReader();

  // A column whose id the server does not give: the network error, nothing shared.
  becomeColumn();
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  // Waits for the cover, so that the missing column id is the one thing that holds the sharing
  // back. Checked earlier, the refusal could be due to either.
  ASSERT_TRUE(pumpMainUntil([&] { return controller->publicationCoverImage() != nullptr; }, 30));
  EXPECT_EQ(controller->columnID(), ~0ull);
  EXPECT_FALSE(share());
  EXPECT_TRUE(showsBar("Failed to share publication, please check your network connectivity and try again later."));
  closeReader();

  // With its column id: the chapter on screen.
  PublisherServer::ScriptedReply column;
  // The scripted reply adds the column id, given as text in the body and expected as the number
  // 502 in the reader. Its count leaves room for several requests to the same path.
  column.method = "GET";
  column.path = "/api/v2/works/1";
  column.body = R"({"id": 1, "title": "The Harbour and the Garden", "column_id": "502"})";
  column.count = 10;
  server->scriptReply(column);
  // Opened at chapter id 1001, the chapter on screen, which is the one that the shared item must
  // name.
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  // Both parts arrive from the server independently, so the test waits until both are there before
  // it taps.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return controller->columnID() == 502 && controller->publicationCoverImage() != nullptr; }, 30));
  Ref<LXStandInShareItem> chapter = share();
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->kind(), "compositeChapter");
  EXPECT_EQ(chapter->arguments()["chapterID"].asUInt64(), 1001u);
  EXPECT_EQ(chapter->arguments()["columnID"].asUInt64(), 502u);
  EXPECT_EQ(chapter->arguments()["hasPublicationCoverImage"], Value(true));
  EXPECT_EQ(chapter->arguments()["publicationSerial"], Value(true));
  EXPECT_EQ(chapter->arguments()["publicationTitle"].string(), reader()->publication()->publicationTitle());

  // The session's end drops both.
  closeReader();
}

TEST_F(ExtendedReaderSharingTest, TheAnnotationCardSharesTheAnnotationAndItsLink) {
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(1001)}}));
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  controller->didFinishComposingAnnotation({1, b, 5, b, 9}, "worth it", true);
  ASSERT_TRUE(pumpMainUntil([&] { return controller->currentHighlightedAnnotation() != nullptr; }, 30));
  Ref<LXAnnotation> annotation = controller->currentHighlightedAnnotation();
  // Frees the reader of whatever the note left on screen, because it can present one screen at a
  // time and the card comes next.
  dismissSheet(controller);

  auto card = std::make_shared<UIViewController>();
  controller->presentViewController(card, false);
  pumpMainUntilIdle();
  controller->annotationCardDidShareAnnotation(*card, annotation, CGRectMake(10, 10, 30, 30));
  // The sheet goes over the card and not over the reader, which is busy presenting the card.
  auto sheet = sheetOver(card);
  auto item = itemOf<_LXExtendedReaderAnnotationActivityItemSource>(sheet);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->annotation(), annotation);
  EXPECT_EQ(item->externalLocation(), (LXReaderExternalLocation{1, b, 5, b, 9}));
  EXPECT_EQ(item->worksContext(), controller->worksContext());

  // Any earlier bar is removed and its absence checked, so the message at the end can come only
  // from the copy made through the sheet.
  clearBars();
  ASSERT_FALSE(showsBar("Copy succeeded"));
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypeCopyToPasteboard));
  // The activity runs once the sheet has gone.
  for (int i = 0; i < 20; ++i) {
    clock->advance(0.1);
    pumpMainUntilIdle();
  }
  EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), LXExtendedReaderAnnotationURL(*annotation));
  EXPECT_TRUE(showsBar("Copy succeeded"));
}

TEST_F(ExtendedReaderSharingTest, TheFirstSessionShowsTheIntroductionOnceAndNeverAfterItWasDismissed) {
  auto overlays = [&] {
    size_t count = 0;
    for (const Ref<UIView>& subview : controller->view()->subviews())
      if (std::dynamic_pointer_cast<LXExtendedReaderIntroductionView>(subview)) ++count;
    return count;
  };
  // The default outlives a test, so it is removed to make this the first session whatever ran
  // before.
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
  open();
  ASSERT_EQ(overlays(), 1u);
  // Another session of the same screen adds none while the first is there.
  controller->readerViewControllerDidFinishReading(*controller);
  // Ends and starts a session by hand without taking the view away, so the first overlay is still
  // in place when the second session looks whether to add one.
  controller->readerViewControllerWillStartReading(*controller);
  EXPECT_EQ(overlays(), 1u);
  closeReader();

  // Stands for a user who dismissed the introduction in an earlier run; a new reader must then
  // open without it.
  NSUserDefaults::standardUserDefaults()->setBool(true, LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
  open();
  EXPECT_EQ(overlays(), 0u);
}

// --- A storage that takes no writes

// The annotation sheet as a later layer makes it: it holds what the user typed
// and hands it over when Done is tapped.
class TypedSheet : public UIViewController, public LXAnnotationSheetScreen {
 public:
  void setWorksContext(const Ref<LXWorksContext>&) override {}
  const LXReaderExternalLocation& externalLocation() const override { return passage; }
  bool isComposing() const override { return true; }
  std::string content() override { return text; }
  // No sharing is chosen, so storing the note does not depend on the network and a failure comes
  // from the storage alone.
  uint64_t selectedSocialSharingBarItems() override { return 0; }
  uint64_t contentsVisibility() override { return 2; }
  // The handler is kept and not used up, because the test taps Done twice: once while the storage
  // refuses and once when it has room again.
  void setDidFinishComposingAnnotationHandler(std::function<void()> handler) override { done = std::move(handler); }

  LXReaderExternalLocation passage{};
  std::string text;
  std::function<void()> done;
};

class SheetRoutingHost : public LXExtendedReaderHost {
 public:
  Ref<UIViewController> matchRoute(const std::string& route, const Value& params) override {
    // Routes other than the annotation sheet go to the base host, so the rest of the reader
    // behaves as in the other tests.
    if (route != "/annotation/add/") return LXExtendedReaderHost::matchRoute(route, params);
    sheet = std::make_shared<TypedSheet>();
    return sheet;
  }
  Ref<TypedSheet> sheet;
};

// The ways in which the reader writes to the database. The test runs each of them against a
// storage that refuses.
enum class WriteRoad { underline, noteFromTheSheet, bookmarkAdded, bookmarkRemoved, positionOnLeaving, shelfFraction };

const char* nameOf(WriteRoad road) {
  // There is no default branch, so a compiler can warn when a new road has no name. The return
  // after the switch covers values outside the enumeration.
  switch (road) {
    case WriteRoad::underline: return "underline";
    case WriteRoad::noteFromTheSheet: return "note from the sheet";
    case WriteRoad::bookmarkAdded: return "bookmark added by a pull";
    case WriteRoad::bookmarkRemoved: return "bookmark removed by a pull";
    case WriteRoad::positionOnLeaving: return "reading position on leaving the reader";
    case WriteRoad::shelfFraction: return "shelf percentage";
  }
  return "";
}

using UnsavedCase = std::tuple<WriteRoad, FaultySQLiteStorage::Fault>;

class ExtendedReaderUnsavedTest : public ExtendedReaderTest, public ::testing::WithParamInterface<UnsavedCase> {
 protected:
  void SetUp() override {
    ExtendedReaderTest::SetUp();
    // Replaces the host registered by the base's SetUp(), which therefore has to run first.
    LXNeighbours::registerClass(LXExtendedReaderHost::kClassName, [this] { return sheetHost; });
    // The storage bar is shared by the whole process, so one left over from another test would be
    // taken for this test's.
    LXStorageFaultBar::dismiss();
  }
  void TearDown() override {
    // The fault is lifted before anything closes, since leaving the reader saves the position
    // again and a refused save would bring up a new bar during the teardown.
    storage.setFault(FaultySQLiteStorage::Fault::none);
    LXStorageFaultBar::dismiss();
    run(1);
    ExtendedReaderTest::TearDown();
  }

  static const char* causeOf(FaultySQLiteStorage::Fault fault) {
    // Two faults are used in the cases: a full disk maps to its own text, and read-only falls to
    // the other branch, the text for a storage that can't be written.
    return describeStorageFault(fault == FaultySQLiteStorage::Fault::diskFull ? StorageFault::diskFull
                                                                               : StorageFault::notWritable);
  }

  // The alert bars in the window, wherever they stand.
  size_t barsInWindow() const {
    size_t bars = 0;
    // Walks the whole view tree with a list of views still to visit. Bars that are faded out but
    // still attached are not counted, because their alpha is 0.
    std::vector<Ref<UIView>> pending{window};
    while (!pending.empty()) {
      Ref<UIView> view = pending.back();
      pending.pop_back();
      if (dynamic_cast<LXReaderAlertView*>(view.get()) && view->alpha() > 0) ++bars;
      for (const Ref<UIView>& sub : view->subviews()) pending.push_back(sub);
    }
    return bars;
  }
  // The storage bar is shown, in this window, naming the cause.
  bool barNames(const std::string& cause) const {
    const Ref<LXReaderAlertController>& bar = LXStorageFaultBar::controller();
    // The window is compared too: a controller can call itself visible while its view hangs on a
    // screen that has left the window, and then the user would see nothing.
    return bar->isVisible() && bar->alertView()->window() == window.get() &&
           bar->title().find(cause) != std::string::npos;
  }
  bool waitForBar(const std::string& cause) {
    return pumpMainUntil(
        [&] {
          clock->advance(0.05);
          return barNames(cause);
        },
        30);
  }

  int64_t rows(const char* table, const std::string& clause) {
    const std::vector<Value::Dictionary> found = DBDatabase::shared().query(
        std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE worksID = ? AND " + clause, {Value(kWorks)});
    // -1 when the query gives no row at all, so that a failed query is not mistaken for a count of
    // 0. The clause "1" is true for every row and so counts all rows of the works.
    return found.empty() ? -1 : found.front().at("n").asInt64();
  }
  std::optional<double> storedFraction() {
    // Reads the column from the database and not from the shelf item, since an item in memory
    // could hold a fraction that was never stored. A missing row and a null both count as no
    // value.
    const std::vector<Value::Dictionary> found = DBDatabase::shared().query(
        "SELECT readingProgressPercentage AS f FROM LXLocalShelfItem WHERE publicationID = ?", {Value(kWorks)});
    if (found.empty() || found.front().at("f").isNull()) return std::nullopt;
    return found.front().at("f").asDouble();
  }

  // A member, so it is constructed before SetUp() and outlives TearDown(). It passes writes
  // through until a test sets a fault.
  FaultySQLiteStorage storage;
  Ref<SheetRoutingHost> sheetHost = std::make_shared<SheetRoutingHost>();
};

TEST_P(ExtendedReaderUnsavedTest, AChangeTheStorageRefusesIsUndoneAndToldWithItsCause) {
  const auto [road, fault] = GetParam();
  SCOPED_TRACE(std::string(nameOf(road)) + ", " + describeFault(fault));
  const std::string cause = causeOf(fault);
  // Chapter id 0 is not in the manifest and no position is saved, so the shelf case opens on the
  // beginning page, where a save touches the fraction alone. The others open at chapter 1.
  open(Value::dictionary({{"worksID", Value(kWorks)}, {"chapterID", Value(road == WriteRoad::shelfFraction ? 0 : 1001)}}));
  const uint64_t b = longParagraph();
  ASSERT_NE(b, kNone);
  const LXReaderExternalLocation point{1, b, 0, b, 0};
  const LXReaderExternalLocation pageLocation{1, b, 0, b, 60};
  auto hasBookmark = [&] { return controller->readerViewControllerHasBookmarkAtExternalLocation(*controller, pageLocation); };
  // The bookmark to be removed must be stored while the storage still takes writes.
  if (road == WriteRoad::bookmarkRemoved) {
    controller->readerViewControllerDidAddBookmarkAtExternalLocation(*controller, point);
    ASSERT_TRUE(pumpMainUntil(hasBookmark, 30));
  }
  const std::optional<double> fractionBefore = storedFraction();
  Ref<UIViewController> front = std::make_shared<UIViewController>();

  // Set once the reader is open and settled, so the refused write is the one the road makes and
  // not one from the opening.
  storage.setFault(fault);
  switch (road) {
    case WriteRoad::underline:
      controller->readerViewControllerDidUnderlineExternalLocation(*controller, {1, b, 0, b, 40}, CGRectZero);
      ASSERT_TRUE(waitForBar(cause));
      EXPECT_EQ(rows("LXAnnotation", "type = 0"), 0);
      // The page must agree with the database: an underline drawn ahead of the write has to be
      // taken back when the write fails.
      EXPECT_TRUE(controller->readerViewControllerExternalLocationsForUnderlines(*controller, pageLocation).empty());
      break;
    case WriteRoad::noteFromTheSheet: {
      controller->readerViewControllerDidAnnotateAtExternalLocation(*controller, {1, b, 5, b, 9}, CGRectZero);
      Ref<TypedSheet> sheet = sheetHost->sheet;
      ASSERT_TRUE(sheet && sheet->done);
      run(1);
      // The test fills in the sheet as a user would, after the reader has made and presented it;
      // the reader reads the passage and the text when Done is called.
      sheet->passage = {1, b, 5, b, 9};
      sheet->text = "a thought worth keeping";
      sheet->done();
      ASSERT_TRUE(waitForBar(cause));
      run(1);
      EXPECT_EQ(rows("LXAnnotation", "type = 1"), 0);
      // The sheet stays up with the text; Done once there is room keeps it.
      EXPECT_EQ(controller->presentedViewController(), sheet);
      EXPECT_EQ(sheet->content(), "a thought worth keeping");
      storage.setFault(FaultySQLiteStorage::Fault::none);
      sheet->done();
      ASSERT_TRUE(pumpMainUntil(
          [&] {
            clock->advance(0.05);
            return !controller->presentedViewController();
          },
          30));
      // (The sync it starts may already have brought the server's copy.)
      EXPECT_GE(rows("LXAnnotation", "type = 1 AND note = 'a thought worth keeping'"), 1);
      break;
    }
    case WriteRoad::bookmarkAdded:
      controller->readerViewControllerDidAddBookmarkAtExternalLocation(*controller, point);
      ASSERT_TRUE(waitForBar(cause));
      EXPECT_EQ(rows("LXBookmark", "1"), 0);
      EXPECT_FALSE(hasBookmark());
      break;
    case WriteRoad::bookmarkRemoved:
      controller->readerViewControllerDidRemoveBookmarkAtExternalLocation(*controller, point);
      ASSERT_TRUE(waitForBar(cause));
      EXPECT_EQ(rows("LXBookmark", "deleted = 0"), 1);
      // The removal is undone on the page as well: the row is still there undeleted and the reader
      // still reports the bookmark.
      EXPECT_TRUE(hasBookmark());
      break;
    case WriteRoad::positionOnLeaving: {
      // Moves to the first page of chapter 2, so the position to be saved differs from the chapter
      // the reader was opened at.
      controller->readerView()->scrollToPageAtIndexPath(indexPathForPage(0, 2), false);
      pumpMainUntilIdle();
      const uint64_t chapter = chapterOnScreen();
      drainReaderRendering();
      window->setRootViewController(front);
      // The bar goes with the reader and comes back over the screen in front.
      ASSERT_TRUE(waitForBar(cause));
      EXPECT_EQ(LXStorageFaultBar::controller()->alertView()->superview(), front->view());
      run(1);
      EXPECT_EQ(barsInWindow(), 1u);
      // Nothing was stored, so the place found on reopening below can come only from memory.
      EXPECT_EQ(rows("LXProgress", "1"), 0);
      // For the rest of the run the reader opens where it was left.
      LXStorageFaultBar::dismiss();
      run(1);
      // A new controller with no chapter in its route. It has no row to go by, so the position
      // must be kept outside the reader that was left.
      open();
      EXPECT_EQ(chapterOnScreen(), chapter);
      drainReaderRendering();
      window->setRootViewController(front);
      run(1);
      // The second refusal for the same position is silent, so a user who goes in and out of the
      // reader is not told again and again.
      EXPECT_FALSE(LXStorageFaultBar::controller()->isVisible()) << "told once";
      // Once there is room the position is stored on leaving.
      storage.setFault(FaultySQLiteStorage::Fault::none);
      window->setRootViewController(controller);
      ASSERT_TRUE(settle());
      drainReaderRendering();
      window->setRootViewController(front);
      pumpMainUntilIdle();
      // The position kept in memory is written at last: package 1002 is chapter 2, where the
      // reader was left before the storage had room.
      EXPECT_EQ(rows("LXProgress", "packageID = 1002"), 1);
      // Leaves before the check at the end, which asks for one bar: this road ends with the
      // storage working and no bar on screen.
      return;
    }
    case WriteRoad::shelfFraction:
      ASSERT_EQ(chapterOnScreen(), 0u);
      controller->lx_saveProgress();
      ASSERT_TRUE(waitForBar(cause));
      // The fraction is compared with the one read before the fault, which may be no value at all.
      EXPECT_EQ(storedFraction(), fractionBefore);
      break;
  }
  // Every other road ends with its one bar up.
  run(1);
  // Exactly one: a refused change must not be told by two bars, for instance by the storage bar
  // and by one of the action itself.
  EXPECT_EQ(barsInWindow(), 1u);
}

// Six roads with two faults each make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    WriteRoads, ExtendedReaderUnsavedTest,
    ::testing::Combine(::testing::Values(WriteRoad::underline, WriteRoad::noteFromTheSheet, WriteRoad::bookmarkAdded,
                                         WriteRoad::bookmarkRemoved, WriteRoad::positionOnLeaving,
                                         WriteRoad::shelfFraction),
                       ::testing::Values(FaultySQLiteStorage::Fault::diskFull, FaultySQLiteStorage::Fault::readOnly)));

}  // namespace
