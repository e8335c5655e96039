#include "tests/support/LoopbackServer.h"

#include <stdexcept>

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) { start(); }

LoopbackServer::LoopbackServer(const TestCertificateAuthority::Leaf& leaf)
    : server_(std::make_unique<httplib::SSLServer>(leaf.certificatePath.c_str(), leaf.keyPath.c_str())),
      secure_(true) {
  if (!server_->is_valid()) throw std::runtime_error("cannot make the TLS server");
  start();
}

LoopbackServer::~LoopbackServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  // An idle keep-alive connection holds a worker, and so the destructor, this long.
  server_->set_keep_alive_timeout(1);
  // Headers and body go out in separate writes; without this a small answer waits for a delayed ACK.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only stops a server that is already listening.
  while (!server_->is_running()) std::this_thread::yield();
}

std::string LoopbackServer::baseURL(const std::string& host) const {
  return std::string(secure_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

void LoopbackServer::route(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(handler);
}

void LoopbackServer::respond(const std::string& path, int status, const std::string& body,
                             const std::string& contentType) {
  route(path, [status, body, contentType](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, contentType.c_str());
  });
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
    log_.push_back(std::move(logged));
    auto found = routes_.find(request.path);
    if (found != routes_.end()) handler = found->second;
  }
  if (!handler) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  handler(request, response);
}

// Debian's server library is built without ThreadSanitizer, which then cannot
// see its threads' own synchronisation; what happens inside it is not ours to judge.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so.0.11\n"; }
