/*
 * Checks the local shelf against a test database: the order of its lists, the notifications it
 * posts, its text search and the works contexts it hands out. The fixture creates the shelf on the
 * base class's database and records what the shelf posts as a name with a list of ids. A test acts
 * on the shelf, then compares its answers with that record. Changes made on the main thread are
 * expected in the record at once, while changes from other threads and search answers arrive as
 * the main queue is pumped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "data/LXLocalShelfManager.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/UserDatabaseFixture.h"

namespace {

const double kDay = 86400;

class LXLocalShelfManagerTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    shelf = LXLocalShelfManager::create(database);
    for (const char* name : {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidRemoveItemsNotification,
                             LXLocalShelfManagerDidUpdateItemsNotification}) {
      NSNotificationCenter::defaultCenter()->addObserver(
          this,
          [this](const Ref<NSNotification>& note) {
            auto set = std::static_pointer_cast<DBRowSet>(note->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
            std::vector<uint64_t> ids;
            if (set) {
              for (auto& item : set->rowsAs<LXLocalShelfItem>()) ids.push_back(item->publicationID());
            }
            posted.push_back({note->name(), ids});
          },
          name, shelf.get());
    }
  }
  void TearDown() override {
    // Observers go first because their blocks write to posted through this. The pump then runs
    // what is still queued for main while the shelf exists, and the shelf is let go before the
    // base class takes the database down.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    pumpMainUntilIdle();
    shelf.reset();
    UserDatabaseFixture::TearDown();
  }

  // Puts a works on the shelf with the given dates (seconds from now; NAN: none).
  Ref<LXLocalShelfItem> place(uint64_t id, double created, double opened = NAN, std::string text = "") {
    auto item = shelf->addItemWithPublicationID(id);
    EXPECT_TRUE(item);
    // Adding stamps the item with the current time, so the wanted date is written by SQL. The
    // layer cannot see such a write by itself and is told of it just below.
    database.executeUpdate("UPDATE LXLocalShelfItem SET creationDate = ? WHERE publicationID = ?",
                           {Value(now + created), Value(id)});
    database.tableChangedOutside(LXLocalShelfItem::table());
    // NAN is the mark for "never opened" and does not even equal itself, hence isnan. An offset of
    // 0 stays usable as "opened now".
    if (!std::isnan(opened)) item->setAccessDate(Date(now + opened));
    item->setDescriptiveIndexingText(std::move(text));
    EXPECT_TRUE(shelf->updateItem(item));
    return item;
  }

  static std::vector<uint64_t> ids(const LXLocalShelfManager::Items& items) {
    std::vector<uint64_t> out;
    for (const auto& item : items) out.push_back(item->publicationID());
    return out;
  }

  // Turns the callback search into a plain call. nullopt means the pattern held nothing to search
  // for, an empty vector that the search found nothing. The callback writes to locals by
  // reference, so done must be seen before this returns.
  std::optional<std::vector<uint64_t>> search(const std::string& pattern) {
    bool done = false;
    std::optional<std::vector<uint64_t>> result;
    shelf->findItemsWithPattern(pattern, [&](std::optional<LXLocalShelfManager::Items> items) {
      EXPECT_TRUE(isMainThread());
      if (items) result = ids(*items);
      done = true;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    return result;
  }

  struct Posted {
    std::string name;
    std::vector<uint64_t> ids;
  };
  // Read once per test, so equal offsets give exactly equal dates and ties can be tested.
  double now = Date::now().timeIntervalSince1970();
  Ref<LXLocalShelfManager> shelf;
  std::vector<Posted> posted;
};

// NULL arguments are skipped and the largest REAL wins: 1.0, 3.0, 2.0 gives 3.0. One argument of
// another type, even an integer, makes the whole answer NULL, so 1.5, 2 gives NULL and not 2.
TEST_F(LXLocalShelfManagerTest, DateMaxTakesTheLatestRealAndRefusesOtherTypes) {
  struct Case {
    const char* arguments;
    Value expected;
  } cases[] = {
      {"1.5, NULL, NULL", Value(1.5)},
      {"NULL, NULL, NULL", Value()},
      {"1.5, 2", Value()},
      {"", Value()},
      {"1.0, 3.0, 2.0", Value(3.0)},
      {"NULL, 4.25", Value(4.25)},
      {"1.0, 'text'", Value()},
  };
  for (const auto& c : cases) {
    auto rows = database.query(std::string("SELECT LXLocalShelfItem_DATE_MAX(") + c.arguments + ") AS m");
    ASSERT_EQ(rows.size(), 1u) << c.arguments;
    EXPECT_EQ(rows[0].at("m"), c.expected) << c.arguments;
  }
}

TEST_F(LXLocalShelfManagerTest, ShelfOrderIsTheLatestDateThenTheSmallerID) {
  place(1, -365 * kDay, -1 * kDay);  // created last year, opened yesterday
  place(2, -7 * kDay);               // created last week, never opened
  place(3, -30 * kDay);
  place(5, -2 * kDay);
  place(4, -2 * kDay);  // the same date as 5: the smaller id first
  // An item is placed by the later of its creation and access dates. Item 1 is a year old but was
  // opened a day ago, so it leads; 4 and 5 tie at two days, then come 2 at seven and 3 at thirty.
  EXPECT_EQ(ids(shelf->items()), (std::vector<uint64_t>{1, 4, 5, 2, 3}));
  // The order asked for does not matter: {3, 1} comes back in shelf order, and 99, which is not on
  // the shelf, is left out.
  EXPECT_EQ(ids(shelf->itemsWithPublicationIDs({3, 1, 99})), (std::vector<uint64_t>{1, 3}));
  EXPECT_TRUE(shelf->itemsWithPublicationIDs({}).empty());
}

TEST_F(LXLocalShelfManagerTest, AddingPutsAPendingItemOnceAndABatchPostsOnce) {
  auto added = shelf->addItemsWithPublicationIDs({10, 11, 12});
  EXPECT_EQ(added.size(), 3u);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, LXLocalShelfManagerDidAddItemsNotification);
  EXPECT_EQ(posted[0].ids, (std::vector<uint64_t>{10, 11, 12}));
  auto item = shelf->itemWithPublicationID(11);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state(), LXLocalShelfItemStatePending);
  EXPECT_NEAR(item->creationDate().timeIntervalSince1970(), now, 60);

  // Again: the same item, unchanged, and nothing posted.
  item->setState(LXLocalShelfItemStateDownloaded);
  ASSERT_TRUE(shelf->updateItem(item));
  posted.clear();
  Date created = item->creationDate();
  // Compares pointers: the shelf must hand back the very object already held, not an equal copy.
  EXPECT_EQ(shelf->addItemWithPublicationID(11), item);
  EXPECT_EQ(item->state(), LXLocalShelfItemStateDownloaded);
  EXPECT_EQ(item->creationDate(), created);
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(shelf->addItemsWithPublicationIDs({}).empty());
  EXPECT_TRUE(posted.empty());
}

TEST_F(LXLocalShelfManagerTest, RemovingAnAbsentWorksAnswersNothingAndPostsNothing) {
  EXPECT_EQ(shelf->removeItemWithPublicationID(42), nullptr);
  EXPECT_TRUE(posted.empty());
  shelf->addItemsWithPublicationIDs({1, 2, 3});
  posted.clear();
  // The absent 42 sits in the middle of the batch: it is missing from the answer and the
  // notification, and does not stop 3 from being removed.
  auto removed = shelf->removeItemsWithPublicationIDs({1, 42, 3});
  EXPECT_EQ(ids(removed), (std::vector<uint64_t>{1, 3}));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, LXLocalShelfManagerDidRemoveItemsNotification);
  EXPECT_EQ(posted[0].ids, (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(ids(shelf->items()), (std::vector<uint64_t>{2}));

  // Back on the shelf, a works starts afresh.
  auto again = shelf->addItemWithPublicationID(1);
  EXPECT_EQ(again->state(), LXLocalShelfItemStatePending);
  EXPECT_FALSE(again->accessDate().has_value());
}

TEST_F(LXLocalShelfManagerTest, AnAccessDateSavedOffMainMovesTheItemUpOnceMainDelivers) {
  place(1, -1 * kDay);
  auto older = place(2, -5 * kDay);
  ASSERT_EQ(ids(shelf->items()), (std::vector<uint64_t>{1, 2}));
  posted.clear();
  // The thread is joined before the list is read, so the save is done and only its delivery to
  // main is outstanding. That makes the old order below certain and not a race.
  std::thread([&] {
    auto item = database.find<LXLocalShelfItem>(Value(2));
    item->setAccessDate(Date(now));
    // Saved by someone else, straight through the layer.
    EXPECT_EQ(database.save(item), DBResultSucceeded);
  }).join();
  // The cached list stands until the main queue hears of the change.
  EXPECT_EQ(ids(shelf->items()), (std::vector<uint64_t>{1, 2}));
  ASSERT_TRUE(pumpMainUntil([&] { return !posted.empty(); }));
  EXPECT_EQ(posted[0].name, LXLocalShelfManagerDidUpdateItemsNotification);
  EXPECT_EQ(ids(shelf->items()), (std::vector<uint64_t>{2, 1}));
}

TEST_F(LXLocalShelfManagerTest, StatesAndUpdatesInABatch) {
  auto items = shelf->addItemsWithPublicationIDs({1, 2, 3, 4});
  items[0]->setState(LXLocalShelfItemStateDownloaded);
  items[1]->setState(LXLocalShelfItemStateError);
  posted.clear();
  // The result counts the items handed in, changed or not, while the notification names just the
  // two whose state changed.
  EXPECT_EQ(shelf->updateItems(items), 4u);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].ids, (std::vector<uint64_t>{1, 2}));
  // Added one after another: the later first.
  EXPECT_EQ(ids(shelf->itemsWithState(LXLocalShelfItemStatePending)), (std::vector<uint64_t>{4, 3}));
  EXPECT_EQ(ids(shelf->itemsWithStates({LXLocalShelfItemStateError, LXLocalShelfItemStateDownloaded})),
            (std::vector<uint64_t>{2, 1}));
  EXPECT_TRUE(shelf->itemsWithStates({}).empty());
  EXPECT_EQ(shelf->updateItems({}), 0u);
}

TEST_F(LXLocalShelfManagerTest, SearchMatchesTheCharactersInOrder) {
  place(1, -1 * kDay, NAN, "xaxxbx");
  place(2, -2 * kDay, NAN, "ba");
  place(3, -3 * kDay, NAN, "AXB");
  place(4, -4 * kDay, NAN, "100 percent");
  place(5, -5 * kDay, NAN, "caf\xC3\xA9");
  EXPECT_EQ(search("   "), std::nullopt);
  EXPECT_EQ(search("\n\t "), std::nullopt);
  EXPECT_EQ(search("a b"), (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(search(" a   b \n"), (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(search("zzz"), (std::vector<uint64_t>{}));
  // A typed "%" or "_" keeps its LIKE meaning (bound, so it cannot leave the pattern).
  EXPECT_EQ(search("1%t"), (std::vector<uint64_t>{4}));
  // The pattern becomes %b%_%, which needs one more character after a b: xaxxbx and ba have one,
  // AXB ends at its B and drops out.
  EXPECT_EQ(search("b_"), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(search("' OR 1=1 --"), (std::vector<uint64_t>{}));
  EXPECT_EQ(search("\xC3\xA9"), (std::vector<uint64_t>{5}));
  EXPECT_EQ(LXLocalShelfManager::likePatternForSearchText(" a b "), "%a%b%");
  // A letter with a combining accent stays one character.
  EXPECT_EQ(LXLocalShelfManager::likePatternForSearchText("e\xCC\x81x"), "%e\xCC\x81%x%");
}

// The shelf shares one context per works for as long as someone holds it. Removing the works marks
// the held context obsolete, and adding the works again does not revive it: the next caller gets a
// new object.
TEST_F(LXLocalShelfManagerTest, OneWorksContextWhileHeldRetiredWithItsWorks) {
  EXPECT_EQ(shelf->worksContextWithWorksID(7), nullptr);
  place(7, -1 * kDay);
  auto context = shelf->worksContextWithWorksID(7);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->worksID(), 7u);
  EXPECT_EQ(shelf->worksContextWithWorksID(7), context);
  // A new access date leaves the context alone.
  auto item = shelf->itemWithPublicationID(7);
  item->setAccessDate(Date(now));
  shelf->updateItem(item);
  EXPECT_EQ(shelf->worksContextWithWorksID(7), context);
  EXPECT_FALSE(context->isObsoleted());

  shelf->removeItemWithPublicationID(7);
  EXPECT_TRUE(context->isObsoleted());
  EXPECT_EQ(shelf->worksContextWithWorksID(7), nullptr);
  shelf->addItemWithPublicationID(7);
  auto fresh = shelf->worksContextWithWorksID(7);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, context);
  EXPECT_FALSE(fresh->isObsoleted());
  // Nobody holds it: the next caller gets a new one.
  const LXLocalWorksContext* before = fresh.get();
  fresh.reset();
  EXPECT_TRUE(shelf->worksContextWithWorksID(7));
  (void)before;
}

TEST_F(LXLocalShelfManagerTest, TheRegisteredMakerMakesTheContexts) {
  struct ReaderContext : LXLocalWorksContext {
    using LXLocalWorksContext::LXLocalWorksContext;
    int64_t indexWithPackageID(int64_t packageID) override { return isObsoleted() ? -1 : packageID + 1; }
  };
  // The maker is registered through a static call, not on this shelf, so it is set back to null
  // below; otherwise it would serve later tests too.
  LXWorksContextProvider::registerMaker([](uint64_t id) { return std::make_shared<ReaderContext>(id); });
  place(3, -1 * kDay);
  auto context = shelf->worksContextWithWorksID(3);
  EXPECT_EQ(context->indexWithPackageID(4), 5);
  shelf->removeItemWithPublicationID(3);
  EXPECT_EQ(context->indexWithPackageID(4), -1);
  LXWorksContextProvider::registerMaker(nullptr);
  shelf->addItemWithPublicationID(3);
  // This context is new and not obsolete, so -1 is the answer of the plain LXLocalWorksContext;
  // ReaderContext would give 5.
  EXPECT_EQ(shelf->worksContextWithWorksID(3)->indexWithPackageID(4), -1);
}

TEST_F(LXLocalShelfManagerTest, AHundredThousandItemsAreListedAndSearched) {
  std::vector<uint64_t> many;
  for (uint64_t id = 1; id <= 100000; ++id) many.push_back(id);
  EXPECT_EQ(shelf->addItemsWithPublicationIDs(many).size(), 100000u);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].ids.size(), 100000u);
  auto items = shelf->items();
  ASSERT_EQ(items.size(), 100000u);
  // Created within the same instants: ties go to the smaller id.
  for (size_t i = 1; i < items.size(); ++i) {
    double a = items[i - 1]->creationDate().timeIntervalSince1970();
    double b = items[i]->creationDate().timeIntervalSince1970();
    ASSERT_TRUE(a > b || (a == b && items[i - 1]->publicationID() < items[i]->publicationID()));
  }
  ASSERT_TRUE(database.executeUpdate("UPDATE LXLocalShelfItem SET descriptiveIndexingText = 'n' || publicationID"));
  EXPECT_EQ(search("n99999")->size(), 1u);
  // Counts the numbers up to 100000 with at least four nines: one other digit in any of five
  // places gives 5 x 9 = 45, where 09999 stands for 9999, and 99999 makes 46.
  EXPECT_EQ(search("9 9 9 9")->size(), 46u);
  EXPECT_EQ(search(std::string(1 << 16, 'q'))->size(), 0u);
}

TEST_F(LXLocalShelfManagerTest, EightThreadsShareTheShelf) {
  std::vector<std::thread> threads;
  for (uint64_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (uint64_t i = 0; i < 40; ++i) {
        // Each thread has its own range, 0 to 39, 100 to 139 and so on, so no two add or remove
        // the same works.
        uint64_t id = t * 100 + i;
        shelf->addItemWithPublicationID(id);
        shelf->items();
        shelf->worksContextWithWorksID(id);
        if (i % 2) shelf->removeItemWithPublicationID(id);
        shelf->worksContextWithWorksID(((t + 1) % 8) * 100 + i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  pumpMainUntilIdle();
  // Works with an odd i are removed again, which leaves 20 of 40 for each of the 8 threads, 160 in
  // all. Id 0 counts among them.
  EXPECT_EQ(shelf->items().size(), 160u);
}

}  // namespace
