/*
 * Checks that the three LXConf switches live in NSUserDefaults and not in the object, and that
 * changing the push switch notifies key-value observers. The fixture resets the standard defaults
 * around each test, so a value set in one does not leak into the next.
 */
#include "app/LXConf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

class Recorder : public NSObject {
 public:
  struct Seen {
    std::string keyPath;
    bool prior;
    Value value;
  };
  std::vector<Seen> seen;
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord& change,
                              void*) override {
    // A prior record keeps the old value and a later one the new value, so one field serves both
    // halves of a change.
    seen.push_back({keyPath, change.isPrior, change.isPrior ? change.oldValue : change.newValue});
  }
};

class LXConfTest : public ::testing::Test {
 protected:
  // Members are built before this body runs and destroyed after the destructor's body, so both
  // resets happen while the scoped home is in place.
  LXConfTest() { NSUserDefaults::resetStandardUserDefaults(); }
  ~LXConfTest() override { NSUserDefaults::resetStandardUserDefaults(); }
  ScopedAppHome home;
};

TEST_F(LXConfTest, AFreshInstallationReadsNoForAllThree) {
  auto conf = LXConf::init();
  EXPECT_FALSE(conf->clearNextTime());
  EXPECT_FALSE(conf->isAutoLockDisabledInReader());
  EXPECT_FALSE(conf->isPushNotificationDisabled());
}

TEST_F(LXConfTest, EachSwitchLivesUnderItsOwnKey) {
  auto conf = LXConf::init();
  conf->setClearNextTime(true);
  conf->setAutoLockDisabledInReader(true);
  auto defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_TRUE(defaults->boolForKey("ClearNextTime"));
  EXPECT_TRUE(defaults->boolForKey("AutoLockDisabledInReader"));
  EXPECT_FALSE(defaults->boolForKey("PushNotificationDisabled"));
  // Written behind the object's back: a getter with a cached value would still answer true.
  defaults->setBool(false, "AutoLockDisabledInReader");
  EXPECT_FALSE(conf->isAutoLockDisabledInReader()) << "nothing is kept in the object";
}

TEST_F(LXConfTest, ThePushSwitchIsSeenByANewConfAndANewProcess) {
  auto conf = LXConf::init();
  conf->setPushNotificationDisabled(true);
  EXPECT_TRUE(LXConf::init()->isPushNotificationDisabled());

  // The child opens the defaults file afresh, as a later launch would.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Drops the defaults inherited in memory from the parent, so the answer has to come from the
    // file. The exit status carries it back, 0 meaning the switch was read as on.
    NSUserDefaults::resetStandardUserDefaults();
    ::_exit(LXConf::init()->isPushNotificationDisabled() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended normally, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LXConfTest, ObserversOfThePushSwitchAreToldBeforeAndAfter) {
  auto conf = LXConf::init();
  auto recorder = std::make_shared<Recorder>();
  // The observed path is the getter's name, not the defaults key. With the Prior option one change
  // arrives as two records.
  conf->addObserver(recorder.get(), "isPushNotificationDisabled",
                    NSKeyValueObservingOptionPrior | NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                    nullptr);
  conf->setPushNotificationDisabled(true);
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_TRUE(recorder->seen[0].prior);
  EXPECT_EQ(recorder->seen[0].value, Value(false));
  EXPECT_FALSE(recorder->seen[1].prior);
  EXPECT_EQ(recorder->seen[1].value, Value(true));

  conf->setAutoLockDisabledInReader(true);
  conf->setClearNextTime(true);
  EXPECT_EQ(recorder->seen.size(), 2u) << "the other switches announce nothing";
  // The observer was registered as a raw pointer, and recorder, declared after conf, is destroyed
  // before it.
  conf->removeObserver(recorder.get(), "isPushNotificationDisabled");
}

}  // namespace
