#include "platform/net/NSURLSession.h"

#include <sys/mman.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/CurlEngine.h"

namespace {

constexpr int kMaximumRedirects = 16;
// Bytes for a delegate gather in pieces of this size, each handed on when full
// or when the engine waits: never one growing buffer copied at each doubling.
constexpr size_t kDeliveryPiece = 256 << 10;

}  // namespace

// NSURLSessionTaskLoad, which the header declares for the whole program, holds
// a body buffer: its type needs linkage too, so it is not in the anonymous
// namespace.
namespace nsurlsession_body {

// A whole body gathered in one run of pages. A large body's pages are
// remapped as it grows, never copied, so the body is written once however its
// length was (or was not) announced. They do not ask for huge pages: on a busy
// machine the kernel stalls to compact memory for them, which costs far more
// than faulting in small pages.
class BodyBuffer {
 public:
  BodyBuffer() = default;
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;
  ~BodyBuffer() { release(); }

  size_t size() const { return mapped_ ? size_ : small_.size(); }
  // The length the body announced: room for it is made ahead, up to a limit,
  // as an announcement may lie; growth past that stops at it.
  void expect(size_t length) {
    expected_ = length;
    reserve(std::min(length, kLargestReservation));
  }
  // Room for `wanted` bytes in all; false when the memory is refused.
  bool reserve(size_t wanted) {
    if (wanted <= kLargestSmallBody && !mapped_) {
      small_.reserve(wanted);
      return true;
    }
    return reserveMapped(wanted);
  }
  bool append(const char* bytes, size_t length) {
    if (!mapped_ && small_.size() + length <= kLargestSmallBody) {
      small_.append(bytes, length);
      return true;
    }
    size_t needed = size() + length;
    if (needed > capacity()) {
      size_t next = std::max(needed, 2 * capacity());
      if (expected_ >= needed) next = std::min(next, expected_);
      if (!reserve(next)) return false;
    }
    std::memcpy(mapped_ + size_, bytes, length);
    size_ += length;
    return true;
  }
  // The bytes as a Data, without a copy; the buffer is left empty.
  Data freeze() {
    if (!mapped_) return small_.freeze();
    size_t mappedLength = capacity_;
    Data data = Data::noCopy(mapped_, size_, std::shared_ptr<const void>(mapped_, [mappedLength](const void* bytes) {
                               munmap(const_cast<void*>(bytes), mappedLength);
                             }));
    mapped_ = nullptr;
    size_ = capacity_ = 0;
    return data;
  }

 private:
  // Smaller bodies stay on the heap, where a mapping would cost more than it saves.
  static constexpr size_t kLargestSmallBody = 1 << 20;
  // The most made room for on the word of an announced length.
  static constexpr size_t kLargestReservation = 16 << 20;

  size_t capacity() const { return mapped_ ? capacity_ : std::max(small_.size(), kLargestSmallBody); }
  bool reserveMapped(size_t wanted) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    wanted = (wanted + page - 1) / page * page;
    if (mapped_ && wanted <= capacity_) return true;
    void* bytes = mapped_ ? mremap(mapped_, capacity_, wanted, MREMAP_MAYMOVE)
                          : mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) return false;
    if (!mapped_) {
      if (small_.size() > 0) std::memcpy(bytes, small_.bytes(), small_.size());
      size_ = small_.size();
      small_ = MutableData();
    }
    mapped_ = static_cast<uint8_t*>(bytes);
    capacity_ = wanted;
    return true;
  }
  void release() {
    if (mapped_) munmap(mapped_, capacity_);
    mapped_ = nullptr;
    size_ = capacity_ = 0;
  }

  MutableData small_;
  size_t expected_ = 0;
  uint8_t* mapped_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace nsurlsession_body

namespace {

bool isRedirectStatus(int64_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The cache storage policy of a response loaded by curl.
NSURLCacheStoragePolicy defaultStoragePolicy(const NSHTTPURLResponse& response) {
  if (!NSURLCacheIsCacheableStatusCode(response.statusCode())) return NSURLCacheStoragePolicy::NotAllowed;
  if (NSStringContainsCaseInsensitive(response.valueForHTTPHeaderField("Cache-Control"), "no-store"))
    return NSURLCacheStoragePolicy::NotAllowed;
  return NSURLCacheStoragePolicy::Allowed;
}

// Seconds the response may be served without asking; -1 when it must be asked.
double freshnessLifetime(const NSHTTPURLResponse& response) {
  std::string control = response.valueForHTTPHeaderField("Cache-Control");
  if (NSStringContainsCaseInsensitive(control, "no-cache")) return -1;
  size_t at = control.find("max-age=");
  if (at == std::string::npos) return -1;
  return std::strtod(control.c_str() + at + 8, nullptr);
}

int64_t errorCodeForCurl(CURLcode code, bool trustRejected) {
  if (trustRejected) return NSURLErrorServerCertificateUntrusted;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
    case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return NSURLErrorUnsupportedURL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return NSURLErrorSecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return NSURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return NSURLErrorBadServerResponse;
    default: return NSURLErrorUnknown;
  }
}

// The serial queue on which protocol instances start and stop.
const Ref<DispatchQueue>& protocolQueue() {
  // Never destroyed: a protocol may still be stopping on the pool's detached workers at exit.
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(DispatchQueue::createSerial("NSURLProtocol.loading"));
  return queue;
}

}  // namespace

