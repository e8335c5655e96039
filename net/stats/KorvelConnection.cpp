/*
 * Sends a prepared, GET or POST request over NSURLConnection and hands the outcome to a success or
 * a failure block. The blocks and the URL are stored first; then the request runs synchronously,
 * or asynchronously with the delegate methods filling the same response, buffer and error members.
 * Finished loads meet in handleWhenConnectionDidFinish, which judges the status, while an error
 * during an asynchronous load goes straight to the failure block. The utilities below build query
 * strings, format the time and keep one background task identifier in an atomic.
 */
#include "net/stats/KorvelConnection.h"

#include <atomic>
#include <cstdio>

#include "net/shared/HVKFoundationAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIApplication.h"

// --- KorvelConnection --------------------------------------------------------------

NSURLRequest KorvelConnection::getRequestForURL(const std::string& url) {
  // A GET bypasses remote caches as well as the local one; the POST below bypasses only the local
  // one.
  NSURLRequest request(NSURL::URLWithString(url), NSURLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData,
                       kTimeoutSeconds);
  request.setHTTPMethod("GET");
  request.setValueForHTTPHeaderField("gzip", "Accept-Encoding");
  return request;
}

NSURLRequest KorvelConnection::postRequestForURL(const std::string& url, const std::optional<std::string>& body) {
  NSURLRequest request(NSURL::URLWithString(url), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                       kTimeoutSeconds);
  request.setHTTPMethod("POST");
  request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  request.setValueForHTTPHeaderField("gzip", "Accept-Encoding");
  if (body) {
    // The length is the body's size in bytes: "a=1" sends 3. With nullopt neither body nor length
    // is set, while an empty string sets both, with length 0.
    request.setHTTPBody(Data(*body));
    request.setValueForHTTPHeaderField(std::to_string(body->size()), "Content-Length");
  }
  return request;
}

void KorvelConnection::get(const std::string& url, const Value& queryParams, bool async, Block succeed,
                           Block failure) {
  succeedBlock_ = std::move(succeed);
  failureBlock_ = std::move(failure);
  requestURL_ = HVKMobileStatUtils::addQueryStringToUrlString(url, queryParams);
  NSURLRequest request = getRequestForURL(requestURL_);
  sendOnMainOrNow(request, async);
}

void KorvelConnection::post(const std::string& url, const std::optional<std::string>& body, bool async, Block succeed,
                            Block failure) {
  succeedBlock_ = std::move(succeed);
  failureBlock_ = std::move(failure);
  requestURL_ = url;
  NSURLRequest request = postRequestForURL(url, body);
  sendOnMainOrNow(request, async);
}

void KorvelConnection::sendOnMainOrNow(const NSURLRequest& request, bool async) {
  if (!async) {
    sendSyncRequestAndCallFinishMethod(request);
  } else if (isMainThread()) {
    start(request);
  } else {
    // The strong reference keeps this object alive until the main thread runs the block, even if
    // the caller drops its own at once.
    auto self = selfAs<KorvelConnection>();
    RunLoop::performOnMain([self, request] { self->start(request); }, false);
  }
}

void KorvelConnection::sendRequeset(const NSURLRequest& request, bool async, Block succeed, Block failure) {
  succeedBlock_ = std::move(succeed);
  failureBlock_ = std::move(failure);
  requestURL_ = request.URL() ? request.URL()->absoluteString() : "";
  if (async) {
    start(request);
  } else {
    sendSyncRequestAndCallFinishMethod(request);
  }
}

void KorvelConnection::start(const NSURLRequest& request) {
  // Bytes of an earlier load must not run into this one.
  buf_.clear();
  connection_ = NSURLConnection::connectionWithRequest(request, std::static_pointer_cast<NSURLConnectionDataDelegate>(
                                                                    selfAs<KorvelConnection>()));
}

void KorvelConnection::sendSyncRequestAndCallFinishMethod(const NSURLRequest& request) {
  Ref<NSURLResponse> response;
  Ref<NSError> error;
  Data body = NSURLConnection::sendSynchronousRequest(request, &response, &error);
  // The results go into the members before finishing, because the blocks receive only this object
  // and read the outcome through its accessors.
  error_ = error;
  response_ = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  buf_.clear();
  buf_.append(body);
  handleWhenConnectionDidFinish();
}

