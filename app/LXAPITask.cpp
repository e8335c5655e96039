/*
 * Builds a data task from stored settings, runs it, and turns the outcome into one call of the
 * success or failure callback. resume() either replays a cached reply or starts the data task that
 * task() makes from request(); complete() then sorts the result into success, failure, or a wait
 * for a new access token. A waiting task keeps its callbacks, so restart() can send it again with
 * a fresh request. One mutex guards the fields, and it is released before callbacks, the session
 * or the network layer are called.
 */
#include "app/LXAPITask.h"

#include "app/LXAPISession.h"
#include "app/LXNonFatalErrorReporting.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSURLError.h"

namespace {

// A task sent to an absolute URL of another origin hears from someone other
// than the API, whose "code" says nothing about this session's tokens.
bool speaksForSession(const LXAPISession& session, const Ref<NSURLSessionDataTask>& dataTask) {
  // Without an environment, a base URL or a data task the answer is false, and a 400 reply then
  // leaves the session's tokens alone.
  auto base = session.env() ? session.env()->APIBaseURL() : nullptr;
  return dataTask && base && NSURLRequestSharesOrigin(dataTask->originalRequest(), *base);
}

}  // namespace

// Builds a new request from the current settings at each call. The result is empty when the
// session is gone, the URL cannot be resolved or the serializer yields nothing.
std::optional<NSURLRequest> LXAPITask::request() const {
  // session() takes mutex_ itself and std::mutex is not recursive, so this call has to stay
  // outside the locked block below.
  auto session = this->session();
  if (!session) return std::nullopt;
  auto manager = session->httpSession();
  auto base = session->env()->APIBaseURL();
  std::string method, url;
  Value parameters;
  NSHTTPHeaderFields headers;
  BodyConstructionBlock block;
  double timeout;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    method = method_;
    url = url_;
    parameters = parameters_;
    headers = headers_;
    block = bodyConstructionBlock_;
    timeout = timeoutInterval_;
  }
  // A relative url is resolved against the API base, while an absolute one keeps its own host.
  // That is how a task can end up talking to another origin.
  auto resolved = base ? NSURL::URLWithString(url, *base) : NSURL::URLWithString(url);
  if (!manager || !resolved) return std::nullopt;
  auto serializer = manager->requestSerializer();
  auto request = block ? serializer->multipartFormRequestWithMethod(method, resolved->absoluteString(), parameters, block)
                       : serializer->requestWithMethod(method, resolved->absoluteString(), parameters);
  if (!request) return std::nullopt;
  // Applied after the serializer has run, so a task header replaces a serializer header of the
  // same name.
  for (const auto& [name, value] : headers) request->setValueForHTTPHeaderField(value, name);
  // Zero or a negative interval leaves the timeout the serializer chose.
  if (timeout > 0) request->setTimeoutInterval(timeout);
  return request;
}

Ref<NSURLSessionDataTask> LXAPITask::task() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a cached reply no data task is created and the result is normally null, so callers must
    // check it. The separate null flag lets a cached null count as a reply too.
    if (task_ || cachedResponseObject_ || cachedResponseIsNull_) return task_;
  }
  auto session = this->session();
  auto request = this->request();
  if (!session || !request) return nullptr;
  // The completion holds the task until it has run.
  auto self = selfAs<LXAPITask>();
  auto dataTask = session->httpSession()->dataTaskWithRequest(
      *request, [self](const Ref<NSURLResponse>& response, const Value& reply, const Ref<NSError>& error) {
        self->complete(response, reply, error);
      });
  // The lock was released while the request was built, so another thread may have stored a data
  // task meanwhile. The first one stored wins, and every caller gets that one back.
  std::lock_guard<std::mutex> lock(mutex_);
  if (expectedFailureStatusCode_ && dataTask)
    dataTask->setTaskDescription(LXNonFatalErrorExpectedStatusDescription(*expectedFailureStatusCode_));
  if (!task_) task_ = dataTask;
  return task_;
}

void LXAPITask::resume() {
  std::optional<Value> cached;
  bool cachedNull;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = false;
    cached = cachedResponseObject_;
    cachedNull = cachedResponseIsNull_;
  }
  if (cached || cachedNull) {
    // Queued rather than called directly, so the success callback does not run before resume() has
    // returned, just as with a network reply.
    DispatchQueue::main()->async([self = selfAs<LXAPITask>(), reply = cached.value_or(Value())] {
      self->callSuccess(nullptr, reply);
    });
    return;
  }
  if (auto dataTask = task()) dataTask->resume();
}

void LXAPITask::cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  if (auto dataTask = task()) dataTask->cancel();
}

// The callbacks go first: a completion that arrives during the cancel then finds nothing to call.
void LXAPITask::cancelAndClearCallbacks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    successBlock_ = nullptr;
    failureBlock_ = nullptr;
  }
  cancel();
}

// Forgetting the old data task makes task() build another, which picks up whatever settings have
// changed since. The callbacks must still be in place, which holds for a task that complete()
// handed to the session unanswered.
void LXAPITask::restart() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = nullptr;
  }
  resume();
}

