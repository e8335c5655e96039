#include "data/LXWorksCover.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSCache.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLSession.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr uint64_t kCoverMemoryCount = 64;
constexpr uint64_t kCoverDiskCapacity = 64ull << 20;

// A decoded cover and the bytes it came from.
class DecodedCover : public NSObject {
 public:
  DecodedCover(Data bytes, Ref<UIImage> image) : bytes(std::move(bytes)), image(std::move(image)) {}
  const Data bytes;
  const Ref<UIImage> image;
};

using CoverDone = std::function<void(const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error,
                                     bool tooLarge)>;

// Collects each cover's body and stops one that grows past the cap, so that a
// hostile server cannot fill memory; a refused body is never stored.
class CoverSessionDelegate : public NSURLSessionDataDelegate {
 public:
  void expect(uint64_t task, CoverDone done) {
    std::lock_guard lock(mutex_);
    loads_[task].done = std::move(done);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Ref<NSURLResponse>& response,
                  ResponseHandler completionHandler) override {
    bool allow = true;
    {
      std::lock_guard lock(mutex_);
      Load& load = loads_[task->taskIdentifier()];
      load.response = response;
      if (response && response->expectedContentLength() > static_cast<int64_t>(kLXWorksCoverMaximumBytes)) {
        load.tooLarge = true;
        allow = false;
      }
    }
    completionHandler(allow ? NSURLSessionResponseDisposition::Allow : NSURLSessionResponseDisposition::Cancel);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      Load& load = loads_[task->taskIdentifier()];
      if (load.tooLarge) return;
      if (load.body.size() + data.size() > kLXWorksCoverMaximumBytes) {
        load.tooLarge = true;
        load.body.clear();
        stop = true;
      } else {
        load.body.append(data);
      }
    }
    if (stop) task->cancel();
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task,
                  const Ref<NSCachedURLResponse>& proposedResponse, CacheHandler completionHandler) override {
    bool tooLarge;
    {
      std::lock_guard lock(mutex_);
      tooLarge = loads_[task->taskIdentifier()].tooLarge;
    }
    completionHandler(tooLarge ? nullptr : proposedResponse);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSError>& error) override {
    Load load;
    {
      std::lock_guard lock(mutex_);
      auto found = loads_.find(task->taskIdentifier());
      if (found == loads_.end()) return;
      load = std::move(found->second);
      loads_.erase(found);
    }
    if (load.done) load.done(load.body.freeze(), load.response, error, load.tooLarge);
  }

 private:
  struct Load {
    CoverDone done;
    MutableData body;
    Ref<NSURLResponse> response;
    bool tooLarge = false;
  };
  std::mutex mutex_;
  std::map<uint64_t, Load> loads_;
};

// The decoded covers and the session whose URL cache keeps their bytes; both
// belong to one caches directory and are made again when it changes (a new
// app home). A memory warning empties the decoded covers.
struct CoverLoader {
  std::mutex mutex;
  std::string cachePath;
  Ref<NSCache<std::string, DecodedCover>> images;
  Ref<NSURLSession> session;
  Ref<CoverSessionDelegate> delegate;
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
  Ref<NSCache<std::string, DecodedCover>> images;
  Ref<NSURLSession> session;
  Ref<CoverSessionDelegate> delegate;
};

LoaderParts currentLoaderParts() {
  CoverLoader& loader = coverLoader();
  const std::string path = cachesDirectory() + "/LXWorksCover";
  std::lock_guard lock(loader.mutex);
  if (!loader.session || loader.cachePath != path) {
    if (loader.session) loader.session->finishTasksAndInvalidate();
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    configuration->setURLCache(std::make_shared<NSURLCache>(0, kCoverDiskCapacity, path));
    // Cached bytes are used while the server's headers call them fresh, and
    // asked about with their validators after.
    configuration->setRequestCachePolicy(NSURLRequestCachePolicy::UseProtocolCachePolicy);
    loader.delegate = std::make_shared<CoverSessionDelegate>();
    loader.session = NSURLSession::sessionWithConfiguration(configuration, loader.delegate);
    loader.images = std::make_shared<NSCache<std::string, DecodedCover>>();
    loader.images->setCountLimit(kCoverMemoryCount);
    loader.cachePath = path;
  }
  return {loader.images, loader.session, loader.delegate};
}

void answerOnMain(std::function<void(Ref<UIImage>)> completion, Ref<UIImage> image) {
  DispatchQueue::main()->async([completion = std::move(completion), image = std::move(image)] { completion(image); });
}

}  // namespace

