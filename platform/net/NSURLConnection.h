#pragma once

#include <atomic>
#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"
#include "platform/net/NSURLSession.h"

class NSURLConnection;

// What an asynchronous connection reports, on the run loop it was started on:
// the response, the body, then either the finish or the failure.
class NSURLConnectionDataDelegate {
 public:
  virtual ~NSURLConnectionDataDelegate() = default;
  // didReceiveResponse
  virtual void connection(const Ref<NSURLConnection>&, const Ref<NSURLResponse>&) {}
  // didReceiveData
  virtual void connection(const Ref<NSURLConnection>&, const Data&) {}
  // didFailWithError
  virtual void connection(const Ref<NSURLConnection>&, const Ref<NSError>&) {}
  virtual void connectionDidFinishLoading(const Ref<NSURLConnection>&) {}
};

// One load through the shared session. The running connection holds itself and
// its delegate until it has reported its end or was cancelled.
class NSURLConnection : public NSObject {
 public:
  // Starts the load at once; the delegate hears of it on the calling thread's
  // run loop, which must run for the reports to arrive.
  static Ref<NSURLConnection> connectionWithRequest(const NSURLRequest& request,
                                                    Ref<NSURLConnectionDataDelegate> delegate);
  // Loads on the calling thread, waiting until the load ended; the body (empty
  // after a failure), with the response and the error handed out.
  static Data sendSynchronousRequest(const NSURLRequest& request, Ref<NSURLResponse>* response, Ref<NSError>* error);

  const NSURLRequest& originalRequest() const { return request_; }
  // No report reaches the delegate after this.
  void cancel();

  NSURLConnection(NSURLRequest request, Ref<NSURLConnectionDataDelegate> delegate, Ref<RunLoop> loop);

 private:
  void deliver(const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error);

  const NSURLRequest request_;
  const Ref<RunLoop> loop_;
  std::mutex mutex_;
  Ref<NSURLConnectionDataDelegate> delegate_;  // until the end
  Ref<NSURLSessionDataTask> task_;
  std::atomic<bool> cancelled_{false};
};
