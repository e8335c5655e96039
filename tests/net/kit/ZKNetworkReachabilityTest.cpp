/*
 * Covers the path from raw reachability flags to a status and on to those who listen for it. New
 * flags reach an instance either straight through _updateReachabilityFlags or, while monitoring,
 * from the fake environment by way of the main queue; a change is then announced both as a posted
 * notification and as a key-value change. Status 0 is unknown, 1 not reachable, 2 Wi-Fi and 3
 * cellular. The shared instance also starts and stops monitoring with the application's active
 * state.
 */
#include "net/kit/ZKNetworkReachability.h"

#include <gtest/gtest.h>

#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"

namespace {

TEST(ZKNetworkReachability, StatusFromFlags) {
  struct Case {
    uint32_t flags;
    uint64_t status;
  } cases[] = {
      {0x2, 2}, {0x2 | 0x4, 1}, {0x2 | 0x4 | 0x8, 2}, {0x2 | 0x4 | 0x8 | 0x10, 1},
      {0x2 | 0x40000, 3}, {0x2 | 0x4 | 0x40000, 3}, {0x40000, 1}, {0x2 | 0x4 | 0x20, 2}, {0, 1},
  };
  // The bits depend on each other. 0x2 alone gives 2, adding 0x4 lowers it to 1, a further 0x8 or
  // 0x20 brings back 2, and 0x10 on top of 0x8 returns it to 1. 0x40000 gives 3 when 0x2 is set,
  // even beside 0x4, but without 0x2 the status stays 1.
  for (const auto& c : cases)
    EXPECT_EQ(ZKNetworkReachability::_reachabilityStatusFromReachabilityFlags(c.flags), c.status) << std::hex << c.flags;
}

class Observer : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    // Only the key is kept, so the tests count announcements and can see one whose value did not
    // change.
    changes.push_back(keyPath);
  }
  std::vector<std::string> changes;
};

// What one instance announces: the statuses it posts and the key-value changes of one key.
class Announcements {
 public:
  Announcements(Ref<ZKNetworkReachability> reachability, std::string key)
      : reachability_(std::move(reachability)), key_(std::move(key)) {
    // Passing the instance as the object limits this to its own notifications. The member is used
    // here because the parameter has already been moved from.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>& n) { posted.push_back(n->userInfo()[ZKNetworkReachabilityStatusUserInfoKey].asUInt64()); },
        ZKNetworkReachabilityStatusDidChangeNotification, reachability_.get());
    reachability_->addObserver(observer_.get(), key_, NSKeyValueObservingOptionNew, nullptr);
  }
  // Both registrations refer to this object or to the observer it owns, so they have to end before
  // the members are destroyed. The stored reference keeps the instance alive until then.
  ~Announcements() {
    reachability_->removeObserver(observer_.get(), key_);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
  }
  size_t changes() const { return observer_->changes.size(); }

  std::vector<uint64_t> posted;

 private:
  Ref<ZKNetworkReachability> reachability_;
  std::string key_;
  Ref<Observer> observer_ = std::make_shared<Observer>();
};

TEST(ZKNetworkReachability, EveryFlagChangeNotifiesEvenWithTheSameStatus) {
  NetworkFixture network;
  auto reachability = ZKNetworkReachability::initWithHost("static.test");
  EXPECT_EQ(reachability->reachabilityStatus(), 0u);
  EXPECT_FALSE(reachability->isReachable());
  EXPECT_FALSE(reachability->isMonitoring());
  EXPECT_EQ(ZKNetworkReachability::initWithHost(""), nullptr);

  Announcements announced(reachability, "reachable");

  reachability->_updateReachabilityFlags(0);       // the first reading of 0 changes nothing
  reachability->_updateReachabilityFlags(0x2);     // Wi-Fi
  reachability->_updateReachabilityFlags(0x2 | 0x8);  // still Wi-Fi, other flags
  reachability->_updateReachabilityFlags(0x2 | 0x8);  // the same flags
  reachability->_updateReachabilityFlags(0x2 | 0x40000);  // cellular
  // Five updates make three posts: the first 0 and the repeated flags are silent, while the change
  // from 0x2 to 0xa posts status 2 a second time. Comparing statuses instead of flags would lose
  // that one.
  EXPECT_EQ(announced.posted, (std::vector<uint64_t>{2, 2, 3}));
  EXPECT_EQ(announced.changes(), 3u);
  EXPECT_TRUE(reachability->isReachableViaWWAN());
}