void lx_loadCoverImageWithURL(const Ref<NSURL>& url, std::function<void(Ref<UIImage>)> completion) {
  if (!completion) return;
  // Cover addresses come from the server: only a web address may be fetched, never a local file.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return answerOnMain(std::move(completion), nullptr);

  LoaderParts parts = currentLoaderParts();
  const std::string key = url->absoluteString();
  NSURLRequest request(url);
  Ref<NSURLCache> diskCache = parts.session->configuration()->URLCache();
  Ref<NSURLSessionDataTask> task = parts.session->dataTaskWithRequest(request);
  parts.delegate->expect(
      task->taskIdentifier(),
      [completion, images = parts.images, diskCache, request, key, url](
          const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error, bool tooLarge) {
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        Ref<UIImage> image;
        if (!tooLarge && !error && http && http->statusCode() / 100 == 2) {
          // The same bytes (fresh from disk, or confirmed by the server) keep their decoded image.
          Ref<DecodedCover> kept = images->objectForKey(key);
          if (kept && kept->bytes == data) {
            image = kept->image;
          } else if ((image = UIImage::imageWithData(data))) {
            images->setObject(std::make_shared<DecodedCover>(data, image), key);
          }
        }
        if (!image) {
          // A stored failure (a 404 is cacheable) would otherwise answer every later load.
          diskCache->removeCachedResponseForRequest(request);
          // The address may carry a signed query: only its host and path are named.
          const std::string port = url->port() ? ":" + std::to_string(*url->port()) : "";
          HVKLogger::sharedLogger()->logWithLevel(4, "Failed to load the cover at %s://%s%s%s%s.",
                                                  url->scheme().c_str(), url->host().c_str(), port.c_str(),
                                                  url->path().c_str(), tooLarge ? " (larger than 16 MiB)" : "");
        }
        answerOnMain(completion, image);
      });
  task->resume();
}

namespace {

void loadCoverImageWithAddress(const std::optional<std::string>& address, std::function<void(Ref<UIImage>)> completion) {
  if (!completion) return;
  lx_loadCoverImageWithURL(address ? NSURL::URLWithString(*address) : nullptr, std::move(completion));
}

}  // namespace

void lx_loadCoverImageForWorks(const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion) {
  loadCoverImageWithAddress(works ? works->coverURL() : std::nullopt, std::move(completion));
}

void lx_loadCoverImageForWorks(const LXJSONWorks& works, std::function<void(Ref<UIImage>)> completion) {
  loadCoverImageWithAddress(works.coverURL, std::move(completion));
}

namespace {

// The request each image view waits for: a later one wins over an earlier.
std::mutex gViewRequestsMutex;
std::unordered_map<const UIImageView*, uint64_t> gViewRequests;
uint64_t gLastViewRequest = 0;

void setImageWithCoverAddress(UIImageView& view, const std::optional<std::string>& address,
                              const Ref<UIImage>& placeholder) {
  view.setImage(placeholder);
  uint64_t ticket;
  bool first;
  {
    std::lock_guard lock(gViewRequestsMutex);
    ticket = ++gLastViewRequest;
    first = !gViewRequests.contains(&view);
    gViewRequests[&view] = ticket;
  }
  const UIImageView* key = &view;
  if (first) {
    view.addDeallocationHandler([key] {
      std::lock_guard lock(gViewRequestsMutex);
      gViewRequests.erase(key);
    });
  }
  Weak<UIImageView> weakView = view.selfAs<UIImageView>();
  loadCoverImageWithAddress(address, [weakView, key, ticket](Ref<UIImage> image) {
    Ref<UIImageView> shown = weakView.lock();
    if (!shown || !image) return;
    {
      std::lock_guard lock(gViewRequestsMutex);
      auto found = gViewRequests.find(key);
      if (found == gViewRequests.end() || found->second != ticket) return;
    }
    shown->setImage(image);
  });
}

}  // namespace

void lx_setImageWithWorks(UIImageView& view, const Ref<LXWorks>& works, const Ref<UIImage>& placeholder) {
  setImageWithCoverAddress(view, works ? works->coverURL() : std::nullopt, placeholder);
}

void lx_setImageWithWorks(UIImageView& view, const LXJSONWorks& works, const Ref<UIImage>& placeholder) {
  setImageWithCoverAddress(view, works.coverURL, placeholder);
}

QOR_END_IGNORING_GCC_BUG_105651
