#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPRequestSerializer.h"
#include "platform/net/NSURLResponse.h"
#include "platform/net/NSURLSession.h"

class LXAPISession;

// One request of an API session. The session makes it, starts it or parks it
// while the access token is refreshed, and restarts it afterwards; the URL
// request is built from the session's current transport each time a data task
// is made, so a restarted task carries the new bearer token. A task holding a
// cached reply delivers it instead of sending anything. Callbacks run on the
// main queue; a task answers once and lets its callbacks go with the answer.
class LXAPITask : public NSObject {
 public:
  // (task, HTTP response or none (a cached reply), decoded reply or null).
  using Success = std::function<void(const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&)>;
  // (task or none, error or none, HTTP response or none, decoded reply or null).
  using Failure =
      std::function<void(const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&)>;
  using BodyConstructionBlock = HTTPRequestSerializer::MultipartBodyBlock;

  static constexpr double kDefaultTimeoutInterval = 30;
  // Replies of "code" 106 a task answers by waiting for a refresh; the next one fails it.
  static constexpr int kMaximumAccessTokenExpiredReplies = 2;

  LXAPITask() = default;

  // The URL request; nullopt when the session is gone or the request cannot be built.
  std::optional<NSURLRequest> request() const;
  // The data task, made on first need; none while a cached reply is held or the session is gone.
  Ref<NSURLSessionDataTask> task();
  // Sends the request, or delivers the cached reply on a later turn of the main queue.
  void resume();
  // Ends the data task (made first when there is none and no cached reply); the
  // cancellation reaches the failure callback.
  void cancel();
  // Drops both callbacks, then cancels: nothing is called back.
  void cancelAndClearCallbacks();
  // Drops the data task and resumes: a new request is built.
  void restart();

  double timeoutInterval() const;
  void setTimeoutInterval(double seconds);
  int64_t sessionAge() const;
  void setSessionAge(int64_t age);
  Ref<LXAPISession> session() const;
  void setSession(const Ref<LXAPISession>& session);
  std::string method() const;
  void setMethod(std::string method);
  std::string url() const;
  void setUrl(std::string url);
  Value parameters() const;
  void setParameters(Value parameters);
  NSHTTPHeaderFields headers() const;
  void setHeaders(NSHTTPHeaderFields headers);
  BodyConstructionBlock bodyConstructionBlock() const;
  void setBodyConstructionBlock(BodyConstructionBlock block);
  Success successBlock() const;
  void setSuccessBlock(Success block);
  Failure failureBlock() const;
  void setFailureBlock(Failure block);
  // The reply to deliver instead of a request.
  std::optional<Value> cachedResponseObject() const;
  void setCachedResponseObject(std::optional<Value> object);
  // Set by a cache-only GET that found nothing: the delivery then stands for "no entry".
  bool cachedResponseIsNull() const;
  void setCachedResponseIsNull(bool isNull);
  // A failure status the caller takes as an answer (a 404 for "nothing there
  // yet"): it still reaches the failure callback, but is no fault to report.
  // Set before the task starts.
  std::optional<int64_t> expectedFailureStatusCode() const;
  void setExpectedFailureStatusCode(std::optional<int64_t> statusCode);

 private:
  friend class LXAPISession;  // fails parked tasks
  void complete(const Ref<NSURLResponse>& response, const Value& reply, const Ref<NSError>& error);
  void callSuccess(const Ref<NSHTTPURLResponse>& response, const Value& reply);
  void callFailure(const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response, const Value& reply);

  mutable std::mutex mutex_;
  double timeoutInterval_ = kDefaultTimeoutInterval;
  int64_t sessionAge_ = 0;
  Weak<LXAPISession> session_;
  std::string method_;
  std::string url_;
  Value parameters_;
  NSHTTPHeaderFields headers_;
  BodyConstructionBlock bodyConstructionBlock_;
  Success successBlock_;
  Failure failureBlock_;
  std::optional<Value> cachedResponseObject_;
  bool cachedResponseIsNull_ = false;
  std::optional<int64_t> expectedFailureStatusCode_;
  Ref<NSURLSessionDataTask> task_;
  // Set by cancel() until the next resume: an answer that had already arrived
  // then reports the cancellation, never success.
  bool cancelled_ = false;
  int accessTokenExpiredReplies_ = 0;
};
