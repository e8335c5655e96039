/*
 * Offers one load in two forms over the shared session: reports to a delegate, or a blocking call.
 * In the first, the session's completion posts deliver() to the run loop of the thread that
 * started the load, and deliver() makes the reports in one go from the finished result. The
 * connection holds its task, whose completion holds the connection, until deliver() or cancel()
 * clears task_.
 */
#include "platform/net/NSURLConnection.h"

#include <future>

NSURLConnection::NSURLConnection(NSURLRequest request, Ref<NSURLConnectionDataDelegate> delegate, Ref<RunLoop> loop)
    : request_(std::move(request)), loop_(std::move(loop)), delegate_(std::move(delegate)) {}

Ref<NSURLConnection> NSURLConnection::connectionWithRequest(const NSURLRequest& request,
                                                            Ref<NSURLConnectionDataDelegate> delegate) {
  auto connection = std::make_shared<NSURLConnection>(request, std::move(delegate), RunLoop::current());
  // The completion holds the connection, so nobody else has to until it ends.
  auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
      request, [connection](const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
        connection->loop_->performBlock([connection, body, response, error] { connection->deliver(body, response, error); });
      });
  {
    std::lock_guard<std::mutex> lock(connection->mutex_);
    connection->task_ = task;
  }
  task->resume();
  return connection;
}

void NSURLConnection::deliver(const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
  Ref<NSURLConnectionDataDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moved out under the lock but called after it, so a delegate can call cancel() from a report
    // without locking mutex_ twice.
    delegate = std::move(delegate_);
    task_ = nullptr;
  }
  if (!delegate || cancelled_.load()) return;
  auto self = selfAs<NSURLConnection>();
  if (error) {
    delegate->connection(self, error);
    return;
  }
  delegate->connection(self, response);
  // An empty body gives no data report: the response is followed directly by the finish.
  if (!body.empty()) delegate->connection(self, body);
  delegate->connectionDidFinishLoading(self);
}

void NSURLConnection::cancel() {
  cancelled_ = true;
  Ref<NSURLSessionDataTask> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task = std::move(task_);
    delegate_ = nullptr;
  }
  // Called outside the lock, so nothing the task does in response meets a mutex_ held here.
  if (task) task->cancel();
}

Data NSURLConnection::sendSynchronousRequest(const NSURLRequest& request, Ref<NSURLResponse>* response,
                                             Ref<NSError>* error) {
  struct Outcome {
    Data body;
    Ref<NSURLResponse> response;
    Ref<NSError> error;
  };
  std::promise<Outcome> promise;
  // The completion refers to promise on this stack frame, and get() below blocks until the value
  // is set. After a failure the body is replaced by an empty one.
  auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
      request, [&promise](const Data& body, const Ref<NSURLResponse>& received, const Ref<NSError>& failure) {
        promise.set_value({failure ? Data() : body, received, failure});
      });
  std::future<Outcome> future = promise.get_future();
  task->resume();
  Outcome outcome = future.get();
  if (response) *response = outcome.response;
  if (error) *error = outcome.error;
  return outcome.body;
}
