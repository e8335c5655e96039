#include "platform/net/CurlEngine.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>

namespace {

std::string trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(begin, end - begin));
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
      transfer->listener->curlDidReceiveHeaders(transfer->status, transfer->headerFields);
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
  if (transfer->listener) transfer->listener->curlDidReceiveData(buffer, size * count);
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

CurlConnectionPool::CurlConnectionPool() : share_(curl_share_init()) {
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

CurlConnectionPool::~CurlConnectionPool() { CurlEngine::shared().release(share_); }

CurlTransfer::CurlTransfer(const NSURLRequest& request_, const std::string& peerName, double timeout_,
                           Ref<CurlTransferListener> listener_, Ref<CurlConnectionPool> pool_)
    : request(request_), timeout(timeout_), pool(std::move(pool_)), listener(std::move(listener_)) {
  easy = curl_easy_init();
  if (pool) curl_easy_setopt(easy, CURLOPT_SHARE, pool->handle());
  const NSURL& url = *request.URL();
  std::string address = url.absoluteString();
  if (!peerName.empty() && url.host() != peerName && NSURLIsAddressLiteral(url.host())) {
    // The URL names the address to dial; TLS and Host speak of the peer name.
    auto named = url.URLByReplacingHost(peerName);
    if (named) {
      address = named->absoluteString();
      std::string dial = url.host().find(':') != std::string::npos ? "[" + url.host() + "]" : url.host();
      std::string port = std::to_string(url.effectivePort());
      connectTo = curl_slist_append(nullptr, (peerName + ":" + port + ":" + dial + ":" + port).c_str());
      curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    }
  }
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  // Our verifier judges every chain; curl's own checks would second-guess it.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSSLContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
  // A resumed TLS session skips the verifier, so every connection shakes hands in full.
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (timeout > 0) {
    long seconds = std::max(1L, static_cast<long>(timeout));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
  }
  const std::string& method = request.HTTPMethod();
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || !request.HTTPBody().empty()) {
    body = request.HTTPBody().toString();
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  headers = curl_slist_append(headers, "Expect:");
  // A request asking for compressed answers gets them decoded, as the loading
  // system of the phone does; the request's own header is what goes out.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.hasHTTPHeaderField("Accept-Encoding") ? "" : nullptr);
  // curl would label any body a form; a request that names no type sends none.
  if (body.empty() && !request.hasHTTPHeaderField("Content-Type")) headers = curl_slist_append(headers, "Content-Type:");
  for (const auto& [name, value] : request.allHTTPHeaderFields()) {
    // Header text may not break the request apart.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) continue;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers = curl_slist_append(headers, line.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
}

void CurlTransfer::limitTotalTime(double seconds) {
  totalTimeLimit = seconds > 0 ? seconds : 0;
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min(totalTimeLimit * 1000, 2e9)));
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  curl_slist_free_all(connectTo);
}

CurlEngine& CurlEngine::shared() {
  static CurlEngine* engine = new CurlEngine();  // lives as long as the process
  return *engine;
}

CurlEngine::CurlEngine() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  thread_ = std::thread([this] { run(); });
  thread_.detach();
}

void CurlEngine::add(Ref<CurlTransfer> transfer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.emplace_back(std::move(transfer), true);
  }
  curl_multi_wakeup(multi_);
}

void CurlEngine::remove(const Ref<CurlTransfer>& transfer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.emplace_back(transfer, false);
  }
  curl_multi_wakeup(multi_);
}

void CurlEngine::release(CURLSH* pool) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.push_back(pool);
  }
  curl_multi_wakeup(multi_);
}

void CurlEngine::finish(CURL* easy, CURLcode code) {
  CurlTransfer* raw = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
  auto found = std::find_if(running_.begin(), running_.end(), [&](const auto& t) { return t.get() == raw; });
  if (found == running_.end()) return;
  Ref<CurlTransfer> transfer = *found;
  running_.erase(found);
  curl_multi_remove_handle(multi_, easy);
  auto listener = std::move(transfer->listener);
  if (listener) {
    if (code == CURLE_OK && !transfer->headersDelivered && transfer->status >= 200) {
      transfer->headersDelivered = true;
      listener->curlDidReceiveHeaders(transfer->status, transfer->headerFields);
    }
    listener->curlDidFinish(code, transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code));
  }
}

void CurlEngine::run() {
  pthread_setname_np(pthread_self(), "curl-engine");
  for (;;) {
    std::deque<std::pair<Ref<CurlTransfer>, bool>> commands;
    std::vector<CURLSH*> released;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands.swap(commands_);
      released.swap(released_);
    }
    // The transfers of a released pool are gone, so nothing uses it any more.
    for (CURLSH* pool : released) curl_share_cleanup(pool);
    for (auto& [transfer, add] : commands) {
      if (add) {
        if (running_.insert(transfer).second) curl_multi_add_handle(multi_, transfer->easy);
      } else if (running_.erase(transfer)) {
        curl_multi_remove_handle(multi_, transfer->easy);
        transfer->listener.reset();
      }
    }
    int active = 0;
    curl_multi_perform(multi_, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}