// One attempt of a task at one request: through a URL protocol or through curl.
// A redirect or a restart makes a new load; reports of an old one are dropped.
class NSURLSessionTaskLoad : public NSURLProtocolClient,
                             public CurlTransferListener,
                             public std::enable_shared_from_this<NSURLSessionTaskLoad> {
 public:
  NSURLSessionTaskLoad(const Ref<NSURLSessionTask>& task, NSURLRequest request, int redirects)
      : task_(task),
        session_(task->session_),
        request_(std::move(request)),
        redirects_(redirects),
        wholeBodyAtEnd_(static_cast<NSURLSessionDataTask*>(task.get())->completionHandler_ != nullptr),
        maximumBodyLength_(task->maximumBodyLength()) {}

  void start();
  // Stops the transfer or the protocol; nothing more is reported from below.
  void stop();
  // Stops and completes the task with NSURLErrorCancelled.
  void cancelWithError();

  // NSURLProtocolClient
  void URLProtocolWasRedirectedToRequest(NSURLProtocol*, const NSURLRequest& request,
                                         const Ref<NSURLResponse>& redirectResponse) override;
  void URLProtocolDidReceiveResponse(NSURLProtocol*, const Ref<NSURLResponse>& response,
                                     NSURLCacheStoragePolicy policy) override;
  void URLProtocolDidLoadData(NSURLProtocol*, const Data& data) override;
  void URLProtocolDidFinishLoading(NSURLProtocol*) override;
  void URLProtocolDidFailWithError(NSURLProtocol*, const Ref<NSError>& error) override;

  // CurlTransferListener
  bool curlDidReceiveHeaders(int64_t status, NSHTTPHeaderFields headers) override;
  bool curlDidReceiveData(const char* bytes, size_t length) override;
  void curlDidFinish(CURLcode code, const std::string& message) override;
  bool curlShouldTrust(std::vector<Ref<SecCertificate>> chain) override;
  void curlWillWait() override;
  bool retryOnFreshConnection(CURLcode code);

 private:
  // Runs `work` on the delegate queue while this load is the task's current one.
  // Deferred work waits for the next report that is not, and runs first.
  void post(std::function<void(NSURLSessionTask&)> work, bool deferred = false);
  // Starts the deferred reports on their way.
  void flushReports();
  void drainReports();
  void postPendingData();
  bool isCurrent() const;
  void deliverResponse(const Ref<NSURLResponse>& response, NSURLCacheStoragePolicy policy);
  void deliverData(const Data& data);
  void deliverCompletion(const Ref<NSError>& error);
  void resumeAfterResponse();
  void redirect(NSURLRequest newRequest, const Ref<NSHTTPURLResponse>& response);
  // Strips from a redirect to another origin what belongs to this one.
  void leaveOrigin(NSURLRequest& next) const;
  void complete(const Ref<NSError>& error);
  void serveFromCache(const Ref<NSCachedURLResponse>& cached);
  Data body() const;

  Weak<NSURLSessionTask> task_;
  Ref<NSURLSession> session_;
  NSURLRequest request_;
  const int redirects_;
  // A completion handler sees the body only at the end, so pieces need not
  // cross to the delegate queue one by one: the body goes with the completion.
  const bool wholeBodyAtEnd_;
  Ref<NSURLProtocol> protocol_;
  std::mutex transferMutex_;  // guards transfer_ against stop(); the engine thread replaces it
  Ref<CurlTransfer> transfer_;
  Ref<NSCachedURLResponse> revalidating_;
  bool retried_ = false;  // engine thread
  std::atomic<bool> redirected_{false};
  std::mutex reportsMutex_;  // guards reports_, drainScheduled_ and deferring_
  std::deque<std::function<void(NSURLSessionTask&)>> reports_;
  bool drainScheduled_ = false;
  // Cleared by stop(): deferred reports would then wait for a flush that never
  // comes, holding this load in a cycle.
  bool deferring_ = true;
  std::mutex pendingMutex_;  // curl's pieces not yet handed to the delegate queue
  MutableData pendingData_;
  bool dataQueued_ = false;  // a delivery of what is pending waits on the delegate queue
  std::vector<Data> pendingPieces_;  // full pieces, or a protocol's held for the end
  nsurlsession_body::BodyBuffer wholeBody_;  // what curl gathered for a completion handler
  std::atomic<bool> stopped_{false};
  // The engine is done with the transfer: stopping need not wake it to remove one.
  std::atomic<bool> transferFinished_{false};
  // Delegate-queue state.
  Ref<NSURLResponse> response_;
  NSURLCacheStoragePolicy policy_ = NSURLCacheStoragePolicy::NotAllowed;
  // The pieces as delivered: shared, not copied, and joined once at the end.
  std::vector<Data> bodyPieces_;
  bool awaitingDisposition_ = false;
  std::vector<Data> heldData_;
  bool heldCompletion_ = false;
  Ref<NSError> heldError_;
  bool completed_ = false;
  // Engine-thread state of a curl redirect.
  Ref<NSHTTPURLResponse> redirectResponse_;
  // The task's limit on the body (0: none), the bytes read against it, and
  // whether it was passed; engine thread.
  const uint64_t maximumBodyLength_;
  uint64_t bodyLength_ = 0;
  bool bodyTooLong_ = false;
};

bool NSURLSessionTaskLoad::isCurrent() const {
  auto task = task_.lock();
  if (!task) return false;
  std::lock_guard<std::mutex> lock(task->mutex_);
  return task->load_.get() == this;
}

