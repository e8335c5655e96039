#include "tools/loopback/LoopbackHTTPServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestCertificateAuthority.h"

namespace {

// A handler that keeps its request open until the test lets it answer.
struct HeldRequest {
  std::mutex mutex;
  std::condition_variable changed;
  int localPort = -1, remotePort = -1;
  bool released = false;

  void handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex);
    localPort = request.local_port;
    remotePort = request.remote_port;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    response.set_content("late", "text/plain");
  }
  void waitForRequest() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return remotePort != -1; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

int connectTo(int port) {
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    return -1;
  }
  return client;
}

// Sends `request` and reads until the server closes the connection.
std::string exchange(int client, const std::string& request) {
  ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  return answer;
}

const httplib::Server::Handler kHello = [](const httplib::Request&, httplib::Response& response) {
  response.set_content("hello", "text/plain");
};

TEST(LoopbackHTTPServer, AHandlerSeesWhenItsClientHangsUp) {
  HeldRequest held;
  LoopbackHTTPServer server([&](const httplib::Request& request, httplib::Response& response) {
    held.handle(request, response);
  });
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char request[] = "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(client, request, std::strlen(request), 0), static_cast<ssize_t>(std::strlen(request)));
  held.waitForRequest();

  EXPECT_FALSE(loopbackClientHasGone(held.localPort, held.remotePort));
  // Another pair of ports names no connection of this process.
  EXPECT_TRUE(loopbackClientHasGone(held.localPort, held.remotePort == 1 ? 2 : 1));

  ::close(client);
  // The kernel hands the hang-up over on its own time: wait for it, with a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!loopbackClientHasGone(held.localPort, held.remotePort) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_TRUE(loopbackClientHasGone(held.localPort, held.remotePort));
  held.release();
}

