/*
 * Loads web images through the image cache, downloading those it lacks or that are to be
 * refreshed. A request is checked on the calling thread, looked up in the cache on a background
 * queue and, if needed, handed to a URL session whose delegate gathers the body under a size cap.
 * The finished body is decoded, stored and reported on main, and addresses that fail are
 * remembered so that later requests can be refused early. An operation object shared by all these
 * steps carries cancellation, and each step checks it before going on.
 */
#include "platform/imageloading/ImageDownloader.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLError.h"

namespace {

// Responses kept for revalidating refreshed images.
constexpr uint64_t kResponseDiskCapacity = 16ull << 20;

using BodyDone = std::function<void(const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error)>;

// Asynchronous even when called on main, so a completion never runs inside the loadImageWithURL
// call that was given it.
void onMain(std::function<void()> block) { DispatchQueue::main()->async(std::move(block)); }


}  // namespace

void ImageLoadOperation::cancel() {
  Ref<NSURLSessionDataTask> task;
  {
    std::lock_guard lock(mutex_);
    // The flag is set and the task taken under the lock that download holds to check the flag and
    // store the task. Whichever comes second sees the other's work, so no task slips through
    // uncancelled. The task itself is cancelled after the lock is released.
    cancelled_ = true;
    task = std::move(task_);
  }
  if (task) task->cancel();
}

bool ImageLoadOperation::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// Collects each body, stopping one that grows past the cap.
class ImageDownloader::SessionDelegate : public NSURLSessionDataDelegate {
 public:
  using NSURLSessionDataDelegate::URLSession;

  // Must run before the task is resumed: the other callbacks find the cap, the listener and the
  // completion by task identifier, and a task that ends without an entry is ignored.
  void expect(uint64_t task, uint64_t maximumBytes, BodyDone done, ImageLoadProgress progress) {
    std::lock_guard lock(mutex_);
    Body& body = bodies_[task];
    body.done = std::move(done);
    body.progress = std::move(progress);
    body.maximumBytes = maximumBytes;
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Ref<NSURLResponse>& response,
                  ResponseHandler handler) override {
    bool tooLarge;
    {
      std::lock_guard lock(mutex_);
      Body& body = bodies_[task->taskIdentifier()];
      body.response = response;
      // Refuses a body by its announced length before any of it arrives. The comparison is signed
      // so that a negative, unknown length passes; its bytes are then counted as they come in.
      tooLarge = response && response->expectedContentLength() > static_cast<int64_t>(body.maximumBytes);
      body.tooLarge = tooLarge;
    }
    handler(tooLarge ? NSURLSessionResponseDisposition::Cancel : NSURLSessionResponseDisposition::Allow);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
    ImageLoadProgress progress;
    int64_t received = 0;
    int64_t expected = -1;
    bool tooLarge = false;
    {
      std::lock_guard lock(mutex_);
      Body& body = bodies_[task->taskIdentifier()];
      // Chunks still on their way after the body was refused are dropped.
      if (body.tooLarge) return;
      // The cap is inclusive: with a cap of 100 and 60 bytes held, 40 more are kept, but 41 drop
      // the whole body and cancel the task.
      if (body.bytes.size() + data.size() <= body.maximumBytes) {
        body.bytes.append(data);
        progress = body.progress;
        received = static_cast<int64_t>(body.bytes.size());
        if (body.response) expected = body.response->expectedContentLength();
      } else {
        body.tooLarge = tooLarge = true;
        body.bytes.clear();
      }
    }
    if (tooLarge) return task->cancel();
    // Outside the lock: the listener may do as it likes.
    if (progress) progress(received, expected);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Ref<NSCachedURLResponse>& proposed,
                  CacheHandler handler) override {
    bool tooLarge;
    {
      std::lock_guard lock(mutex_);
      tooLarge = bodies_[task->taskIdentifier()].tooLarge;
    }
    // Passing nullptr keeps a refused body out of the response cache.
    handler(tooLarge ? nullptr : proposed);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSError>& error) override {
    Body body;
    {
      std::lock_guard lock(mutex_);
      auto found = bodies_.find(task->taskIdentifier());
      if (found == bodies_.end()) return;
      // The entry is moved out and erased under the lock, so `done` is called at most once and
      // runs unlocked, free to start other loads.
      body = std::move(found->second);
      bodies_.erase(found);
    }
    if (!body.done) return;
    // Replaces the cancellation error that stopping the task brings. finishDownload ignores
    // cancellations when it records failures, but counts this one.
    if (body.tooLarge) return body.done({}, body.response, NSURLErrorMake(NSURLErrorDataLengthExceedsMaximum, "The image is too large."));
    body.done(body.bytes.freeze(), body.response, error);
  }