void NSURLSessionTaskLoad::post(std::function<void(NSURLSessionTask&)> work, bool deferred) {
  // Reports wait in order for one operation of the delegate queue, which runs
  // every report queued by then: a small response costs one hop, not three.
  bool schedule;
  {
    std::lock_guard<std::mutex> lock(reportsMutex_);
    if (deferred && !deferring_) return;
    reports_.push_back(std::move(work));
    schedule = !drainScheduled_ && !deferred;
    drainScheduled_ = drainScheduled_ || schedule;
  }
  if (!schedule) return;
  session_->delegateQueue_->addOperationWithBlock([self = shared_from_this()] { self->drainReports(); });
}

void NSURLSessionTaskLoad::flushReports() {
  {
    std::lock_guard<std::mutex> lock(reportsMutex_);
    if (drainScheduled_ || reports_.empty()) return;
    drainScheduled_ = true;
  }
  session_->delegateQueue_->addOperationWithBlock([self = shared_from_this()] { self->drainReports(); });
}

void NSURLSessionTaskLoad::drainReports() {
  for (;;) {
    std::function<void(NSURLSessionTask&)> work;
    {
      std::lock_guard<std::mutex> lock(reportsMutex_);
      if (reports_.empty()) {
        drainScheduled_ = false;
        return;
      }
      work = std::move(reports_.front());
      reports_.pop_front();
    }
    auto task = task_.lock();
    if (task && isCurrent()) work(*task);
  }
}

void NSURLSessionTaskLoad::start() {
  auto task = task_.lock();
  if (!task) return;
  const auto& configuration = *session_->configuration_;
  // The session's own fields go only to the origin the task was made for.
  if (request_.URL() && NSURLRequestSharesOrigin(task->originalRequest(), *request_.URL()))
    for (const auto& [name, value] : configuration.HTTPAdditionalHeaders())
      if (!request_.hasHTTPHeaderField(name)) request_.setValueForHTTPHeaderField(value, name);
  if (!request_.URL() || request_.URL()->host().empty()) {
    complete(NSURLErrorMake(NSURLErrorBadURL, "bad URL", request_.URL() ? request_.URL()->absoluteString() : ""));
    return;
  }

  auto policy = request_.cachePolicy() != NSURLRequestCachePolicy::UseProtocolCachePolicy
                    ? request_.cachePolicy()
                    : configuration.requestCachePolicy();
  Ref<NSCachedURLResponse> cached;
  if (configuration.URLCache() && !task->consumesBody() && policy != NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData &&
      policy != NSURLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData)
    cached = configuration.URLCache()->cachedResponseForRequest(request_);
  if (policy == NSURLRequestCachePolicy::ReturnCacheDataDontLoad && !cached) {
    complete(NSURLErrorMake(NSURLErrorResourceUnavailable, "resource unavailable", request_.URL()->absoluteString()));
    return;
  }
  if (cached) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());
    bool fresh = policy != NSURLRequestCachePolicy::UseProtocolCachePolicy ||
                 (http && Clock::currentTime() - cached->storedAt() <= freshnessLifetime(*http));
    if (fresh) {
      serveFromCache(cached);
      return;
    }
  }

  for (NSURLProtocolClass protocolClass : session_->effectiveProtocolClasses()) {
    if (!protocolClass->canInitWithRequest(request_)) continue;
    NSURLRequest canonical = protocolClass->canonicalRequestForRequest(request_);
    auto protocol = protocolClass->make(canonical, cached, shared_from_this());
    {
      std::lock_guard<std::mutex> lock(transferMutex_);
      if (stopped_) return;
      protocol_ = protocol;
    }
    protocolQueue()->async([protocol] { protocol->startLoading(); });
    return;
  }

  const std::string& scheme = request_.URL()->scheme();
  if (scheme != "http" && scheme != "https") {
    complete(NSURLErrorMake(NSURLErrorUnsupportedURL, "unsupported URL", request_.URL()->absoluteString()));
    return;
  }
  NSURLRequest wire = request_;
  if (cached) {
    // A stale entry with validators is asked about instead of loaded again.
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());
    std::string etag = http ? http->valueForHTTPHeaderField("ETag") : "";
    std::string modified = http ? http->valueForHTTPHeaderField("Last-Modified") : "";
    if (!etag.empty()) wire.setValueForHTTPHeaderField(etag, "If-None-Match");
    if (!modified.empty()) wire.setValueForHTTPHeaderField(modified, "If-Modified-Since");
    if (!etag.empty() || !modified.empty()) revalidating_ = cached;
  }
  double timeout = std::min(request_.timeoutInterval(), configuration.timeoutIntervalForRequest());
  auto transfer = std::make_shared<CurlTransfer>(wire, task->SSLPeerName(), timeout, shared_from_this(),
                                                 session_->connectionPool_);
  transfer->limitTotalTime(configuration.timeoutIntervalForResource());
  {
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (stopped_) return;
    transfer_ = transfer;
  }
  // Added unlocked: the request may go out, and even fail, on this thread. A stop
  // in between removes the transfer first, and then it never starts.
  CurlEngine::shared().add(std::move(transfer));
}

