#include "data/LXWorksCover.h"

#include <mutex>
#include <string>

#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSCache.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLSession.h"

namespace {

constexpr uint64_t kCoverMemoryCount = 64;
constexpr uint64_t kCoverDiskCapacity = 64ull << 20;

// The decoded covers and the session whose URL cache keeps their bytes; both
// belong to one caches directory and are made again when it changes (a new
// app home). A memory warning empties the decoded covers.
struct CoverLoader {
  std::mutex mutex;
  std::string cachePath;
  Ref<NSCache<std::string, UIImage>> images;
  Ref<NSURLSession> session;
};

CoverLoader& coverLoader() {
  // Never destroyed: loads may finish during exit.
  static auto* loader = [] {
    auto* made = new CoverLoader;
    // Decoded covers are the cheapest to make again: the bytes stay on disk.
    NSNotificationCenter::defaultCenter()->addObserver(
        made,
        [made](const Ref<NSNotification>&) {
          std::lock_guard lock(made->mutex);
          if (made->images) made->images->removeAllObjects();
        },
        UIApplicationDidReceiveMemoryWarningNotification);
    return made;
  }();
  return *loader;
}

struct LoaderParts {
  Ref<NSCache<std::string, UIImage>> images;
  Ref<NSURLSession> session;
};

LoaderParts currentLoaderParts() {
  CoverLoader& loader = coverLoader();
  const std::string path = cachesDirectory() + "/LXWorksCover";
  std::lock_guard lock(loader.mutex);
  if (!loader.session || loader.cachePath != path) {
    if (loader.session) loader.session->finishTasksAndInvalidate();
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    configuration->setURLCache(std::make_shared<NSURLCache>(0, kCoverDiskCapacity, path));
    configuration->setRequestCachePolicy(NSURLRequestCachePolicy::ReturnCacheDataElseLoad);
    loader.session = NSURLSession::sessionWithConfiguration(configuration);
    loader.images = std::make_shared<NSCache<std::string, UIImage>>();
    loader.images->setCountLimit(kCoverMemoryCount);
    loader.cachePath = path;
  }
  return {loader.images, loader.session};
}

void answerOnMain(std::function<void(Ref<UIImage>)> completion, Ref<UIImage> image) {
  DispatchQueue::main()->async([completion = std::move(completion), image = std::move(image)] { completion(image); });
}

}  // namespace

void lx_loadCoverImageForWorks(const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion) {
  if (!completion) return;
  std::optional<std::string> address = works ? works->coverURL() : std::nullopt;
  Ref<NSURL> url = address ? NSURL::URLWithString(*address) : nullptr;
  // The manifest comes from the server: only a web address may be fetched, never a local file.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return answerOnMain(std::move(completion), nullptr);

  LoaderParts parts = currentLoaderParts();
  const std::string key = url->absoluteString();
  if (Ref<UIImage> image = parts.images->objectForKey(key)) return answerOnMain(std::move(completion), image);

  NSURLRequest request(url);
  Ref<NSURLCache> diskCache = parts.session->configuration()->URLCache();
  Ref<NSURLSessionDataTask> task = parts.session->dataTaskWithRequest(
      request, [completion, images = parts.images, diskCache, request, key, worksID = works->ID()](
                   const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        Ref<UIImage> image;
        if (!error && http && http->statusCode() / 100 == 2) image = UIImage::imageWithData(data);
        if (image) {
          images->setObject(image, key);
        } else {
          // A stored failure (a 404 is cacheable) would otherwise answer every later load.
          diskCache->removeCachedResponseForRequest(request);
          // The address may carry a signed query: the works names it instead.
          HVKLogger::sharedLogger()->logWithLevel(4, "Failed to load the cover of works %llu.",
                                                  static_cast<unsigned long long>(worksID));
        }
        answerOnMain(completion, image);
      });
  task->resume();
}
