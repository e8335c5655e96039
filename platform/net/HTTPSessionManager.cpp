#include "platform/net/HTTPSessionManager.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLError.h"

namespace {

void postTaskDidComplete(const Ref<NSURLSessionDataTask>& task, const Value& reply, const Ref<NSError>& error) {
  Value info = Value::Dictionary{};
  if (!reply.isNull()) info.set(HTTPNetworkingTaskDidCompleteSerializedResponseKey, reply);
  NSNotification::UserObjects objects;
  if (error) objects.emplace(HTTPNetworkingTaskDidCompleteErrorKey, std::make_shared<HTTPTaskErrorObject>(error));
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(HTTPNetworkingTaskDidCompleteNotification, task, std::move(info), std::move(objects)));
}

}  // namespace

// Collects each task's body on the session's own queue, decodes it there and
// hands the result to the completion queue.
class HTTPSessionManager::Delegate : public NSURLSessionDataDelegate {
 public:
  using NSURLSessionDataDelegate::URLSession;

  std::mutex mutex;
  Ref<HTTPResponseSerializer> serializer = JSONResponseSerializer::serializer();
  Ref<HTTPRequestSerializer> requestSerializer;
  Ref<DispatchQueue> completionQueue;
  uint64_t limit = kDefaultMaximumResponseLength;

  void add(const Ref<NSURLSessionDataTask>& task, Completion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    Record& record = records_[task.get()];
    record.task = task;
    record.completion = std::move(completion);
    record.serializer = serializer;
    record.queue = completionQueue ? completionQueue : DispatchQueue::main();
    record.limit = limit;
    // The load stops reading past the limit; the checks below stand for loads
    // that URL protocols or the cache serve.
    if (task->originalRequest().HTTPMethod() != "HEAD") task->setMaximumBodyLength(limit);
  }

  // Tasks never resumed would keep the session alive; they end as cancelled.
  void cancelUnstarted() {
    std::vector<Ref<NSURLSessionDataTask>> unstarted;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto& [key, record] : records_)
        if (record.task->state() == NSURLSessionTaskState::Suspended) unstarted.push_back(record.task);
    }
    for (auto& task : unstarted) task->cancel();
  }

  bool handlesServerTrustAsDefault() const override { return true; }

  // The manager's default fields are its own: another origin does not get them.
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSHTTPURLResponse>&,
                  const NSURLRequest& newRequest, RedirectHandler handler) override {
    NSURLRequest next = newRequest;
    if (next.URL() && !NSURLRequestSharesOrigin(task->currentRequest(), *next.URL())) {
      Ref<HTTPRequestSerializer> fields;
      {
        std::lock_guard<std::mutex> lock(mutex);
        fields = requestSerializer;
      }
      // The body's type stays with a body that goes along (307, 308).
      if (fields)
        for (const auto& [name, value] : fields->HTTPRequestHeaders())
          if (!NSStringEqualsCaseInsensitive(name, "Content-Type")) next.removeHTTPHeaderField(name);
    }
    handler(std::move(next));
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Ref<NSURLResponse>& response,
                  ResponseHandler handler) override {
    bool tooLarge = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = records_.find(task.get());
      // A HEAD reply announces the length of a body it never sends.
      if (found != records_.end() && task->originalRequest().HTTPMethod() != "HEAD" &&
          response->expectedContentLength() > 0 &&
          static_cast<uint64_t>(response->expectedContentLength()) > found->second.limit) {
        found->second.tooLarge = tooLarge = true;
      }
    }
    handler(tooLarge ? NSURLSessionResponseDisposition::Cancel : NSURLSessionResponseDisposition::Allow);
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
    bool cancel = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = records_.find(task.get());
      if (found == records_.end() || found->second.tooLarge) return;
      Record& record = found->second;
      if (record.data.size() + data.size() > record.limit) {
        record.tooLarge = cancel = true;
        record.data.clear();
      } else {
        record.data.append(data);
      }
    }
    if (cancel) task->cancel();
  }

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSError>& transportError) override {
    Record record;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = records_.find(task.get());
      if (found == records_.end()) return;
      record = std::move(found->second);
      records_.erase(found);
    }
    finish(std::move(record), task->response(), transportError);
  }

  // A task the session refused at creation (it was being invalidated).
  void finishRefused(const Ref<NSURLSessionDataTask>& task) {
    Record record;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = records_.find(task.get());
      if (found == records_.end()) return;
      record = std::move(found->second);
      records_.erase(found);
    }
    finish(std::move(record), nullptr, task->error());
  }

 private:
  struct Record {
    Ref<NSURLSessionDataTask> task;
    Completion completion;
    Ref<HTTPResponseSerializer> serializer;
    Ref<DispatchQueue> queue;
    uint64_t limit = 0;
    MutableData data;
    bool tooLarge = false;
  };

  static void finish(Record record, const Ref<NSURLResponse>& response, Ref<NSError> error) {
    Value reply;
    if (record.tooLarge) {
      error = NSURLErrorMake(NSURLErrorDataLengthExceedsMaximum, "the reply is longer than allowed",
                             record.task->originalRequest().URL() ? record.task->originalRequest().URL()->absoluteString()
                                                                  : "");
    } else if (!error) {
      reply = record.serializer->responseObjectForResponse(response, record.data.freeze(), &error);
    }
    auto queue = record.queue;
    queue->async([task = record.task, completion = std::move(record.completion), response, reply = std::move(reply),
                  error, onMain = queue->isMain()] {
      if (completion) completion(response, reply, error);
      if (onMain)
        postTaskDidComplete(task, reply, error);
      else
        DispatchQueue::main()->async([task, reply, error] { postTaskDidComplete(task, reply, error); });
    });
  }

  std::map<const NSURLSessionTask*, Record> records_;
};

