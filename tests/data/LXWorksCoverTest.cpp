#include "data/LXWorksCover.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/LXAppContext.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Covers served on loopback for the works of user 42 in a fresh app home.
class LXWorksCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXAppContext::sharedContext()->clearUserRuntime();
    fileManager = LXAppContext::sharedContext()->fileManager();
    fileManager->router()->setUserID(42);
    server.respond("/cover.png", 200, CGImage::create(30, 40, std::vector<uint32_t>(1200, 0xff224466))->pngData().toString(),
                   "image/png");
    server.respond("/text", 200, "not a picture");
  }
  void TearDown() override { LXAppContext::sharedContext()->clearUserRuntime(); }

  // A works whose manifest names the cover (no "cover" when empty).
  Ref<LXWorks> worksWithCover(uint64_t id, const std::string& cover) {
    const std::string directory = *fileManager->router()->pathForWorksID(id);
    fs::create_directories(directory);
    writeTextFile(*fileManager->router()->manifestPathForWorksID(id),
                  cover.empty() ? "{}" : "{\"cover\": \"" + cover + "\"}");
    return LXWorks::worksWithID(id);
  }

  // Loads and waits for the answer, which must come on main and after the call.
  Ref<UIImage> load(const Ref<LXWorks>& works) {
    bool answered = false, returned = false, answeredBeforeReturn = false;
    Ref<UIImage> image;
    lx_loadCoverImageForWorks(works, [&](Ref<UIImage> loaded) {
      EXPECT_TRUE(isMainThread());
      answeredBeforeReturn = !returned;
      image = std::move(loaded);
      answered = true;
    });
    returned = true;
    EXPECT_TRUE(pumpMainUntil([&] { return answered; }));
    EXPECT_FALSE(answeredBeforeReturn);
    return image;
  }

  ScopedAppHome home;
  Ref<LXFileManager> fileManager;
  LoopbackServer server;
};

TEST_F(LXWorksCoverTest, ACoverComesFromTheNetworkThenMemoryThenDisk) {
  Ref<LXWorks> works = worksWithCover(7, server.baseURL() + "/cover.png");
  Ref<UIImage> image = load(works);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size().width, 30);
  EXPECT_EQ(image->size().height, 40);
  EXPECT_EQ(server.requestCount(), 1u);

  EXPECT_EQ(load(works), image) << "the decoded cover is kept";
  EXPECT_EQ(server.requestCount(), 1u);

  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
  Ref<UIImage> again = load(works);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, image) << "decoded again";
  EXPECT_EQ(server.requestCount(), 1u) << "from the bytes on disk";
}

TEST_F(LXWorksCoverTest, WhatCannotBeACoverAnswersNothing) {
  fs::create_directories(home.path() + "/secret");
  writeTextFile(home.path() + "/secret/cover.png",
                CGImage::create(2, 2, std::vector<uint32_t>(4, 0xffffffff))->pngData().toString());
  struct Case {
    const char* what;
    std::string cover;
    size_t requests;
  } cases[] = {
      {"no cover", "", 0},
      {"a local file", "file://" + home.path() + "/secret/cover.png", 0},
      {"no address", "::", 0},
      {"a missing picture", server.baseURL() + "/missing.png", 1},
      {"bytes that are no picture", server.baseURL() + "/text", 1},
  };
  uint64_t id = 10;
  for (const Case& c : cases) {
    const size_t before = server.requestCount();
    EXPECT_EQ(load(worksWithCover(++id, c.cover)), nullptr) << c.what;
    EXPECT_EQ(server.requestCount() - before, c.requests) << c.what;
  }
  EXPECT_EQ(load(nullptr), nullptr);

  // A failure is not kept: the picture put in place later is loaded.
  server.respond("/missing.png", 200, CGImage::create(3, 3, std::vector<uint32_t>(9, 0xff000000))->pngData().toString(),
                 "image/png");
  EXPECT_NE(load(worksWithCover(++id, server.baseURL() + "/missing.png")), nullptr);
}

}  // namespace