void NSURLSessionTaskLoad::stop() {
  Ref<CurlTransfer> transfer;
  Ref<NSURLProtocol> protocol;
  {
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (stopped_.exchange(true)) return;
    transfer = transfer_;
    // The protocol holds this load as its client: letting it go ends the cycle.
    protocol = std::move(protocol_);
  }
  {
    std::lock_guard<std::mutex> lock(reportsMutex_);
    deferring_ = false;
    if (!drainScheduled_) reports_.clear();
  }
  if (transfer && !transferFinished_) CurlEngine::shared().remove(transfer);
  if (protocol) protocolQueue()->async([protocol] { protocol->stopLoading(); });
}

void NSURLSessionTaskLoad::cancelWithError() {
  stop();
  std::string url = request_.URL() ? request_.URL()->absoluteString() : "";
  post([self = shared_from_this(), url](NSURLSessionTask&) {
    self->awaitingDisposition_ = false;
    self->heldData_.clear();
    self->deliverCompletion(NSURLErrorMake(NSURLErrorCancelled, "cancelled", url));
  });
}

void NSURLSessionTaskLoad::serveFromCache(const Ref<NSCachedURLResponse>& cached) {
  post([self = shared_from_this(), cached](NSURLSessionTask&) {
    self->deliverResponse(cached->response(), NSURLCacheStoragePolicy::NotAllowed);
    if (!cached->data().empty()) self->deliverData(cached->data());
    self->deliverCompletion(nullptr);
  });
}

// --- curl -------------------------------------------------------------------

bool NSURLSessionTaskLoad::curlDidReceiveHeaders(int64_t status, NSHTTPHeaderFields headers) {
  auto response = std::make_shared<NSHTTPURLResponse>(request_.URL(), status, std::move(headers));
  if (status == 304 && revalidating_) {
    serveFromCache(revalidating_);
    return true;
  }
  if (isRedirectStatus(status) && !response->valueForHTTPHeaderField("Location").empty()) {
    redirectResponse_ = response;
    return true;
  }
  // A body announced too long is refused before a byte of it is read. A HEAD
  // reply announces the length of a body it never sends.
  if (maximumBodyLength_ > 0 && request_.HTTPMethod() != "HEAD" && response->expectedContentLength() > 0 &&
      static_cast<uint64_t>(response->expectedContentLength()) > maximumBodyLength_) {
    bodyTooLong_ = true;
    return false;
  }
  auto policy = defaultStoragePolicy(*response);
  if (wholeBodyAtEnd_ && response->expectedContentLength() > 0) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    wholeBody_.expect(static_cast<size_t>(response->expectedContentLength()));
  }
  // A delegate hears of the response once the engine has read what came with
  // it (the same hop); a completion handler, with the body at the end.
  post([self = shared_from_this(), response, policy](NSURLSessionTask&) { self->deliverResponse(response, policy); },
       true);
  return true;
}

bool NSURLSessionTaskLoad::curlDidReceiveData(const char* bytes, size_t length) {
  if (redirectResponse_ || (revalidating_ && transfer_->status == 304)) return true;
  bodyLength_ += length;
  if (maximumBodyLength_ > 0 && bodyLength_ > maximumBodyLength_) {
    bodyTooLong_ = true;
    return false;
  }
  // Pieces gather until the engine waits (or a piece is full), and pieces that
  // arrive while a delivery is queued ride along with it: a large body costs a
  // few hops to the delegate queue rather than one per piece.
  bool schedule;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    if (wholeBodyAtEnd_) return wholeBody_.append(bytes, length);
    while (length > 0) {
      if (pendingData_.size() == 0) pendingData_.reserve(kDeliveryPiece);
      size_t taken = std::min(length, kDeliveryPiece - pendingData_.size());
      pendingData_.append(bytes, taken);
      bytes += taken;
      length -= taken;
      if (pendingData_.size() == kDeliveryPiece) pendingPieces_.push_back(pendingData_.freeze());
    }
    schedule = !dataQueued_ && !pendingPieces_.empty();
  }
  if (schedule) postPendingData();
  return true;
}

void NSURLSessionTaskLoad::curlWillWait() {
  bool gathered;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    gathered = !wholeBodyAtEnd_ && (pendingData_.size() > 0 || !pendingPieces_.empty());
  }
  if (gathered) postPendingData();
  if (!wholeBodyAtEnd_) flushReports();
}

void NSURLSessionTaskLoad::postPendingData() {
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    if (dataQueued_) return;  // the queued delivery takes these too
    dataQueued_ = true;
  }
  post([self = shared_from_this()](NSURLSessionTask&) {
    Data data;
    std::vector<Data> pieces;
    {
      std::lock_guard<std::mutex> lock(self->pendingMutex_);
      data = self->wholeBodyAtEnd_ ? self->wholeBody_.freeze() : self->pendingData_.freeze();
      self->pendingData_.clear();
      pieces.swap(self->pendingPieces_);
      self->dataQueued_ = false;
    }
    for (const auto& piece : pieces) self->deliverData(piece);
    if (!data.empty()) self->deliverData(data);
  });
}

