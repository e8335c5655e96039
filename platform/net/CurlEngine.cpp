#include "platform/net/CurlEngine.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

std::string trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(begin, end - begin));
}

int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  size_t length = size * count;
  std::string_view line(buffer, length);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new header block: an interim 1xx answer or the final one.
    transfer->headerFields.clear();
    size_t space = line.find(' ');
    transfer->status = space == std::string_view::npos ? 0 : std::strtoll(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    return length;
  }
  std::string text = trim(line);
  if (text.empty()) {
    if (transfer->status >= 200 && !transfer->headersDelivered && transfer->listener) {
      transfer->headersDelivered = true;
      if (!transfer->listener->curlDidReceiveHeaders(transfer->status, transfer->headerFields)) return 0;
      CurlEngine::shared().transferReported(transfer);
    }
    return length;
  }
  size_t colon = text.find(':');
  if (colon == std::string::npos) return length;
  std::string name = trim(std::string_view(text).substr(0, colon));
  std::string value = trim(std::string_view(text).substr(colon + 1));
  auto found = transfer->headerFields.find(name);
  if (found == transfer->headerFields.end())
    transfer->headerFields.emplace(name, value);
  else
    found->second += ", " + value;
  return length;
}

size_t onData(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  CurlEngine::shared().transferReceivedData(transfer);
  if (transfer->listener) {
    if (!transfer->listener->curlDidReceiveData(buffer, size * count)) return 0;
    CurlEngine::shared().transferReported(transfer);
  }
  return size * count;
}

int verifyChain(X509_STORE_CTX* context, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  std::vector<Ref<SecCertificate>> chain;
  if (X509* leaf = X509_STORE_CTX_get0_cert(context)) {
    X509_up_ref(leaf);
    chain.push_back(std::make_shared<SecCertificate>(leaf));
  }
  if (STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(context)) {
    for (int i = 0; i < sk_X509_num(untrusted); ++i) {
      X509* certificate = sk_X509_value(untrusted, i);
      if (!chain.empty() && X509_cmp(certificate, chain[0]->x509()) == 0) continue;
      X509_up_ref(certificate);
      chain.push_back(std::make_shared<SecCertificate>(certificate));
    }
  }
  bool trusted = transfer->listener && !chain.empty() && transfer->listener->curlShouldTrust(std::move(chain));
  if (!trusted) {
    transfer->trustRejected = true;
    X509_STORE_CTX_set_error(context, X509_V_ERR_CERT_UNTRUSTED);
    return 0;
  }
  return 1;
}

CURLcode onSSLContext(CURL*, void* sslContext, void* user) {
  // Trust is decided by the listener alone, for every new connection.
  auto* context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(context, verifyChain, user);
  return CURLE_OK;
}

}  // namespace

