/*
 * Exercises the store of reading positions for one works, which keeps this device's own row apart
 * from a single row taken from the server. Own positions are saved unsynced, become synced when an
 * upload is acknowledged with the row's exact time, and lose that mark at the next new position.
 * The fixture counts the notifications posted by saves and drives the app clock and the calendar
 * separately, so a test can tell which one dates a row. Tests ask for the store anew through
 * store(), so what they check has passed through the cached manager or the database.
 */
#include "data/LXProgressManager.h"

#include <gtest/gtest.h>

#include "app/LXAppContext.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/UserDatabaseFixture.h"
#include "tests/support/ScopedCalendar.h"

namespace {

constexpr uint64_t kProgressWorks = 31;

class LXProgressManagerTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](const Ref<NSNotification>& note) {
          ++notifications;
          notifiedWorks = note->userInfo()[LXProgressWorksIDUserInfoKey].asUInt64();
        },
        LocalProgressUpdatedNotification);
  }
  void TearDown() override {
    // The observer block captures this fixture, so it has to leave the shared centre before the
    // fixture dies. Cached managers go before the base class tears down the database they were
    // made for.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    LXProgressManager::flushCachedManagers();
    UserDatabaseFixture::TearDown();
  }

  Ref<LXProgressManager> store() { return LXProgressManager::managerWithWorksID(kProgressWorks, database); }
  // Counts own and server rows together: 2 means the works has one of each.
  int64_t rowCount() { return database.count<LXProgress>("worksID = ?", {Value(kProgressWorks)}); }
  // A null type leaves the key out altogether, which is how the missing-type case is made. Package
  // and paragraph are fixed, so the offset tells positions apart.
  static Value serverPosition(const std::string& device, const Value& type, const std::string& time, int64_t offset = 5) {
    Value object = Value::dictionary({{"device_id", device},
                                      {"package_id", 2},
                                      {"paragraph_id", 40},
                                      {"paragraph_offset", offset},
                                      {"update_time", time}});
    if (!type.isNull()) object.set("device_type", type);
    return object;
  }

  ScopedManualClock clock;
  // Positions carry the calendar's dates, as marks do, wherever the clock ran.
  ScopedCalendar calendar{1'790'000'000};
  int notifications = 0;
  uint64_t notifiedWorks = 0;
};

TEST_F(LXProgressManagerTest, SavingTheSamePositionTwiceKeepsTheFirstSave) {
  auto first = store()->saveProgressWithPackageID(2, 40, 5);
  ASSERT_TRUE(first);
  Date firstTime = first->updateTime();
  EXPECT_EQ(firstTime.timeIntervalSince1970(), calendar.now());
  EXPECT_FALSE(first->isSynced());
  EXPECT_EQ(first->deviceType(), 0u);
  EXPECT_EQ(first->deviceID(), LXAppContext::sharedContext()->UDID());

  // Both clocks move, so a second save that stamped the row again would show a time 30 seconds
  // later.
  clock.advance(30);
  calendar.advance(30);
  auto second = store()->saveProgressWithPackageID(2, 40, 5);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ID(), first->ID());
  EXPECT_EQ(rowCount(), 1);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(notifiedWorks, kProgressWorks);
  // Reloading compares the stored time, not just what the object in memory holds.
  database.reload(second);
  EXPECT_EQ(second->updateTime(), firstTime);
  EXPECT_FALSE(second->isSynced());
  EXPECT_EQ(LXProgressManager::worksIDWithUnmergedChangesets(database), std::vector<uint64_t>{kProgressWorks});
}

TEST_F(LXProgressManagerTest, ANewPositionClearsSyncedAndTakesTheTime) {
  auto row = store()->saveProgressWithPackageID(2, 40, 5);
  // The caller passes the time of the position that was uploaded; the row is marked only if it
  // still has that time.
  ASSERT_TRUE(store()->markProgressSynced(row, row->updateTime()));
  EXPECT_TRUE(LXProgressManager::worksIDWithUnmergedChangesets(database).empty());

  // A long wait of the app's clock moves no date; the calendar's 90 seconds do.
  clock.advance(3 * 86400);
  calendar.advance(90);
  row = store()->saveProgressWithPackageID(2, 41, 0);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isSynced());
  EXPECT_EQ(row->updateTime().timeIntervalSince1970(), calendar.now());
  EXPECT_EQ(notifications, 2);

  // An upload of the older position answered: the newer one stays unsynced.
  EXPECT_FALSE(store()->markProgressSynced(row, Date(calendar.now() - 90)));
  // The row is dated 1'790'000'090 and the acknowledged time was 1'790'000'000, so nothing
  // matched.
  database.reload(row);
  EXPECT_FALSE(row->isSynced());
}

