#include "tools/loopback/LoopbackHTTPServer.h"

#include <dirent.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>
#include <unistd.h>

// The workers of the server's connections. A connection keeps its worker from
// its first header until it closes, so there is a worker for every such
// connection at once (up to kMaximumWorkers): no connection waits for another's. Workers beyond the first few leave after a while idle.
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

namespace {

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

// The library serves a connection only from its own accept loop, which would
// give every connection a worker at once, however slowly its header comes. The
// accept loop here hands over only connections whose header has come, through
// the function the library's loop calls for each (for TLS, its override).
using ProcessAndCloseSocket = bool (httplib::Server::*)(socket_t);
ProcessAndCloseSocket processAndCloseSocket();
template <ProcessAndCloseSocket Member>
struct ProcessAndCloseSocketOf {
  friend ProcessAndCloseSocket processAndCloseSocket() { return Member; }
};
template struct ProcessAndCloseSocketOf<&httplib::Server::process_and_close_socket>;

// The listener the library keeps for its subclasses: its connections' workers
// take no further request once it is gone.
struct ServerListener : httplib::Server {
  static std::atomic<socket_t>& of(httplib::Server& server) { return server.*(&ServerListener::svr_sock_); }
};

// More than the largest header the library reads (its request line and header
// lines of 8 KiB each are far beyond any client of ours): a connection that has
// sent this much without ending its header is handed over for the library to refuse.
constexpr size_t kHeaderPeekBytes = 64 * 1024;
constexpr time_t kReadSeconds = 10;
constexpr time_t kWriteSeconds = 5;

// The address may be taken again at once after a server stopped, but a port
// another listener holds is not shared (the library's default, SO_REUSEPORT,
// would let a second server take half of the first's connections).
void reuseAddressOnly(int socket) {
  const int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Whether a listener holds PORT of the IPv4 ADDRESS: a socket of our own
// options cannot be bound to it.
bool portIsTaken(const std::string& address, int port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return false;
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  reuseAddressOnly(probe);
  const bool taken = ::bind(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 && errno == EADDRINUSE;
  ::close(probe);
  return taken;
}

bool headerHasCome(int fd, bool& closed) {
  static thread_local std::string peeked(kHeaderPeekBytes, '\0');
  const ssize_t n = ::recv(fd, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    closed = true;
    return false;
  }
  if (n <= 0) return false;
  return static_cast<size_t>(n) == peeked.size() ||
         std::string_view(peeked.data(), static_cast<size_t>(n)).find("\r\n\r\n") != std::string_view::npos;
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

LoopbackHTTPServer::~LoopbackHTTPServer() {
  stop();
  if (wake_ >= 0) ::close(wake_);
}

void LoopbackHTTPServer::stop() {
  if (!thread_.joinable()) return;
  // A connection's worker takes no further request once the listener is gone.
  ServerListener::of(*server_) = INVALID_SOCKET;
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  thread_.join();
  // The library lets a connection's worker go only once its client has sent
  // the next request or the keep-alive has run out, so the reading end of
  // every idle connection is shut and its worker leaves at once. One being
  // answered is left to finish: the library writes nothing to a socket whose
  // reading end is shut.
  {
    std::lock_guard lock(connectionsMutex_);
    for (const auto& [peerPort, connection] : connections_)
      if (connection.answering == 0) ::shutdown(connection.fd, SHUT_RD);
  }
  workers_->shutdown();
}

void LoopbackHTTPServer::limitBodies(size_t eachBody, size_t allBodies) {
  server_->set_payload_max_length(eachBody);
  std::lock_guard lock(connectionsMutex_);
  eachBody_ = eachBody;
  allBodies_ = allBodies;
}

void LoopbackHTTPServer::start(Handler handler, int port, const std::string& address) {
  // From routing until its answer is written (the logger runs then), a request
  // is under way. Its body, if any, is read in between: it takes its length
  // (or, sent in chunks, the most a body may be) from the budget, or is refused.
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(connectionsMutex_);
    Connection& connection = connections_[request.remote_port];
    ++connection.answering;
    size_t body = 0;
    if (request.has_header("Content-Length")) {
      const uint64_t length = std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
      // One the library refuses as too long is never read.
      if (length <= eachBody_) body = static_cast<size_t>(length);
    } else if (request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
      body = std::min(eachBody_, allBodies_);
    }
    if (body > allBodies_ - bodiesBytes_) {
      connection.refused = true;
      response.status = 503;
      response.set_header("Retry-After", "1");
      response.set_header("Connection", "close");
      response.set_content("busy", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    bodiesBytes_ += body;
    connection.bodyBytes += body;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(connectionsMutex_);
    auto found = connections_.find(request.remote_port);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    if (connection.answering > 0) --connection.answering;
    bodiesBytes_ -= connection.bodyBytes;
    connection.bodyBytes = 0;
    connection.since = std::chrono::steady_clock::now();
    // The unread body of a refused request is no next request: the answer is out, the rest is not read.
    if (connection.refused) ::shutdown(connection.fd, SHUT_RD);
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
  // silent connection holds only its own descriptor, and none holds stop().
  server_->set_keep_alive_timeout(kReadSeconds);
  server_->set_read_timeout(kReadSeconds, 0);
  server_->set_write_timeout(kWriteSeconds, 0);
  workers_ = std::make_unique<ConnectionWorkers>();
  // The library listens with a backlog of 5: a burst of connections beyond it
  // would wait seconds for the kernel's retry of each. The listener is found
  // as it is made and given the system's largest backlog once bound.
  int listener = -1;
  server_->set_socket_options([&listener](socket_t socket) {
    reuseAddressOnly(socket);
    listener = socket;
  });
  // Headers and body go out in separate writes; without this a small answer
  // waits for a delayed ACK. Connections take it from the listener.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  if (port == 0) {
    port_ = server_->bind_to_any_port(address);
  } else if (server_->bind_to_port(address, port)) {
    port_ = port;
  }
  if (port_ <= 0 || listener < 0) {
    if (port != 0 && portIsTaken(address, port)) throw LoopbackPortInUse(port);
    throw std::runtime_error("cannot bind a loopback port");
  }
  listener_ = listener;
  ::listen(listener_, SOMAXCONN);
  ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);
  socklen_t length = sizeof listening_;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&listening_), &length);
  server_->set_socket_options(reuseAddressOnly);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw std::runtime_error("cannot make the listener's wake-up");
  thread_ = std::thread([this] { acceptLoop(); });
}

void LoopbackHTTPServer::serve(int fd, int peerPort) {
  {
    std::lock_guard lock(connectionsMutex_);
    Connection& connection = connections_[peerPort];
    connection = Connection{};
    connection.fd = fd;
    connection.since = std::chrono::steady_clock::now();
  }
  workers_->enqueue([this, fd, peerPort] {
    (server_.get()->*processAndCloseSocket())(fd);
    std::lock_guard lock(connectionsMutex_);
    auto found = connections_.find(peerPort);
    if (found == connections_.end() || found->second.fd != fd) return;
    // A body whose answer was never written is no longer being read either.
    bodiesBytes_ -= found->second.bodyBytes;
    connections_.erase(found);
  });
}

// A connection served whose next header has not come in time is shut; its worker then leaves.
void LoopbackHTTPServer::closeLateConnections(std::chrono::steady_clock::time_point now) {
  const auto deadline = headerDeadline_.load();
  std::lock_guard lock(connectionsMutex_);
  for (auto& [peerPort, connection] : connections_) {
    if (connection.answering > 0 || connection.fd < 0 || now - connection.since < deadline) continue;
    // The worker may have closed the descriptor a moment ago, and another connection taken its number.
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(connection.fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        ::getpeername(connection.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        sameEndpoint(local, listening_) && portOf(peer) == peerPort)
      ::shutdown(connection.fd, SHUT_RDWR);
    connection.since = now;
  }
}

void LoopbackHTTPServer::acceptLoop() {
  using Clock = std::chrono::steady_clock;
  const int events = ::epoll_create1(EPOLL_CLOEXEC);
  auto watch = [events](int fd, uint32_t what) {
    epoll_event event{};
    event.events = what;
    event.data.fd = fd;
    return ::epoll_ctl(events, EPOLL_CTL_ADD, fd, &event) == 0;
  };
  watch(wake_, EPOLLIN);
  watch(listener_, EPOLLIN);
  bool listening = true;
  Clock::time_point listenAgain{};
  // Connections whose first header has not yet come: their deadlines, and their client's port.
  std::multimap<Clock::time_point, int> deadlines;
  std::map<int, std::pair<Clock::time_point, int>> waiting;
  auto forget = [&](int fd) {
    auto found = waiting.find(fd);
    if (found == waiting.end()) return;
    for (auto [at, last] = deadlines.equal_range(found->second.first); at != last; ++at)
      if (at->second == fd) {
        deadlines.erase(at);
        break;
      }
    ::epoll_ctl(events, EPOLL_CTL_DEL, fd, nullptr);
    waiting.erase(found);
  };
  auto nextSweep = Clock::now() + std::chrono::seconds(1);
  std::vector<epoll_event> ready(256);
  for (bool running = true; running;) {
    Clock::time_point wakeAt = nextSweep;
    if (!deadlines.empty()) wakeAt = std::min(wakeAt, deadlines.begin()->first);
    if (!listening) wakeAt = std::min(wakeAt, listenAgain);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
    const int count = ::epoll_wait(events, ready.data(), static_cast<int>(ready.size()),
                                   static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
    for (int i = 0; i < count; ++i) {
      const int fd = ready[i].data.fd;
      if (fd == wake_) {
        running = false;
      } else if (fd == listener_) {
        for (;;) {
          sockaddr_storage peer{};
          socklen_t peerLength = sizeof peer;
          const int connection = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
          if (connection < 0) {
            // Out of descriptors: connections wait in the backlog until some are closed.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
              ::epoll_ctl(events, EPOLL_CTL_DEL, listener_, nullptr);
              listening = false;
              listenAgain = Clock::now() + std::chrono::milliseconds(100);
            }
            break;
          }
          // The library waits for each read and write itself; these only bound a call that would block.
          const timeval readTimeout{kReadSeconds, 0}, writeTimeout{kWriteSeconds, 0};
          ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
          ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
          // A TLS header cannot be seen before the handshake, which the worker makes.
          if (secure_) {
            serve(connection, portOf(peer));
            continue;
          }
          const Clock::time_point deadline = Clock::now() + headerDeadline_.load();
          waiting[connection] = {deadline, portOf(peer)};
          deadlines.emplace(deadline, connection);
          // Edge-triggered: a header still partial is looked at again when more of it comes.
          watch(connection, EPOLLIN | EPOLLRDHUP | EPOLLET);
        }
      } else if (auto found = waiting.find(fd); found != waiting.end()) {
        bool closed = false;
        const int peerPort = found->second.second;
        if (headerHasCome(fd, closed)) {
          forget(fd);
          serve(fd, peerPort);
        } else if (closed || (ready[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
          forget(fd);
          ::close(fd);
        }
      }
    }
    const Clock::time_point now = Clock::now();
    while (!deadlines.empty() && deadlines.begin()->first <= now) {
      const int fd = deadlines.begin()->second;
      forget(fd);
      static const char kLate[] = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      (void)!::send(fd, kLate, sizeof kLate - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
      ::close(fd);
    }
    if (!listening && now >= listenAgain) listening = watch(listener_, EPOLLIN);
    if (now >= nextSweep) {
      closeLateConnections(now);
      nextSweep = now + std::chrono::seconds(1);
    }
  }
  for (const auto& [fd, deadline] : waiting) ::close(fd);
  ::close(events);
  ::close(listener_);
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
