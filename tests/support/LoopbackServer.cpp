/*
 * Runs the test's handlers behind a LoopbackHTTPServer. Each request enters through handle(),
 * which logs it and looks up its route under the mutex, then runs the handler with the mutex
 * released. The same mutex guards route() and the log readers, so a test can change routes and
 * read the log while requests are being served.
 */
#include "tests/support/LoopbackServer.h"

#include <chrono>


LoopbackServer::LoopbackServer()
    : server_(std::make_unique<LoopbackHTTPServer>(
          [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); })) {}

LoopbackServer::LoopbackServer(const std::string& loopbackAddress)
    : server_(std::make_unique<LoopbackHTTPServer>(
          [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); }, 0,
          loopbackAddress)) {}

LoopbackServer::LoopbackServer(const TestCertificateAuthority::Leaf& leaf)
    : server_(std::make_unique<LoopbackHTTPServer>(
          [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); },
          leaf.certificatePath, leaf.keyPath)) {}

LoopbackServer::~LoopbackServer() = default;

std::string LoopbackServer::baseURL(const std::string& host) const { return server_->baseURL(host); }

void LoopbackServer::route(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A request already under way keeps the handler it copied; the new one serves later requests.
  routes_[path] = std::move(handler);
}

void LoopbackServer::respond(const std::string& path, int status, const std::string& body,
                             const std::string& contentType) {
  // Captured by value, since the route outlives this call's arguments.
  route(path, [status, body, contentType](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, contentType.c_str());
  });
}

LoopbackServer::Handler LoopbackServer::trickle(double interval, size_t length) {
  return [interval, length](const httplib::Request&, httplib::Response& response) {
    // Called repeatedly with the count of bytes sent so far, it sends one byte a call; at the
    // defaults 600 bytes take at least 30 seconds.
    response.set_chunked_content_provider("application/json", [interval, length](size_t offset, httplib::DataSink& sink) {
      if (offset >= length) {
        sink.done();
        return true;
      }
      // The server's own thread waits between bytes; the client is what is under test.
      std::this_thread::sleep_for(std::chrono::duration<double>(interval));
      // A failed write, as when the client has hung up, returns false and ends the response early.
      return sink.write(offset == 0 ? "[" : " ", 1);
    });
  };
}

std::vector<LoopbackServer::LoggedRequest> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

size_t LoopbackServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.size();
}

void LoopbackServer::handle(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    LoggedRequest logged{request.method, request.path, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) logged.headers.emplace(name, value);
    // Logged before the lookup and the answer, so unknown paths count too and a client holding its
    // response finds its request here.
    log_.push_back(std::move(logged));
    auto found = routes_.find(request.path);
    // Copied so that it can run unlocked: a handler may then call route() or requests() without
    // deadlock, and a slow one does not hold up other requests.
    if (found != routes_.end()) handler = found->second;
  }
  if (!handler) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  handler(request, response);
}
