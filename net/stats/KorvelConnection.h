#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURLConnection.h"

inline constexpr const char* kKorvelHTTPErrorDomain = "com.halvik.common.korvel.http";

// The statistics library's HTTP client: one object sends one request,
// asynchronously on a run loop or synchronously on the calling thread, and
// calls the success block for a final status below 301, else the failure block.
class KorvelConnection : public NSObject, public NSURLConnectionDataDelegate {
 public:
  using Block = std::function<void(const Ref<KorvelConnection>&)>;
  static constexpr double kTimeoutSeconds = 20;

  static Ref<KorvelConnection> create() { return std::make_shared<KorvelConnection>(); }

  // GET with a query dictionary (null or empty: none); the query travels with
  // the request in both forms.
  void get(const std::string& url, const Value& queryParams, bool async, Block succeed, Block failure);
  // POST of a form-encoded body (nullopt: no body).
  void post(const std::string& url, const std::optional<std::string>& body, bool async, Block succeed, Block failure);
  // A prepared request; asynchronously it runs on the calling thread's run loop.
  void sendRequeset(const NSURLRequest& request, bool async, Block succeed, Block failure);

  static NSURLRequest getRequestForURL(const std::string& url);
  static NSURLRequest postRequestForURL(const std::string& url, const std::optional<std::string>& body);

  const std::string& requestURL() const { return requestURL_; }
  const Ref<NSHTTPURLResponse>& response() const { return response_; }
  const Ref<NSError>& error() const { return error_; }
  const Ref<NSURLConnection>& connection() const { return connection_; }
  // The body as UTF-8 text; nullopt when it is not valid UTF-8.
  std::optional<std::string> fecthResponseString() const;
  const MutableData& responseData() const { return buf_; }

  // NSURLConnectionDataDelegate
  void connection(const Ref<NSURLConnection>&, const Ref<NSURLResponse>& response) override;
  void connection(const Ref<NSURLConnection>&, const Data& data) override;
  void connection(const Ref<NSURLConnection>&, const Ref<NSError>& error) override;
  void connectionDidFinishLoading(const Ref<NSURLConnection>&) override;

 private:
  void start(const NSURLRequest& request);
  // Asynchronous loads start on the main thread, so they report on its run loop.
  void sendOnMainOrNow(const NSURLRequest& request, bool async);
  void sendSyncRequestAndCallFinishMethod(const NSURLRequest& request);
  void handleWhenConnectionDidFinish();
  void requestDidSucceed();
  void requestDidFail(const Ref<NSError>& error);

  std::string requestURL_;
  MutableData buf_;
  Block succeedBlock_;
  Block failureBlock_;
  Ref<NSURLConnection> connection_;
  Ref<NSHTTPURLResponse> response_;
  Ref<NSError> error_;
};

// The library's utilities.
struct HVKMobileStatUtils {
  // The value's text URL-escaped (hvk_encodingStringUsingURLEscape); a value
  // that is no string goes by its description; null gives "".
  static std::string urlEscapeString(const Value& value);
  // The URL with "?k=v" / "&k=v" appended per entry, keys and values escaped.
  static std::string addQueryStringToUrlString(const std::string& url, const Value& dictionary);
  // Seconds since 1970, "%.6f".
  static std::string localTimeStringForNow();
  // Holds one background task at a time (ending the one held).
  static void startBackgroundTask();
  static void endBackgroundTask();
  static void endBackgroundTaskByID(uint64_t identifier);
  static uint64_t heldBackgroundTask();
};
