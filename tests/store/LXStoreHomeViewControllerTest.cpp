/*
 * Drives the store home screen against a publisher and checks its paging, its error view and the
 * rules for showing its tab strip. A test starts a load on a tab, waits for that tab's loading
 * flag to clear, then reads the paging state, the scripts meant for the page and the requests the
 * server saw. The device profile decides the slice size, so tests that count sections fix it
 * before making the screen. The strip tests at the end need no server.
 */
#include "store/home/LXStoreHomeViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/LXNeighbours.h"
#include "foundation/ZKRandomElement.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/TempDir.h"

namespace {

// The store home's paging and strip rules against the publisher; its pages
// are not drawn here (no window), so the tests read the scripts handed to
// them and the requests sent.
class LXStoreHomeViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
  }

  // No window asks for the view here, so it is loaded by hand before a tab is used.
  Ref<LXStoreHomeViewController> makeScreen() {
    auto screen = LXStoreHomeViewController::create();
    screen->loadViewIfNeeded();
    return screen;
  }
  // Runs until the tab has no load in flight.
  void settle(const LXStoreHomeViewController& screen, uint64_t tab) {
    // The flag clears after a failed load as well, so this serves both outcomes. A timed-out
    // ASSERT leaves only this helper: the failure is recorded and the calling test goes on.
    ASSERT_TRUE(pumpMainUntil([&] { return !screen.paging(tab).loading; }));
    pumpMainUntilIdle();
  }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
};

TEST_F(LXStoreHomeViewControllerTest, APageOfSevenSectionsInSlicesOfFiveOnAPhone) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto screen = makeScreen();
  screen->lx_loadTab(0);
  settle(*screen, 0);
  // The start is where the next slice begins: 5 after the first slice, then 7 after the two
  // sections left, which equals the total and ends the paging.
  EXPECT_EQ(screen->paging(0).start, 5u);
  EXPECT_EQ(screen->paging(0).total, 7u);
  screen->lx_loadNextSliceOfTab(0);
  settle(*screen, 0);
  EXPECT_EQ(screen->paging(0).start, 7u);
  // The page is complete: no further request.
  screen->lx_loadNextSliceOfTab(0);
  settle(*screen, 0);
  auto asked = storeRequests(*server, "store/index");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].query, (std::map<std::string, std::string>{{"name", "origin_works"}, {"start", "0"}, {"limit", "5"}}));
  EXPECT_EQ(asked[1].query.at("start"), "5");

  const auto& scripts = screen->evaluatedScripts(0);
  ASSERT_EQ(scripts.size(), 2u);
  // Searching backwards from position 0 can match only at 0, so this tests how the script begins.
  // The page's globals come with the first slice; the second script begins straight with the
  // render call.
  EXPECT_EQ(scripts[0].rfind("window.works_uri='qor:///profile/?title=works_title&worksID=works_id';"
                             "window.category_uri='qor://modal/store/category/?__src=StoreHome%3AIndie%3Acontent';"
                             "renderSections('",
                             0),
            0u)
      << scripts[0];
  EXPECT_EQ(scripts[1].rfind("renderSections('", 0), 0u);
}

TEST_F(LXStoreHomeViewControllerTest, ATabletAsksTenAtATime) {
  ScopedDeviceProfile pad("ipad");
  auto screen = makeScreen();
  screen->lx_loadTab(1);
  settle(*screen, 1);
  // 10 of the 12 sections are in, so a further slice would begin at 10.
  EXPECT_EQ(screen->paging(1).start, 10u);
  EXPECT_EQ(screen->paging(1).total, 12u);
  EXPECT_EQ(storeRequests(*server, "store/index")[0].query.at("limit"), "10");
}

// Real time the server takes over a slice that a refresh overtakes.
constexpr double kLateSliceSeconds = 1.0;

TEST_F(LXStoreHomeViewControllerTest, ARefreshDropsTheSliceInFlight) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto screen = makeScreen();
  screen->lx_loadTab(1);
  settle(*screen, 1);
  // The slice's request reaches the server before the refresh is asked: a
  // busy machine may not have sent it yet, and the refresh would then drop it
  // unsent or take its late reply in its place.
  server->scriptReply(scriptedGET("store/index", 200, R"({"widget_list": [{"title": "late"}], "total": 12})", {},
                                  kLateSliceSeconds));
  screen->lx_loadNextSliceOfTab(1);
  // No scripted reply left means the server has taken up the slice's request, while the delay
  // holds its answer back. The next check confirms that the tab is still waiting for it.
  ASSERT_TRUE(pumpMainUntil([&] { return server->scriptedRepliesLeft() == 0; }));
  ASSERT_TRUE(screen->paging(1).loading);
  screen->lx_loadTab(1, LXStoreHomeLoadTypeRefresh);
  // The three requests are the first slice, the overtaken one and the refresh. The count shows
  // that the refresh was sent and the flag that its load has ended, so both are needed.
  ASSERT_TRUE(pumpMainUntil([&] { return storeRequests(*server, "store/index").size() == 3 && !screen->paging(1).loading; }));
  pumpMainUntilIdle();
  for (const auto& script : screen->evaluatedScripts(1)) EXPECT_EQ(script.find("late"), std::string::npos);
  // One script from the first slice and one from the refresh. The start is back at 5 and not 10,
  // since the refresh began the page again.
  EXPECT_EQ(screen->evaluatedScripts(1).size(), 2u);
  EXPECT_EQ(screen->paging(1).start, 5u);
}

