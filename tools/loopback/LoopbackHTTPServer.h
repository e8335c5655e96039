#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

class ConnectionWorkers;

// What a LoopbackHTTPServer throws when the port it was asked for is another
// listener's: "port P is in use".
class LoopbackPortInUse : public std::runtime_error {
 public:
  explicit LoopbackPortInUse(int port) : std::runtime_error("port " + std::to_string(port) + " is in use") {}
};

// An HTTP or HTTPS server of cpp-httplib bound to 127.0.0.1 (or another
// loopback address), listening on a
// thread of its own from construction to destruction. Every request of every
// method goes to the one handler. The test servers and `qor serve` stand on it.
//
// A plain connection is handed to a worker only once the whole header of its
// first request has come, so clients that send slowly hold a descriptor each,
// not a worker. A request's header must be whole within the header deadline of
// its connection's opening (or of its connection's previous answer), however
// slowly its bytes come; past that the connection is closed. The deadline is
// the 10 s wait for a request's first bytes and 10 s more. Bodies being read hold at most the body budget between them.
class LoopbackHTTPServer {
 public:
  static constexpr auto kHeaderDeadline = std::chrono::seconds(20);
  static constexpr size_t kBodyBudget = size_t(256) << 20;

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP on `port` (0: a free one) of `address`, which must be in
  // 127.0.0.0/8: a second address stands for another host. Throws
  // LoopbackPortInUse when another listener holds the port, else
  // std::runtime_error when it cannot bind.
  explicit LoopbackHTTPServer(Handler handler, int port = 0, const std::string& address = "127.0.0.1");
  // HTTPS with the PEM certificate and key. Throws std::runtime_error when either
  // cannot be used or the port cannot be bound.
  LoopbackHTTPServer(Handler handler, const std::string& certificatePath, const std::string& keyPath, int port = 0);
  // Stops listening and waits for the requests under way.
  ~LoopbackHTTPServer();
  // The same, ahead of destruction, for an owner whose handlers read the owner's
  // own pointer to this server; later calls do nothing.
  void stop();
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  int port() const { return port_; }
  bool isSecure() const { return secure_; }
  // "http://127.0.0.1:PORT" (or https, or another host name before the port).
  std::string baseURL(const std::string& host = "127.0.0.1") const;
  // The server itself, for limits and time-outs of its user's choosing.
  httplib::Server& server() { return *server_; }
  // A body longer than `eachBody` is refused with 413 before it is read; one that
  // would take the bodies being read past `allBodies` is refused with 503.
  void limitBodies(size_t eachBody, size_t allBodies);
  // The time a request has for its header (kHeaderDeadline by default).
  void setHeaderDeadline(std::chrono::milliseconds deadline) { headerDeadline_ = deadline; }

 private:
  struct Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point since;  // opened, or last answered
    int answering = 0;                            // from routing until its answer is written
    size_t bodyBytes = 0;                         // taken from the budget by the request under way
    bool refused = false;
  };

  void start(Handler handler, int port, const std::string& address);
  void acceptLoop();
  void serve(int fd, int peerPort);
  void closeLateConnections(std::chrono::steady_clock::time_point now);

  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ConnectionWorkers> workers_;
  std::thread thread_;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd that ends the accept loop
  std::mutex connectionsMutex_;
  std::map<int, Connection> connections_;  // handed to a worker, by their client's port
  size_t eachBody_ = SIZE_MAX;
  size_t allBodies_ = kBodyBudget;
  size_t bodiesBytes_ = 0;
  std::atomic<std::chrono::milliseconds> headerDeadline_{kHeaderDeadline};
  sockaddr_storage listening_{};  // the listener's own address, which its connections share
  int port_ = 0;
  bool secure_ = false;
};

// Whether the client of the connection between the two loopback ports (the
// request's `local_port` and `remote_port`) has hung up or the connection is
// gone. For a handler that waits on purpose and should stop when nobody is left
// to answer.
bool loopbackClientHasGone(int localPort, int remotePort);
