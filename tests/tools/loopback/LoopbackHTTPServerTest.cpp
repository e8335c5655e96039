#include "tools/loopback/LoopbackHTTPServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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

}  // namespace
