#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Ref.h"
#include "platform/net/NSURLRequest.h"
#include "platform/security/SecTrust.h"

// What one curl transfer reports, called on the engine's thread.
class CurlTransferListener {
 public:
  virtual ~CurlTransferListener() = default;
  // The final header block (1xx blocks are skipped).
  virtual void curlDidReceiveHeaders(int64_t status, NSHTTPHeaderFields headers) = 0;
  virtual void curlDidReceiveData(const char* bytes, size_t length) = 0;
  virtual void curlDidFinish(CURLcode code, const std::string& message) = 0;
  // The server's chain, leaf first; true lets the handshake go on. May block.
  virtual bool curlShouldTrust(std::vector<Ref<SecCertificate>> chain) = 0;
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
  char errorBuffer[CURL_ERROR_SIZE] = {0};
};

// The process's one curl multi handle and the thread that drives it, so that
// every session shares keep-alive connections.
class CurlEngine {
 public:
  static CurlEngine& shared();
  void add(Ref<CurlTransfer> transfer);
  // Stops a transfer that has not finished; it reports nothing more.
  void remove(const Ref<CurlTransfer>& transfer);
  // Cleans a pool up on the engine's thread.
  void release(CURLSH* pool);

 private:
  CurlEngine();
  void run();
  void finish(CURL* easy, CURLcode code);

  CURLM* multi_;
  std::mutex mutex_;
  std::deque<std::pair<Ref<CurlTransfer>, bool>> commands_;  // (transfer, add)
  std::vector<CURLSH*> released_;
  std::set<Ref<CurlTransfer>> running_;                     // engine thread only
  std::thread thread_;
};
