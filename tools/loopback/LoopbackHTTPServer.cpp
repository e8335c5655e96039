#include "tools/loopback/LoopbackHTTPServer.h"

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>

namespace {

// The workers of the server's connections. A connection keeps its worker from
// accept until it closes, idle or sending slowly as it may be, so there is a
// worker for every connection at once (up to kMaximumWorkers): no connection
// waits for another's. Workers beyond the first few leave after a while idle.
class ConnectionWorkers : public httplib::TaskQueue {
 public:
  static constexpr size_t kMaximumWorkers = 4096;
  static constexpr size_t kKeptWorkers = 8;
  static constexpr auto kIdleLife = std::chrono::seconds(5);

  ~ConnectionWorkers() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    reapLocked();
    jobs_.push_back(std::move(job));
    // Each waiting worker takes one job; any job beyond them gets a worker of its own.
    if (jobs_.size() > idle_ && workers_.size() < kMaximumWorkers) {
      workers_.emplace_back();
      auto self = std::prev(workers_.end());
      *self = std::thread([this, self] { work(self); });
    } else {
      wake_.notify_one();
    }
  }

  void shutdown() override {
    std::list<std::thread> leaving;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
      // Once stopping, no worker moves itself between the lists any more.
      leaving.splice(leaving.end(), workers_);
      leaving.splice(leaving.end(), finished_);
    }
    for (auto& worker : leaving)
      if (worker.joinable()) worker.join();
  }

 private:
  void work(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      const bool woken = wake_.wait_for(lock, kIdleLife, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
        continue;
      }
      if (stopping_) return;
      if (!woken && workers_.size() > kKeptWorkers) {
        // Joined by the next enqueue or by shutdown, as a thread cannot join itself.
        finished_.splice(finished_.end(), workers_, self);
        return;
      }
    }
  }

  void reapLocked() {
    for (auto& worker : finished_)
      if (worker.joinable()) worker.join();
    finished_.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> workers_;   // running or waiting for a job
  std::list<std::thread> finished_;  // left after a while idle, to be joined
  size_t idle_ = 0;
  bool stopping_ = false;
};

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family || portOf(a) != portOf(b)) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr == reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr,
                       sizeof(in6_addr)) == 0;
  return false;
}

// Calls `visit(fd, local, peer)` for each connected socket of this process
// until it returns false.
template <typename Visit>
void forEachConnection(Visit visit) {
  DIR* descriptors = ::opendir("/proc/self/fd");
  if (!descriptors) return;
  const int listing = ::dirfd(descriptors);
  while (dirent* entry = ::readdir(descriptors)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == listing) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
      continue;
    if (!visit(static_cast<int>(fd), local, peer)) break;
  }
  ::closedir(descriptors);
}

}  // namespace

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, int port, const std::string& address)
    : server_(std::make_unique<httplib::Server>()) {
  // Nothing here may listen beyond the machine.
  if (address.rfind("127.", 0) != 0) throw std::runtime_error("not a loopback address: " + address);
  start(std::move(handler), port, address);
}

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, const std::string& certificatePath,
                                       const std::string& keyPath, int port)
    : server_(std::make_unique<httplib::SSLServer>(certificatePath.c_str(), keyPath.c_str())), secure_(true) {
  if (!server_->is_valid()) throw std::runtime_error("cannot make the TLS server");
  start(std::move(handler), port, "127.0.0.1");
}

LoopbackHTTPServer::~LoopbackHTTPServer() { stop(); }

void LoopbackHTTPServer::stop() {
  server_->stop();
  if (!thread_.joinable()) return;
  // The library lets a connection's worker go only once its client has sent
  // the next request or the keep-alive has run out, so the reading end of
  // every idle connection is shut and its worker leaves at once. One being
  // answered is left to finish: the library writes nothing to a socket whose
  // reading end is shut.
  std::unique_lock lock(answeringMutex_);
  forEachConnection([this](int fd, const sockaddr_storage& local, const sockaddr_storage& peer) {
    if (sameEndpoint(local, listening_) && !answering_.count(portOf(peer))) ::shutdown(fd, SHUT_RD);
    return true;
  });
  lock.unlock();
  thread_.join();
}

void LoopbackHTTPServer::start(Handler handler, int port, const std::string& address) {
  // From routing until its answer is written (the logger runs then), a request
  // is under way.
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(answeringMutex_);
    ++answering_[request.remote_port];
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(answeringMutex_);
    auto found = answering_.find(request.remote_port);
    if (found != answering_.end() && --found->second == 0) answering_.erase(found);
  });
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // These bound the wait for a connection's first request and its next one,
  // and for a TLS handshake's and a request's next bytes. A client on a busy
  // machine can stall for seconds between its connect and its first bytes; a
  // silent connection holds only its own worker, and none holds stop().
  server_->set_keep_alive_timeout(10);
  server_->set_read_timeout(10, 0);
  server_->new_task_queue = [] { return new ConnectionWorkers(); };
  // The library listens with a backlog of 5: a burst of connections beyond it
  // would wait seconds for the kernel's retry of each. The listener is found
  // as it is made and given the system's largest backlog once bound.
  int listener = -1;
  server_->set_socket_options([&listener](socket_t socket) {
    httplib::default_socket_options(socket);
    listener = socket;
  });
  // Headers and body go out in separate writes; without this a small answer waits for a delayed ACK.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  if (port == 0) {
    port_ = server_->bind_to_any_port(address);
  } else if (server_->bind_to_port(address, port)) {
    port_ = port;
  }
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  if (listener >= 0) {
    ::listen(listener, SOMAXCONN);
    socklen_t length = sizeof listening_;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&listening_), &length);
  }
  server_->set_socket_options(httplib::default_socket_options);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only stops a server that is already listening.
  while (!server_->is_running()) std::this_thread::yield();
}

std::string LoopbackHTTPServer::baseURL(const std::string& host) const {
  return std::string(secure_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

// The server library does not hand its socket to a handler, so the socket is
// found among the process's descriptors by its two ports.
bool loopbackClientHasGone(int localPort, int remotePort) {
  bool found = false, gone = true;
  forEachConnection([&](int fd, const sockaddr_storage& local, const sockaddr_storage& peer) {
    if (portOf(local) != localPort || portOf(peer) != remotePort) return true;
    pollfd watched{fd, POLLRDHUP, 0};
    found = true;
    gone = ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    return false;
  });
  return !found || gone;
}

// Debian's server library is built without ThreadSanitizer, which then cannot
// see its threads' own synchronisation; what happens inside it is not ours to judge.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so.0.11\n"; }