CurlConnectionPool::CurlConnectionPool() : share_(curlLibrary().share_init()) {
  curlLibrary().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

CurlConnectionPool::~CurlConnectionPool() { CurlEngine::shared().release(share_); }

CurlTransfer::CurlTransfer(const NSURLRequest& request_, const std::string& peerName, double timeout_,
                           Ref<CurlTransferListener> listener_, Ref<CurlConnectionPool> pool_)
    : request(request_), timeout(timeout_), pool(std::move(pool_)), listener(std::move(listener_)) {
  easy = curlLibrary().easy_init();
  if (pool) curlLibrary().easy_setopt(easy, CURLOPT_SHARE, pool->handle());
  const NSURL& url = *request.URL();
  std::string address = url.absoluteString();
  if (!peerName.empty() && url.host() != peerName && NSURLIsAddressLiteral(url.host())) {
    // The URL names the address to dial; TLS and Host speak of the peer name.
    auto named = url.URLByReplacingHost(peerName);
    if (named) {
      address = named->absoluteString();
      std::string dial = url.host().find(':') != std::string::npos ? "[" + url.host() + "]" : url.host();
      std::string port = std::to_string(url.effectivePort());
      connectTo = curlLibrary().slist_append(nullptr, (peerName + ":" + port + ":" + dial + ":" + port).c_str());
      curlLibrary().easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    }
  }
  curlLibrary().easy_setopt(easy, CURLOPT_URL, address.c_str());
  curlLibrary().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curlLibrary().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curlLibrary().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curlLibrary().easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curlLibrary().easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curlLibrary().easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
  curlLibrary().easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curlLibrary().easy_setopt(easy, CURLOPT_PRIVATE, this);
  curlLibrary().easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Our verifier judges every chain; curl's own checks would second-guess it.
  curlLibrary().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curlLibrary().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curlLibrary().easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSSLContext);
  curlLibrary().easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
  // A resumed TLS session skips the verifier, so every connection shakes hands in full.
  curlLibrary().easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (timeout > 0) {
    long seconds = std::max(1L, static_cast<long>(timeout));
    curlLibrary().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curlLibrary().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curlLibrary().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
  }
  const std::string& method = request.HTTPMethod();
  if (method == "HEAD") {
    curlLibrary().easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || !request.HTTPBody().empty()) {
    body = request.HTTPBody().toString();
    curlLibrary().easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curlLibrary().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (method != "POST") curlLibrary().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // curl sends a request once more, unasked, when a kept-alive connection it
  // reused dies before any answer; the server may have acted on the first
  // (a purchase charged), so a request that is not safe to repeat goes out on
  // a connection of its own and is sent once.
  const bool repeatable = method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
  if (!repeatable) curlLibrary().easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  headers = curlLibrary().slist_append(headers, "Expect:");
  // A request asking for compressed answers gets them decoded, as the loading
  // system of the phone does; the request's own header is what goes out.
  curlLibrary().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.hasHTTPHeaderField("Accept-Encoding") ? "" : nullptr);
  // curl would label any body a form; a request that names no type sends none.
  if (body.empty() && !request.hasHTTPHeaderField("Content-Type")) headers = curlLibrary().slist_append(headers, "Content-Type:");
  for (const auto& [name, value] : request.allHTTPHeaderFields()) {
    // Header text may not break the request apart.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) continue;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers = curlLibrary().slist_append(headers, line.c_str());
  }
  curlLibrary().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
}

void CurlTransfer::limitTotalTime(double seconds) {
  totalTimeLimit = seconds > 0 ? seconds : 0;
  curlLibrary().easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min(totalTimeLimit * 1000, 2e9)));
}

CurlTransfer::~CurlTransfer() {
  curlLibrary().easy_cleanup(easy);
  curlLibrary().slist_free_all(headers);
  curlLibrary().slist_free_all(connectTo);
}

CurlEngine& CurlEngine::shared() {
  static CurlEngine* engine = new CurlEngine();  // lives as long as the process
  return *engine;
}

namespace {
// Set while this thread drives curl: calls from curl's callbacks are queued, as
// curl may not be entered again from them.
thread_local bool tDrivesEngine = false;
// Rounds of immediate time-outs one settling runs before leaving the rest to the timer.
constexpr int kImmediateRounds = 16;

class DrivingScope {
 public:
  DrivingScope() { tDrivesEngine = true; }
  ~DrivingScope() { tDrivesEngine = false; }
};
}  // namespace

CurlEngine::CurlEngine() {
  curlLibrary().global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curlLibrary().multi_init();
  curlLibrary().multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  curlLibrary().multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, onSocket);
  curlLibrary().multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curlLibrary().multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, onTimer);
  curlLibrary().multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || timer_ < 0 || wake_ < 0) std::abort();  // no network without them
  for (int fd : {timer_, wake_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
  thread_ = std::thread([this] { run(); });
  thread_.detach();
}

int CurlEngine::onSocket(CURL*, curl_socket_t socket, int what, void* engine, void*) {
  static_cast<CurlEngine*>(engine)->watchSocket(socket, what);
  return 0;
}

int CurlEngine::onTimer(CURLM*, long milliseconds, void* engine) {
  static_cast<CurlEngine*>(engine)->setTimer(milliseconds);
  return 0;
}

void CurlEngine::watchSocket(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
    return;
  }
  epoll_event event{};
  event.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
  event.data.fd = socket;
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT)
    epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event);
}

