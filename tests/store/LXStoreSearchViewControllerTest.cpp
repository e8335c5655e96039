/*
 * Exercises the store search screen from the field to the results page: text goes in through the
 * title view's callbacks, the screen asks the publisher, and results come out as renderList()
 * scripts. The tests read those scripts, the server's request log, the saved history and the
 * recorded analytics events. makeScreen() waits for the suggestions to load before laying them
 * out. Tests that depend on the typing delay put a manual clock in place before making the screen.
 * History lives in the user's database, so a test can prepare it before a screen exists.
 */
#include "store/search/LXStoreSearchViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UINavigationController.h"
#include "store/search/LXSearchHistory.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"

namespace {

// The store search against the publisher, driven through its field as a user
// types; the results page is not drawn here (no window), so the tests read
// the scripts handed to it and the requests sent.
class LXStoreSearchViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
    ASSERT_TRUE(DBDatabase::shared().isOpen());
    // The cast requires the registered analytics to be the recording kind, as searchEvents() reads
    // back its events.
    analytics = std::dynamic_pointer_cast<LXRecordingAnalytics>(LXNeighbours::shared<LXAnalytics>("LXAnalytics"));
    ASSERT_NE(analytics, nullptr);
    // searchEvents() counts the whole log, so events from before this test must go.
    analytics->clear();
  }

  // A screen laid out on the phone once its history and, unless they fail,
  // its hot words arrived.
  Ref<LXStoreSearchViewController> makeScreen(bool hotWordsArrive = true) {
    auto screen = LXStoreSearchViewController::create();
    screen->loadViewIfNeeded();
    screen->view()->setFrame(CGRectMake(0, 0, 375, 667));
    // hotWords() stays an empty optional until a load succeeds. When the load is meant to fail,
    // waiting for it would only time out, so the wait is on the history alone.
    EXPECT_TRUE(pumpMainUntil([&] {
      return screen->manager()->histories().has_value() && (!hotWordsArrive || screen->manager()->hotWords());
    }));
    pumpMainUntilIdle();
    // Layout follows loading, because the sections and their frames depend on the words that
    // arrived.
    layOut(*screen);
    return screen;
  }
  // Lays out the screen first and the suggestion list after it, so the list is measured in the
  // frame the screen gives it.
  static void layOut(LXStoreSearchViewController& screen) {
    screen.view()->layoutIfNeeded();
    screen.historyView()->layoutIfNeeded();
  }
  static const Ref<UISearchBarTextField>& field(LXStoreSearchViewController& screen) {
    return screen.titleView()->toolbar()->searchBar()->searchField();
  }
  // Each piece as the field reports one key or one paste: "\n" is the search
  // key. The field edits only in a window, which would draw the web page.
  void type(LXStoreSearchViewController& screen, std::initializer_list<std::string> pieces) {
    const Ref<LXSearchBar>& bar = screen.titleView()->toolbar()->searchBar();
    for (const auto& piece : pieces) {
      if (piece == "\n") {
        screen.titleView()->searchBarSearchButtonClicked(*bar);
        continue;
      }
      bar->setText(bar->text() + piece);
      // Called by hand because this callback, not the field's text, is how typing is reported to
      // the screen.
      screen.titleView()->textDidChange(*bar, bar->text());
    }
  }
  void empty(LXStoreSearchViewController& screen) {
    const Ref<LXSearchBar>& bar = screen.titleView()->toolbar()->searchBar();
    bar->setText("");
    screen.titleView()->textDidChange(*bar, "");
  }
  std::vector<std::string> searchedWords() {
    std::vector<std::string> words;
    // A request without a word is kept as an empty string and not left out, so an unwanted request
    // still shows in the list.
    for (const auto& request : storeRequests(*server, "search")) words.push_back(request.query.count("word") ? request.query.at("word") : "");
    return words;
  }
  size_t searchEvents() {
    size_t count = 0;
    for (const auto& event : analytics->events()) count += event.name == "search";
    return count;
  }
  static size_t renderedLists(const LXStoreSearchViewController& screen) {
    const auto& scripts = screen.evaluatedScripts();
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    return std::count_if(scripts.begin(), scripts.end(), [](const std::string& s) { return s.rfind("renderList(", 0) == 0; });
  }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<LXRecordingAnalytics> analytics;
};

