#include "data/LXDownloadDiagnostics.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/LXNeighbours.h"
#include "app/LXNonFatalErrorReporting.h"
#include "foundation/ZKHandoffLock.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "net/kit/ZKLocalDNSResolver.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

// What the report needs of one record, copied when the run hands it over so
// that nothing of the operation is read afterwards.
struct RecordSnapshot {
  size_t index;  // in the run's order, which breaks ties between equal epochs
  Ref<NSURL> URL;
  std::string HTTPMethod;
  Ref<NSHTTPURLResponse> response;
  Ref<NSError> error;
  Date epoch;
};

// The results of one call; answers may arrive on several threads.
struct Collected {
  ZKHandoffLock lock{0};
  std::vector<std::pair<size_t, Value>> trackingInfos;  // record index, tracking information
};

Value trackingInfoOfRecord(const RecordSnapshot& record, const std::string& operationUUID, uint64_t worksID,
                           const std::optional<ZKDNSResolver::Addresses>& addresses) {
  Value info;
  info.set("OperationUUID", operationUUID);
  info.set("WorksID", worksID);
  info.set("URL", LXReportableURLString(record.URL));
  info.set("HTTPMethod", record.HTTPMethod);
  info.set("HTTPResponseStatusCode", record.response ? Value(record.response->statusCode()) : Value());
  info.set("HTTPResponseHeaderFields", record.response && !record.response->allHeaderFields().empty()
                                           ? LXReportableHeaderFields(record.response->allHeaderFields())
                                           : Value());
  Value found = Value(Value::Array{});
  if (addresses)
    for (const auto& address : *addresses) found.append(address);
  Value resolved;
  resolved.set(record.URL ? record.URL->host() : std::string(), std::move(found));
  info.set("ResolvedAddresses", std::move(resolved));
  info.set("Error", LXErrorDictionaryRepresentation(record.error));
  info.set("Epoch", zk_ISO8601Representation(record.epoch));
  return info;
}

double epochSeconds(const Value& trackingInfo) {
  const std::string* text = trackingInfo["Epoch"].stringIf();
  auto date = text ? zk_dateByParsingISO8601Representation(*text) : std::nullopt;
  return date ? date->timeIntervalSince1970() : 0;
}

void report(bool failed, uint64_t worksID, const std::string& operationUUID,
            std::vector<std::pair<size_t, Value>> collected) {
  // Epochs are compared as written, to the second.
  std::vector<std::pair<double, size_t>> order;
  order.reserve(collected.size());
  for (size_t i = 0; i < collected.size(); ++i) order.emplace_back(epochSeconds(collected[i].second), i);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return collected[a.second].first < collected[b.second].first;
  });
  Value::Array trackingInfos;
  trackingInfos.reserve(collected.size());
  for (const auto& [seconds, i] : order) trackingInfos.push_back(std::move(collected[i].second));
  for (const Value& info : trackingInfos) LXAnalytics::logWithEventName("logPackageDownload", info);

  Value summary;
  summary.set("OperationUUID", operationUUID);
  summary.set("WorksID", worksID);
  LXAnalytics::logWithEventName(failed ? "logPackageDownloadFailure" : "logPackageDownloadSuccess", summary);

  Value additional;
  additional.set("trackingInfos",
                 NSJSONSerialization::dataWithJSONObject(Value(std::move(trackingInfos)), true).value_or("[]"));
  LXCrashReporter::recordNonFatalError(
      NSError::create(failed ? "PackageDownloadFailure" : "PackageDownloadSuccess", 0), additional);
}

}  // namespace

void LXLogPackageDownloadRecords(bool failed, uint64_t worksID, const std::string& operationUUID,
                                 const std::vector<Ref<_LXDownloadOperationDataTaskRecord>>& records) {
  std::vector<RecordSnapshot> snapshots;
  snapshots.reserve(records.size());
  for (const auto& record : records) {
    if (!record) continue;
    const NSURLRequest& request = record->originalRequest();
    snapshots.push_back({snapshots.size(), request.URL(), request.HTTPMethod(), record->response(), record->error(), record->epoch()});
  }

  // One lookup per host: a run's records mostly share one CDN host.
  std::map<std::string, std::vector<RecordSnapshot>> byHost;
  for (auto& snapshot : snapshots) byHost[snapshot.URL ? snapshot.URL->host() : std::string()].push_back(std::move(snapshot));

  auto collected = std::make_shared<Collected>();
  auto group = DispatchGroup::create();
  // Entered before any lookup starts, so that a cached answer cannot empty the
  // group while later hosts are still to be asked.
  group->enter();
  for (auto& [host, hostRecords] : byHost) {
    group->enter();
    ZKLocalDNSResolver::sharedResolver()->resolveAddressesForHost(
        host, [collected, group, hostRecords = std::move(hostRecords), operationUUID,
               worksID](std::optional<ZKDNSResolver::Addresses> addresses) {
          std::vector<std::pair<size_t, Value>> infos;
          infos.reserve(hostRecords.size());
          for (const auto& record : hostRecords)
            infos.emplace_back(record.index, trackingInfoOfRecord(record, operationUUID, worksID, addresses));
          ZKHandoffLockLock(&collected->lock);
          for (auto& info : infos) collected->trackingInfos.push_back(std::move(info));
          ZKHandoffLockUnlock(&collected->lock);
          group->leave();
        });
  }
  group->notify(DispatchQueue::global(), [collected, failed, worksID, operationUUID] {
    // Every answer is in: the array is this block's alone.
    report(failed, worksID, operationUUID, std::move(collected->trackingInfos));
  });
  group->leave();
}
