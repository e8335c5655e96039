#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"

// The metadata of a loaded URL.
class NSURLResponse {
 public:
  NSURLResponse(Ref<NSURL> url, std::string MIMEType, int64_t expectedContentLength)
      : url_(std::move(url)), MIMEType_(std::move(MIMEType)), expectedContentLength_(expectedContentLength) {}
  virtual ~NSURLResponse() = default;

  const Ref<NSURL>& URL() const { return url_; }
  const std::string& MIMEType() const { return MIMEType_; }
  // -1 when unknown.
  int64_t expectedContentLength() const { return expectedContentLength_; }
  // A line for logs.
  virtual std::string description() const;

 private:
  Ref<NSURL> url_;
  std::string MIMEType_;
  int64_t expectedContentLength_;
};

// An HTTP response: status code and header fields.
class NSHTTPURLResponse : public NSURLResponse {
 public:
  NSHTTPURLResponse(Ref<NSURL> url, int64_t statusCode, NSHTTPHeaderFields headerFields);

  int64_t statusCode() const { return statusCode_; }
  const NSHTTPHeaderFields& allHeaderFields() const { return headers_; }
  // "" when absent.
  std::string valueForHTTPHeaderField(std::string_view name) const;
  std::string description() const override;

 private:
  int64_t statusCode_;
  NSHTTPHeaderFields headers_;
};

enum class NSURLCacheStoragePolicy : uint64_t {
  Allowed = 0,
  AllowedInMemoryOnly = 1,
  NotAllowed = 2,
};

// A response with its body as a cache keeps it.
class NSCachedURLResponse {
 public:
  NSCachedURLResponse(Ref<NSURLResponse> response, Data data,
                      NSURLCacheStoragePolicy storagePolicy = NSURLCacheStoragePolicy::Allowed,
                      double storedAt = 0)
      : response_(std::move(response)), data_(std::move(data)), storagePolicy_(storagePolicy), storedAt_(storedAt) {}

  const Ref<NSURLResponse>& response() const { return response_; }
  const Data& data() const { return data_; }
  NSURLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }
  // Clock time at which the response was received (0 when unknown).
  double storedAt() const { return storedAt_; }

 private:
  Ref<NSURLResponse> response_;
  Data data_;
  NSURLCacheStoragePolicy storagePolicy_;
  double storedAt_;
};
