/*
 * Runs ImageDownloader against a loopback HTTP server and checks where an image comes from, which
 * errors are reported and how often the server is asked. The fixture serves /a.png with a width
 * and ETag that both follow version, so a test changes the image by storing a new number. load
 * starts a request and pumps the main queue until the finished delivery, returning what arrived in
 * order. Server request counts then tell a cached answer from a fetched one. Image widths serve as
 * identities throughout.
 */
#include "platform/imageloading/ImageDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A PNG whose width tells the images apart.
std::string pngOfWidth(double width) {
  // A scale of 1 makes the pixel width equal the width in points, so a decoded image reports the
  // number passed in here.
  UIGraphicsBeginImageContextWithOptions({width, 2}, true, 1);
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return UIImagePNGRepresentation(drawn).toString();
}

struct Delivery {
  Ref<UIImage> image;
  Ref<NSError> error;
  ImageCacheType type = ImageCacheType::None;
  bool finished = false;
};

QOR_BEGIN_IGNORING_GCC_BUG_105651
class ImageDownloaderTest : public ::testing::Test {
 protected:
  ImageDownloaderTest() {
    server.route("/a.png", [this](const httplib::Request& request, httplib::Response& response) {
      // Read once, so that the ETag and the picture belong to the same version even if a test
      // stores a new one meanwhile.
      const int current = version;
      const std::string etag = "\"" + std::to_string(current) + "\"";
      response.set_header("ETag", etag);
      response.set_header("Cache-Control", "no-cache");
      // The client already holds this version, so the answer has no body and the cached image has
      // to serve.
      if (request.get_header_value("If-None-Match") == etag) {
        response.status = 304;
        return;
      }
      response.set_content(pngOfWidth(current), "image/png");
    });
    server.respond("/garbage.png", 200, "not an image", "image/png");
  }

  Ref<NSURL> url(const std::string& path) { return NSURL::URLWithString(server.baseURL() + path); }

  // Every delivery of one load, until the finished one.
  std::vector<Delivery> load(const Ref<NSURL>& address, uint32_t options,
                             uint64_t maximumBytes = ImageDownloader::kMaximumImageBytes) {
    auto deliveries = std::make_shared<std::vector<Delivery>>();
    // True while loadImageWithURL is still on the stack. The completion expects false, so a
    // callback made before the call returns fails the test, even when the answer is already in
    // memory.
    bool withinCall = true;
    downloader->loadImageWithURL(address, options,
                                 [deliveries, &withinCall](const Ref<UIImage>& image, const Ref<NSError>& error,
                                                           ImageCacheType type, bool finished, const Ref<NSURL>&) {
                                   EXPECT_FALSE(withinCall);
                                   deliveries->push_back({image, error, type, finished});
                                 },
                                 maximumBytes);
    withinCall = false;
    // A refresh may deliver an unfinished image first, so having one delivery is not enough to
    // stop waiting.
    EXPECT_TRUE(pumpMainUntil([&] { return !deliveries->empty() && deliveries->back().finished; }));
    return *deliveries;
  }

  // Declared ahead of the downloader because members are built in order: the app home has to be in
  // place before the downloader is asked for, as its cache directory lies inside it.
  ScopedAppHome home;
  LoopbackServer server;
  // Atomic because tests store to it while the server's handler reads it.
  std::atomic<int> version{3};
  Ref<ImageDownloader> downloader = ImageDownloader::sharedDownloader();
};
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(ImageDownloaderTest, DownloadsOnceThenAnswersFromMemoryAndDisk) {
  auto first = load(url("/a.png"), 0);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0].image, nullptr);
  EXPECT_EQ(first[0].image->size().width, 3);
  EXPECT_EQ(first[0].type, ImageCacheType::None);
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].header("Cache-Control"), "");

  EXPECT_EQ(load(url("/a.png"), 0)[0].type, ImageCacheType::Memory);
  // With memory emptied, the next load has to go to disk. The request count staying at 1 shows
  // that the server was not asked again.
  downloader->imageCache()->clearMemory();
  auto fromDisk = load(url("/a.png"), 0);
  EXPECT_EQ(fromDisk[0].type, ImageCacheType::Disk);
  EXPECT_EQ(fromDisk[0].image->size().width, 3);
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(downloader->imageCache()->diskCount(), 1u);
  EXPECT_EQ(downloader->imageCache()->diskSize(), fs::file_size(downloader->imageCache()->cachePathForKey(url("/a.png")->absoluteString())));
  EXPECT_TRUE(fs::path(downloader->imageCache()->directory()).string().starts_with(home.path()));
}