TEST_F(LXStoreSearchViewControllerTest, TheFirstLetterSearchesAtOnceThenTheTextMustKeepStill) {
  // In place before the screen exists, so the typing delay is measured by advance() and not by the
  // speed of the machine.
  ScopedManualClock clock;
  auto screen = makeScreen();
  type(*screen, {"a"});
  EXPECT_TRUE(screen->historyView()->isHidden());
  // The clock has not moved yet, so this list can come only from a search that started without the
  // delay.
  ASSERT_TRUE(pumpMainUntil([&] { return renderedLists(*screen) == 1; }));
  EXPECT_EQ(searchedWords(), std::vector<std::string>{"a"});

  type(*screen, {"b"});
  clock.advance(0.2);
  pumpMainUntilIdle();
  type(*screen, {"c"});
  // Counted from "b", 0.4 s have now passed, which would be enough for "ab"; but "c" came at 0.2 s
  // and started the wait again, so "abc" has been still for just 0.2 s.
  clock.advance(0.2);
  pumpMainUntilIdle();
  // "ab" did not keep still for 0.3 s; "abc" has not yet.
  EXPECT_EQ(searchedWords().size(), 1u);
  // Brings "abc" to 0.2 + 0.1 = 0.3 s, exactly the delay.
  clock.advance(0.1);
  ASSERT_TRUE(pumpMainUntil([&] { return renderedLists(*screen) == 2; }));
  pumpMainUntilIdle();
  EXPECT_EQ(searchedWords(), (std::vector<std::string>{"a", "abc"}));
  // The works are passed as a JSON array inside a quoted script string, hence the quote and
  // bracket in the prefix.
  EXPECT_EQ(screen->evaluatedScripts().back().rfind("renderList('[", 0), 0u) << screen->evaluatedScripts().back();
  // Typing alone records nothing.
  EXPECT_TRUE(LXSearchHistory::searchHistories().empty());
}

TEST_F(LXStoreSearchViewControllerTest, TheSearchKeyRecordsAQueryButNotBlanks) {
  ScopedManualClock clock;
  auto screen = makeScreen();
  // Blanks count as no query: the suggestions stay in view, and the search key neither asks the
  // server nor records anything.
  type(*screen, {" ", " ", "\n"});
  pumpMainUntilIdle();
  EXPECT_FALSE(screen->historyView()->isHidden());
  EXPECT_TRUE(searchedWords().empty());
  EXPECT_TRUE(LXSearchHistory::searchHistories().empty());
  EXPECT_EQ(searchEvents(), 0u);

  empty(*screen);
  for (const char* word : {"abc", "xyz", "abc", "ABC"}) {
    SCOPED_TRACE(word);
    empty(*screen);
    type(*screen, {word, "\n"});
    // Lets a search still waiting for the delay run before the next word, so that it would show up
    // as an extra event.
    clock.advance(LXStoreSearchViewController::kSearchDelay);
    pumpMainUntilIdle();
  }
  // Four queries leave three entries: the second "abc" moves to the front, while "ABC" differs in
  // case and is an entry of its own. Events are not merged, so the repeat counts and there are 4.
  ASSERT_TRUE(pumpMainUntil([&] { return screen->manager()->histories()->size() == 3; }));
  EXPECT_EQ(*screen->manager()->histories(), (std::vector<std::string>{"ABC", "abc", "xyz"}));
  EXPECT_EQ(searchEvents(), 4u);
}