TEST_F(LXStoreHomeViewControllerTest, FailedSlicesWithinTwoSecondsShowOneMessage) {
  ScopedManualClock clock;
  ScopedDeviceProfile phone("iphone-4.7");
  auto screen = makeScreen();
  screen->lx_loadTab(1);
  settle(*screen, 1);
  // The messages are read from the class and not from this screen, so only the growth from here on
  // is compared.
  size_t before = LXStoreHomeViewController::hudMessages().size();
  // The waits add up: the failures come at 0, 1.5 and 2.5 s. The last is only 1 s after the silent
  // one, yet it shows, so the two seconds run from the last message shown and not from the last
  // failure.
  for (double wait : {0.0, 1.5, 1.0}) {
    clock.advance(wait);
    server->scriptReply(scriptedGET("store/index", 500, "{}"));
    screen->lx_loadNextSliceOfTab(1);
    settle(*screen, 1);
  }
  // At 0 and 2.5 s: the one at 1.5 s fell within two seconds of the first.
  EXPECT_EQ(LXStoreHomeViewController::hudMessages().size() - before, 2u);
  // A failed slice does not move the start, so the next try asks for the same sections.
  EXPECT_EQ(screen->paging(1).start, 5u);
}

TEST_F(LXStoreHomeViewControllerTest, AFailedFirstLoadShowsTheErrorView) {
  auto screen = makeScreen();
  // The status is 200 but the total is missing, which counts as a failed load.
  server->scriptReply(scriptedGET("store/index", 200, R"({"widget_list": []})"));
  screen->lx_loadTab(2);
  settle(*screen, 2);
  EXPECT_TRUE(screen->webViews()[2]->isShowingErrorView());
  EXPECT_TRUE(screen->evaluatedScripts(2).empty());
}

class LXStoreHomeUnreadableTest : public LXStoreHomeViewControllerTest,
                                  public ::testing::WithParamInterface<FailedReply> {};

// Sections that are all there yet none of which could be drawn are a failed
// load, never a page of empty sections; the error view's retry draws the tab.
TEST_P(LXStoreHomeUnreadableTest, ShowTheErrorViewAndItsRetryDrawsTheTab) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto screen = makeScreen();
  // The first tab is random, so its index is read once and used throughout.
  const uint64_t tab = screen->selectedTab();
  if (GetParam().afterAGoodReply) {
    // Another store home first, the same tab drawn; a screen picks its first tab by chance.
    auto first = makeScreen();
    first->lx_loadTab(tab);
    settle(*first, tab);
    ASSERT_EQ(first->paging(tab).start, 5u);
  }
  // The unreadable rows go into a reply that is otherwise complete, with a total of 7, so the rows
  // alone can make the load fail.
  server->scriptReply(scriptedGET("store/index", 200, R"({"total": 7, "widget_list": )" + GetParam().body + "}"));
  screen->lx_loadTab(tab);
  settle(*screen, tab);
  EXPECT_TRUE(screen->webViews()[tab]->isShowingErrorView());
  EXPECT_TRUE(screen->evaluatedScripts(tab).empty());
  EXPECT_EQ(screen->paging(tab).start, 0u);

  // Calls the error view's delegate method directly. The scripted reply went to the failed load,
  // so the publisher's own page answers this time and the paging moves from 0 to 5.
  screen->webErrorViewDidSelectRefreshButton(*screen->webViews()[tab]->defaultErrorView());
  settle(*screen, tab);
  EXPECT_EQ(screen->paging(tab).start, 5u);
  ASSERT_EQ(screen->evaluatedScripts(tab).size(), 1u);
  EXPECT_NE(screen->evaluatedScripts(tab)[0].find("renderSections('"), std::string::npos);
}

// The unreadable rows are derived from this one well-formed section.
INSTANTIATE_TEST_SUITE_P(UnreadableSections, LXStoreHomeUnreadableTest,
                         ::testing::ValuesIn(unreadableRows(Value::dictionary(
                             {{"id", 1},
                              {"name", "book-1"},
                              {"title", "Books 1"},
                              {"works", Value::array({Value::dictionary({{"id", 1}, {"title", "T"}})})}}))),
                         failedReplyTestName);

