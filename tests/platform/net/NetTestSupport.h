/*
 * Supports session tests with two ways to watch a task: a delegate that keeps an event log and the
 * received body, and a function that runs one data task with a completion handler. Both wait by
 * pumping the main run loop until a flag or log entry appears or a time cap runs out. A mutex
 * guards what callbacks write and the test reads, so callbacks may arrive on another thread.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSURLSession.h"

// A delegate that records what its session tells it, in order, as lines such as
// "response 200", "data 5", "redirect /b", "complete" or "complete -1202".
class RecordingDelegate : public NSURLSessionDataDelegate {
 public:
  using NSURLSessionDataDelegate::URLSession;

  // Set these answers before the task starts: the callbacks read them without taking the mutex.
  std::optional<bool> followRedirects;  // unset: follow
  std::optional<NSURLSessionAuthChallengeDisposition> challengeAnswer;
  bool cancelResponse = false;
  bool refuseCaching = false;

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&, const Ref<NSHTTPURLResponse>& response,
                  const NSURLRequest& newRequest, RedirectHandler handler) override {
    // The line holds the status, then the path of the new request, so a 302 to "/b" reads
    // "redirect 302 /b".
    record("redirect " + std::to_string(response->statusCode()) + " " + newRequest.URL()->path());
    if (followRedirects.value_or(true))
      handler(newRequest);
    else
      handler(std::nullopt);
  }
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&,
                  const Ref<NSURLAuthenticationChallenge>& challenge, ChallengeHandler handler) override {
    record("challenge " + challenge->protectionSpace()->host());
    // Unset means default handling. Only UseCredential comes with a credential, made from the very
    // trust the server presented; other answers pass null.
    auto answer = challengeAnswer.value_or(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling);
    handler(answer, answer == NSURLSessionAuthChallengeDisposition::UseCredential
                        ? NSURLCredential::credentialForTrust(challenge->protectionSpace()->serverTrust())
                        : nullptr);
  }
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&, const Ref<NSURLResponse>& response,
                  ResponseHandler handler) override {
    // A response that is not HTTP makes the cast null and is logged with status 0.
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    record("response " + std::to_string(http ? http->statusCode() : 0));
    handler(cancelResponse ? NSURLSessionResponseDisposition::Cancel : NSURLSessionResponseDisposition::Allow);
  }
  // Body bytes are joined without a log entry, so events() does not depend on how many pieces the
  // body came in.
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&, const Data& data) override {
    std::lock_guard<std::mutex> lock(mutex_);
    body_.append(data.view());
  }
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&, const Ref<NSCachedURLResponse>& proposed,
                  CacheHandler handler) override {
    record("will cache");
    // Passing null refuses the caching; passing the proposal back accepts it unchanged.
    handler(refuseCaching ? nullptr : proposed);
  }
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&, const Ref<NSError>& error) override {
    record(error ? "complete " + std::to_string(error->code()) : "complete");
  }
  void URLSessionDidBecomeInvalid(const Ref<NSURLSession>&, const Ref<NSError>&) override { record("invalid"); }

  // Returns a copy made under the lock, so the caller can walk it while callbacks go on recording.
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::string body() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_;
  }
  // Matches by prefix, so both "complete" and "complete -1202" count: a failed task has completed
  // too.
  bool completed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : events_)
      if (e.rfind("complete", 0) == 0) return true;
    return false;
  }
  // The cap only ends a run that went wrong; large bodies under the sanitizers on
  // a busy machine ask for a longer one.
  bool waitForCompletion(double wallSecondsCap = 10.0) {
    return pumpMainUntil([this] { return completed(); }, wallSecondsCap);
  }

 private:
  // Takes the mutex itself, and std::mutex is not recursive, so callers must not already hold it.
  void record(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::string body_;
};

// The outcome of a task run with a completion handler.
struct FetchResult {
  // Still false after fetch() returns if the time cap ran out first; the other fields are then
  // unset.
  bool done = false;
  std::string body;
  Ref<NSHTTPURLResponse> response;
  Ref<NSError> error;
};

// Runs a data task of `session` to completion, pumping the main run loop.
inline FetchResult fetch(const Ref<NSURLSession>& session, const NSURLRequest& request, double wallSecondsCap = 10.0) {
  // Result and mutex are shared with the handler, because the wait can end at its cap while the
  // task still runs. A handler called after that writes to memory it keeps alive itself, not to a
  // dead stack frame.
  auto result = std::make_shared<FetchResult>();
  auto mutex = std::make_shared<std::mutex>();
  auto task = session->dataTaskWithRequest(
      request, [result, mutex](const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
        std::lock_guard<std::mutex> lock(*mutex);
        result->body = data.toString();
        result->response = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        result->error = error;
        result->done = true;
      });
  task->resume();
  pumpMainUntil(
      [&] {
        std::lock_guard<std::mutex> lock(*mutex);
        return result->done;
      },
      wallSecondsCap);
  // Locked again because a late handler may be writing right now; the copy is made before the lock
  // is released.
  std::lock_guard<std::mutex> lock(*mutex);
  return *result;
}

// The text must be an absolute URL, since URLWithString gives null for anything else and the
// result is not checked here.
inline NSURLRequest requestFor(const std::string& url) { return NSURLRequest(NSURL::URLWithString(url)); }