TEST_F(LXStoreSearchViewControllerTest, EmptyingTheFieldShowsTheSuggestionsAndDropsTheLateReply) {
  auto screen = makeScreen();
  // The server holds the reply a second once the request arrived (the script
  // is used up then), so the field is emptied while it is on its way however
  // busy the machine.
  server->scriptReply(scriptedGET("search", 200, R"([{"id": 1, "title": "late"}])", {{"X-Count", "1"}}, 1.0));
  // Text put into an empty field is searched without the typing delay, so the request goes out at
  // once and this test needs no manual clock.
  type(*screen, {"tale"});
  ASSERT_TRUE(pumpMainUntil([&] { return server->scriptedRepliesLeft() == 0; }));
  empty(*screen);
  EXPECT_FALSE(screen->historyView()->isHidden());
  // Logged once answered.
  ASSERT_TRUE(pumpMainUntil([&] { return !searchedWords().empty(); }));
  pumpMainUntilIdle();
  // The reply has been sent and the queue drained by now; a list drawn from it would belong to a
  // query the user has already removed.
  EXPECT_EQ(renderedLists(*screen), 0u);
  EXPECT_FALSE(screen->historyView()->isHidden());
}

TEST_F(LXStoreSearchViewControllerTest, SuggestionSectionsFollowWhatLoaded) {
  struct Case {
    const char* name;
    bool hotWordsFail;
    std::vector<std::string> history;
    std::vector<std::string> headers;
  } cases[] = {
      {"nothing loaded", true, {}, {}},
      {"previous queries alone", true, {"abc"}, {"Previous queries"}},
      // Hot words are kept an hour once loaded.
      {"hot words alone", false, {}, {"Hot queries"}},
      {"both, hot words first", false, {"abc", "xyz"}, {"Hot queries", "Previous queries"}},
  };
  // The failing cases must come first. Once a case has loaded the hot words, a later screen has
  // them without asking, so a scripted failure would not take their section away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The database outlives each turn of the loop, so the history is reset to the case's own
    // words.
    LXSearchHistory::clearSearchHistory();
    for (const auto& word : c.history) LXSearchHistory::addSearchHistory(word);
    if (c.hotWordsFail) server->scriptReply(scriptedGET("search/hot_words", 500, "{}"));
    auto screen = makeScreen(!c.hotWordsFail);
    UICollectionView& view = *screen->historyView();
    ASSERT_EQ(view.numberOfSections(), static_cast<int64_t>(c.headers.size()));
    // Sections are numbered by what is shown: previous queries are section 1 when hot words loaded
    // and section 0 when they did not.
    for (size_t section = 0; section < c.headers.size(); ++section) {
      // The cast gives null both for a missing header and for one of another class, so a single
      // check covers both.
      auto* header = dynamic_cast<LXStoreSearchSuggestionSectionHeader*>(view.supplementaryViewForElementKind(
          UICollectionElementKindSectionHeader, {static_cast<int64_t>(section), 0}));
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->titleLabel()->text(), c.headers[section]);
      EXPECT_EQ(header->frame().size.height, 30);
      const bool hot = c.headers[section] == "Hot queries";
      auto* footer = view.supplementaryViewForElementKind(UICollectionElementKindSectionFooter,
                                                          {static_cast<int64_t>(section), 0});
      ASSERT_NE(footer, nullptr);
      // The history footer has room for its clear button: 80 points against 15.
      EXPECT_EQ(footer->frame().size.height, hot ? 15 : 80);
      EXPECT_EQ(footer->className(), hot ? "LXStoreSearchHotSectionFooter" : "LXStoreSearchHistorySectionFooter");
      auto cell = view.layoutAttributesForItemAtIndexPath({static_cast<int64_t>(section), 0});
      ASSERT_NE(cell, nullptr);
      // Tags start 13 points in; previous queries are rows across the whole width.
      EXPECT_EQ(cell->frame().origin.x, hot ? 13 : 0);
      EXPECT_EQ(cell->frame().size.height, hot ? 35 : 50);
      if (!hot) {
        EXPECT_EQ(cell->frame().size.width, 375);
      }
    }
  }
}

