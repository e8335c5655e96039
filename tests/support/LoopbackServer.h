#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestCertificateAuthority.h"
#include "tools/loopback/LoopbackHTTPServer.h"

// An HTTP or HTTPS server on 127.0.0.1 (or another loopback address) and a free port, running on a thread of
// its own from construction to destruction. Routes are matched on the exact
// path; unknown paths answer 404. Every request is logged.
class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  struct LoggedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as the client sent them
    std::multimap<std::string, std::string, httplib::detail::ci> headers;
    std::string body;
    std::string header(const std::string& name) const {
      auto found = headers.find(name);
      return found == headers.end() ? std::string() : found->second;
    }
  };

  // Plain HTTP.
  LoopbackServer();
  // Plain HTTP on another loopback address ("127.0.0.2"), which stands for another host.
  explicit LoopbackServer(const std::string& loopbackAddress);
  // HTTPS with the leaf's certificate.
  explicit LoopbackServer(const TestCertificateAuthority::Leaf& leaf);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  // Stops listening and waits for the requests under way; for an owner whose
  // handlers use state it is about to release.
  void stop() { server_->stop(); }
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return server_->port(); }
  // "http://127.0.0.1:PORT" (or https, or another host name before the port).
  std::string baseURL(const std::string& host = "127.0.0.1") const;

  // Answers `path` (any method) with the handler; replaces an earlier one.
  void route(const std::string& path, Handler handler);
  // Answers `path` with a fixed status, content type and body.
  void respond(const std::string& path, int status, const std::string& body,
               const std::string& contentType = "text/plain");

  // A handler that answers 200 with a JSON body sent one byte every
  // `interval` seconds, `length` bytes in all, until the client hangs up: a
  // server that never stalls long enough for an idle time-out to fire.
  static Handler trickle(double interval = 0.05, size_t length = 600);

  std::vector<LoggedRequest> requests() const;
  size_t requestCount() const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<LoggedRequest> log_;
  // Last, so that it stops before the routes and the log go.
  std::unique_ptr<LoopbackHTTPServer> server_;
};
