#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

// One finished HTTP task of a download run: a size probe or a package transfer.
class _LXDownloadOperationDataTaskRecord : public NSObject {
 public:
  // For a probe the task's original request; for a transfer the GET built for
  // the part, also when it went on from resume data.
  const NSURLRequest& originalRequest() const { return originalRequest_; }
  void setOriginalRequest(NSURLRequest request) { originalRequest_ = std::move(request); }
  // nullptr when the task got no reply.
  const Ref<NSHTTPURLResponse>& response() const { return response_; }
  void setResponse(Ref<NSHTTPURLResponse> response) { response_ = std::move(response); }
  const Ref<NSError>& error() const { return error_; }
  void setError(Ref<NSError> error) { error_ = std::move(error); }
  // When the task finished.
  Date epoch() const { return epoch_; }
  void setEpoch(Date epoch) { epoch_ = epoch; }

 private:
  NSURLRequest originalRequest_;
  Ref<NSHTTPURLResponse> response_;
  Ref<NSError> error_;
  Date epoch_;
};

// Reports one download run: a "logPackageDownload" event per record (oldest
// first, with the host's addresses resolved again), the run's success or
// failure event and one non-fatal report. Returns at once; the reports are made
// in the background and read nothing of the caller after the call.
void LXLogPackageDownloadRecords(bool failed, uint64_t worksID, const std::string& operationUUID,
                                 const std::vector<Ref<_LXDownloadOperationDataTaskRecord>>& records);