TEST_F(LXStoreSearchViewControllerTest, HotWordsLineUpFromTheLeftLikeTags) {
  // Even at one point per letter this word would take 400 points, more than the screen's 375.
  std::string wide(400, 'w');
  server->scriptReply(scriptedGET("search/hot_words", 200, R"(["a", "bb", "ccc", ")" + wide + R"(", "d"])"));
  auto screen = makeScreen();
  UICollectionView& view = *screen->historyView();
  ASSERT_EQ(view.numberOfItemsInSection(0), 5);
  std::vector<CGRect> frames;
  // These frames are in the list's content coordinates, which is why the tap point below can be
  // built from them directly.
  for (int64_t item = 0; item < 5; ++item) frames.push_back(view.layoutAttributesForItemAtIndexPath({0, item})->frame());
  // The first line shows just below the bar.
  const double barBottom = CGRectGetMaxY(screen->bar()->frame());
  // An offset of -barBottom puts content y = 0 at the bar's lower edge, and the equal top inset
  // makes that the list's resting position at the top.
  EXPECT_EQ(view.contentOffset().y, -barBottom);
  EXPECT_EQ(view.contentInset().top, barBottom);
  EXPECT_EQ(frames[0].origin.x, 13);
  // A tag starts 5 points after the end of the one before it, whatever their widths.
  EXPECT_DOUBLE_EQ(frames[1].origin.x, CGRectGetMaxX(frames[0]) + 5);
  EXPECT_DOUBLE_EQ(frames[2].origin.x, CGRectGetMaxX(frames[1]) + 5);
  EXPECT_EQ(frames[1].origin.y, frames[0].origin.y);
  // A word wider than the screen takes a line of its own, as wide as the screen.
  EXPECT_EQ(frames[3].size.width, 375);
  EXPECT_GT(frames[3].origin.y, frames[0].origin.y);
  // The wide word leaves no room beside it, so the next one begins a new line at the left margin.
  EXPECT_EQ(frames[4].origin.x, 13);
  EXPECT_GT(frames[4].origin.y, frames[3].origin.y);
  // A tap finds a tag where it is drawn, not where the plain flow layout put it.
  const CGPoint inSecond = {CGRectGetMidX(frames[1]), CGRectGetMidY(frames[1])};
  EXPECT_EQ(view.indexPathForItemAtPoint(inSecond), (NSIndexPath{0, 1}));
}

TEST_F(LXStoreSearchViewControllerTest, TappingAPreviousQuerySearchesAndRecordsIt) {
  // Saved oldest first but listed newest first. Hot words take section 0, so these become section
  // 1.
  for (const char* word : {"tale", "xyz"}) LXSearchHistory::addSearchHistory(word);
  auto screen = makeScreen();
  ASSERT_EQ(screen->historyView()->numberOfSections(), 2);
  // "xyz" then "tale": the older word is the second row.
  screen->didSelectItemAtIndexPath(*screen->historyView(), {1, 1});
  EXPECT_EQ(field(*screen)->text(), "tale");
  EXPECT_TRUE(screen->historyView()->isHidden());
  // Waits for the drawn list and for the history's new order, since the checks need both and do
  // not depend on which comes first.
  ASSERT_TRUE(pumpMainUntil([&] { return renderedLists(*screen) == 1 && screen->manager()->histories()->front() == "tale"; }));
  EXPECT_EQ(searchedWords(), std::vector<std::string>{"tale"});
  EXPECT_EQ(searchEvents(), 1u);
  // A hot word goes the same way.
  screen->didSelectItemAtIndexPath(*screen->historyView(), {0, 1});
  ASSERT_TRUE(pumpMainUntil([&] { return renderedLists(*screen) == 2; }));
  EXPECT_EQ(searchedWords().back(), "serial");
}

