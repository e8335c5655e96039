/*
 * Drives activities through their life without any interface: prepare with item sources, perform,
 * finish, tell the observers. Scripted items record which calls reach them, and RecordingObserver
 * writes each ending into a log that the test compares. An activity records its item only when
 * preparation ends ready, at once or through the completion handler, and releases it on finishing.
 * The last tests check the vendor activities, their icons and their titles.
 */
#include "ui/share/ZKActivity.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"

namespace {

// An item that records what the activity asks and answers as told.
class ScriptedItem : public ZKActivityItemSource {
 public:
  bool canPerformActivity(const ZKActivity&) const override { return canPerform; }
  // Keeps the handler without calling it, so a test chooses when, or whether, a pending
  // preparation ends. Each new preparation replaces the handler kept before.
  ZKActivityPreparationResult prepareForActivity(ZKActivity&, ZKActivityPreparationHandler completion) override {
    ++prepared;
    pendingCompletion = std::move(completion);
    return immediate;
  }
  // Finishes inside the call, so observers have already been told when the activity's own
  // performActivity returns.
  void performActivity(ZKActivity& activity) override {
    ++performed;
    activity.activityDidFinish(true);
  }
  bool canPerform = true;
  ZKActivityPreparationResult immediate = ZKActivityPreparationResultReady;
  int prepared = 0;
  int performed = 0;
  ZKActivityPreparationHandler pendingCompletion;
};

// Takes every activity and implements nothing else.
class BareItem : public ZKActivityItemSource {
 public:
  bool canPerformActivity(const ZKActivity&) const override { return true; }
};

// Writes one entry per ending, such as "first yes". The suffix " held" appears if the activity
// still has its item while it notifies, so an expected entry without it also proves that the item
// was let go first. The log is held by reference and must outlive the observer.
class RecordingObserver : public NSObject, public ZKActivityObserving {
 public:
  RecordingObserver(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void activityDidFinish(ZKActivity& activity, bool completed) override {
    log_.push_back(name_ + (completed ? " yes" : " no") + (activity.preparedActivityItemSource() ? " held" : ""));
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

Ref<ZKActivity> halvik() { return std::make_shared<ZKPostToHalvikActivity>(); }

TEST(ZKActivityTest, PreparationWithoutExactlyOneItemSourceIsReadyButRecordsNothing) {
  auto item = std::make_shared<ScriptedItem>();
  // Three ways of not having exactly one item source: two sources, one object that is not a
  // source, and nothing. The first case reuses item so that its counters can be checked after the
  // loop.
  const std::vector<std::vector<Ref<NSObject>>> cases = {
      {item, std::make_shared<ScriptedItem>()}, {std::make_shared<NSObject>()}, {}};
  for (const auto& items : cases) {
    Ref<ZKActivity> activity = halvik();
    EXPECT_FALSE(activity->canPerformWithActivityItems(items));
    bool called = false;
    EXPECT_EQ(activity->prepareWithActivityItems(items, [&](ZKActivityPreparationResult) { called = true; }),
              ZKActivityPreparationResultReady);
    EXPECT_EQ(activity->preparedActivityItemSource(), nullptr);
    std::vector<std::string> log;
    auto observer = std::make_shared<RecordingObserver>(log, "o");
    activity->addActivityObserver(observer);
    activity->performActivity();
    EXPECT_EQ(log, std::vector<std::string>{"o no"});
    // Ready came back as the return value and the handler is not called as well, so a caller must
    // act on the returned result.
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(item->prepared, 0);
  EXPECT_EQ(item->performed, 0);
}

TEST(ZKActivityTest, AnItemWithoutPreparationIsRecordedAtOnce) {
  auto item = std::make_shared<BareItem>();
  Ref<ZKActivity> activity = halvik();
  EXPECT_EQ(activity->prepareWithActivityItems({item}, nullptr), ZKActivityPreparationResultReady);
  EXPECT_EQ(activity->preparedActivityItemSource(), item);
  // No controller and no performance of its own: the activity ends unsuccessfully and lets the item go.
  EXPECT_EQ(activity->activityViewController(), nullptr);
  std::vector<std::string> log;
  auto observer = std::make_shared<RecordingObserver>(log, "o");
  activity->addActivityObserver(observer);
  activity->performActivity();
  EXPECT_EQ(log, std::vector<std::string>{"o no"});
  EXPECT_EQ(activity->preparedActivityItemSource(), nullptr);
}

TEST(ZKActivityTest, AnItemThatRefusesTheActivityMakesItImpossible) {
  auto item = std::make_shared<ScriptedItem>();
  item->canPerform = false;
  Ref<ZKActivity> activity = halvik();
  // A single source that refuses gives impossible, while a wrong number of sources gives ready.
  // The refusal is found first, so prepareForActivity is not reached.
  EXPECT_EQ(activity->prepareWithActivityItems({item}, nullptr), ZKActivityPreparationResultImpossible);
  EXPECT_EQ(item->prepared, 0);
  // The base item source takes nothing.
  EXPECT_FALSE(activity->canPerformWithActivityItems({std::make_shared<ZKActivityItemSource>()}));
}

TEST(ZKActivityTest, APendingPreparationEndsThroughTheCallback) {
  struct Row {
    const char* name;
    ZKActivityPreparationResult later;
    bool recorded;
  };
  for (const Row& row : {Row{"ready later", ZKActivityPreparationResultReady, true},
                         Row{"impossible later", ZKActivityPreparationResultImpossible, false}}) {
    auto item = std::make_shared<ScriptedItem>();
    item->immediate = ZKActivityPreparationResultPending;
    Ref<ZKActivity> activity = halvik();
    std::vector<ZKActivityPreparationResult> heard;
    EXPECT_EQ(activity->prepareWithActivityItems({item}, [&](ZKActivityPreparationResult r) { heard.push_back(r); }),
              ZKActivityPreparationResultPending)
        << row.name;
    EXPECT_EQ(activity->preparedActivityItemSource(), nullptr) << row.name;
    // The handler given to the item does two jobs: for ready it records the item on the activity,
    // and for either result it passes the value on to the caller's handler once.
    item->pendingCompletion(row.later);
    EXPECT_EQ(heard, std::vector<ZKActivityPreparationResult>{row.later}) << row.name;
    EXPECT_EQ(activity->preparedActivityItemSource() != nullptr, row.recorded) << row.name;
  }
}

TEST(ZKActivityTest, TheCallbackDoesNothingOnceTheItemOrTheActivityIsGone) {
  for (bool dropItem : {true, false}) {
    auto item = std::make_shared<ScriptedItem>();
    item->immediate = ZKActivityPreparationResultPending;
    Ref<ZKActivity> activity = halvik();
    bool heard = false;
    activity->prepareWithActivityItems({item}, [&](ZKActivityPreparationResult) { heard = true; });
    // The handler lives inside the item, so it is moved out first; resetting the item would
    // otherwise destroy it and leave nothing to call.
    ZKActivityPreparationHandler completion = std::move(item->pendingCompletion);
    // Each reset drops the test's only strong reference. The handler must hold both objects
    // weakly, since a strong capture would keep them alive and let heard become true.
    if (dropItem) item.reset();
    else activity.reset();
    completion(ZKActivityPreparationResultReady);
    EXPECT_FALSE(heard) << (dropItem ? "item released" : "activity released");
    if (activity) { EXPECT_EQ(activity->preparedActivityItemSource(), nullptr); }
  }
}

TEST(ZKActivityTest, UnknownPreparationValuesStopTheProcess) {
  auto item = std::make_shared<ScriptedItem>();
  item->immediate = ZKActivityPreparationResultPending;
  Ref<ZKActivity> activity = halvik();
  // EXPECT_DEATH runs its statement in a child process, which leaves this item and its stored
  // handler usable for the second check.
  activity->prepareWithActivityItems({item}, nullptr);
  // Pending is an answer, never a later result.
  EXPECT_DEATH(item->pendingCompletion(ZKActivityPreparationResultPending),
               "!!! ZKFatal: Unrecognized preparation result value 1\\.");
  EXPECT_DEATH(item->pendingCompletion(7), "!!! ZKFatal: Unrecognized preparation result value 7\\.");
  // An immediate unknown answer is the caller's to judge; it comes back unchanged.
  item->immediate = 3;
  // The result type is a plain integer, so 3 can pass through. It is not ready, so no item is
  // recorded.
  EXPECT_EQ(activity->prepareWithActivityItems({item}, nullptr), 3u);
  EXPECT_EQ(activity->preparedActivityItemSource(), nullptr);
}

TEST(ZKActivityTest, FinishingDropsTheItemThenTellsTheObserversInOrder) {
  auto item = std::make_shared<ScriptedItem>();
  Ref<ZKActivity> activity = halvik();
  std::vector<std::string> log;
  auto first = std::make_shared<RecordingObserver>(log, "first");
  auto second = std::make_shared<RecordingObserver>(log, "second");
  auto plain = std::make_shared<NSObject>();
  activity->addActivityObserver(first);
  activity->addActivityObserver(plain);
  activity->addActivityObserver(second);
  // Adding first again changes nothing: it keeps one entry at its original place. plain is no
  // ZKActivityObserving, yet it is listed and is passed over when the activity finishes.
  activity->addActivityObserver(first);
  EXPECT_EQ(activity->observers(), (std::vector<Ref<NSObject>>{first, plain, second}));

  ASSERT_EQ(activity->prepareWithActivityItems({item}, nullptr), ZKActivityPreparationResultReady);
  activity->performActivity();
  EXPECT_EQ(item->performed, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first yes", "second yes"}));

  // Finished, the activity can be prepared again; observers are weak.
  EXPECT_EQ(activity->prepareWithActivityItems({item}, nullptr), ZKActivityPreparationResultReady);
  EXPECT_EQ(activity->preparedActivityItemSource(), item);
  // The test owned second, so that observer dies here and must vanish from the list without being
  // removed. After the next line only first is left.
  second.reset();
  activity->removeActivityObserver(plain);
  log.clear();
  activity->activityDidFinish(false);
  EXPECT_EQ(log, std::vector<std::string>{"first no"});
  EXPECT_EQ(activity->observers(), std::vector<Ref<NSObject>>{first});
}

TEST(ZKActivityTest, ObserverChangesAreAnnounced) {
  class Watcher : public NSObject {
   public:
    void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
      seen.push_back(keyPath);
    }
    std::vector<std::string> seen;
  };
  Ref<ZKActivity> activity = halvik();
  auto watcher = std::make_shared<Watcher>();
  // This is the key-value registration inherited from NSObject, separate from the activity's own
  // observer list. It takes a raw pointer, so the watcher is unregistered while it is still alive.
  activity->NSObject::addObserver(watcher.get(), "observers", 0, nullptr);
  auto observer = std::make_shared<NSObject>();
  activity->addActivityObserver(observer);
  activity->addActivityObserver(observer);
  activity->removeActivityObserver(observer);
  activity->removeActivityObserver(observer);
  // Four calls give two announcements, because the repeated add and the repeated removal leave the
  // list as it was.
  EXPECT_EQ(watcher->seen, (std::vector<std::string>{"observers", "observers"}));
  activity->NSObject::removeObserver(watcher.get(), "observers");
}

TEST(ZKActivityTest, TheVendorActivitiesComeNewInTheirOrderWithTheirOwnTypes) {
  const std::vector<std::string> order = {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                          ZKActivityTypePostToWeChatMoments, ZKActivityTypePostToWeChat,
                                          ZKActivityTypeCopyToPasteboard};
  EXPECT_EQ(ZKVendorActivities::vendorActivityTypes(), order);
  std::vector<Ref<ZKActivity>> first = ZKVendorActivities::instantiatedVendorActivities();
  std::vector<Ref<ZKActivity>> second = ZKVendorActivities::instantiatedVendorActivities();
  ASSERT_EQ(first.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // Each type's value is its own name; moments answers its own although it derives from WeChat's.
    EXPECT_EQ(first[i]->activityType(), order[i]);
    // Pointers are compared: each call must build new objects, so that an item or observer left on
    // one activity cannot turn up on another.
    EXPECT_NE(first[i], second[i]);
    EXPECT_NE(first[i]->activityImage(), nullptr) << order[i];
  }
  EXPECT_NE(std::dynamic_pointer_cast<ZKPostToWeChatActivity>(first[2]), nullptr);
  // Only copy link is a template; the sheet tints it.
  EXPECT_EQ(first[4]->activityImage()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
  EXPECT_EQ(first[0]->activityImage()->renderingMode(), UIImageRenderingModeAlwaysOriginal);
}

TEST(ZKActivityTest, TitlesComeFromTheKitsTableAndAMissingKeyIsEmpty) {
  std::vector<Ref<ZKActivity>> activities = ZKVendorActivities::instantiatedVendorActivities();
  for (const Ref<ZKActivity>& activity : activities) EXPECT_FALSE(activity->activityTitle().empty());
  EXPECT_EQ(zk_kitLocalizedString("ZKPostToHalvikActivity.activityTitle"),
            NSBundle::mainBundle()->localizedStringForKey("ZKPostToHalvikActivity.activityTitle", "", "Zorakit"));
  EXPECT_EQ(zk_kitLocalizedString("ZKNoSuchView.label.text"), "");
}

}  // namespace
