#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NSURLSession.h"

// The user-info key under which the error of a cancelled or broken download
// carries its resume data (a data value), when the transfer can go on later.
inline constexpr const char* NSURLSessionDownloadTaskResumeData = "NSURLSessionDownloadTaskResumeData";

// A load whose body goes to a file of its own in the temporary directory
// rather than to memory. The resume data is our own record (URL, validator,
// bytes held, partial file): a task made from it asks for the rest with Range
// and If-Range, appends a 206 reply and starts the file over on a 200.
class NSURLSessionDownloadTask : public NSURLSessionDataTask {
 public:
  // Each called on the session's delegate queue.
  struct Handlers {
    // Bytes of the file so far and in all (-1 when unknown), after every piece.
    std::function<void(int64_t written, int64_t expected)> progress;
    // The body is complete at `location`: the file is the handler's from now on.
    // Without a handler the file is removed.
    std::function<void(const std::string& location, const Ref<NSURLResponse>& response)> finished;
    // Last of all; the error of a failed load may carry NSURLSessionDownloadTaskResumeData.
    std::function<void(const Ref<NSURLResponse>& response, const Ref<NSError>& error)> completion;
  };

  NSURLSessionDownloadTask(Ref<NSURLSession> session, NSURLRequest request, uint64_t identifier,
                           std::string partialPath, int64_t resumeOffset, std::string validator);
  ~NSURLSessionDownloadTask() override;

  void setHandlers(Handlers handlers);
  // While a resumable reply is written: resume data for what the file holds, every
  // kCheckpointBytes and every kCheckpointInterval seconds (of the shared clock),
  // so that a process killed mid-transfer can go on from the last record. Called
  // on the session's delegate queue, with nothing written meanwhile.
  static constexpr int64_t kCheckpointBytes = 4 << 20;
  static constexpr double kCheckpointInterval = 2;
  void setCheckpointHandler(std::function<void(const Data& resumeData)> handler);
  // Cancels so that the error carries resume data when the reply can be resumed.
  void cancelByProducingResumeData();

  // Bytes written to the file so far; bytes expected in all (-1 when unknown).
  int64_t countOfBytesReceived() const;
  int64_t countOfBytesExpectedToReceive() const;

  // The request a resume record asks for and where its partial file lies;
  // nullopt for data that is no record of ours, or whose file lies outside the
  // download directory (the record may have been stored where others can write).
  struct ResumeRecord {
    std::string url;
    std::string validator;
    int64_t bytes = 0;
    std::string path;
  };
  static std::optional<ResumeRecord> resumeRecordWithData(const Data& resumeData);
  // Removes the partial file a resume record keeps, for a caller that gives it up.
  static void discardResumeData(const Data& resumeData);
  // Where partial files are kept: "downloads" in the temporary directory.
  static std::string downloadDirectory();
  // Removes the partial files that no transfer writes and no path in `kept`
  // names (the files of resume records someone still holds); the number removed.
  static size_t removeOrphanedPartialFiles(const std::vector<std::string>& kept);

 protected:
  bool consumesBody() const override { return true; }
  void bodyDidStart(const Ref<NSURLResponse>& response) override;
  void bodyDidReceive(const Data& data) override;
  Ref<NSError> bodyDidEnd(const Ref<NSError>& error) override;
  void taskDidComplete(const Ref<NSURLResponse>& response, const Ref<NSError>& error) override;

 private:
  Data resumeData() const;
  void closeFile();

  const std::string partialPath_;
  const int64_t resumeOffset_;
  const std::string requestedValidator_;
  mutable std::mutex handlersMutex_;
  Handlers handlers_;
  std::atomic<bool> wantsResumeData_{false};
  std::atomic<int64_t> written_{0};
  std::atomic<int64_t> expected_{-1};
  // Delegate-queue state.
  int fd_ = -1;
  int writeError_ = 0;
  std::string validator_;  // of the reply being written
  bool resumable_ = false;
  std::function<void(const Data&)> checkpoint_;  // guarded by handlersMutex_
  int64_t checkpointedBytes_ = 0;
  double checkpointedAt_ = 0;
};