// A client on a busy machine may stall for seconds between its connect and its
// first bytes, plain or TLS; the connection used to be dropped after one or two.
TEST(LoopbackHTTPServer, AClientThatPausesBeforeItsFirstBytesIsAnswered) {
  const std::string request = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  {
    LoopbackHTTPServer server(kHello);
    int client = connectTo(server.port());
    ASSERT_GE(client, 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_NE(exchange(client, request).find("\r\n\r\nhello"), std::string::npos);
    ::close(client);
  }
  TempDir dir;
  TestCertificateAuthority authority(dir.path());
  const auto& leaf = authority.leafFor("localhost");
  LoopbackHTTPServer server(kHello, leaf.certificatePath, leaf.keyPath);
  int client = connectTo(server.port());
  ASSERT_GE(client, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, client);
  ASSERT_EQ(SSL_connect(ssl), 1);
  ASSERT_EQ(SSL_write(ssl, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  std::string answer;
  char buffer[4096];
  for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  EXPECT_NE(answer.find("\r\n\r\nhello"), std::string::npos) << answer;
  SSL_free(ssl);
  SSL_CTX_free(context);
  ::close(client);
}

// Stopping waits for the answer under way, not for a silent or idle
// connection's keep-alive (an hour here: the test would hang).
TEST(LoopbackHTTPServer, StoppingFinishesTheAnswerUnderWayAndWaitsForNoIdleConnection) {
  HeldRequest held;
  LoopbackHTTPServer server([&](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/held") held.handle(request, response);
    else kHello(request, response);
  });
  server.server().set_keep_alive_timeout(3600);
  server.server().set_read_timeout(3600, 0);

  int idle = connectTo(server.port());
  ASSERT_GE(idle, 0);
  const std::string first = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(idle, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
  std::string answer;
  char buffer[4096];
  while (answer.find("hello") == std::string::npos) {
    ssize_t n = ::recv(idle, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    answer.append(buffer, static_cast<size_t>(n));
  }
  int silent = connectTo(server.port());
  ASSERT_GE(silent, 0);
  int waiting = connectTo(server.port());
  ASSERT_GE(waiting, 0);
  const std::string heldRequest = "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(waiting, heldRequest.data(), heldRequest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(heldRequest.size()));
  held.waitForRequest();

  std::thread stopper([&] { server.stop(); });
  // Once nothing more is accepted, the held request may answer.
  for (int probe; (probe = connectTo(server.port())) >= 0;) {
    ::close(probe);
    std::this_thread::yield();
  }
  held.release();
  std::string late;
  for (ssize_t n; (n = ::recv(waiting, buffer, sizeof buffer, 0)) > 0;) late.append(buffer, static_cast<size_t>(n));
  EXPECT_NE(late.find("\r\n\r\nlate"), std::string::npos) << late;
  stopper.join();
  for (int fd : {idle, silent, waiting}) ::close(fd);
}

// Sends `bytes` one at a time, each once the server has answered nothing for
// `pace`, until they are all sent or the server answers or closes. What the
// server sent back, and how many bytes went.
std::pair<std::string, size_t> trickle(int client, const std::string& bytes, std::chrono::milliseconds pace) {
  std::string answer;
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (::send(client, bytes.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
    ++sent;
    pollfd watched{client, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(pace.count())) > 0) break;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  return {answer, sent};
}

// The header has a time of its own however often its bytes come: a byte every
// tenth of a second never meets the read limit of 10 s.
TEST(LoopbackHTTPServer, AHeaderThatComesAByteAtATimeIsCutAtItsDeadline) {
  LoopbackHTTPServer server(kHello);
  server.setHeaderDeadline(std::chrono::milliseconds(1500));
  const std::string header = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'x') + "\r\n\r\n";

  int first = connectTo(server.port());
  ASSERT_GE(first, 0);
  auto [answer, sent] = trickle(first, header, std::chrono::milliseconds(100));
  EXPECT_LT(sent, header.size());
  EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
  ::close(first);

  // The next request of a kept connection has as long after the answer before.
  int kept = connectTo(server.port());
  ASSERT_GE(kept, 0);
  const std::string quick = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(kept, quick.data(), quick.size(), MSG_NOSIGNAL), static_cast<ssize_t>(quick.size()));
  std::string hello;
  char buffer[4096];
  while (hello.find("hello") == std::string::npos) {
    ssize_t n = ::recv(kept, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    hello.append(buffer, static_cast<size_t>(n));
  }
  std::tie(answer, sent) = trickle(kept, header, std::chrono::milliseconds(100));
  EXPECT_LT(sent, header.size());
  EXPECT_EQ(answer.find("hello"), std::string::npos) << answer;
  ::close(kept);
}

// Thousands of clients that send their headers a byte at a time, and a
// hundred that hold bodies of 8 MiB open half sent, leave the server answering
// anyone else; bodies past the budget are refused with 503 before they are read.
TEST(LoopbackHTTPServer, SlowHeadersAndHeldBodiesLeaveItAnswering) {
  constexpr int kSlowHeaders = 4200;
  constexpr int kHeldBodies = 100;
  constexpr size_t kBody = 8u << 20;
  // Each connection is a descriptor on each side.
  const rlim_t needed = 2 * (kSlowHeaders + kHeldBodies) + 256;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < needed) {
    if (files.rlim_max < needed) GTEST_SKIP() << "the descriptor limit is below " << needed;
    files.rlim_cur = needed;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  LoopbackHTTPServer server(kHello);
  server.limitBodies(kBody, LoopbackHTTPServer::kBodyBudget);

  std::vector<int> slow;
  for (int i = 0; i < kSlowHeaders; ++i) {
    slow.push_back(connectTo(server.port()));
    ASSERT_GE(slow.back(), 0) << "connection " << i;
  }
  const std::string start = "GET /slow HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (size_t byte = 0; byte < 3; ++byte)
    for (int client : slow) ASSERT_EQ(::send(client, &start[byte], 1, MSG_NOSIGNAL), 1);

  const std::string upload = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(kBody) +
                             "\r\n\r\n" + std::string(1u << 20, 'b');
  std::vector<int> held;
  for (int i = 0; i < kHeldBodies; ++i) {
    held.push_back(connectTo(server.port()));
    ASSERT_GE(held.back(), 0);
    ASSERT_EQ(::send(held.back(), upload.data(), upload.size(), MSG_NOSIGNAL), static_cast<ssize_t>(upload.size()));
  }
  // Those past the budget hear so, the others wait for the rest of their bodies.
  const size_t admitted = LoopbackHTTPServer::kBodyBudget / kBody;
  std::vector<std::string> answers(kHeldBodies);
  auto refused = [&] {
    size_t count = 0;
    for (const auto& answer : answers) count += answer.rfind("HTTP/1.1 503", 0) == 0;
    return count;
  };
  while (refused() < kHeldBodies - admitted) {
    std::vector<pollfd> watched;
    for (int client : held) watched.push_back({client, POLLIN, 0});
    ASSERT_GT(::poll(watched.data(), watched.size(), 30'000), 0) << refused() << " refused";
    for (size_t i = 0; i < watched.size(); ++i) {
      if (!(watched[i].revents & POLLIN)) continue;
      char buffer[4096];
      const ssize_t n = ::recv(held[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) answers[i].append(buffer, static_cast<size_t>(n));
    }
  }

  int client = connectTo(server.port());
  ASSERT_GE(client, 0);
  const timeval patience{30, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const std::string request = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  EXPECT_NE(exchange(client, request).find("\r\n\r\nhello"), std::string::npos);
  ::close(client);

  for (int fd : slow) ::close(fd);
  for (int fd : held) ::close(fd);
}

// A port another server listens on is refused, never shared; once that server
// is gone the port is taken again at once.
TEST(LoopbackHTTPServer, APortInUseIsRefusedAndFreeAgainOnceItsServerStopped) {
  auto first = std::make_unique<LoopbackHTTPServer>(kHello);
  const int port = first->port();
  try {
    LoopbackHTTPServer second(kHello, port);
    ADD_FAILURE() << "a second server took port " << port;
  } catch (const LoopbackPortInUse& refused) {
    EXPECT_EQ(std::string(refused.what()), "port " + std::to_string(port) + " is in use");
  }
  // A connection made since reaches the first server, and is answered.
  const int client = connectTo(port);
  ASSERT_GE(client, 0);
  EXPECT_NE(exchange(client, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").find("hello"),
            std::string::npos);
  ::close(client);
  first.reset();
  LoopbackHTTPServer again(kHello, port);
  EXPECT_EQ(again.port(), port);
}

}  // namespace