Ref<HTTPSessionManager> HTTPSessionManager::manager() { return managerWithBaseURL(nullptr); }

Ref<HTTPSessionManager> HTTPSessionManager::managerWithBaseURL(Ref<NSURL> baseURL,
                                                               Ref<NSURLSessionConfiguration> configuration) {
  return std::make_shared<HTTPSessionManager>(std::move(baseURL), std::move(configuration));
}

HTTPSessionManager::HTTPSessionManager(Ref<NSURL> baseURL, Ref<NSURLSessionConfiguration> configuration)
    : baseURL_(std::move(baseURL)),
      delegate_(std::make_shared<Delegate>()),
      requestSerializer_(HTTPRequestSerializer::serializer()) {
  delegate_->requestSerializer = requestSerializer_;
  if (!configuration) configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
  session_ = NSURLSession::sessionWithConfiguration(configuration, delegate_);
}

HTTPSessionManager::~HTTPSessionManager() {
  delegate_->cancelUnstarted();
  session_->finishTasksAndInvalidate();
}

Ref<HTTPRequestSerializer> HTTPSessionManager::requestSerializer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestSerializer_;
}

void HTTPSessionManager::setRequestSerializer(Ref<HTTPRequestSerializer> serializer) {
  {
    std::lock_guard<std::mutex> lock(delegate_->mutex);
    delegate_->requestSerializer = serializer;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  requestSerializer_ = std::move(serializer);
}

Ref<HTTPResponseSerializer> HTTPSessionManager::responseSerializer() const {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  return delegate_->serializer;
}

void HTTPSessionManager::setResponseSerializer(Ref<HTTPResponseSerializer> serializer) {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  delegate_->serializer = std::move(serializer);
}

Ref<DispatchQueue> HTTPSessionManager::completionQueue() const {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  return delegate_->completionQueue;
}

void HTTPSessionManager::setCompletionQueue(Ref<DispatchQueue> queue) {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  delegate_->completionQueue = std::move(queue);
}

uint64_t HTTPSessionManager::maximumResponseLength() const {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  return delegate_->limit;
}

void HTTPSessionManager::setMaximumResponseLength(uint64_t length) {
  std::lock_guard<std::mutex> lock(delegate_->mutex);
  delegate_->limit = length;
}

std::string HTTPSessionManager::absoluteURLString(std::string_view URLString) const {
  auto url = baseURL_ ? NSURL::URLWithString(URLString, *baseURL_) : NSURL::URLWithString(URLString);
  return url ? url->absoluteString() : std::string();
}

Ref<NSURLSessionDataTask> HTTPSessionManager::dataTaskWithRequest(const NSURLRequest& request, Completion completion) {
  auto task = session_->dataTaskWithRequest(request);
  delegate_->add(task, std::move(completion));
  if (task->state() == NSURLSessionTaskState::Completed) delegate_->finishRefused(task);
  return task;
}

Ref<NSURLSessionDataTask> HTTPSessionManager::startTask(const std::string& method, const std::string& URLString,
                                                        const Value& parameters,
                                                        const HTTPRequestSerializer::MultipartBodyBlock* block,
                                                        Success success, Failure failure) {
  auto serializer = requestSerializer();
  Ref<NSError> error;
  std::string absolute = absoluteURLString(URLString);
  auto request = block ? serializer->multipartFormRequestWithMethod(method, absolute, parameters, *block, &error)
                       : serializer->requestWithMethod(method, absolute, parameters, &error);
  if (!request) {
    if (!error) error = NSURLErrorMake(NSURLErrorBadURL, "bad URL", URLString);
    auto queue = completionQueue() ? completionQueue() : DispatchQueue::main();
    if (failure) queue->async([failure, error] { failure(nullptr, error, Value()); });
    return nullptr;
  }
  // The completion reaches the task through the record that holds it.
  auto holder = std::make_shared<Weak<NSURLSessionDataTask>>();
  auto task = dataTaskWithRequest(*request, [holder, success = std::move(success), failure = std::move(failure)](
                                                const Ref<NSURLResponse>&, const Value& reply, const Ref<NSError>& error) {
    auto task = holder->lock();
    if (error) {
      if (failure) failure(task, error, reply);
    } else if (success) {
      success(task, reply);
    }
  });
  *holder = task;
  task->resume();
  return task;
}

Ref<NSURLSessionDataTask> HTTPSessionManager::GET(const std::string& URLString, const Value& parameters,
                                                  Success success, Failure failure) {
  return startTask("GET", URLString, parameters, nullptr, std::move(success), std::move(failure));
}

Ref<NSURLSessionDataTask> HTTPSessionManager::HEAD(const std::string& URLString, const Value& parameters,
                                                   Success success, Failure failure) {
  return startTask("HEAD", URLString, parameters, nullptr, std::move(success), std::move(failure));
}

Ref<NSURLSessionDataTask> HTTPSessionManager::POST(const std::string& URLString, const Value& parameters,
                                                   Success success, Failure failure) {
  return startTask("POST", URLString, parameters, nullptr, std::move(success), std::move(failure));
}

Ref<NSURLSessionDataTask> HTTPSessionManager::POST(const std::string& URLString, const Value& parameters,
                                                   const HTTPRequestSerializer::MultipartBodyBlock& block,
                                                   Success success, Failure failure) {
  return startTask("POST", URLString, parameters, &block, std::move(success), std::move(failure));
}

Ref<NSURLSessionDataTask> HTTPSessionManager::PUT(const std::string& URLString, const Value& parameters,
                                                  Success success, Failure failure) {
  return startTask("PUT", URLString, parameters, nullptr, std::move(success), std::move(failure));
}

Ref<NSURLSessionDataTask> HTTPSessionManager::DELETE(const std::string& URLString, const Value& parameters,
                                                     Success success, Failure failure) {
  return startTask("DELETE", URLString, parameters, nullptr, std::move(success), std::move(failure));
}

void HTTPSessionManager::invalidateSessionCancelingTasks(bool cancelPendingTasks) {
  if (cancelPendingTasks)
    session_->invalidateAndCancel();
  else
    session_->finishTasksAndInvalidate();
}

Ref<NSURLSessionDownloadTask> HTTPSessionManager::downloadTaskWithRequest(const NSURLRequest& request,
                                                                          DownloadProgress progress,
                                                                          DownloadFinished finished,
                                                                          DownloadCompletion completion) {
  return prepareDownload(session_->downloadTaskWithRequest(request), std::move(progress), std::move(finished),
                         std::move(completion));
}

Ref<NSURLSessionDownloadTask> HTTPSessionManager::downloadTaskWithResumeData(const Data& resumeData,
                                                                             DownloadProgress progress,
                                                                             DownloadFinished finished,
                                                                             DownloadCompletion completion) {
  return prepareDownload(session_->downloadTaskWithResumeData(resumeData), std::move(progress), std::move(finished),
                         std::move(completion));
}

Ref<NSURLSessionDownloadTask> HTTPSessionManager::prepareDownload(Ref<NSURLSessionDownloadTask> task,
                                                                  DownloadProgress progress, DownloadFinished finished,
                                                                  DownloadCompletion completion) {
  auto queue = completionQueue() ? completionQueue() : DispatchQueue::main();
  auto serializer = responseSerializer();
  Weak<NSURLSessionDownloadTask> weak = task;
  auto complete = [queue, weak, completion](const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
    queue->async([task = weak.lock(), completion, response, error, onMain = queue->isMain()] {
      if (completion) completion(response, error);
      if (!task) return;
      if (onMain)
        postTaskDidComplete(task, Value(), error);
      else
        DispatchQueue::main()->async([task, error] { postTaskDidComplete(task, Value(), error); });
    });
  };
  if (task->state() == NSURLSessionTaskState::Completed) {
    complete(nullptr, task->error());
    return task;
  }
  NSURLSessionDownloadTask::Handlers handlers;
  if (progress)
    handlers.progress = [queue, progress](int64_t written, int64_t expected) {
      queue->async([progress, written, expected] { progress(written, expected); });
    };
  // The file is handed over on the completion queue, which may run later than
  // the session's own queue: it stays until the callback has had it.
  handlers.finished = [queue, finished](const std::string& location, const Ref<NSURLResponse>& response) {
    queue->async([finished, location, response] {
      if (finished) finished(response, location);
      NSFileManager::defaultManager()->removeItemAtPath(location);
    });
  };
  handlers.completion = [serializer, complete](const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
    Ref<NSError> checked = error;
    if (!checked && serializer) serializer->validateResponse(response, &checked);
    complete(response, checked);
  };
  task->setHandlers(std::move(handlers));
  return task;
}
