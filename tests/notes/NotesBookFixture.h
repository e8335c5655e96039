/*
 * Gives each test a book that is already installed. SetUp runs the sign-in fixture, downloads the
 * work, waits for it to finish and makes the shelf's context the data source of both managers.
 * Tests then create bookmarks through the helper, attach the shared counter with watched() and
 * wait on its total with published(). TearDown lets go of the book before the base fixture is
 * dismantled.
 */
#pragma once

// The sample book as the fixture's reader downloads it (works 1: packages
// 1001-1003 are chapters 1-3) on the shelf of a signed-in user, with the
// user's real stores in a temporary home.
#include <gtest/gtest.h>

#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "notes/LXNoteManager.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tests/data/SignedInFixture.h"

namespace notes_test {

constexpr uint64_t kWorks = 1;
constexpr int64_t kChapterOne = 1001, kChapterTwo = 1002;

class UpdateCounter : public LXNoteManagerDelegate {
 public:
  void noteManagerDidUpdate(LXNoteManager&) override { ++updates; }
  int updates = 0;
};

class NotesBookTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // download would start on a half-built fixture.
    if (HasFatalFailure()) return;
    LXWorksContext::registerWithShelf();
    Ref<LXDownloadManager> downloads = context->downloadManager();
    ASSERT_TRUE(downloads && downloads->downloadWorksWithID(kWorks));
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          return !downloads->isDownloadingWorksWithID(kWorks) &&
                 LXWorks::worksWithID(kWorks)->status() == LXWorksStatusInstalled;
        },
        60));
    worksContext = std::dynamic_pointer_cast<LXWorksContext>(
        context->shelfManager()->worksContextWithWorksID(kWorks));
    ASSERT_TRUE(worksContext);
    bookmarks = LXLocalBookmarkManager::managerWithWorksID(kWorks);
    bookmarks->addDataSource(worksContext);
    annotations = LXLocalAnnotationManager::managerWithWorksID(kWorks);
    annotations->addDataSource(worksContext);
  }

  void TearDown() override {
    // The references go first and the queue is drained next, so work already posted to the main
    // queue runs while the signed-in state still exists.
    bookmarks.reset();
    annotations.reset();
    worksContext.reset();
    pumpMainUntilIdle();
    SignedInTest::TearDown();
  }

  // `count` bookmarks in a row of chapter one's first section.
  std::vector<std::string> addBookmarks(int count, int64_t package = kChapterOne, int64_t paragraph = 111) {
    std::vector<std::string> UUIDs;
    for (int i = 0; i < count; ++i) {
      // The loop index is the last argument, so the bookmarks of one call differ in position: a
      // count of 3 uses 0, 1 and 2.
      Ref<LXBookmark> bookmark = bookmarks->createBookmarkWithPackageID(package, paragraph, i);
      EXPECT_TRUE(bookmark);
      if (bookmark) UUIDs.push_back(bookmark->UUID());
    }
    return UUIDs;
  }

  template <class Manager>
  Ref<Manager> watched(Ref<Manager> manager) {
    // One counter serves every manager passed in here, so their updates add up.
    manager->setDelegate(counter);
    return manager;
  }
  // Until the manager published `updates` times in all.
  bool published(int updates) {
    // The total runs from the start of the test: after two updates, waiting for one more takes
    // published(3), while published(2) returns at once.
    return pumpMainUntil([&] { return counter->updates >= updates; }, 60);
  }

  Ref<LXWorksContext> worksContext;
  Ref<LXLocalBookmarkManager> bookmarks;
  Ref<LXLocalAnnotationManager> annotations;
  Ref<UpdateCounter> counter = std::make_shared<UpdateCounter>();
};

}  // namespace notes_test