TEST_F(LXProgressManagerTest, TheLastServerPositionIsRemoteWhateverItsTime) {
  ASSERT_TRUE(store()->saveProgressWithJSONObject(serverPosition("B", "android", "2026-05-01T10:00:00+0000", 1)));
  // Arrival decides, not update_time: this January position replaces the May one in the same row.
  auto older = store()->saveProgressWithJSONObject(serverPosition("C", "web", "2026-01-01T10:00:00+0000", 9));
  ASSERT_TRUE(older);
  auto remote = store()->remoteProgress();
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->ID(), older->ID());
  EXPECT_EQ(remote->deviceID(), "C");
  EXPECT_EQ(remote->deviceType(), 3u);
  EXPECT_EQ(remote->paragraphOffset(), 9);
  EXPECT_TRUE(remote->isSynced());
  EXPECT_EQ(rowCount(), 1);
  // Server positions post no notification and leave the device's own position empty.
  EXPECT_EQ(notifications, 0);
  EXPECT_FALSE(store()->currentProgress());

  // Adopting it makes it this device's position, to be uploaded.
  EXPECT_TRUE(store()->updateCurrentProgressWithProgress(remote));
  auto current = store()->currentProgress();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->paragraphOffset(), 9);
  EXPECT_FALSE(current->isSynced());
  EXPECT_EQ(rowCount(), 2);
}

// As the table has it, a and p give 1, g gives 2, w gives 3, and the rest 4. Case counts ("Web" is
// 4), and an empty, missing or numeric type also falls to 4.
TEST_F(LXProgressManagerTest, DeviceTypesByTheFirstLetter) {
  struct Case {
    Value text;
    uint64_t type;
  } cases[] = {{"web", 3},  {"", 4},   {"android", 1}, {"phone", 1}, {"gadget", 2},
               {"x", 4},    {"Web", 4}, {Value(), 4},  {Value(7), 4}};
  for (const auto& c : cases) {
    auto row = store()->saveProgressWithJSONObject(serverPosition("other", c.text, "2026-05-01T10:00:00+0000"));
    ASSERT_TRUE(row) << c.text.description();
    EXPECT_EQ(row->deviceType(), c.type) << c.text.description();
  }
}

TEST_F(LXProgressManagerTest, ThisDevicesOwnPositionIsIgnoredWhileItHasItsRow) {
  std::string udid = LXAppContext::sharedContext()->UDID();
  // Without a row of its own (a reinstall), it is another device's position.
  auto adopted = store()->saveProgressWithJSONObject(serverPosition(udid, "pad", "2026-05-01T10:00:00+0000"));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->deviceType(), 1u);

  // Once the device has its own row, an object carrying its UDID returns nothing, and the server
  // row keeps offset 5 instead of taking 7.
  ASSERT_TRUE(store()->saveProgressWithPackageID(3, 3, 3));
  EXPECT_FALSE(store()->saveProgressWithJSONObject(serverPosition(udid, "pad", "2026-06-01T10:00:00+0000", 7)));
  EXPECT_EQ(store()->remoteProgress()->paragraphOffset(), 5);
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(LXProgressManagerTest, WhatIsNotAPositionObjectIsIgnored) {
  // The array holds a position object, yet it is not searched for one.
  for (const Value& reply : {Value(), Value("text"), Value(Value::Array{serverPosition("B", "web", "x")})})
    EXPECT_FALSE(store()->saveProgressWithJSONObject(reply));
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(LXProgressManagerTest, OneStorePerWorksWhileHeld) {
  auto held = store();
  EXPECT_EQ(store(), held);
  EXPECT_NE(LXProgressManager::managerWithWorksID(kProgressWorks + 1, database), held);
  // Flushing forgets the manager even while someone holds it, so the next request makes a second
  // one.
  LXProgressManager::flushCachedManagers();
  EXPECT_NE(store(), held);
}

TEST_F(LXProgressManagerTest, AStoreOutlivingItsDatabaseAnswersNothing) {
  auto held = store();
  ASSERT_TRUE(held->saveProgressWithPackageID(1, 1, 1));
  // The same database object is closed and then opened on another file. The held store must not
  // mistake that file for its own, or one user's position would land in the next user's data.
  database.close();
  EXPECT_FALSE(held->currentProgress());

  // The next user's file in the same layer.
  TempDir next;
  LXMigration::lx_openUserDatabaseAtPath(next.file("db.sqlite"), database);
  ASSERT_TRUE(database.isOpen());
  EXPECT_FALSE(held->currentProgress());
  EXPECT_FALSE(held->saveProgressWithPackageID(9, 9, 9));
  EXPECT_FALSE(held->saveProgressWithJSONObject(serverPosition("B", "web", "2026-05-01T10:00:00+0000")));
  EXPECT_EQ(database.count<LXProgress>(), 0);

  // A store asked for now reads the new file.
  auto fresh = store();
  // No flush is needed here: the cache itself must not hand out the store of the closed file.
  EXPECT_NE(fresh, held);
  EXPECT_FALSE(fresh->currentProgress());
  EXPECT_TRUE(fresh->saveProgressWithPackageID(9, 9, 9));
}

}  // namespace
