/*
 * Checks that LXCreateDispatchQueue turns a prefix, a name and a list of numeric codes ended by 0
 * into a queue with the right kind, quality of service, relative priority and label. Tables cover
 * the codes and the labels, while separate tests cover an invalid code, a system without quality
 * of service, and a block that really runs. Scoped helpers swap the main bundle, the device
 * profile and the log for the length of a test, because the function depends on that global state.
 */
#include "foundation/LXCreateDispatchQueue.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Makes a bundle with the identifier ("" for none) the main bundle while it lives.
class ScopedMainBundle {
 public:
  // With an empty identifier no Info.plist is written, which is how a bundle without an identifier
  // is produced. The file has to exist before the bundle is opened on the directory.
  explicit ScopedMainBundle(const std::string& identifier) {
    if (!identifier.empty()) {
      writeTextFile(dir_.file("Info.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                        identifier + "</string></dict></plist>\n");
    }
    previous_ = NSBundle::overrideMainBundle(NSBundle::bundleWithPath(dir_.path()));
  }
  // The destructor body runs before the members are destroyed, so the override ends while dir_
  // still exists. Nested instances must end in reverse order for the right bundle to come back.
  ~ScopedMainBundle() { NSBundle::overrideMainBundle(previous_); }

 private:
  TempDir dir_;
  Ref<NSBundle> previous_;
};

size_t countOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  // Moves on by a single character after each hit, so overlapping matches would be counted too.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST(LXCreateDispatchQueueTest, CodesDescribeTheQueue) {
  struct Case {
    const char* what;
    // Elements not listed are zero, and zero ends the list, so {9, 0} is passed on as 9, 0, 0, 0.
    uint32_t codes[4];
    bool concurrent;
    QualityOfService qos;
    int relativePriority;
  };
  // Codes 1 and 2 choose serial or concurrent, 3 to 7 the quality class, and 8 to 14 the relative
  // priority. Within each group the last code given wins: {9, 8} first asks for -4 and ends at 0.
  // Codes of different groups combine, as {2, 3} gives a concurrent user-interactive queue.
  const Case cases[] = {
      {"no codes give a serial queue of default quality", {0}, false, QualityOfService::Default, 0},
      {"the later kind wins", {2, 1, 0}, false, QualityOfService::Default, 0},
      {"concurrent", {2, 0}, true, QualityOfService::Default, 0},
      {"the later class wins", {3, 5, 0}, false, QualityOfService::Utility, 0},
      {"user-interactive", {2, 3, 0}, true, QualityOfService::UserInteractive, 0},
      {"user-initiated", {4, 0}, false, QualityOfService::UserInitiated, 0},
      {"background", {6, 0}, false, QualityOfService::Background, 0},
      {"default", {5, 7, 0}, false, QualityOfService::Default, 0},
      {"code 8 is relative priority 0", {9, 8, 0}, false, QualityOfService::Default, 0},
      {"code 9 is -4", {9, 0}, false, QualityOfService::Default, -4},
      {"code 10 is -8", {10, 0}, false, QualityOfService::Default, -8},
      {"code 11 is -12", {11, 0}, false, QualityOfService::Default, -12},
      {"code 12 is -15", {12, 0}, false, QualityOfService::Default, -15},
      {"code 13 is -15 too", {13, 0}, false, QualityOfService::Default, -15},
      {"code 14 is 0 like 8", {9, 14, 0}, false, QualityOfService::Default, 0},
  };
  for (const auto& c : cases) {
    auto queue = LXCreateDispatchQueue("com.test", "q", c.codes[0], c.codes[1], c.codes[2], c.codes[3]);
    ASSERT_TRUE(queue) << c.what;
    EXPECT_EQ(queue->isConcurrent(), c.concurrent) << c.what;
    EXPECT_EQ(queue->qualityOfService(), c.qos) << c.what;
    EXPECT_EQ(queue->relativePriority(), c.relativePriority) << c.what;
    // The quality of service is carried by the queue itself here, so no target queue is set,
    // unlike on the older system tested below.
    EXPECT_EQ(queue->targetQueue(), nullptr) << c.what;
  }
}

TEST(LXCreateDispatchQueueTest, AnInvalidCodeGivesNoQueueAndOneErrorLine) {
  {
    // Each call has its own capture, so an error line from the first cannot be counted for the
    // second.
    ScopedLogCapture log;
    EXPECT_EQ(LXCreateDispatchQueue("com.test", "bad", 15u, 0u), nullptr);
    EXPECT_EQ(countOf(log.text(), "Invalid attribute 15."), 1u) << log.text();
  }
  {
    ScopedLogCapture log;
    // Codes 2 and 5 are valid by themselves, but the later 15 still cancels the whole queue; none
    // is created with the codes accepted so far.
    EXPECT_EQ(LXCreateDispatchQueue("com.test", "bad", 2u, 5u, 15u, 0u), nullptr) << "valid codes before it";
    EXPECT_EQ(countOf(log.text(), "Invalid attribute 15."), 1u) << log.text();
  }
}

TEST(LXCreateDispatchQueueTest, LabelIsPrefixDotName) {
  // Gives the fallback a known identifier, so the expected labels do not depend on the program
  // that runs the tests.
  ScopedMainBundle bundle("com.test.app");
  struct Case {
    const char* what;
    const char* prefix;
    const char* name;
    std::string label;
  };
  // A null or empty prefix falls back to the bundle identifier, but a prefix that is not valid
  // UTF-8 does not: the label is then just the name. Without a name the label is empty, so no lone
  // prefix with a trailing dot appears.
  const Case cases[] = {
      {"prefix and name", "com.halvik.LXReaderContext", "rendering", "com.halvik.LXReaderContext.rendering"},
      {"null prefix takes the bundle identifier", nullptr, "sync", "com.test.app.sync"},
      {"empty prefix too", "", "sync", "com.test.app.sync"},
      {"a prefix that is not UTF-8 is left out", "bad\xff", "sync", "sync"},
      {"empty name leaves the queue unlabelled", "com.test", "", ""},
      {"null name too", "com.test", nullptr, ""},
      {"whatever the prefix", nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    auto queue = LXCreateDispatchQueue(c.prefix, c.name, 0u);
    ASSERT_TRUE(queue) << c.what;
    EXPECT_EQ(queue->label(), c.label) << c.what;
  }
}

TEST(LXCreateDispatchQueueTest, WithoutABundleIdentifierTheLabelIsTheName) {
  ScopedMainBundle bundle("");
  auto queue = LXCreateDispatchQueue(nullptr, "sync", 0u);
  ASSERT_TRUE(queue);
  // With neither prefix nor identifier, the dot is left out as well.
  EXPECT_EQ(queue->label(), "sync");
}

TEST(LXCreateDispatchQueueTest, BeforeQualityOfServiceTheQueueTargetsAGlobalQueue) {
  DeviceProfile old = DeviceProfile::current();
  // Quality of service arrived with iOS 8, so version 7.1 takes the older path.
  old.systemVersion = "7.1";
  ScopedDeviceProfile profile(old);
  auto queue = LXCreateDispatchQueue("com.test", "old", 2u, 6u, 9u, 0u);
  ASSERT_TRUE(queue);
  EXPECT_TRUE(queue->isConcurrent());
  // Code 6 asks for background quality, which here becomes the global background queue as target.
  // The -4 of code 9 has no counterpart on this path, so the relative priority stays 0.
  EXPECT_EQ(queue->targetQueue(), DispatchQueue::global(DispatchQueuePriority::Background));
  EXPECT_EQ(queue->relativePriority(), 0);
}

TEST(LXCreateDispatchQueueTest, QueueRunsItsBlocksUnderItsLabel) {
  auto queue = LXCreateDispatchQueue("com.test", "work", LXDispatchQueueAttributeConcurrent,
                                     LXDispatchQueueAttributeUtility, LXDispatchQueueAttributeEnd);
  ASSERT_TRUE(queue);
  DispatchSemaphore done;
  std::string label;
  queue->async([&] {
    label = DispatchQueue::currentLabel();
    done.signal();
  });
  // The block writes label on another thread and signals afterwards, so the string may be read
  // only once this wait has succeeded.
  ASSERT_TRUE(done.wait(10.0));
  EXPECT_EQ(label, "com.test.work");
}

}  // namespace