void NSURLSessionTaskLoad::curlDidFinish(CURLcode code, const std::string& message) {
  if (retryOnFreshConnection(code)) return;
  transferFinished_ = true;
  if (code == CURLE_OK && revalidating_ && transfer_->status == 304) return;  // served from the cache
  if (code == CURLE_OK && redirectResponse_) {
    auto location = NSURL::URLWithString(redirectResponse_->valueForHTTPHeaderField("Location"), *request_.URL());
    if (location) {
      NSURLRequest next = request_;
      next.setURL(location);
      int64_t status = redirectResponse_->statusCode();
      if (status == 303 || ((status == 301 || status == 302) && request_.HTTPMethod() == "POST")) {
        next.setHTTPMethod("GET");
        next.setHTTPBody({});
        next.removeHTTPHeaderField("Content-Type");
        next.removeHTTPHeaderField("Content-Length");
      }
      redirect(std::move(next), redirectResponse_);
      return;
    }
    auto response = redirectResponse_;
    post([self = shared_from_this(), response](NSURLSessionTask&) {
      self->deliverResponse(response, NSURLCacheStoragePolicy::NotAllowed);
    });
  }
  if (bodyTooLong_) {
    complete(NSURLErrorMake(NSURLErrorDataLengthExceedsMaximum, "the reply is longer than allowed",
                            request_.URL()->absoluteString()));
    return;
  }
  // A delegate gets what came before a failure too.
  if (code == CURLE_OK || !wholeBodyAtEnd_) postPendingData();
  Ref<NSError> error;
  if (code != CURLE_OK)
    error = NSURLErrorMake(errorCodeForCurl(code, transfer_->trustRejected), message, request_.URL()->absoluteString());
  complete(error);
}

bool NSURLSessionTaskLoad::retryOnFreshConnection(CURLcode code) {
  // A server may close a kept-alive connection just as it is reused; an
  // idempotent request that got nothing back is sent once more on a new one.
  bool lostConnection = code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR;
  const std::string& method = request_.HTTPMethod();
  bool idempotent = method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
  long newConnections = 1;
  curlLibrary().easy_getinfo(transfer_->easy, CURLINFO_NUM_CONNECTS, &newConnections);
  if (!lostConnection || !idempotent || retried_ || transfer_->headersDelivered || newConnections > 0 || stopped_)
    return false;
  auto task = task_.lock();
  if (!task) return false;
  retried_ = true;
  auto next = std::make_shared<CurlTransfer>(transfer_->request, task->SSLPeerName(), transfer_->timeout,
                                             shared_from_this(), transfer_->pool);
  next->limitTotalTime(transfer_->totalTimeLimit);
  curlLibrary().easy_setopt(next->easy, CURLOPT_FRESH_CONNECT, 1L);
  std::lock_guard<std::mutex> lock(transferMutex_);
  if (stopped_) return true;
  transfer_ = next;
  CurlEngine::shared().add(next);
  return true;
}

bool NSURLSessionTaskLoad::curlShouldTrust(std::vector<Ref<SecCertificate>> chain) {
  auto task = task_.lock();
  if (!task || stopped_) return false;
  std::string host = task->SSLPeerName().empty() ? request_.URL()->host() : task->SSLPeerName();
  auto trust = SecTrust::create(std::move(chain), SecPolicy::createSSL(true, host));
  auto defaultHandling = [&] {
    SecTrustResultType result;
    return trust->evaluate(&result) &&
           (result == SecTrustResultType::Proceed || result == SecTrustResultType::Unspecified);
  };
  auto delegate = session_->delegate();
  if (!delegate) return defaultHandling();

  // The handshake waits for the delegate's answer; an answer never given counts as a refusal.
  struct Answer {
    std::promise<std::pair<NSURLSessionAuthChallengeDisposition, Ref<NSURLCredential>>> promise;
    std::atomic<bool> given{false};
    void give(NSURLSessionAuthChallengeDisposition disposition, Ref<NSURLCredential> credential) {
      if (!given.exchange(true)) promise.set_value({disposition, std::move(credential)});
    }
    ~Answer() { give(NSURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr); }
  };
  auto answer = std::make_shared<Answer>();
  auto future = answer->promise.get_future();
  auto space = std::make_shared<NSURLProtectionSpace>(host, request_.URL()->effectivePort(), "https",
                                                      NSURLAuthenticationMethodServerTrust, trust);
  auto challenge = std::make_shared<NSURLAuthenticationChallenge>(space);
  session_->delegateQueue_->addOperationWithBlock([session = session_, task, delegate, challenge, answer]() mutable {
    auto handler = [answer](NSURLSessionAuthChallengeDisposition disposition, Ref<NSURLCredential> credential) {
      answer->give(disposition, std::move(credential));
    };
    answer.reset();
    delegate->URLSession(session, task, challenge, handler);
  });
  answer.reset();
  auto [disposition, credential] = future.get();
  switch (disposition) {
    case NSURLSessionAuthChallengeDisposition::UseCredential: return credential && credential->trust();
    case NSURLSessionAuthChallengeDisposition::PerformDefaultHandling: return defaultHandling();
    default: return false;
  }
}

// --- protocol client ----------------------------------------------------------

void NSURLSessionTaskLoad::URLProtocolWasRedirectedToRequest(NSURLProtocol*, const NSURLRequest& request,
                                                             const Ref<NSURLResponse>& redirectResponse) {
  // What the protocol reports after its redirect belongs to the request left behind.
  if (stopped_ || redirected_.exchange(true)) return;
  redirect(request, std::dynamic_pointer_cast<NSHTTPURLResponse>(redirectResponse));
}

void NSURLSessionTaskLoad::URLProtocolDidReceiveResponse(NSURLProtocol*, const Ref<NSURLResponse>& response,
                                                         NSURLCacheStoragePolicy policy) {
  if (stopped_ || redirected_) return;
  post([self = shared_from_this(), response, policy](NSURLSessionTask&) { self->deliverResponse(response, policy); },
       wholeBodyAtEnd_);
}

