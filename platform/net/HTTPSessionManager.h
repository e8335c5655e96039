#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/HTTPRequestSerializer.h"
#include "platform/net/HTTPResponseSerializer.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionDownloadTask.h"

// Posted on the main queue after a manager's task has completed and its
// completion has run. The object is the task; user info holds the decoded reply
// under HTTPNetworkingTaskDidCompleteSerializedResponseKey (absent when none),
// and the error, when there is one, is the object entry
// HTTPNetworkingTaskDidCompleteErrorKey (an HTTPTaskErrorObject).
inline constexpr const char* HTTPNetworkingTaskDidCompleteNotification = "HTTPNetworkingTaskDidCompleteNotification";
inline constexpr const char* HTTPNetworkingTaskDidCompleteSerializedResponseKey =
    "HTTPNetworkingTaskDidCompleteSerializedResponseKey";
inline constexpr const char* HTTPNetworkingTaskDidCompleteErrorKey = "HTTPNetworkingTaskDidCompleteErrorKey";

// An error as an object-valued notification entry.
class HTTPTaskErrorObject : public NSObject {
 public:
  explicit HTTPTaskErrorObject(Ref<NSError> error) : error_(std::move(error)) {}
  const Ref<NSError>& error() const { return error_; }

 private:
  Ref<NSError> error_;
};

// A URL session with a base URL, a request encoder and a reply decoder: tasks
// are built from a method, a path and parameters, their replies are decoded off
// the main thread, and completions run on the completion queue (the main queue
// unless one is set). Replies longer than maximumResponseLength fail with
// NSURLErrorDataLengthExceedsMaximum instead of filling memory.
class HTTPSessionManager : public NSObject {
 public:
  using Completion = std::function<void(const Ref<NSURLResponse>& response, const Value& responseObject,
                                        const Ref<NSError>& error)>;
  using Success = std::function<void(const Ref<NSURLSessionDataTask>& task, const Value& responseObject)>;
  using Failure = std::function<void(const Ref<NSURLSessionDataTask>& task, const Ref<NSError>& error,
                                     const Value& responseObject)>;

  static constexpr uint64_t kDefaultMaximumResponseLength = 32ull << 20;

  // A manager without a base URL over the default configuration.
  static Ref<HTTPSessionManager> manager();
  // Paths are resolved against baseURL; a null configuration means the default one.
  static Ref<HTTPSessionManager> managerWithBaseURL(Ref<NSURL> baseURL,
                                                    Ref<NSURLSessionConfiguration> configuration = nullptr);
  // Running tasks still complete; the session goes once they have.
  ~HTTPSessionManager() override;

  const Ref<NSURL>& baseURL() const { return baseURL_; }
  const Ref<NSURLSession>& session() const { return session_; }

  Ref<HTTPRequestSerializer> requestSerializer() const;
  void setRequestSerializer(Ref<HTTPRequestSerializer> serializer);
  Ref<HTTPResponseSerializer> responseSerializer() const;
  void setResponseSerializer(Ref<HTTPResponseSerializer> serializer);
  // nullptr: the main queue.
  Ref<DispatchQueue> completionQueue() const;
  void setCompletionQueue(Ref<DispatchQueue> queue);
  uint64_t maximumResponseLength() const;
  void setMaximumResponseLength(uint64_t length);

  // `URLString` resolved against the base URL (absolute strings stand alone);
  // "" when it does not resolve.
  std::string absoluteURLString(std::string_view URLString) const;

  // A suspended task whose decoded reply reaches `completion`.
  Ref<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request, Completion completion);

  // Started tasks built by the request encoder; nullptr (and `failure` with the
  // encoding error on the completion queue) when the request cannot be built.
  Ref<NSURLSessionDataTask> GET(const std::string& URLString, const Value& parameters, Success success,
                                Failure failure);
  Ref<NSURLSessionDataTask> HEAD(const std::string& URLString, const Value& parameters, Success success,
                                 Failure failure);
  Ref<NSURLSessionDataTask> POST(const std::string& URLString, const Value& parameters, Success success,
                                 Failure failure);
  Ref<NSURLSessionDataTask> POST(const std::string& URLString, const Value& parameters,
                                 const HTTPRequestSerializer::MultipartBodyBlock& block, Success success,
                                 Failure failure);
  Ref<NSURLSessionDataTask> PUT(const std::string& URLString, const Value& parameters, Success success,
                                Failure failure);
  Ref<NSURLSessionDataTask> DELETE(const std::string& URLString, const Value& parameters, Success success,
                                   Failure failure);

  // --- Download tasks: the body goes to a file. Each callback runs on the
  // completion queue. `finished` gets the complete file (whatever the status)
  // and may move it away; what it leaves is removed afterwards. `completion`
  // comes last, with the status checked by the reply decoder (the body is not
  // decoded); a broken or cancelled transfer's error may carry resume data.
  using DownloadProgress = std::function<void(int64_t written, int64_t expected)>;
  using DownloadFinished = std::function<void(const Ref<NSURLResponse>& response, const std::string& location)>;
  using DownloadCompletion = std::function<void(const Ref<NSURLResponse>& response, const Ref<NSError>& error)>;
  Ref<NSURLSessionDownloadTask> downloadTaskWithRequest(const NSURLRequest& request, DownloadProgress progress,
                                                        DownloadFinished finished, DownloadCompletion completion);
  Ref<NSURLSessionDownloadTask> downloadTaskWithResumeData(const Data& resumeData, DownloadProgress progress,
                                                           DownloadFinished finished, DownloadCompletion completion);

  // Stops taking tasks; with `cancelPendingTasks` the running ones are cancelled.
  void invalidateSessionCancelingTasks(bool cancelPendingTasks);

  HTTPSessionManager(Ref<NSURL> baseURL, Ref<NSURLSessionConfiguration> configuration);

 private:
  class Delegate;
  Ref<NSURLSessionDownloadTask> prepareDownload(Ref<NSURLSessionDownloadTask> task, DownloadProgress progress,
                                                DownloadFinished finished, DownloadCompletion completion);
  Ref<NSURLSessionDataTask> startTask(const std::string& method, const std::string& URLString,
                                      const Value& parameters,
                                      const HTTPRequestSerializer::MultipartBodyBlock* block, Success success,
                                      Failure failure);

  const Ref<NSURL> baseURL_;
  Ref<Delegate> delegate_;
  Ref<NSURLSession> session_;
  mutable std::mutex mutex_;
  Ref<HTTPRequestSerializer> requestSerializer_;
};
