#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/ZKStringUtilities.h"
#include "tests/web/SignedInPublisher.h"

// One request the store sent, its path without the API root and its query.
struct StoreRequest {
  std::string method;
  std::string path;  // "store/index"
  std::map<std::string, std::string> query;
};

// What the publisher was asked under `path` ("" for everything), oldest first.
inline std::vector<StoreRequest> storeRequests(const PublisherServer& server, const std::string& path = "") {
  static const std::string kAPIRoot = "/api/v2/";
  std::vector<StoreRequest> out;
  for (const auto& logged : server.requests()) {
    std::string target = logged.target.rfind(kAPIRoot, 0) == 0 ? logged.target.substr(kAPIRoot.size()) : logged.target;
    StoreRequest request{logged.method, target.substr(0, target.find('?')), {}};
    if (!path.empty() && request.path != path) continue;
    size_t at = target.find('?');
    while (at != std::string::npos && at < target.size()) {
      size_t end = target.find('&', at + 1);
      std::string pair = target.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      size_t equals = pair.find('=');
      auto key = zk_stringByRemovingPercentEncoding(pair.substr(0, equals));
      auto value = zk_stringByRemovingPercentEncoding(equals == std::string::npos ? "" : pair.substr(equals + 1));
      if (key) request.query[*key] = value.value_or("");
      at = end;
    }
    out.push_back(request);
  }
  return out;
}

// A reply the publisher gives the next GET of the API path ("search") in place of its own.
inline PublisherServer::ScriptedReply scriptedGET(const std::string& path, int status, std::string body,
                                                  std::multimap<std::string, std::string> headers = {},
                                                  double delaySeconds = 0) {
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/" + path;
  reply.status = status;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  reply.delaySeconds = delaySeconds;
  return reply;
}