TEST_F(LXStoreSearchViewControllerTest, FollowingALinkOfTheResultsRecordsTheQuery) {
  auto screen = makeScreen();
  struct Step {
    const char* text;  // what the field holds
    const char* url;
    std::vector<std::string> recorded;
  } steps[] = {
      {"", "qor:///profile/?worksID=1", {}},
      {"tale", "file:///templates/works-list.html", {}},
      {"tale", "qor:///profile/?worksID=1", {"tale"}},
  };
  // History carries over from step to step, so the step that records comes last; placed earlier,
  // its entry would show in the steps after it.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.url);
    empty(*screen);
    type(*screen, {step.text});
    NSURLRequest request(NSURL::URLWithString(step.url));
    // The callback is invoked directly because no page is drawn here whose link could be tapped. A
    // query in the field is not enough to record: the second step has one, but its file URL leaves
    // the history as it was.
    screen->lx_webViewActionPolicy(*screen->webView(), request, 0);
    pumpMainUntilIdle();
    EXPECT_EQ(LXSearchHistory::searchHistories(), step.recorded);
  }
  // One event for three steps: the event goes with the recorded query, not with each link
  // followed.
  EXPECT_EQ(searchEvents(), 1u);
}

TEST_F(LXStoreSearchViewControllerTest, ClearingAsksNothingAndTakesTheSectionAway) {
  LXSearchHistory::addSearchHistory("abc");
  auto screen = makeScreen();
  ASSERT_EQ(screen->historyView()->numberOfSections(), 2);
  auto* footer = dynamic_cast<LXStoreSearchHistorySectionFooter*>(
      screen->historyView()->supplementaryViewForElementKind(UICollectionElementKindSectionFooter, {1, 0}));
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->clearButton()->frame().size.width, 200);
  // Goes through the button's registered actions, so the wiring from the footer to the manager is
  // tested as well.
  footer->clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->manager()->histories()->empty(); }));
  EXPECT_EQ(screen->historyView()->numberOfSections(), 1);
  // No confirmation is presented; one tap is enough to clear the history.
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_TRUE(LXSearchHistory::searchHistories().empty());
}

TEST_F(LXStoreSearchViewControllerTest, CancelPopsAPushedScreenWithItsFieldEmptied) {
  // Gives the pop somewhere to go, since a navigation controller does not pop its root.
  auto below = std::make_shared<UIViewController>();
  auto navigation = UINavigationController::createWithRootViewController(below);
  auto screen = makeScreen();
  navigation->pushViewController(screen, false);
  type(*screen, {"tale"});
  screen->titleView()->toolbar()->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == below; }));
  // The test's own reference keeps the popped screen alive, so its field can still be read.
  EXPECT_EQ(field(*screen)->text(), "");
  EXPECT_FALSE(screen->lx_interactivePopGestureRecognizerShouldBegin());
}

TEST_F(LXStoreSearchViewControllerTest, AHundredThousandCharacterQueryIsHandled) {
  auto screen = makeScreen();
  std::string query(100000, 'q');
  // Swaps 4 bytes for the emoji's 4 UTF-8 bytes, so the query stays 100,000 bytes long and remains
  // valid UTF-8.
  query.replace(50000, 4, "\xF0\x9F\x93\x9A");  // an emoji in the middle
  type(*screen, {query, "\n"});
  ASSERT_TRUE(pumpMainUntil([&] { return renderedLists(*screen) == 1; }));
  pumpMainUntilIdle();
  // A search without matches still draws a list, an empty one, so the page does not keep showing
  // earlier results.
  EXPECT_EQ(screen->evaluatedScripts().back(), "renderList('[]');");
  auto words = LXSearchHistory::searchHistories();
  ASSERT_EQ(words.size(), 1u);
  // The history keeps the first 256 bytes. The emoji starts at byte 50,000, so here the cut falls
  // among plain letters and the entry is 256 times "q".
  EXPECT_EQ(words[0], query.substr(0, 256));
}

}  // namespace