TEST_F(ImageDownloaderTest, LoadsOnlyWebAddresses) {
  TempDir dir;
  writeTextFile(dir.file("secret.png"), pngOfWidth(1));
  for (const std::string& address : {"file://" + dir.file("secret.png"), std::string("data:image/png;base64,AAAA"),
                                    std::string("ftp://127.0.0.1/a.png")}) {
    // With the retry option set, an earlier failure cannot be what stops the load, so the error
    // must come from the scheme.
    auto deliveries = load(NSURL::URLWithString(address), ImageDownloadRetryFailed);
    ASSERT_EQ(deliveries.size(), 1u) << address;
    EXPECT_EQ(deliveries[0].image, nullptr) << address;
    EXPECT_EQ(deliveries[0].error->code(), NSURLErrorUnsupportedURL) << address;
  }
  EXPECT_EQ(load(nullptr, 0)[0].error->code(), NSURLErrorUnsupportedURL);
  EXPECT_EQ(downloader->imageCache()->diskCount(), 0u);
}

TEST_F(ImageDownloaderTest, AFailedAddressIsRetriedOnlyWhenAsked) {
  for (const char* path : {"/missing.png", "/garbage.png"}) {
    auto failed = load(url(path), 0);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].image, nullptr);
    EXPECT_NE(failed[0].error, nullptr);
    EXPECT_TRUE(downloader->isFailedURL(url(path)));
    const size_t asked = server.requestCount();
    // A marked address is refused with its own error code and without a request, which the
    // unchanged count on the next line shows.
    EXPECT_EQ(load(url(path), 0)[0].error->code(), NSURLErrorResourceUnavailable);
    EXPECT_EQ(server.requestCount(), asked) << path;
    load(url(path), ImageDownloadRetryFailed);
    EXPECT_EQ(server.requestCount(), asked + 1) << path;
  }
  // Fixed on the server: a retry succeeds and clears the mark.
  server.respond("/missing.png", 200, pngOfWidth(5), "image/png");
  auto fixed = load(url("/missing.png"), ImageDownloadRetryFailed);
  ASSERT_NE(fixed[0].image, nullptr);
  EXPECT_FALSE(downloader->isFailedURL(url("/missing.png")));
}

TEST_F(ImageDownloaderTest, ARefreshHandsTheCachedImageFirstAndAChangedOneAfter) {
  const uint32_t options = ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies;
  // Nothing is cached yet, so even a refresh gives a single, finished delivery.
  ASSERT_EQ(load(url("/a.png"), options).size(), 1u);

  // Unchanged: the server answers 304 and the cached image stands.
  auto unchanged = load(url("/a.png"), options);
  ASSERT_EQ(unchanged.size(), 2u);
  EXPECT_FALSE(unchanged[0].finished);
  EXPECT_EQ(unchanged[0].type, ImageCacheType::Memory);
  EXPECT_EQ(unchanged[1].image, unchanged[0].image);
  // The quotes are part of the ETag, which must be sent back exactly as the server gave it.
  EXPECT_EQ(server.requests().back().header("If-None-Match"), "\"3\"");

  // The client still sends "3" while the server's tag is now "7", so it gets a full answer. The
  // old image of width 3 comes first and the new one of width 7 after it.
  version = 7;
  auto changed = load(url("/a.png"), options);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].image->size().width, 3);
  EXPECT_EQ(changed[1].image->size().width, 7);
  EXPECT_EQ(changed[1].type, ImageCacheType::None);
  // The fresh image replaced the stored one.
  EXPECT_EQ(load(url("/a.png"), 0)[0].image->size().width, 7);
}