void NSURLSessionTaskLoad::URLProtocolDidLoadData(NSURLProtocol*, const Data& data) {
  if (stopped_ || redirected_) return;
  if (wholeBodyAtEnd_) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingPieces_.push_back(data);
    return;
  }
  post([self = shared_from_this(), data](NSURLSessionTask&) { self->deliverData(data); });
}

void NSURLSessionTaskLoad::URLProtocolDidFinishLoading(NSURLProtocol*) {
  if (stopped_ || redirected_) return;
  if (wholeBodyAtEnd_) postPendingData();
  complete(nullptr);
}

void NSURLSessionTaskLoad::URLProtocolDidFailWithError(NSURLProtocol*, const Ref<NSError>& error) {
  if (stopped_ || redirected_) return;
  complete(error ? error : NSURLErrorMake(NSURLErrorUnknown, "unknown error"));
}

// --- delivery on the delegate queue -------------------------------------------

void NSURLSessionTaskLoad::redirect(NSURLRequest newRequest, const Ref<NSHTTPURLResponse>& response) {
  post([self = shared_from_this(), newRequest = std::move(newRequest), response](NSURLSessionTask& task) mutable {
    auto taskRef = task.selfAs<NSURLSessionTask>();
    if (self->redirects_ >= kMaximumRedirects) {
      self->complete(NSURLErrorMake(NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects",
                                    self->request_.URL()->absoluteString()));
      return;
    }
    // What went encrypted never continues in clear.
    if (self->request_.URL()->scheme() == "https" && newRequest.URL() && newRequest.URL()->scheme() != "https") {
      self->complete(NSURLErrorMake(NSURLErrorAppTransportSecurityRequiresSecureConnection,
                                    "a secure load may not be redirected to an insecure one",
                                    newRequest.URL()->absoluteString()));
      return;
    }
    if (newRequest.URL() && !NSURLRequestSharesOrigin(self->request_, *newRequest.URL())) self->leaveOrigin(newRequest);
    auto follow = [self, taskRef, response](std::optional<NSURLRequest> chosen) {
      self->post([self, taskRef, response, chosen](NSURLSessionTask&) {
        if (chosen) {
          auto next = std::make_shared<NSURLSessionTaskLoad>(taskRef, *chosen, self->redirects_ + 1);
          {
            std::lock_guard<std::mutex> lock(taskRef->mutex_);
            taskRef->load_ = next;
            taskRef->currentRequest_ = *chosen;
          }
          self->stop();
          next->start();
          return;
        }
        self->deliverResponse(response, NSURLCacheStoragePolicy::NotAllowed);
        self->deliverCompletion(nullptr);
      });
    };
    auto delegate = self->session_->delegate();
    if (delegate && response)
      delegate->URLSession(self->session_, taskRef, response, newRequest, follow);
    else
      follow(newRequest);
  });
}

void NSURLSessionTaskLoad::leaveOrigin(NSURLRequest& next) const {
  // Another host gets neither the user's credentials nor the session's fields,
  // nor a "Host" meant for the host left behind.
  for (const char* field : NSURLRequestCredentialFields) next.removeHTTPHeaderField(field);
  next.removeHTTPHeaderField("Host");
  for (const auto& [name, value] : session_->configuration_->HTTPAdditionalHeaders()) next.removeHTTPHeaderField(name);
}

void NSURLSessionTaskLoad::complete(const Ref<NSError>& error) {
  post([self = shared_from_this(), error](NSURLSessionTask&) { self->deliverCompletion(error); });
}

void NSURLSessionTaskLoad::deliverResponse(const Ref<NSURLResponse>& response, NSURLCacheStoragePolicy policy) {
  if (response_ || completed_) return;
  response_ = response;
  policy_ = policy;
  auto task = task_.lock();
  {
    std::lock_guard<std::mutex> lock(task->mutex_);
    task->response_ = response;
  }
  if (task->consumesBody()) {
    task->bodyDidStart(response);
    return;
  }
  auto delegate = session_->delegate();
  auto* dataTask = static_cast<NSURLSessionDataTask*>(task.get());
  if (!delegate || dataTask->completionHandler_) return;
  awaitingDisposition_ = true;
  auto self = shared_from_this();
  delegate->URLSession(session_, task->selfAs<NSURLSessionDataTask>(), response,
                       [self](NSURLSessionResponseDisposition disposition) {
                         self->post([self, disposition](NSURLSessionTask& task) {
                           if (!self->awaitingDisposition_) return;
                           if (disposition == NSURLSessionResponseDisposition::Allow) {
                             self->resumeAfterResponse();
                           } else {
                             self->awaitingDisposition_ = false;
                             self->heldData_.clear();
                             self->stop();
                             self->deliverCompletion(NSURLErrorMake(NSURLErrorCancelled, "cancelled",
                                                                    task.originalRequest().URL()->absoluteString()));
                           }
                         });
                       });
}

void NSURLSessionTaskLoad::resumeAfterResponse() {
  awaitingDisposition_ = false;
  auto held = std::move(heldData_);
  heldData_.clear();
  for (const auto& data : held) deliverData(data);
  if (heldCompletion_) deliverCompletion(heldError_);
}

