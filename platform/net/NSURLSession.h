#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSURLAuthenticationChallenge.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/NSURLSessionConfiguration.h"

class NSURLSession;
class NSURLSessionDataTask;
class NSURLSessionDownloadTask;
class NSURLSessionTask;

enum class NSURLSessionResponseDisposition : int64_t { Cancel = 0, Allow = 1 };

// The hooks of a session's delegate, each called on the session's delegate
// queue. A hook the delegate leaves alone does what a delegate without it gets:
// redirects are followed, server trust gets default handling (the chain must
// reach a trusted anchor and name the host), responses are allowed and
// proposed cache entries stored. The session holds its delegate until it is
// invalidated.
class NSURLSessionDataDelegate {
 public:
  virtual ~NSURLSessionDataDelegate() = default;

  using RedirectHandler = std::function<void(std::optional<NSURLRequest>)>;
  using ChallengeHandler = std::function<void(NSURLSessionAuthChallengeDisposition, Ref<NSURLCredential>)>;
  using ResponseHandler = std::function<void(NSURLSessionResponseDisposition)>;
  using CacheHandler = std::function<void(Ref<NSCachedURLResponse>)>;

  // willPerformHTTPRedirection: nullopt delivers the redirect response itself.
  // A redirect from https to anything else fails the task before this is asked
  // (NSURLErrorAppTransportSecurityRequiresSecureConnection); one to another
  // origin arrives without the credential fields, "Host" and the session's
  // additional fields.
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&,
                          const Ref<NSHTTPURLResponse>& /*response*/, const NSURLRequest& newRequest,
                          RedirectHandler completionHandler) {
    completionHandler(newRequest);
  }
  // didReceiveChallenge
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&,
                          const Ref<NSURLAuthenticationChallenge>&, ChallengeHandler completionHandler) {
    completionHandler(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
  }
  // didReceiveResponse
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&,
                          const Ref<NSURLResponse>&, ResponseHandler completionHandler) {
    completionHandler(NSURLSessionResponseDisposition::Allow);
  }
  // didReceiveData
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&, const Data&) {}
  // willCacheResponse
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&,
                          const Ref<NSCachedURLResponse>& proposedResponse, CacheHandler completionHandler) {
    completionHandler(proposedResponse);
  }
  // didCompleteWithError (nullptr on success)
  virtual void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>&, const Ref<NSError>&) {}
  // didBecomeInvalidWithError
  virtual void URLSessionDidBecomeInvalid(const Ref<NSURLSession>&, const Ref<NSError>&) {}

  // A delegate that judges server trust exactly as default handling does may
  // share connections with every such session; any other gets a pool of its own,
  // so that a connection it did not accept is never reused for it.
  virtual bool handlesServerTrustAsDefault() const { return false; }
};

enum class NSURLSessionTaskState : int64_t { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

class NSURLSessionTaskLoad;

// One load of a session, made suspended; resume() starts it.
class NSURLSessionTask : public NSObject {
 public:
  ~NSURLSessionTask() override;

  uint64_t taskIdentifier() const { return identifier_; }
  const NSURLRequest& originalRequest() const { return originalRequest_; }
  NSURLRequest currentRequest() const;
  Ref<NSURLResponse> response() const;
  Ref<NSError> error() const;
  NSURLSessionTaskState state() const { return state_.load(); }
  std::string taskDescription() const;
  void setTaskDescription(std::string description);

  // The name the server's certificate must carry instead of the URL's host (the
  // URL may then name an address: the load dials it and checks this name).
  std::string SSLPeerName() const;
  void setSSLPeerName(std::string name);

  // A body longer than this many bytes ends the load with
  // NSURLErrorDataLengthExceedsMaximum, as soon as its announced length or the
  // bytes read pass it; nothing past it is read. 0 (at creation): no limit.
  // Set before resume().
  uint64_t maximumBodyLength() const { return maximumBodyLength_.load(); }
  void setMaximumBodyLength(uint64_t length) { maximumBodyLength_.store(length); }

  void resume();
  // Ends the load; the delegate hears of it as an error NSURLErrorCancelled.
  void cancel();

 protected:
  NSURLSessionTask(Ref<NSURLSession> session, NSURLRequest request, uint64_t identifier);

  // A task that takes its body itself (a download task) hears of it through
  // these, on the delegate queue, instead of the delegate or a completion
  // handler; such a load never goes through the URL cache.
  virtual bool consumesBody() const { return false; }
  virtual void bodyDidStart(const Ref<NSURLResponse>&) {}
  virtual void bodyDidReceive(const Data&) {}
  // The load ended; answers the error the task completes with.
  virtual Ref<NSError> bodyDidEnd(const Ref<NSError>& error) { return error; }
  virtual void taskDidComplete(const Ref<NSURLResponse>&, const Ref<NSError>&) {}