void KorvelConnection::handleWhenConnectionDidFinish() {
  if (error_) {
    requestDidFail(error_);
  } else {
    // A response that is not an HTTP one has left response_ null and counts as status 0, so it
    // succeeds. Status 300 still succeeds; 301 is the first to fail.
    int64_t status = response_ ? response_->statusCode() : 0;
    if (status < 301) {
      requestDidSucceed();
    } else {
      requestDidFail(NSError::create(kKorvelHTTPErrorDomain, status));
    }
  }
  connection_ = nullptr;
}

void KorvelConnection::requestDidSucceed() {
  if (succeedBlock_) succeedBlock_(selfAs<KorvelConnection>());
}

void KorvelConnection::requestDidFail(const Ref<NSError>&) {
  if (failureBlock_) failureBlock_(selfAs<KorvelConnection>());
}

std::optional<std::string> KorvelConnection::fecthResponseString() const {
  std::string text(buf_.view());
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

void KorvelConnection::connection(const Ref<NSURLConnection>&, const Ref<NSURLResponse>& response) {
  // A load can report more than one response. The body belongs to the last of them, so bytes
  // gathered before it are dropped.
  buf_.clear();
  response_ = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
}

void KorvelConnection::connection(const Ref<NSURLConnection>&, const Data& data) { buf_.append(data); }

void KorvelConnection::connection(const Ref<NSURLConnection>&, const Ref<NSError>& error) {
  error_ = error;
  requestDidFail(error);
}

void KorvelConnection::connectionDidFinishLoading(const Ref<NSURLConnection>&) { handleWhenConnectionDidFinish(); }

// --- HVKMobileStatUtils ------------------------------------------------------------

namespace {
std::atomic<uint64_t> heldTask{UIBackgroundTaskInvalid};
}

std::string HVKMobileStatUtils::urlEscapeString(const Value& value) {
  if (value.isNull()) return "";
  return hvk_encodingStringUsingURLEscape(value.isString() ? value.string() : value.description());
}

std::string HVKMobileStatUtils::addQueryStringToUrlString(const std::string& url, const Value& dictionary) {
  std::string result = url;
  if (!dictionary.isDictionary()) return result;
  for (const auto& [key, value] : dictionary.dictionaryItems()) {
    // The search runs over the growing result, so the first entry adds "?" unless the URL has one,
    // and later entries add "&": "/p" with a=1 and b=2 gives "/p?a=1&b=2".
    result += result.find('?') == std::string::npos ? "?" : "&";
    result += urlEscapeString(Value(key)) + "=" + urlEscapeString(value);
  }
  return result;
}

std::string HVKMobileStatUtils::localTimeStringForNow() {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", Clock::currentTime());
  return buffer;
}

void HVKMobileStatUtils::startBackgroundTask() {
  uint64_t previous = heldTask.exchange(UIBackgroundTaskInvalid);
  endBackgroundTaskByID(previous);
  auto application = UIApplication::sharedApplication();
  // The identifier is known only once the begin call returns, yet the handler needs it. The shared
  // box carries it over and lives as long as the handler does.
  std::shared_ptr<std::atomic<uint64_t>> mine = std::make_shared<std::atomic<uint64_t>>(UIBackgroundTaskInvalid);
  uint64_t task = application->beginBackgroundTaskWithExpirationHandler([mine] {
    uint64_t expired = mine->load();
    // Forget it only while it is still the one held.
    uint64_t expected = expired;
    // A failed exchange overwrites expected with the newer identifier, so the call below uses the
    // untouched copy in expired.
    heldTask.compare_exchange_strong(expected, UIBackgroundTaskInvalid);
    endBackgroundTaskByID(expired);
  });
  mine->store(task);
  heldTask = task;
}

// Taking and clearing the identifier in one step means two threads calling this cannot both get
// the same one.
void HVKMobileStatUtils::endBackgroundTask() { endBackgroundTaskByID(heldTask.exchange(UIBackgroundTaskInvalid)); }

void HVKMobileStatUtils::endBackgroundTaskByID(uint64_t identifier) {
  if (identifier != UIBackgroundTaskInvalid) UIApplication::sharedApplication()->endBackgroundTask(identifier);
}

uint64_t HVKMobileStatUtils::heldBackgroundTask() { return heldTask.load(); }
