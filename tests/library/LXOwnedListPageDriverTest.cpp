/*
 * Checks the link between the owned-works page and the app: the scripts the driver sends to the
 * page, and what it does with the links the page sends back. No web view is involved, since the
 * driver hands its scripts to a closure that stores them in a list. Shelf changes and download
 * progress reach the page partly at once and partly on a later turn of main, so tests pump the
 * queue before reading batched scripts. Several clear the list first, to see only what their own
 * step caused.
 */
#include "library/LXOwnedListPageDriver.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/LXAppContext.h"
#include "data/LXDownloadManager.h"
#include "data/LXDownloadOperation.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/UserDatabaseFixture.h"
#include "tests/library/ScriptReading.h"

namespace {

// The works id in the user info is what links a progress to its row in the page. With the default
// total of 1000, ten completed units make one percent.
Ref<NSProgress> downloadProgress(uint64_t worksID, int64_t total = 1000) {
  auto progress = NSProgress::discreteProgressWithTotalUnitCount(total);
  progress->setUserInfoObject(Value(worksID), LXDownloadProgressWorksIDUserInfoKey);
  return progress;
}

// Holds a shelf on a temporary user database and a driver bound to it. The driver finds running
// downloads through the `running` map, so a test simulates one by adding an entry.
class LXOwnedListPageDriverTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    shelf = LXLocalShelfManager::create(database);
    driver = LXOwnedListPageDriver::create([this](const std::string& script) { scripts.push_back(script); },
                                           [this](uint64_t id) -> Ref<NSProgress> {
                                             auto found = running.find(id);
                                             return found == running.end() ? nullptr : found->second;
                                           });
    driver->setTemplateURL("file:///templates/owned-list.html");
    driver->bindShelfManager(shelf);
    // The driver sends nothing until the page counts as loaded, so without this the tests would
    // see no scripts.
    driver->setWebViewLoaded(true);
  }
  void TearDown() override {
    // The driver goes first because its closures use this fixture; the pump then runs what it left
    // on the main queue while the shelf and the database still exist.
    driver.reset();
    pumpMainUntilIdle();
    shelf.reset();
    UserDatabaseFixture::TearDown();
  }
  // Puts a works on the shelf in a state and lets the notifications pass.
  void put(uint64_t id, uint64_t state) {
    // The state is saved through updateItem, whose notifications may make the driver send scripts.
    // Pumping and then clearing keeps those out of the test's own expectations.
    auto item = shelf->addItemWithPublicationID(id);
    ASSERT_TRUE(item);
    item->setState(state);
    ASSERT_TRUE(shelf->updateItem(item));
    pumpMainUntilIdle();
    scripts.clear();
  }
  // A works missing from the shelf gives UINT64_MAX, which is none of the states used here.
  uint64_t stateOf(uint64_t id) {
    auto item = shelf->itemWithPublicationID(id);
    return item ? item->state() : UINT64_MAX;
  }

  Ref<LXLocalShelfManager> shelf;
  Ref<LXOwnedListPageDriver> driver;
  std::vector<std::string> scripts;
  std::map<uint64_t, Ref<NSProgress>> running;
};

TEST_F(LXOwnedListPageDriverTest, TheRenderScriptSetsTheSixVariablesAndHandsOverTheWorksIntact) {
  // The ids come both as number and as string. The titles hold what could break a quoted script
  // argument: a closing script tag, an apostrophe, a backslash, U+2028 and a NUL. The NUL is added
  // as a separate string because a literal would end at it.
  Value::Array works = {
      Value::dictionary({{"id", 12}, {"title", "</script><img src=x onerror=alert(1)>"}}),
      Value::dictionary({{"id", "34"}, {"title", std::string("it's\xE2\x80\xA8line\\two") + std::string(1, '\0') + "end"}}),
  };
  std::string script = LXOwnedListPageDriver::renderScript(*LXAppContext::sharedContext()->router(), works, true, false);
  const std::string prefix =
      "window.works_uri='qor:///profile/?worksID=works_id';"
      "window.review_uri='qor://modal/review/?id=review_id&title=works_title&worksID=works_id';"
      "window.my_notes_uri='qor://modal/notes/?worksID=works_id';"
      "window.add_review_uri='qor://modal/review/add/?worksID=works_id';"
      "window.download_uri='qor://purchased_view/download?worksID=works_id';"
      "window.load_more_uri='qor://purchased_view/load_more';renderList('";
  ASSERT_EQ(script.substr(0, prefix.size()), prefix);
  // The tail is 18 characters long. The first flag picks 'html' over 'append', and the second is
  // passed on as the last argument.
  EXPECT_EQ(script.substr(script.size() - 18), "', 'html', false);");
  auto arguments = quotedArguments(script, "renderList");
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[1], "html");
  // Reading the argument back and parsing it tests the escaping by its result: the works must be
  // equal to those that went in, whatever form the escapes take.
  auto parsed = hvk_objectFromJSONString(arguments[0]);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, Value(works));
  // No raw line terminator reaches the script's source.
  EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(LXOwnedListPageDriver::renderScript(*LXAppContext::sharedContext()->router(), {}, false, true)
                .substr(prefix.size()),
            "[]', 'append', true);");
}