 private:
  // What is known of one running task, from expect until the task completes.
  struct Body {
    BodyDone done;
    ImageLoadProgress progress;
    MutableData bytes;
    Ref<NSURLResponse> response;
    uint64_t maximumBytes = kMaximumImageBytes;
    bool tooLarge = false;
  };
  std::mutex mutex_;
  std::map<uint64_t, Body> bodies_;
};

ImageDownloader::ImageDownloader(Ref<ImageCache> cache)
    : cache_(std::move(cache)), delegate_(std::make_shared<SessionDelegate>()) {
  auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
  // Nothing is kept in memory, only on disk. The directory lies beside the image cache's and not
  // inside it, where cleanDisk would remove it as a stray and clearDisk would take it along.
  configuration->setURLCache(std::make_shared<NSURLCache>(0, kResponseDiskCapacity, cache_->directory() + "-responses"));
  session_ = NSURLSession::sessionWithConfiguration(configuration, delegate_);
}

// Running tasks may still finish, but their completions hold the downloader only weakly and find
// it gone.
ImageDownloader::~ImageDownloader() { session_->finishTasksAndInvalidate(); }

Ref<ImageDownloader> ImageDownloader::sharedDownloader() {
  static std::mutex mutex;
  static auto* shared = new Ref<ImageDownloader>();  // never destroyed: loads may finish during exit
  // Fetched before the lock is taken, so this mutex and the cache's own are never held together. A
  // new cache brings a new downloader, whose list of failed addresses starts empty.
  Ref<ImageCache> cache = ImageCache::sharedImageCache();
  std::lock_guard lock(mutex);
  if (!*shared || (*shared)->imageCache() != cache) *shared = std::make_shared<ImageDownloader>(cache);
  return *shared;
}

bool ImageDownloader::isFailedURL(const Ref<NSURL>& url) const {
  if (!url) return false;
  std::lock_guard lock(failedMutex_);
  return failedURLs_.contains(url->absoluteString());
}

Ref<ImageLoadOperation> ImageDownloader::loadImageWithURL(const Ref<NSURL>& url, uint32_t options,
                                                          ImageLoadCompletion completion, uint64_t maximumBytes,
                                                          ImageLoadProgress progress) {
  // Callers can lower the cap but not raise it.
  maximumBytes = std::min(maximumBytes, kMaximumImageBytes);
  auto operation = std::make_shared<ImageLoadOperation>();
  // Refusals take the same path as results: on main, and not at all once cancelled. The lambda
  // borrows the locals only while this call runs; the queued block has copies.
  auto fail = [&](int64_t code, const std::string& description) {
    onMain([operation, completion, url, error = NSURLErrorMake(code, description)] {
      if (completion && !operation->isCancelled()) completion(nullptr, error, ImageCacheType::None, true, url);
    });
    return operation;
  };
  // Addresses come from servers and pages: never a local file or inline data.
  if (!url || (url->scheme() != "http" && url->scheme() != "https"))
    return fail(NSURLErrorUnsupportedURL, "Only http and https images are loaded.");
  if (!(options & ImageDownloadRetryFailed) && isFailedURL(url))
    return fail(NSURLErrorResourceUnavailable, "The image failed to load before.");

  Ref<ImageDownloader> self = selfAs<ImageDownloader>();
  DispatchQueue::global(QualityOfService::Utility)->async([self, url, options, maximumBytes, operation, completion,
                                                           progress] {
    if (operation->isCancelled()) return;
    const std::string key = url->absoluteString();
    ImageCacheType type = ImageCacheType::Memory;
    Ref<UIImage> cached;
    // A smaller cap than the one everything was cached under checks the stored bytes.
    std::error_code error;
    // At the full cap the file isn't looked at, so images held only in memory count too. Below it
    // the stored file decides: with a cap of 1000 bytes, a 4000-byte file is passed over and the
    // image downloaded under the cap. A missing file sets `error` and is passed over as well.
    const bool withinCap = maximumBytes >= kMaximumImageBytes ||
                           std::filesystem::file_size(self->cache_->cachePathForKey(key), error) <= maximumBytes;
    if (withinCap && !error) {
      // Memory is asked on its own first because imageFromDiskCacheForKey also answers from
      // memory, which would hide where the image came from.
      cached = self->cache_->imageFromMemoryCacheForKey(key);
      if (!cached && (cached = self->cache_->imageFromDiskCacheForKey(key))) type = ImageCacheType::Disk;
    }
    const bool refresh = options & ImageDownloadRefreshCached;
    if (cached) {
      // On a refresh the completion gets the cached image now with the flag false, and is called
      // again with true when the download ends.
      onMain([operation, completion, cached, type, url, refresh] {
        if (completion && !operation->isCancelled()) completion(cached, nullptr, type, !refresh, url);
      });
      if (!refresh) return;
    }
    self->download(url, options, maximumBytes, operation, completion, progress, cached,
                   cached ? type : ImageCacheType::None);
  });
  return operation;
}

