#include "data/LXWorksCover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "app/LXAppContext.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGImage.h"
#include "platform/dispatch/ManualClock.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Real time a cover may take to answer: a body at the cap read under the
// thread sanitizer on a loaded machine stays well inside it.
constexpr double kLoadCapSeconds = 60;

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
  // No answer in time fails the test and answers nullptr.
  Ref<UIImage> load(const Ref<LXWorks>& works) {
    // Shared with the callback, which may come after a wait that gave up.
    struct Answer {
      bool answered = false, returned = false, answeredBeforeReturn = false, onMain = true;
      Ref<UIImage> image;
    };
    auto answer = std::make_shared<Answer>();
    lx_loadCoverImageForWorks(works, [answer](Ref<UIImage> loaded) {
      answer->onMain = isMainThread();
      answer->answeredBeforeReturn = !answer->returned;
      answer->image = std::move(loaded);
      answer->answered = true;
    });
    answer->returned = true;
    if (!pumpMainUntil([&] { return answer->answered; }, kLoadCapSeconds)) {
      ADD_FAILURE() << "no answer within " << kLoadCapSeconds << " s";
      return nullptr;
    }
    EXPECT_TRUE(answer->onMain);
    EXPECT_FALSE(answer->answeredBeforeReturn);
    return answer->image;
  }

  ScopedAppHome home;
  Ref<LXFileManager> fileManager;
  LoopbackServer server;
};

// A cover served with caching headers: fresh for a minute, then asked about
// with its ETag; `version` changes the picture and the tag.
void serveRevalidatedCover(LoopbackServer& server, const std::shared_ptr<std::atomic<int>>& version) {
  server.route("/fresh.png", [version](const httplib::Request& request, httplib::Response& response) {
    const std::string etag = "\"v" + std::to_string(version->load()) + "\"";
    response.set_header("Cache-Control", "max-age=60");
    response.set_header("ETag", etag);
    if (request.get_header_value("If-None-Match") == etag) {
      response.status = 304;
      return;
    }
    const size_t side = 10 + 10 * static_cast<size_t>(version->load());
    response.set_content(CGImage::create(side, side, std::vector<uint32_t>(side * side, 0xff336699))->pngData().toString(),
                         "image/png");
  });
}

TEST_F(LXWorksCoverTest, ACoverIsRevalidatedAsItsCachingHeadersSay) {
  ScopedManualClock clock;
  auto version = std::make_shared<std::atomic<int>>(1);
  serveRevalidatedCover(server, version);
  Ref<LXWorks> works = worksWithCover(7, server.baseURL() + "/fresh.png");
  Ref<UIImage> image = load(works);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size().width, 20);
  EXPECT_EQ(server.requestCount(), 1u);

  EXPECT_EQ(load(works), image) << "fresh: the bytes on disk, the image decoded before";
  EXPECT_EQ(server.requestCount(), 1u);

  clock.advance(61);
  EXPECT_EQ(load(works), image) << "stale, then confirmed unchanged";
  ASSERT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(server.requests().back().header("If-None-Match"), "\"v1\"");

  version->store(2);
  clock.advance(61);
  Ref<UIImage> changed = load(works);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->size().width, 30) << "the server's new picture";
  EXPECT_EQ(server.requestCount(), 3u);

  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
  Ref<UIImage> again = load(works);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, changed) << "decoded again";
  EXPECT_EQ(server.requestCount(), 3u) << "from the bytes on disk";

  // The same loader answers a bare address.
  bool answered = false;
  Ref<UIImage> byURL;
  lx_loadCoverImageWithURL(NSURL::URLWithString(server.baseURL() + "/fresh.png"), [&](Ref<UIImage> loaded) {
    byURL = loaded;
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  EXPECT_EQ(byURL, again);
}

TEST_F(LXWorksCoverTest, ABodyOverTheCapIsRefusedAndNotKept) {
  // Shared with the handler: the client refuses the body by its declared length
  // and leaves while the server may still be copying it.
  auto big = std::make_shared<const std::string>(kLXWorksCoverMaximumBytes + 1, 'x');
  server.route("/huge.png", [big](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "max-age=600");
    response.set_content(*big, "image/png");
  });
  ScopedLogCapture log;
  Ref<LXWorks> works = worksWithCover(8, server.baseURL() + "/huge.png?signature=secret");
  EXPECT_EQ(load(works), nullptr);
  ASSERT_FALSE(HasFailure()) << "the refusal did not answer";
  EXPECT_TRUE(log.contains("Failed to load the cover at http://127.0.0.1:" + std::to_string(server.port()) +
                           "/huge.png (larger than 16 MiB)."))
      << log.text();
  EXPECT_FALSE(log.contains("secret"));
  EXPECT_EQ(load(works), nullptr);
  EXPECT_EQ(server.requestCount(), 2u) << "nothing was cached";
}

TEST_F(LXWorksCoverTest, AnImageViewShowsThePlaceholderThenTheLatestCover) {
  server.respond("/other.png", 200, CGImage::create(5, 6, std::vector<uint32_t>(30, 0xff000000))->pngData().toString(),
                 "image/png");
  Ref<UIImage> placeholder = UIImage::imageWithCGImage(CGImage::create(1, 1, std::vector<uint32_t>(1, 0xffffffff)));
  Ref<UIImageView> view = UIImageView::create();
  lx_setImageWithWorks(*view, worksWithCover(20, server.baseURL() + "/cover.png"), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  lx_setImageWithWorks(*view, worksWithCover(21, server.baseURL() + "/other.png"), placeholder);
  ASSERT_TRUE(pumpMainUntil([&] { return view->image() != placeholder; }));
  ASSERT_TRUE(pumpMainUntil([&] { return server.requestCount() == 2u; }));
  pumpMainUntil([] { return false; }, 0.3);  // the earlier answer arrives too
  EXPECT_EQ(view->image()->size().width, 5) << "the earlier works' cover never replaces the later one";

  // A works without a cover keeps the placeholder.
  lx_setImageWithWorks(*view, worksWithCover(22, ""), placeholder);
  pumpMainUntil([] { return false; }, 0.2);
  EXPECT_EQ(view->image(), placeholder);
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

// A works as a server reply gives it loads its cover the same way, into a
// call's completion or an image view; one without a cover answers nothing.
TEST_F(LXWorksCoverTest, AServerWorksLoadsItsCover) {
  LXJSONWorks works;
  works.ID = 30;
  works.coverURL = server.baseURL() + "/cover.png";
  Ref<UIImage> loaded;
  bool answered = false;
  lx_loadCoverImageForWorks(works, [&](Ref<UIImage> image) {
    loaded = std::move(image);
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->size().width, 30);

  Ref<UIImage> placeholder = UIImage::imageWithCGImage(CGImage::create(1, 1, std::vector<uint32_t>(1, 0xffffffff)));
  Ref<UIImageView> view = UIImageView::create();
  lx_setImageWithWorks(*view, works, placeholder);
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(pumpMainUntil([&] { return view->image() != placeholder; }));
  EXPECT_EQ(view->image()->size().height, 40);

  works.coverURL.reset();
  answered = false;
  lx_loadCoverImageForWorks(works, [&](Ref<UIImage> image) {
    loaded = std::move(image);
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  EXPECT_EQ(loaded, nullptr);
}

}  // namespace