TEST_F(LXOwnedListPageDriverTest, ARenderIsFollowedByOneStatusBatch) {
  put(34, LXLocalShelfItemStateDownloading);
  put(35, LXLocalShelfItemStateDownloaded);
  put(36, LXLocalShelfItemStatePaused);
  put(37, LXLocalShelfItemStateError);
  put(38, LXLocalShelfItemStatePending);
  // 7 is not a known state; the page is told 'error' for it.
  put(39, 7);
  Value::Array works;
  // Covers each way an id can turn out: 12 is not on the shelf and is offered as 'download', "
  // 35\n" is trimmed to 35, and "x1" is not a number and gets no status at all.
  for (Value id : {Value(12), Value(34), Value(" 35\n"), Value(36), Value(37), Value(38), Value(39), Value("x1")})
    works.push_back(Value::dictionary({{"id", id}}));
  driver->render(works, true, true);
  // The order matters: the list is rendered first, so the rows exist when the status calls address
  // them.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find("renderList("), std::string::npos);
  EXPECT_EQ(scripts[1],
            "changeStatus('12', 'download');changeStatus('34', 'downloading');changeStatus('35', 'downloaded');"
            "changeStatus('36', 'pause');changeStatus('37', 'error');changeStatus('38', 'pending');"
            "changeStatus('39', 'error');");
}

TEST_F(LXOwnedListPageDriverTest, NothingReachesThePageBeforeItLoaded) {
  driver->setWebViewLoaded(false);
  driver->render({Value::dictionary({{"id", 1}})}, true, false);
  driver->changeWorksView(LXOwnedListViewModeList);
  driver->toggleEditMode();
  driver->observeProgress(downloadProgress(1));
  put(2, LXLocalShelfItemStatePaused);
  EXPECT_TRUE(scripts.empty());
  // Calls made before loading are dropped, not stored: the list below holds only the three scripts
  // requested from here on.
  driver->setWebViewLoaded(true);
  driver->changeWorksView(LXOwnedListViewModeList);
  driver->changeWorksView(LXOwnedListViewModeCover);
  driver->toggleEditMode();
  EXPECT_EQ(scripts, (std::vector<std::string>{"changeWorksView('list-view');", "changeWorksView('detail-view');",
                                               "toggleEditMode();"}));
}

TEST_F(LXOwnedListPageDriverTest, ADownloadActionTogglesEachWorksAndThePageGetsOneBatch) {
  put(34, LXLocalShelfItemStateDownloading);
  driver->performDownloadAction("qor://purchased_view/download?worksID=12,34");
  // Works 12 was not on the shelf; the action adds it as pending. Both states change at once,
  // while the page hears of them on the next turn, in a single script.
  EXPECT_EQ(stateOf(12), LXLocalShelfItemStatePending);
  EXPECT_EQ(stateOf(34), LXLocalShelfItemStatePaused);
  pumpMainUntilIdle();
  EXPECT_EQ(scripts, (std::vector<std::string>{"changeStatus('12', 'pending');changeStatus('34', 'pause');"}));
}

TEST_F(LXOwnedListPageDriverTest, ADownloadActionMovesEachStateByTheTable) {
  struct Case {
    uint64_t state;
    uint64_t after;
  } cases[] = {
      {LXLocalShelfItemStateDownloaded, LXLocalShelfItemStateDownloaded},
      {LXLocalShelfItemStatePending, LXLocalShelfItemStatePaused},
      {LXLocalShelfItemStateDownloading, LXLocalShelfItemStatePaused},
      {LXLocalShelfItemStatePaused, LXLocalShelfItemStatePending},
      {LXLocalShelfItemStateError, LXLocalShelfItemStatePending},
      {9, 9},  // unknown: logged and left alone
  };
  uint64_t id = 100;
  // Each case gets an id of its own, so no state carries over from the case before.
  for (const Case& c : cases) {
    put(id, c.state);
    driver->performDownloadAction("qor://purchased_view/download?worksID=" + std::to_string(id));
    EXPECT_EQ(stateOf(id), c.after) << "from state " << c.state;
    ++id;
  }
}