TEST(ZKNetworkReachability, MonitoringReadsAtOnceAndFollowsChanges) {
  NetworkFixture network;
  network.environment->flags = 0x2;
  auto reachability = ZKNetworkReachability::initWithHost("static.test");
  // Stopping what was never started begins no observation, and starting twice below begins only
  // one.
  reachability->setMonitoring(false);
  EXPECT_EQ(network.environment->observations, 0);
  reachability->setMonitoring(true);
  reachability->setMonitoring(true);
  EXPECT_EQ(network.environment->observations, 1);
  EXPECT_TRUE(reachability->isMonitoring());
  ASSERT_TRUE(pumpMainUntil([&] { return reachability->reachabilityStatus() == 2; }));
  network.environment->changeFlags(0x2 | 0x40000);
  ASSERT_TRUE(pumpMainUntil([&] { return reachability->reachabilityStatus() == 3; }));
  reachability->setMonitoring(false);
  EXPECT_FALSE(reachability->isMonitoring());
  // Stopping keeps the last known status; only a reset makes it unknown.
  EXPECT_EQ(reachability->reachabilityStatus(), 3u);
}

TEST(ZKNetworkReachability, SharedInstanceFollowsTheApplication) {
  NetworkFixture network;
  network.environment->flags = 0x2;
  auto shared = ZKNetworkReachability::sharedReachability();
  EXPECT_EQ(shared, ZKNetworkReachability::sharedReachability());
  int posts = 0;
  // The address of the counter serves as the observer's identity. It has to be removed before the
  // test returns, because the shared instance may outlive the counter that the block refers to.
  NSNotificationCenter::defaultCenter()->addObserver(&posts, [&](const Ref<NSNotification>&) { ++posts; },
                                                     ZKNetworkReachabilityStatusDidChangeNotification, shared.get());
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(shared->isMonitoring());
  // Becoming active reads the flags at once.
  ASSERT_TRUE(pumpMainUntil([&] { return posts == 1; }));
  EXPECT_EQ(shared->reachabilityStatus(), 2u);
  // Resigning active stops monitoring within the post itself, so no pumping is needed before the
  // check.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillResignActiveNotification);
  EXPECT_FALSE(shared->isMonitoring());
  NSNotificationCenter::defaultCenter()->removeObserver(&posts);
}

TEST(ZKNetworkReachability, ResettingForgetsTheFlagsAsAtCreation) {
  NetworkFixture network;
  auto shared = ZKNetworkReachability::sharedReachability();
  Announcements announced(shared, "reachabilityStatus");

  shared->_updateReachabilityFlags(0x2 | 0x40000);  // cellular
  shared->_resetReachabilityFlags();                 // unknown again
  EXPECT_EQ(shared->reachabilityStatus(), 0u);
  EXPECT_FALSE(shared->isReachable());
  shared->_resetReachabilityFlags();   // already unknown
  shared->_updateReachabilityFlags(0);  // as at creation, a reading of 0 changes nothing
  shared->_updateReachabilityFlags(0x4);  // not reachable
  shared->_updateReachabilityFlags(0);    // still not reachable, other flags
  // The flags are already 0 here, so a reset that looked only at them would do nothing. The status
  // of 1 is what shows that there is still something to forget.
  shared->_resetReachabilityFlags();      // flags 0 but a known status: unknown again
  // In order: cellular, the first reset, 0x4, the change to 0, and the last reset. The second
  // reset and the reading of 0 right after it add nothing.
  EXPECT_EQ(announced.posted, (std::vector<uint64_t>{3, 0, 1, 1, 0}));
  EXPECT_EQ(announced.changes(), 5u);
  EXPECT_EQ(shared->reachabilityStatus(), 0u);
}

}  // namespace
