#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The usage-statistics collector, under kPath of the publisher server (so the
// collector's base URL is the server's followed by "/stats"):
//   GET kPath/check2?app_name=…&apikey=…&sdkVersion=…&did=… answers
//     {"on": 1, "time_limit": kUploadPeriodSeconds};
//   POST kPath as a multipart form (fields "app_name", "apikey", "did",
//     "ltime", optionally "userid" and "token") whose file part "ziplogs" is
//     the gzip of the batch document {"logs": [{"ai", "di", "ets"}]};
//   POST kPath as a form body "logs=<document>" with the same fields in the
//     query (one event at a time).
// A batch it cannot read, or one without the app's key, name and device, is
// answered 400 and not kept, so that the client keeps its file.
class StatsCollectorRoutes {
 public:
  static constexpr const char* kPath = "/stats";
  // How often the check asks clients to upload.
  static constexpr int64_t kUploadPeriodSeconds = 3600;
  // An event file holds at most 500 events: a document far beyond this is no batch.
  static constexpr size_t kMaximumDocumentLength = 16u << 20;
  // A long-running server keeps the latest batches only.
  static constexpr size_t kMaximumKeptBatches = 1000;

  struct Batch {
    std::string appName;
    std::string apikey;
    std::string did;
    std::optional<uint64_t> userID;
    bool withToken = false;  // whether a user token came; the token itself is never kept
    bool single = false;     // a one-event form POST rather than an event file
    Value events;            // every log's "ets", in order, as one array
  };

  // Answers the collector's requests; false when the request is none of them.
  // `summary` gets what the request log says of the answer ("" for none).
  bool serve(const httplib::Request& request, httplib::Response& response, std::string* summary);

  // --- Test controls.
  // The batches taken so far, oldest first.
  std::vector<Batch> batches() const;

 private:
  bool serveCheck(const httplib::Request& request, httplib::Response& response, std::string* summary);
  bool serveUpload(const httplib::Request& request, httplib::Response& response, std::string* summary);

  mutable std::mutex mutex_;
  std::deque<Batch> batches_;
};
