#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// An HTTP or HTTPS server of cpp-httplib bound to 127.0.0.1 (or another
// loopback address), listening on a
// thread of its own from construction to destruction. Every request of every
// method goes to the one handler. The test servers and `qor serve` stand on it.
class LoopbackHTTPServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP on `port` (0: a free one) of `address`, which must be in
  // 127.0.0.0/8: a second address stands for another host. Throws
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

 private:
  void start(Handler handler, int port, const std::string& address);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::mutex answeringMutex_;
  std::map<int, int> answering_;  // requests under way by their client's port
  sockaddr_storage listening_{};  // the listener's own address, which its connections share
  int port_ = 0;
  bool secure_ = false;
};

// Whether the client of the connection between the two loopback ports (the
// request's `local_port` and `remote_port`) has hung up or the connection is
// gone. For a handler that waits on purpose and should stop when nobody is left
// to answer.
bool loopbackClientHasGone(int localPort, int remotePort);