void LXAPITask::complete(const Ref<NSURLResponse>& response, const Value& reply, const Ref<NSError>& error) {
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  bool cancelled;
  Ref<NSURLSessionDataTask> dataTask;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled = cancelled_;
    dataTask = task_;
  }
  // A redirect may lead anywhere; whatever answers there is not the API, and
  // neither its status nor its "code" may speak for the session.
  if (response && response->URL() && dataTask && !NSURLRequestSharesOrigin(dataTask->originalRequest(), *response->URL())) {
    callFailure(NSURLErrorMake(NSURLErrorBadServerResponse, "the reply came from another origin",
                               response->URL()->absoluteString()),
                nullptr, Value());
    return;
  }
  // The transfer may have ended just before the cancel reached it.
  if (!error && cancelled) {
    std::string url = response && response->URL() ? response->URL()->absoluteString() : "";
    callFailure(NSURLErrorMake(NSURLErrorCancelled, "cancelled", url), http, reply);
    return;
  }
  if (!error) {
    callSuccess(http, reply);
    return;
  }
  auto session = this->session();
  if (http && http->statusCode() == 400 && session && speaksForSession(*session, dataTask)) {
    int64_t code = 0;
    // A missing or unreadable code becomes 0, which matches no case below and ends as an ordinary
    // failure.
    if (!zk_scanIntegerValue(reply, &code, "code")) code = 0;
    if (code == 103 || code == 123) {
      // The session is expired, but control still falls through to callFailure(), so the caller
      // hears of the error as well.
      session->expireWithReason(1);
    } else if (code == 106) {
      bool park;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // A token that keeps expiring right after a refresh would loop for ever.
        park = ++accessTokenExpiredReplies_ <= kMaximumAccessTokenExpiredReplies;
      }
      if (park) {
        // Returns without answering; both callbacks stay set for the next attempt.
        session->handleAccessTokenExpiredTask(selfAs<LXAPITask>());
        return;
      }
    }
  }
  callFailure(error, http, reply);
}

// A task answers once: its callbacks go with the answer, so that nothing the
// caller captured keeps the task (or itself) alive afterwards.
void LXAPITask::callSuccess(const Ref<NSHTTPURLResponse>& response, const Value& reply) {
  Success success;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    success = std::move(successBlock_);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly to make a
    // second answer find nothing.
    successBlock_ = nullptr;
    failureBlock_ = nullptr;
  }
  // Runs after the lock is released, because the callback may use this task's accessors, which
  // take the same mutex.
  if (success) success(selfAs<LXAPITask>(), response, reply);
}

void LXAPITask::callFailure(const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
  Failure failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = std::move(failureBlock_);
    successBlock_ = nullptr;
    failureBlock_ = nullptr;
  }
  if (failure) failure(selfAs<LXAPITask>(), error, response, reply);
}

// Getters return a copy, so no caller holds a reference into a field that another thread is
// replacing.
#define LX_TASK_ACCESSOR(Type, getter, setter, field)   \
  Type LXAPITask::getter() const {                      \
    std::lock_guard<std::mutex> lock(mutex_);           \
    return field;                                       \
  }                                                     \
  void LXAPITask::setter(Type value) {                  \
    std::lock_guard<std::mutex> lock(mutex_);           \
    field = std::move(value);                           \
  }

// Request settings are read when the data task is built; changing them later affects only a
// request built afterwards, for instance through restart().
LX_TASK_ACCESSOR(double, timeoutInterval, setTimeoutInterval, timeoutInterval_)
LX_TASK_ACCESSOR(std::optional<int64_t>, expectedFailureStatusCode, setExpectedFailureStatusCode,
                 expectedFailureStatusCode_)
LX_TASK_ACCESSOR(int64_t, sessionAge, setSessionAge, sessionAge_)
LX_TASK_ACCESSOR(std::string, method, setMethod, method_)
LX_TASK_ACCESSOR(std::string, url, setUrl, url_)
LX_TASK_ACCESSOR(Value, parameters, setParameters, parameters_)
LX_TASK_ACCESSOR(NSHTTPHeaderFields, headers, setHeaders, headers_)
LX_TASK_ACCESSOR(LXAPITask::BodyConstructionBlock, bodyConstructionBlock, setBodyConstructionBlock,
                 bodyConstructionBlock_)
LX_TASK_ACCESSOR(LXAPITask::Success, successBlock, setSuccessBlock, successBlock_)
LX_TASK_ACCESSOR(LXAPITask::Failure, failureBlock, setFailureBlock, failureBlock_)
LX_TASK_ACCESSOR(std::optional<Value>, cachedResponseObject, setCachedResponseObject, cachedResponseObject_)
LX_TASK_ACCESSOR(bool, cachedResponseIsNull, setCachedResponseIsNull, cachedResponseIsNull_)

#undef LX_TASK_ACCESSOR

Ref<LXAPISession> LXAPITask::session() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The task does not keep its session alive; the result is null once the session is gone, and
  // callers must check for it.
  return session_.lock();
}

void LXAPITask::setSession(const Ref<LXAPISession>& session) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_ = session;
}