TEST_F(LXStoreHomeViewControllerTest, FirstLoadsAreLoggedPerTabAndASessionChangeReloadsTheSelectedTab) {
  auto analytics = std::dynamic_pointer_cast<LXRecordingAnalytics>(LXNeighbours::shared<LXAnalytics>("LXAnalytics"));
  ASSERT_NE(analytics, nullptr);
  // The recorder is shared through the neighbours table and may hold events from before this test.
  analytics->clear();
  auto screen = makeScreen();
  screen->lx_loadTab(2);
  settle(*screen, 2);
  screen->lx_loadTab(2, LXStoreHomeLoadTypeRefresh);
  settle(*screen, 2);
  std::vector<std::string> logged;
  for (const auto& event : analytics->events()) logged.push_back(event.name);
  // Tab 2 was loaded twice, but the refresh is not a first load and logs nothing.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "selectMagazineTab"), 1);
  EXPECT_EQ(storeRequests(*server, "store/index")[0].query.at("name"), "magazine");

  // With the earlier requests cleared, the wait below can end only on one sent after the
  // notification.
  server->clearRequests();
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return !storeRequests(*server, "store/index").empty(); }));
  settle(*screen, screen->selectedTab());
  EXPECT_EQ(storeRequests(*server, "store/index")[0].query.at("name"),
            *LXStoreHomeManager::storeNameWithIdentifier(screen->selectedTab()));
}

// Fills the whole buffer with one byte value, so each seeding gives the generator the same start.
bool fixedSeed(void* buffer, size_t length) {
  std::memset(buffer, 0x5a, length);
  return true;
}

TEST_F(LXStoreHomeViewControllerTest, TheFirstTabIsArticleOrBookByChanceFixedByTheSeed) {
  ZKSetRandomSeedSourceForTesting(fixedSeed);
  uint64_t first = makeScreen()->selectedTab();
  // Setting the source again puts the second screen at the same starting point as the first;
  // otherwise it would draw the next value in the sequence.
  ZKSetRandomSeedSourceForTesting(fixedSeed);
  EXPECT_EQ(makeScreen()->selectedTab(), first);
  std::set<uint64_t> drawn;
  for (int i = 0; i < 40; ++i) drawn.insert(LXStoreHomeViewController::create()->selectedTab());
  // Equality with the set shows that both tabs turn up in 40 draws and that no other tab does.
  EXPECT_EQ(drawn, (std::set<uint64_t>{0, 1}));
  // Takes the fixed seed away again, so that later tests do not draw from it.
  ZKSetRandomSeedSourceForTesting(nullptr);
}

TEST(LXStoreHomeStripTest, WhereADragLeavesTheStrip) {
  // The strip is 42 high; the page's top inset 106.
  struct Case {
    const char* name;
    // A negative velocity is a drag up. The constant is the strip's offset, from 0 when shown to
    // -42 when hidden, and the target is the page offset where the scrolling will end.
    double velocity, constant, target;
    bool shows;
  } cases[] = {
      {"a drag up shows it", -0.5, -42, 900, true},
      {"a stop with the strip hidden under half shows it", 0, -20, 900, true},
      {"a stop at exactly half shows it", 0, -21, 900, true},
      {"a stop hidden over half keeps it hidden", 0, -30, 900, false},
      {"unless the page rests within one strip height of its top", 0, -30, -80, true},
      {"a drag down hides it", 0.5, 0, 900, false},
      {"a drag down near the top shows it", 0.5, 0, -100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lx_showsCollapsingControlAfterDrag(c.velocity, c.constant, 42, c.target, 106), c.shows);
  }
}

TEST(LXStoreHomeStripTest, ShowAndHideMoveTheStrip) {
  ScopedAppHome home;
  auto screen = LXStoreHomeViewController::create();
  screen->loadViewIfNeeded();
  // No window sizes the view, so it gets a frame and a layout pass here; the strip's height, read
  // below, comes from that layout.
  screen->view()->setFrame(CGRectMake(0, 0, 375, 667));
  screen->view()->layoutIfNeeded();
  EXPECT_EQ(screen->stripConstant(), 0);
  screen->lx_hideStrip(false);
  pumpMainUntilIdle();
  // Hidden means moved up by exactly its own height.
  EXPECT_EQ(screen->stripConstant(), -screen->segmentedControl()->frame().size.height);
  EXPECT_TRUE(screen->isStripHidden());
  screen->lx_showStrip(false);
  pumpMainUntilIdle();
  EXPECT_EQ(screen->stripConstant(), 0);
  EXPECT_FALSE(screen->isStripHidden());
}

}  // namespace