void ImageDownloader::download(const Ref<NSURL>& url, uint32_t options, uint64_t maximumBytes,
                               const Ref<ImageLoadOperation>& operation,
                               const ImageLoadCompletion& completion, const ImageLoadProgress& progress,
                               const Ref<UIImage>& cached, ImageCacheType cachedType) {
  // Without a refresh the image cache is the only cache asked.
  NSURLRequest request(url, (options & ImageDownloadRefreshCached) ? NSURLRequestCachePolicy::UseProtocolCachePolicy
                                                                   : NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  request.setValueForHTTPHeaderField("image/*,*/*;q=0.8", "Accept");
  Ref<NSURLSessionDataTask> task = session_->dataTaskWithRequest(request);
  // A strong reference would form a cycle, from downloader to delegate to stored completion and
  // back, for as long as the task runs.
  Weak<ImageDownloader> weakSelf = weakSelfAs<ImageDownloader>();
  delegate_->expect(task->taskIdentifier(), maximumBytes, [weakSelf, url, operation, completion, cached, cachedType](
                                                const Data& body, const Ref<NSURLResponse>& response,
                                                const Ref<NSError>& error) {
    if (Ref<ImageDownloader> self = weakSelf.lock())
      self->finishDownload(url, operation, completion, cached, cachedType, body, response, error);
  }, progress);
  {
    std::lock_guard lock(operation->mutex_);
    // Covers a cancel that came before there was a task to cancel; the new one is then never
    // resumed.
    if (operation->cancelled_) return task->cancel();
    operation->task_ = task;
  }
  task->resume();
}

void ImageDownloader::finishDownload(const Ref<NSURL>& url, const Ref<ImageLoadOperation>& operation,
                                     const ImageLoadCompletion& completion, const Ref<UIImage>& cached,
                                     ImageCacheType cachedType, const Data& body, const Ref<NSURLResponse>& response,
                                     Ref<NSError> error) {
  // A cancelled load stores nothing and leaves the record of failures alone.
  if (operation->isCancelled()) return;
  const std::string key = url->absoluteString();
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  Ref<UIImage> image;
  ImageCacheType type = ImageCacheType::None;
  // Any 2xx status passes (206 / 100 is 2), while 404 gives 4 and becomes an error, as does a
  // response that isn't HTTP. An error from the session is kept as it is.
  if (!error && (!http || http->statusCode() / 100 != 2))
    error = NSURLErrorMake(NSURLErrorBadServerResponse, "The server did not send the image.");
  // Equal bytes save a decode and a write. The file isn't touched, so its age still runs from when
  // it was stored.
  if (!error && cached && body == cache_->dataFromDiskCacheForKey(key)) {
    // Unchanged: the cached image stands.
    image = cached;
    type = cachedType;
  } else if (!error) {
    image = UIImage::imageWithData(body, 1);
    if (image)
      cache_->storeImage(image, body, key);
    else
      error = NSURLErrorMake(NSURLErrorResourceUnavailable, "The data is no image.");
  }
  {
    std::lock_guard lock(failedMutex_);
    // Either `image` or `error` is set by now, so the error can be read when there is no image.
    // This comes before the fallback below: a failed refresh marks the address as failed even
    // though the caller still gets the cached image.
    if (image)
      failedURLs_.erase(key);
    else if (error->code() != NSURLErrorCancelled)
      failedURLs_.insert(key);
  }
  // The error is kept, so after a failed refresh the completion receives both the old image and
  // the reason.
  if (!image && cached) {
    image = cached;
    type = cachedType;
  }
  onMain([operation, completion, image, error, type, url] {
    // Checked again on main because the operation may be cancelled while this block waits; after a
    // cancel made on main, the completion no longer runs.
    if (completion && !operation->isCancelled()) completion(image, error, type, true, url);
  });
}