TEST_F(LXOwnedListPageDriverTest, OnlyWholeDecimalIdsAreRead) {
  // " 7 " is trimmed to 7 and "+8" is read as 8. The last id is the largest 64-bit value and still
  // fits, while the one ending in 616 is one too many. That one, "7a", "-1" and the empty entry
  // are skipped without stopping the rest, which leaves three items.
  driver->performDownloadAction(
      "qor://purchased_view/download?worksID=%207%20,7a,-1,18446744073709551616,,+8,18446744073709551615");
  EXPECT_EQ(stateOf(7), LXLocalShelfItemStatePending);
  EXPECT_EQ(stateOf(8), LXLocalShelfItemStatePending);
  EXPECT_EQ(stateOf(18446744073709551615ull), LXLocalShelfItemStatePending);
  EXPECT_EQ(shelf->items().size(), 3u);
  driver->performDownloadAction("qor://purchased_view/download");
  driver->performDownloadAction("qor://purchased_view/download?worksID=");
  EXPECT_EQ(shelf->items().size(), 3u);
}

TEST_F(LXOwnedListPageDriverTest, ProgressIsSentAsARoundedClampedPercentage) {
  auto progress = downloadProgress(12);
  // 376 of 1000 is 37.6 percent, rounded to 38. Observing sends the current value at once, without
  // waiting for a change.
  progress->setCompletedUnitCount(376);
  driver->observeProgress(progress);
  EXPECT_EQ(scripts.back(), "updateDownloadProgress('12', 38);");
  // A negative total means the size is unknown, and the percentage is then 0. The 1700 of 1000
  // below would be 170 and is capped at 100.
  auto unknown = downloadProgress(13, -1);
  driver->sendProgress(unknown);
  EXPECT_EQ(scripts.back(), "updateDownloadProgress('13', 0);");
  auto over = downloadProgress(14);
  over->setCompletedUnitCount(1700);
  driver->sendProgress(over);
  EXPECT_EQ(scripts.back(), "updateDownloadProgress('14', 100);");
  // Observed once, however often it becomes active.
  driver->observeProgress(progress);
  // Works 13 and 14 were only sent, never observed, so one progress remains.
  EXPECT_EQ(driver->numberOfObservedProgresses(), 1u);
}

TEST_F(LXOwnedListPageDriverTest, AnotherThreadsChangeArrivesOnceOnMain) {
  auto progress = downloadProgress(12);
  driver->observeProgress(progress);
  // Drops the script that observing sent straight away, leaving only what the worker causes.
  scripts.clear();
  std::thread worker([progress] {
    progress->setCompletedUnitCount(250);
    progress->setCompletedUnitCount(500);
  });
  worker.join();
  // The worker has finished, yet nothing has been sent: scripts run only on main, which has not
  // had its turn. Both changes then merge into one script with the latest value, 500 of 1000, and
  // the 25 percent in between is never sent.
  EXPECT_TRUE(scripts.empty());
  pumpMainUntilIdle();
  EXPECT_EQ(scripts, (std::vector<std::string>{"updateDownloadProgress('12', 50);"}));
}

TEST_F(LXOwnedListPageDriverTest, TheDriverMayGoWhileAnotherThreadReports) {
  auto progress = downloadProgress(12);
  driver->observeProgress(progress);
  std::thread worker([progress] {
    for (int i = 0; i < 1000; ++i) progress->setCompletedUnitCount(i);
  });
  // The driver is destroyed while the worker may still be reporting. The worker holds its own
  // reference to the progress, so that object outlives the driver, and the test passes by reaching
  // its end.
  driver.reset();
  worker.join();
  pumpMainUntilIdle();
  SUCCEED();
}