void NSURLSessionTaskLoad::deliverData(const Data& data) {
  if (completed_) return;
  if (awaitingDisposition_) {
    heldData_.push_back(data);
    return;
  }
  auto task = task_.lock();
  if (task->consumesBody()) {
    task->bodyDidReceive(data);
    return;
  }
  auto* dataTask = static_cast<NSURLSessionDataTask*>(task.get());
  bool keep = dataTask->completionHandler_ ||
              (policy_ != NSURLCacheStoragePolicy::NotAllowed && session_->configuration_->URLCache());
  if (keep && !data.empty()) bodyPieces_.push_back(data);
  auto delegate = session_->delegate();
  if (delegate && !dataTask->completionHandler_) delegate->URLSession(session_, task->selfAs<NSURLSessionDataTask>(), data);
}

void NSURLSessionTaskLoad::deliverCompletion(const Ref<NSError>& error) {
  if (completed_) return;
  if (awaitingDisposition_) {
    heldCompletion_ = true;
    heldError_ = error;
    return;
  }
  completed_ = true;
  auto task = task_.lock();
  auto taskRef = task->selfAs<NSURLSessionDataTask>();
  stop();
  if (task->consumesBody()) {
    Ref<NSError> final = task->bodyDidEnd(error);
    {
      std::lock_guard<std::mutex> lock(task->mutex_);
      task->error_ = final;
    }
    task->state_ = NSURLSessionTaskState::Completed;
    task->taskDidComplete(response_, final);
    session_->taskDidComplete(task.get());
    return;
  }
  Data body = error ? Data() : this->body();
  auto finish = [self = shared_from_this(), taskRef, error, body] {
    {
      std::lock_guard<std::mutex> lock(taskRef->mutex_);
      taskRef->error_ = error;
    }
    taskRef->state_ = NSURLSessionTaskState::Completed;
    if (taskRef->completionHandler_) {
      auto handler = std::move(taskRef->completionHandler_);
      handler(body, error ? nullptr : self->response_, error);
    } else if (auto delegate = self->session_->delegate()) {
      delegate->URLSession(self->session_, taskRef, error);
    }
    self->session_->taskDidComplete(taskRef.get());
  };
  auto cache = session_->configuration_->URLCache();
  if (error || !cache || policy_ == NSURLCacheStoragePolicy::NotAllowed || !response_ ||
      request_.HTTPMethod() != "GET") {
    finish();
    return;
  }
  auto proposed = std::make_shared<NSCachedURLResponse>(response_, body, policy_, Clock::currentTime());
  auto store = [cache, request = request_, finish](Ref<NSCachedURLResponse> chosen) {
    if (chosen) cache->storeCachedResponse(chosen, request);
    finish();
  };
  auto delegate = session_->delegate();
  if (delegate && !taskRef->completionHandler_)
    delegate->URLSession(session_, taskRef, proposed, store);
  else
    store(proposed);
}

Data NSURLSessionTaskLoad::body() const {
  if (bodyPieces_.size() == 1) return bodyPieces_.front();
  size_t size = 0;
  for (const auto& piece : bodyPieces_) size += piece.size();
  MutableData joined;
  joined.reserve(size);
  for (const auto& piece : bodyPieces_) joined.append(piece);
  return joined.freeze();
}

// --- tasks --------------------------------------------------------------------

NSURLSessionTask::NSURLSessionTask(Ref<NSURLSession> session, NSURLRequest request, uint64_t identifier)
    : session_(std::move(session)), originalRequest_(request), identifier_(identifier), currentRequest_(request) {}

NSURLSessionTask::~NSURLSessionTask() = default;

NSURLRequest NSURLSessionTask::currentRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentRequest_;
}

Ref<NSURLResponse> NSURLSessionTask::response() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return response_;
}

Ref<NSError> NSURLSessionTask::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

std::string NSURLSessionTask::taskDescription() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return description_;
}

void NSURLSessionTask::setTaskDescription(std::string description) {
  std::lock_guard<std::mutex> lock(mutex_);
  description_ = std::move(description);
}

std::string NSURLSessionTask::SSLPeerName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peerName_;
}

void NSURLSessionTask::setSSLPeerName(std::string name) {
  std::lock_guard<std::mutex> lock(mutex_);
  peerName_ = std::move(name);
}

// Resuming and cancelling take the task's lock: a cancel from another thread
// between the two would otherwise complete the task (and let its session go)
// while a load is being made for it.
void NSURLSessionTask::resume() {
  Ref<NSURLSessionTaskLoad> load;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto expected = NSURLSessionTaskState::Suspended;
    if (!state_.compare_exchange_strong(expected, NSURLSessionTaskState::Running)) return;
    load = std::make_shared<NSURLSessionTaskLoad>(selfAs<NSURLSessionTask>(), originalRequest_, 0);
    load_ = load;
  }
  load->start();
}

void NSURLSessionTask::cancel() {
  Ref<NSURLSessionTaskLoad> load;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto state = state_.load();
    do {
      if (state == NSURLSessionTaskState::Completed || state == NSURLSessionTaskState::Canceling) return;
    } while (!state_.compare_exchange_weak(state, NSURLSessionTaskState::Canceling));
    if (state == NSURLSessionTaskState::Suspended) {
      // Never resumed: it completes as cancelled all the same.
      load_ = std::make_shared<NSURLSessionTaskLoad>(selfAs<NSURLSessionTask>(), originalRequest_, 0);
    }
    // A running task without its load is completing already.
    load = load_;
  }
  if (load) load->cancelWithError();
}

// --- sessions -----------------------------------------------------------------

