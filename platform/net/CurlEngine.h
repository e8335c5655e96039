#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/NSURLRequest.h"
#include "platform/security/SecTrust.h"

// What one curl transfer reports, called on the engine's thread.
class CurlTransferListener {
 public:
  virtual ~CurlTransferListener() = default;
  // The final header block (1xx blocks are skipped); false ends the transfer in an error.
  virtual bool curlDidReceiveHeaders(int64_t status, NSHTTPHeaderFields headers) = 0;
  // False when the bytes cannot be kept: the transfer then ends in an error.
  virtual bool curlDidReceiveData(const char* bytes, size_t length) = 0;
  virtual void curlDidFinish(CURLcode code, const std::string& message) = 0;
  // The server's chain, leaf first; true lets the handshake go on. May block.
  virtual bool curlShouldTrust(std::vector<Ref<SecCertificate>> chain) = 0;
  // After headers or data: the engine has read all it could for now, a good
  // moment to hand on what was gathered in one piece.
  virtual void curlWillWait() {}
};

// A pool of connections of its own, for transfers whose server trust is judged
// differently from the default. Freed on the engine's thread.
class CurlConnectionPool {
 public:
  CurlConnectionPool();
  ~CurlConnectionPool();
  CurlConnectionPool(const CurlConnectionPool&) = delete;
  CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;
  CURLSH* handle() const { return share_; }

 private:
  CURLSH* share_;
};

// One easy handle: what to load, and where it reports. Without a pool the
// transfer shares the process's connections.
struct CurlTransfer {
  CurlTransfer(const NSURLRequest& request, const std::string& peerName, double timeout,
               Ref<CurlTransferListener> listener, Ref<CurlConnectionPool> pool = nullptr);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;
  // Fails the transfer with a time-out once it took that long in all; 0 sets no limit.
  void limitTotalTime(double seconds);

  const NSURLRequest request;
  const double timeout;
  double totalTimeLimit = 0;
  const Ref<CurlConnectionPool> pool;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connectTo = nullptr;
  std::string body;
  Ref<CurlTransferListener> listener;  // dropped when the transfer ends
  // Header parsing.
  int64_t status = 0;
  NSHTTPHeaderFields headerFields;
  bool headersDelivered = false;
  bool trustRejected = false;
  std::atomic<bool> removed{false};
  bool heard = false;  // reported since the engine last waited
  bool bodyBegan = false;  // some of the body came
  char errorBuffer[CURL_ERROR_SIZE] = {0};
};

// The process's one curl multi handle and the thread that waits on its sockets,
// so that every session shares keep-alive connections. Whoever holds the engine
// drives curl: the thread that waits, or a caller starting a transfer while the
// engine is idle, which sends the request at once instead of waking the thread
// first (a wake-up costs more than a small request on a loaded machine).
class CurlEngine {
 public:
  static CurlEngine& shared();
  void add(Ref<CurlTransfer> transfer);
  // Stops a transfer that has not finished; it reports nothing more. A transfer
  // stopped before it was added never starts.
  void remove(const Ref<CurlTransfer>& transfer);
  // Cleans a pool up once no transfer uses it.
  void release(CURLSH* pool);
  // From a transfer's callbacks: it has news to hand on before the engine waits.
  void transferReported(CurlTransfer* transfer);
  // From a transfer's data callback: its body is under way.
  void transferReceivedData(CurlTransfer* transfer);
  // Transfers added and not yet ended (their end handed on), or still to be added.
  size_t transfersInFlight();
  // Those of them whose body began, when no transfer has received anything
  // for `seconds`: a server holding them part-way; else 0.
  size_t transfersStalled(double seconds);

 private:
  struct Command {
    Ref<CurlTransfer> transfer;
    bool add = false;
    CURLSH* pool = nullptr;
  };

  CurlEngine();
  void run();
  // Queues work for whoever drives next, waking the waiting thread.
  void post(Command command);
  // With the engine held: runs queued commands, due timers and finished
  // transfers until nothing is left, then sets the timer curl asked for.
  void settleLocked();
  void applyLocked(Command& command);
  void finishLocked(CURL* easy, CURLcode code);
  void tellHeardLocked();
  void watchSocket(curl_socket_t socket, int what);
  void setTimer(long milliseconds);
  static int onSocket(CURL*, curl_socket_t socket, int what, void* engine, void*);
  static int onTimer(CURLM*, long milliseconds, void* engine);

  CURLM* multi_;
  int epoll_ = -1;
  int timer_ = -1;  // timerfd: curl's next time-out
  int wake_ = -1;   // eventfd: queued commands
  std::mutex engineMutex_;  // held by whoever drives curl
  bool timeoutDue_ = false;
  std::unordered_map<CurlTransfer*, Ref<CurlTransfer>> running_;
  // running_'s size, readable without the engine; lowered only once an ended
  // transfer's listener has heard the end.
  std::atomic<size_t> runningCount_{0};
  // Running transfers whose body began, and when any last received a byte
  // (steady clock, nanoseconds).
  std::atomic<size_t> bodiesUnderWay_{0};
  std::atomic<int64_t> lastDataTime_{0};
  std::vector<CurlTransfer*> heard_;
  std::mutex commandsMutex_;
  std::vector<Command> commands_;
  std::thread thread_;
};