void CurlEngine::setTimer(long milliseconds) {
  // The waiting thread sees a new expiry without being woken; "now" is run by
  // whoever is driving before it lets go.
  itimerspec spec{};
  if (milliseconds == 0) {
    timeoutDue_ = true;
  } else if (milliseconds > 0) {
    spec.it_value.tv_sec = milliseconds / 1000;
    spec.it_value.tv_nsec = (milliseconds % 1000) * 1000000L;
  }
  if (milliseconds != 0) timeoutDue_ = false;
  timerfd_settime(timer_, 0, &spec, nullptr);
}

void CurlEngine::post(Command command) {
  {
    std::lock_guard<std::mutex> lock(commandsMutex_);
    commands_.push_back(std::move(command));
  }
  if (tDrivesEngine) return;  // run before this thread lets go
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
}

void CurlEngine::add(Ref<CurlTransfer> transfer) {
  if (transfer->removed) return;
  // An idle engine is taken over to send the request now. With transfers
  // running it is left alone: their callbacks (a delegate's trust decision
  // among them) must not run on, or wait for, the caller's thread.
  if (!tDrivesEngine) {
    std::unique_lock<std::mutex> lock(engineMutex_, std::try_to_lock);
    if (lock.owns_lock() && running_.empty()) {
      DrivingScope driving;
      Command command{std::move(transfer), true};
      applyLocked(command);
      settleLocked();
      tellHeardLocked();
      settleLocked();
      return;
    }
  }
  post({std::move(transfer), true});
}

void CurlEngine::remove(const Ref<CurlTransfer>& transfer) {
  transfer->removed = true;
  post({transfer, false});
}

void CurlEngine::release(CURLSH* pool) { post({nullptr, false, pool}); }

void CurlEngine::applyLocked(Command& command) {
  if (command.pool) {
    // The transfers of a released pool are gone, so nothing uses it any more.
    curlLibrary().share_cleanup(command.pool);
    return;
  }
  CurlTransfer* raw = command.transfer.get();
  if (command.add) {
    if (raw->removed || !running_.emplace(raw, command.transfer).second) return;
    runningCount_ = running_.size();
    curlLibrary().multi_add_handle(multi_, raw->easy);
    return;
  }
  if (running_.erase(raw)) {
    curlLibrary().multi_remove_handle(multi_, raw->easy);
    if (raw->bodyBegan) --bodiesUnderWay_;
  }
  runningCount_ = running_.size();
  // Also for a transfer removed before it was added: the listener may hold it.
  raw->listener.reset();
}

void CurlEngine::settleLocked() {
  int active = 0;
  for (int round = 0;; ++round) {
    std::vector<Command> commands;
    {
      std::lock_guard<std::mutex> lock(commandsMutex_);
      commands.swap(commands_);
    }
    for (auto& command : commands) applyLocked(command);
    if (timeoutDue_ && round < kImmediateRounds) {
      timeoutDue_ = false;
      curlLibrary().multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &active);
    }
    int left = 0;
    while (CURLMsg* message = curlLibrary().multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) finishLocked(message->easy_handle, message->data.result);
    }
    bool more;
    {
      std::lock_guard<std::mutex> lock(commandsMutex_);
      more = !commands_.empty();
    }
    if (!more && (!timeoutDue_ || round >= kImmediateRounds)) break;
  }
  if (timeoutDue_) {
    // Left for the waiting thread, which the expiring timer wakes.
    itimerspec soon{};
    soon.it_value.tv_nsec = 1;
    timerfd_settime(timer_, 0, &soon, nullptr);
  }
}