 private:
  friend class NSURLSession;
  friend class NSURLSessionTaskLoad;
  Ref<NSURLSession> session_;  // until completion
  const NSURLRequest originalRequest_;
  const uint64_t identifier_;
  std::atomic<NSURLSessionTaskState> state_{NSURLSessionTaskState::Suspended};
  std::atomic<uint64_t> maximumBodyLength_{0};
  mutable std::mutex mutex_;
  NSURLRequest currentRequest_;
  Ref<NSURLResponse> response_;
  Ref<NSError> error_;
  std::string description_;
  std::string peerName_;
  Ref<NSURLSessionTaskLoad> load_;
};

class NSURLSessionDataTask : public NSURLSessionTask {
 public:
  using CompletionHandler = std::function<void(const Data&, const Ref<NSURLResponse>&, const Ref<NSError>&)>;
  NSURLSessionDataTask(Ref<NSURLSession> session, NSURLRequest request, uint64_t identifier,
                       CompletionHandler completionHandler)
      : NSURLSessionTask(std::move(session), std::move(request), identifier),
        completionHandler_(std::move(completionHandler)) {}

 private:
  friend class NSURLSessionTaskLoad;
  CompletionHandler completionHandler_;
};

// Runs data tasks over curl: connections are kept alive and shared by every
// session of the process. Tasks report to the delegate, or to their completion
// handler, on the delegate queue (a serial queue of the session's own when none
// is given).
class NSURLSession : public NSObject {
 public:
  // Registered protocol classes are asked before its configuration's.
  static Ref<NSURLSession> sharedSession();
  static Ref<NSURLSession> sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration,
                                                    Ref<NSURLSessionDataDelegate> delegate = nullptr,
                                                    Ref<NSOperationQueue> delegateQueue = nullptr);
  ~NSURLSession() override;

  Ref<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request);
  Ref<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request,
                                                NSURLSessionDataTask::CompletionHandler completionHandler);
  Ref<NSURLSessionDataTask> dataTaskWithURL(const Ref<NSURL>& url,
                                            NSURLSessionDataTask::CompletionHandler completionHandler = nullptr);

  Ref<NSURLSessionConfiguration> configuration() const { return configuration_->copy(); }
  Ref<NSURLSessionDataDelegate> delegate() const;
  const Ref<NSOperationQueue>& delegateQueue() const { return delegateQueue_; }
  std::string sessionDescription() const;
  void setSessionDescription(std::string description);

  // A task that writes the body to a file (NSURLSessionDownloadTask.h); made suspended.
  Ref<NSURLSessionDownloadTask> downloadTaskWithRequest(const NSURLRequest& request);
  // Goes on from where a cancelled or broken download left off, or starts over
  // when the resume data no longer fits (its partial file is gone or changed).
  Ref<NSURLSessionDownloadTask> downloadTaskWithResumeData(const Data& resumeData);

  // Takes no new tasks; once the running ones are done the delegate hears
  // URLSessionDidBecomeInvalid and the session lets it go.
  void finishTasksAndInvalidate();
  // The same after cancelling every running task.
  void invalidateAndCancel();
  bool isInvalidated() const;

  // The protocol classes asked for a request, in order.
  std::vector<NSURLProtocolClass> effectiveProtocolClasses() const;

 private:
  friend class NSURLSessionTask;
  friend class NSURLSessionTaskLoad;
  NSURLSession(Ref<NSURLSessionConfiguration> configuration, Ref<NSURLSessionDataDelegate> delegate,
               Ref<NSOperationQueue> delegateQueue, bool shared);
  Ref<NSURLSessionDataTask> makeTask(const NSURLRequest& request, NSURLSessionDataTask::CompletionHandler handler);
  // Keeps a new task among the running ones; false (and the task completed as
  // cancelled) when the session is being invalidated.
  bool adoptTask(const Ref<NSURLSessionTask>& task);
  uint64_t nextTaskIdentifier();
  void taskDidComplete(NSURLSessionTask* task);
  void becomeInvalidIfDone();

  const Ref<NSURLSessionConfiguration> configuration_;
  Ref<class CurlConnectionPool> connectionPool_;  // null: the process's
  const Ref<NSOperationQueue> delegateQueue_;
  const bool shared_;
  mutable std::mutex mutex_;
  Ref<NSURLSessionDataDelegate> delegate_;
  std::set<Ref<NSURLSessionTask>> tasks_;  // running
  std::string description_;
  bool invalidating_ = false;
  bool invalidated_ = false;
  uint64_t nextIdentifier_ = 1;
};
