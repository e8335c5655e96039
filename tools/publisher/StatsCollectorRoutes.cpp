#include "tools/publisher/StatsCollectorRoutes.h"

#include "net/shared/HVKDataAdditions.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/loopback/LoopbackHTTPServer.h"
#include "tools/publisher/PublisherReplies.h"

namespace {

using publisher::decimalID;
using publisher::reply;

bool refuse(httplib::Response& response, std::string* summary, int status, const std::string& message) {
  reply(response, status, Value::dictionary({{"message", message}}));
  *summary = "stats refused: " + message;
  return true;
}

// A form field of either upload: a part of the multipart form, else a query or body parameter.
std::string fieldOf(const httplib::Request& request, const char* name) {
  if (request.is_multipart_form_data()) return request.has_file(name) ? request.get_file_value(name).content : "";
  return request.get_param_value(name);
}

// Every event of the batch document, or nullopt when it is no batch.
std::optional<Value> eventsOf(const Value& document) {
  const Value::Array* logs = document.isDictionary() ? document["logs"].arrayIf() : nullptr;
  if (!logs || logs->empty()) return std::nullopt;
  Value events = Value::Array();
  for (const Value& log : *logs) {
    const Value::Array* items = log.isDictionary() ? log["ets"].arrayIf() : nullptr;
    if (!items) return std::nullopt;
    for (const Value& event : *items) {
      if (!event.isDictionary()) return std::nullopt;
      events.append(event);
    }
  }
  return events;
}

}  // namespace

bool StatsCollectorRoutes::serve(const httplib::Request& request, httplib::Response& response, std::string* summary) {
  summary->clear();
  if (request.path == std::string(kPath) + "/check2") return serveCheck(request, response, summary);
  if (request.path == kPath) return serveUpload(request, response, summary);
  return false;
}

bool StatsCollectorRoutes::serveCheck(const httplib::Request& request, httplib::Response& response,
                                      std::string* summary) {
  if (request.method != "GET" && request.method != "HEAD") return refuse(response, summary, 405, "GET only");
  for (const char* name : {"app_name", "apikey", "did"})
    if (request.get_param_value(name).empty()) return refuse(response, summary, 400, std::string(name) + " is required");
  reply(response, 200, Value::dictionary({{"on", 1}, {"time_limit", kUploadPeriodSeconds}}));
  return true;
}

bool StatsCollectorRoutes::serveUpload(const httplib::Request& request, httplib::Response& response,
                                       std::string* summary) {
  if (request.method != "POST") return refuse(response, summary, 405, "POST only");
  Batch batch;
  batch.appName = fieldOf(request, "app_name");
  batch.apikey = fieldOf(request, "apikey");
  batch.did = fieldOf(request, "did");
  if (batch.appName.empty() || batch.apikey.empty() || batch.did.empty())
    return refuse(response, summary, 400, "app_name, apikey and did are required");
  if (std::string user = fieldOf(request, "userid"); !user.empty()) {
    batch.userID = decimalID(user);
    if (!batch.userID) return refuse(response, summary, 400, "userid is no user id");
  }
  batch.withToken = !fieldOf(request, "token").empty();

  std::optional<Data> document;
  if (request.is_multipart_form_data()) {
    if (!request.has_file("ziplogs")) return refuse(response, summary, 400, "the ziplogs part is missing");
    document = hvk_gzipInflate(Data(request.get_file_value("ziplogs").content), kMaximumDocumentLength);
    if (!document || document->empty())
      return refuse(response, summary, 400, "ziplogs is no gzip stream of a batch within the size allowed");
  } else {
    batch.single = true;
    std::string logs = request.get_param_value("logs");
    if (logs.empty() || logs.size() > kMaximumDocumentLength)
      return refuse(response, summary, 400, "the logs field is missing or too long");
    document = Data(logs);
  }
  std::optional<Value> parsed = NSJSONSerialization::JSONObjectWithData(*document);
  std::optional<Value> events = parsed ? eventsOf(*parsed) : std::nullopt;
  if (!events) return refuse(response, summary, 400, "the batch is no {\"logs\": [{\"ets\": [...]}]} document");
  batch.events = std::move(*events);

  const size_t count = batch.events.count();
  *summary = "stats " + std::to_string(count) + (count == 1 ? " event" : " events");
  if (batch.userID) *summary += " user " + std::to_string(*batch.userID);
  {
    std::lock_guard lock(mutex_);
    batches_.push_back(std::move(batch));
    if (batches_.size() > kMaximumKeptBatches) batches_.pop_front();
  }
  reply(response, 200, Value::dictionary({{"received", count}}));
  return true;
}

std::vector<StatsCollectorRoutes::Batch> StatsCollectorRoutes::batches() const {
  std::lock_guard lock(mutex_);
  return {batches_.begin(), batches_.end()};
}