void CurlEngine::transferReported(CurlTransfer* transfer) {
  if (transfer->heard) return;
  transfer->heard = true;
  heard_.push_back(transfer);
}

void CurlEngine::tellHeardLocked() {
  auto heard = std::move(heard_);
  heard_.clear();
  for (CurlTransfer* raw : heard) {
    // A finished transfer (perhaps freed) has handed everything on with its end.
    if (!running_.count(raw)) continue;
    raw->heard = false;
    if (raw->listener) raw->listener->curlWillWait();
  }
}

void CurlEngine::finishLocked(CURL* easy, CURLcode code) {
  CurlTransfer* raw = nullptr;
  curlLibrary().easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
  auto found = running_.find(raw);
  if (found == running_.end()) return;
  Ref<CurlTransfer> transfer = std::move(found->second);
  running_.erase(found);
  curlLibrary().multi_remove_handle(multi_, easy);
  auto listener = std::move(transfer->listener);
  if (listener) {
    if (code == CURLE_OK && !transfer->headersDelivered && transfer->status >= 200) {
      transfer->headersDelivered = true;
      listener->curlDidReceiveHeaders(transfer->status, transfer->headerFields);
    }
    listener->curlDidFinish(code, transfer->errorBuffer[0] ? transfer->errorBuffer : curlLibrary().easy_strerror(code));
  }
  if (transfer->bodyBegan) --bodiesUnderWay_;
  runningCount_ = running_.size();
}

void CurlEngine::transferReceivedData(CurlTransfer* transfer) {
  lastDataTime_ = steadyNanoseconds();
  if (transfer->bodyBegan) return;
  transfer->bodyBegan = true;
  ++bodiesUnderWay_;
}

size_t CurlEngine::transfersInFlight() {
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(commandsMutex_);
    for (const Command& command : commands_) queued += command.add;
  }
  return queued + runningCount_.load();
}

size_t CurlEngine::transfersStalled(double seconds) {
  const size_t bodies = bodiesUnderWay_.load();
  if (bodies == 0 || steadyNanoseconds() - lastDataTime_.load() < static_cast<int64_t>(seconds * 1e9)) return 0;
  return bodies;
}

void CurlEngine::run() {
  pthread_setname_np(pthread_self(), "curl-engine");
  constexpr int kEvents = 32;
  epoll_event events[kEvents];
  bool heard = false;
  for (;;) {
    int count = heard ? epoll_wait(epoll_, events, kEvents, 0) : 0;
    if (count == 0 && heard) {
      // Nothing more to read at once: what the transfers gathered goes on now,
      // in one piece per transfer rather than one per read.
      std::lock_guard<std::mutex> lock(engineMutex_);
      DrivingScope driving;
      for (int round = 0; round < kImmediateRounds && !heard_.empty(); ++round) {
        tellHeardLocked();
        settleLocked();
      }
    }
    if (count == 0) count = epoll_wait(epoll_, events, kEvents, -1);
    if (count < 0) continue;  // interrupted
    std::lock_guard<std::mutex> lock(engineMutex_);
    DrivingScope driving;
    int active = 0;
    for (int i = 0; i < count; ++i) {
      int fd = events[i].data.fd;
      uint64_t drained;
      if (fd == wake_) {
        [[maybe_unused]] ssize_t read = ::read(wake_, &drained, sizeof drained);
      } else if (fd == timer_) {
        [[maybe_unused]] ssize_t read = ::read(timer_, &drained, sizeof drained);
        timeoutDue_ = true;
      } else {
        int mask = (events[i].events & EPOLLIN ? CURL_CSELECT_IN : 0) |
                   (events[i].events & EPOLLOUT ? CURL_CSELECT_OUT : 0) |
                   (events[i].events & (EPOLLERR | EPOLLHUP) ? CURL_CSELECT_ERR : 0);
        curlLibrary().multi_socket_action(multi_, fd, mask, &active);
      }
    }
    settleLocked();
    heard = !heard_.empty();
  }
}