// A load's own cap, exactly at the image's size and one byte below, on a body
// of announced length and on one that only streams in.
TEST_F(ImageDownloaderTest, ALoadsCapRefusesALargerBodyAndLargerCachedBytes) {
  const std::string png = pngOfWidth(4);
  server.respond("/announced.png", 200, png, "image/png");
  server.route("/streamed.png", [png](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("image/png", [png](size_t offset, httplib::DataSink& sink) {
      // One byte at a time in a chunked body, which announces no length, so the cap has to be
      // applied while bytes arrive. The first path sends its length and can be judged by that.
      if (offset < png.size()) return sink.write(png.data() + offset, 1);
      sink.done();
      return true;
    });
  });
  for (const char* path : {"/announced.png", "/streamed.png"}) {
    SCOPED_TRACE(path);
    // A cap equal to the size still lets the image through, so the limit is inclusive.
    auto fits = load(url(path), ImageDownloadRetryFailed, png.size());
    ASSERT_NE(fits.back().image, nullptr);
    EXPECT_EQ(fits.back().image->size().width, 4);
    // Now cached, yet the stored bytes are over the smaller cap: asked again and refused.
    const size_t asked = server.requestCount();
    auto refused = load(url(path), ImageDownloadRetryFailed | ImageDownloadRefreshCached, png.size() - 1);
    // A refresh would normally hand out the cached image first. Here there is one delivery, the
    // error, so the stored bytes were held to the cap as well.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].image, nullptr);
    ASSERT_NE(refused[0].error, nullptr);
    EXPECT_EQ(refused[0].error->code(), NSURLErrorDataLengthExceedsMaximum);
    // Asked once; on a busy machine the kept-alive connection may be lost as
    // it is reused, and the session then sends the request once more.
    EXPECT_GE(server.requestCount(), asked + 1);
    EXPECT_LE(server.requestCount(), asked + 2);
  }
  // A cap never raises the downloader's own.
  EXPECT_NE(load(url("/announced.png"), ImageDownloadRetryFailed, ~0ull).back().image, nullptr);
}

TEST_F(ImageDownloaderTest, CleaningRemovesExpiredImagesOnlyAndClearingRemovesAll) {
  load(url("/a.png"), 0);
  server.respond("/b.png", 200, pngOfWidth(4), "image/png");
  load(url("/b.png"), 0);
  Ref<ImageCache> cache = downloader->imageCache();
  const std::string old = cache->cachePathForKey(url("/a.png")->absoluteString());
  // Dated eight days back, which is past the cache's age limit, while /b.png keeps its fresh date
  // and must survive.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
  // A stray link in the cache goes without its target being touched.
  TempDir outside;
  writeTextFile(outside.file("keep"), "keep");
  fs::create_directory_symlink(outside.path(), cache->directory() + "/link");

  bool cleaned = false;
  // The flag is captured by reference, so the test has to wait for the completion before it leaves
  // the scope.
  cache->cleanDiskWithCompletion([&] { cleaned = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return cleaned; }));
  EXPECT_FALSE(fs::exists(old));
  // symlink_status looks at the link itself, whereas a plain exists would follow it to the
  // directory outside.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache->directory() + "/link")));
  EXPECT_EQ(readTextFile(outside.file("keep")), "keep");
  EXPECT_EQ(cache->diskCount(), 1u);

  bool cleared = false;
  cache->clearDiskWithCompletion([&] { cleared = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return cleared; }));
  EXPECT_EQ(cache->diskSize(), 0u);
  EXPECT_EQ(cache->diskCount(), 0u);
}

TEST_F(ImageDownloaderTest, ACancelledLoadNeverCompletes) {
  bool called = false;
  Ref<ImageLoadOperation> operation =
      downloader->loadImageWithURL(url("/a.png"), 0, [&](auto&&...) { called = true; });
  // Cancelled before the main queue is pumped, so the completion has had no chance to run yet.
  operation->cancel();
  bool other = false;
  // A second load serves as a clock. Its completion runs even though this address has no image,
  // and by then the cancelled load has had time to report if it were going to.
  downloader->loadImageWithURL(url("/never.png"), 0, [&](auto&&...) { other = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return other; }));
  // Drains what is still queued, so a late completion of the first load would be seen by the check
  // below.
  pumpMainUntilIdle();
  EXPECT_FALSE(called);
}

}  // namespace