TEST_F(LXOwnedListPageDriverTest, ARunningDownloadsPercentageFollowsItsStateOnTheNextTurn) {
  auto progress = downloadProgress(12);
  progress->setCompletedUnitCount(500);
  running[12] = progress;
  // The status goes out at once and the percentage a turn later, so the page has the row's state
  // before its progress. Works 12 is not on the shelf, hence 'download', although a progress is
  // running.
  driver->sendStatusBatch({Value(12)});
  EXPECT_EQ(scripts, (std::vector<std::string>{"changeStatus('12', 'download');"}));
  pumpMainUntilIdle();
  EXPECT_EQ(scripts.back(), "updateDownloadProgress('12', 50);");
}

TEST_F(LXOwnedListPageDriverTest, ProgressNotificationsStartAndStopObserving) {
  auto progress = downloadProgress(12);
  // The start notification carries the progress in its user info, whereas the stop notification
  // carries it as its object.
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadProgressDidBecomeActiveNotification, nullptr, {}, {{LXDownloadProgressUserInfoKey, progress}}));
  EXPECT_EQ(driver->numberOfObservedProgresses(), 1u);
  NSNotificationCenter::defaultCenter()->postNotificationName(LXDownloadProgressWillResignActiveNotification, progress);
  EXPECT_EQ(driver->numberOfObservedProgresses(), 0u);
  scripts.clear();
  progress->setCompletedUnitCount(10);
  pumpMainUntilIdle();
  EXPECT_TRUE(scripts.empty());
}

TEST_F(LXOwnedListPageDriverTest, DownloadsRunningWhenTheShelfIsBoundAreObserved) {
  put(12, LXLocalShelfItemStateDownloading);
  // The entry must exist before the new driver is bound, because binding looks up the downloads
  // already under way. The fixture's own driver was bound in SetUp, when the shelf was still
  // empty, so a second one is needed here.
  running[12] = downloadProgress(12);
  auto other = LXOwnedListPageDriver::create([](const std::string&) {},
                                             [this](uint64_t id) { return running.count(id) ? running[id] : nullptr; });
  other->bindShelfManager(shelf);
  EXPECT_EQ(other->numberOfObservedProgresses(), 1u);
}

// The template loads without a tap; other addresses act only when tapped, and only in the main
// frame. Scheme and host are compared without regard to case, and an unknown purchased_view path
// is ignored instead of being opened.
TEST_F(LXOwnedListPageDriverTest, OnlyLinksTheUserTappedInThePageAct) {
  struct Case {
    const char* url;
    bool mainFrame;
    bool linkClicked;
    LXOwnedListNavigation expected;
  } cases[] = {
      {"file:///templates/owned-list.html", true, false, LXOwnedListNavigation::LoadTemplate},
      {"qor://purchased_view/download?worksID=1", true, true, LXOwnedListNavigation::Download},
      {"QOR://Purchased_View/download?worksID=1", true, true, LXOwnedListNavigation::Download},
      {"qor://purchased_view/load_more", true, true, LXOwnedListNavigation::LoadMore},
      {"qor://purchased_view/other", true, true, LXOwnedListNavigation::Ignore},
      {"qor://purchased_view/download?worksID=1", true, false, LXOwnedListNavigation::Ignore},
      {"qor://purchased_view/download?worksID=1", false, true, LXOwnedListNavigation::Ignore},
      {"qor:///profile/?worksID=1", true, true, LXOwnedListNavigation::Open},
      {"http://example.invalid/", true, true, LXOwnedListNavigation::Open},
      {"http://example.invalid/", true, false, LXOwnedListNavigation::Ignore},
      {"file:///etc/passwd", true, true, LXOwnedListNavigation::Open},
  };
  for (const Case& c : cases)
    EXPECT_EQ(driver->navigationForURL(c.url, c.mainFrame, c.linkClicked), c.expected) << c.url;
}

TEST_F(LXOwnedListPageDriverTest, TenThousandWorksRenderInOneEvaluationPerPage) {
  Value::Array works;
  for (uint64_t id = 1; id <= 10000; ++id) works.push_back(Value::dictionary({{"id", id}}));
  for (size_t page = 0; page < works.size(); page += 20) {
    Value::Array slice(works.begin() + page, works.begin() + page + 20);
    // Only the first page replaces the list; the others are appended. The last one starts at 9980,
    // and 9980 + 20 is no longer below 10000, so it reports that no more will follow.
    driver->render(slice, page == 0, page + 20 < works.size());
  }
  EXPECT_EQ(scripts.size(), 1000u);  // a render and a status batch per page
  // The last batch starts with the last page's first works, 9981. The 30 characters end right
  // after the word download.
  EXPECT_EQ(scripts.back().substr(0, 30), "changeStatus('9981', 'download");
}

}  // namespace