NSURLSession::NSURLSession(Ref<NSURLSessionConfiguration> configuration, Ref<NSURLSessionDataDelegate> delegate,
                           Ref<NSOperationQueue> delegateQueue, bool shared)
    : configuration_(std::move(configuration)),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : NSOperationQueue::create()),
      shared_(shared),
      delegate_(std::move(delegate)) {
  if (!delegateQueue) delegateQueue_->setMaxConcurrentOperationCount(1);
  if (delegate_ && !delegate_->handlesServerTrustAsDefault()) connectionPool_ = std::make_shared<CurlConnectionPool>();
}

NSURLSession::~NSURLSession() = default;

Ref<NSURLSession> NSURLSession::sharedSession() {
  static Ref<NSURLSession> session(
      new NSURLSession(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr, nullptr, true));
  return session;
}

Ref<NSURLSession> NSURLSession::sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration,
                                                         Ref<NSURLSessionDataDelegate> delegate,
                                                         Ref<NSOperationQueue> delegateQueue) {
  auto copy = configuration ? configuration->copy() : NSURLSessionConfiguration::defaultSessionConfiguration();
  return Ref<NSURLSession>(new NSURLSession(std::move(copy), std::move(delegate), std::move(delegateQueue), false));
}

Ref<NSURLSessionDataDelegate> NSURLSession::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_;
}

std::string NSURLSession::sessionDescription() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return description_;
}

void NSURLSession::setSessionDescription(std::string description) {
  std::lock_guard<std::mutex> lock(mutex_);
  description_ = std::move(description);
}

std::vector<NSURLProtocolClass> NSURLSession::effectiveProtocolClasses() const {
  std::vector<NSURLProtocolClass> classes;
  if (shared_) classes = NSURLProtocol::registeredClasses();
  const auto& own = configuration_->protocolClasses();
  classes.insert(classes.end(), own.begin(), own.end());
  return classes;
}

Ref<NSURLSessionDataTask> NSURLSession::makeTask(const NSURLRequest& request,
                                                 NSURLSessionDataTask::CompletionHandler handler) {
  auto task =
      std::make_shared<NSURLSessionDataTask>(selfAs<NSURLSession>(), request, nextTaskIdentifier(), std::move(handler));
  adoptTask(task);
  return task;
}

uint64_t NSURLSession::nextTaskIdentifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextIdentifier_++;
}

bool NSURLSession::adoptTask(const Ref<NSURLSessionTask>& task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (invalidating_) {
    // A session that is going away runs nothing new.
    task->session_ = nullptr;
    task->state_ = NSURLSessionTaskState::Completed;
    task->error_ = NSURLErrorMake(NSURLErrorCancelled, "the session was invalidated");
    return false;
  }
  tasks_.insert(task);
  return true;
}

Ref<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request) {
  return makeTask(request, nullptr);
}

Ref<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request,
                                                            NSURLSessionDataTask::CompletionHandler completionHandler) {
  return makeTask(request, std::move(completionHandler));
}

Ref<NSURLSessionDataTask> NSURLSession::dataTaskWithURL(const Ref<NSURL>& url,
                                                        NSURLSessionDataTask::CompletionHandler completionHandler) {
  return makeTask(NSURLRequest(url), std::move(completionHandler));
}

void NSURLSession::taskDidComplete(NSURLSessionTask* task) {
  Ref<NSURLSessionTask> keep;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (it->get() != task) continue;
      keep = *it;
      tasks_.erase(it);
      break;
    }
  }
  if (keep) {
    std::lock_guard<std::mutex> lock(keep->mutex_);
    keep->load_.reset();
  }
  becomeInvalidIfDone();
  if (keep) {
    Ref<NSURLSession> released;  // let go outside the task's lock
    std::lock_guard<std::mutex> lock(keep->mutex_);
    released = std::move(keep->session_);
  }
}

void NSURLSession::becomeInvalidIfDone() {
  Ref<NSURLSessionDataDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!invalidating_ || invalidated_ || !tasks_.empty()) return;
    invalidated_ = true;
    delegate = std::move(delegate_);
  }
  if (!delegate) return;
  auto self = selfAs<NSURLSession>();
  delegateQueue_->addOperationWithBlock([self, delegate] { delegate->URLSessionDidBecomeInvalid(self, nullptr); });
}

void NSURLSession::finishTasksAndInvalidate() {
  if (shared_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    invalidating_ = true;
  }
  delegateQueue_->addOperationWithBlock([self = selfAs<NSURLSession>()] { self->becomeInvalidIfDone(); });
}

void NSURLSession::invalidateAndCancel() {
  if (shared_) return;
  std::set<Ref<NSURLSessionTask>> tasks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    invalidating_ = true;
    tasks = tasks_;
  }
  for (const auto& task : tasks) task->cancel();
  delegateQueue_->addOperationWithBlock([self = selfAs<NSURLSession>()] { self->becomeInvalidIfDone(); });
}

bool NSURLSession::isInvalidated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return invalidated_;
}

// --- configurations -------------------------------------------------------------

Ref<NSURLSessionConfiguration> NSURLSessionConfiguration::defaultSessionConfiguration() {
  auto configuration = std::make_shared<NSURLSessionConfiguration>();
  configuration->URLCache_ = NSURLCache::sharedURLCache();
  return configuration;
}

Ref<NSURLSessionConfiguration> NSURLSessionConfiguration::ephemeralSessionConfiguration() {
  auto configuration = std::make_shared<NSURLSessionConfiguration>();
  configuration->URLCache_ = std::make_shared<NSURLCache>(4u << 20, 0, std::string());
  configuration->ephemeral_ = true;
  return configuration;
}
