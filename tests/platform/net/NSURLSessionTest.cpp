/*
 * Runs URL sessions against servers on the loopback interface and checks what the client reports
 * as well as what the server received. A test registers routes, starts a task, and pumps the main
 * queue until a completion handler or a recording delegate has seen the end; only then does it
 * look at bodies, errors and event lists. Route handlers run on server threads and outlive a
 * test's locals, so what they share with the test is copied or held by shared pointers to atomics.
 * A hand-written socket server covers the case of an answer that never comes, and the last tests
 * race several threads on one session.
 */
#include "platform/net/NSURLSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

// A port on which nothing listens any more.
int closedLoopbackPort() {
  // The port is copied out before the server is destroyed on return, so a later connect meets a
  // port without a listener and is refused at once.
  LoopbackServer gone;
  return gone.port();
}

// A server on 127.0.0.1 that keeps its connections alive and answers every
// GET with "ok", and that acts on each POST (counting it) and then hangs up
// without a word, as when the answer of a purchase is lost on the way back.
class AnswerDroppingServer {
 public:
  // The socket is bound and listening before the constructor returns, so a client may connect to
  // baseURL() straight away, even if the accepting thread has not run yet.
  AnswerDroppingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    // The zeroed address asked for port 0, which lets the kernel pick a free one; getsockname then
    // writes the chosen port back into the same struct.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        // Taken after accept() so that a connection arriving during destruction has two possible
        // fates: it is in open_ before the destructor walks the list, or it sees stopping_ and is
        // closed here.
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection < 0 || stopping_) {
          if (connection >= 0) ::close(connection);
          return;
        }
        open_.push_back(connection);
        serving_.emplace_back([this, connection] { serve(connection); });
      }
    });
  }
  ~AnswerDroppingServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      // A connection kept alive holds its thread in a read until it ends.
      for (int connection : open_) ::shutdown(connection, SHUT_RDWR);
    }
    ::shutdown(listener_, SHUT_RDWR);
    // The accepting thread is joined first. After that nothing can add to serving_ or open_, so
    // the two loops below need no lock. Descriptors are closed last, when no thread can still be
    // reading from them.
    thread_.join();
    for (std::thread& serving : serving_) serving.join();
    for (int connection : open_) ::close(connection);
    ::close(listener_);
  }
  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int posts() const { return posts_; }

 private:
  // Handles one connection on its own thread: collect bytes up to the blank line that ends the
  // head, read the announced body, then answer a GET and go round again, or count a POST and
  // leave.
  void serve(int connection) {
    // Bytes received but not yet used. One recv may bring half a head or the start of the next
    // request, so leftovers stay here between turns.
    std::string pending;
    char buffer[4096];
    for (;;) {
      const size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        continue;
      }
      const std::string head = pending.substr(0, end);
      size_t bodyLength = 0;
      // The 16 characters skipped are the field's name, colon and space, and stoul stops at the
      // line's end. A GET without the field keeps a body length of 0.
      if (size_t at = head.find("Content-Length: "); at != std::string::npos) bodyLength = std::stoul(head.substr(at + 16));
      // The 4 is the blank line after the head. For a head of 100 bytes and a body of 17, this
      // waits until 121 bytes are there, and the erase below removes the same 121.
      while (pending.size() < end + 4 + bodyLength) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
      }
      pending.erase(0, end + 4 + bodyLength);
      // rfind from position 0 can match only at the start, so this tests for a prefix. Leaving the
      // loop here skips the answer and goes straight to the hang-up.
      if (head.rfind("POST ", 0) == 0) {
        ++posts_;
        break;
      }
      // The Content-Length tells the client where the answer ends, so it need not wait for a close
      // and can keep the connection for its next request.
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    // Hung up, not closed: the descriptor is closed once, by the destructor.
    ::shutdown(connection, SHUT_RDWR);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  // Atomic because the test reads the count through posts() while connection threads may be
  // raising it.
  std::atomic<int> posts_{0};
  std::mutex mutex_;
  // Descriptors stay open until the destructor. If serve() closed its own, the kernel could give
  // the same number to another socket, and the destructor would then shut down the wrong one.
  std::vector<int> open_;
  std::vector<std::thread> serving_;
  std::thread thread_;
};

class NSURLSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.respond("/hello", 200, "hello");
    // The Location is a bare path, so the client has to resolve it against the URL it asked for.
    server.route("/redirect", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/hello");
    });
    // Sends back the method and body as the server parsed them, so a test can see what went over
    // the wire.
    server.route("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.method + " " + request.body, "text/plain");
    });
  }

  // Delegate calls are queued on the main queue, so they are heard only while the test pumps it. A
  // null configuration stands for an ephemeral one.
  Ref<NSURLSession> delegateSession(const Ref<RecordingDelegate>& delegate,
                                    Ref<NSURLSessionConfiguration> configuration = nullptr) {
    return NSURLSession::sessionWithConfiguration(
        configuration ? configuration : NSURLSessionConfiguration::ephemeralSessionConfiguration(), delegate,
        NSOperationQueue::mainQueue());
  }

  ScopedAppHome home;
  LoopbackServer server;
};

TEST_F(NSURLSessionTest, CompletionHandlerGetsBodyResponseAndHeaders) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  auto request = requestFor(server.baseURL() + "/hello");
  // The value comes first and the field's name second, here and in the other calls.
  request.setValueForHTTPHeaderField("yes", "X-Test");
  auto result = fetch(session, request);
  ASSERT_TRUE(result.done);
  EXPECT_EQ(result.error, nullptr);
  EXPECT_EQ(result.body, "hello");
  ASSERT_NE(result.response, nullptr);
  EXPECT_EQ(result.response->statusCode(), 200);
  EXPECT_EQ(result.response->MIMEType(), "text/plain");
  // Five bytes for "hello". The lower-case spelling checks that fields are looked up without
  // regard to case, as HTTP requires.
  EXPECT_EQ(result.response->valueForHTTPHeaderField("content-length"), "5");
  EXPECT_EQ(server.requests().back().header("x-test"), "yes");
}

TEST_F(NSURLSessionTest, MethodsBodiesAndAdditionalHeaders) {
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  configuration->setHTTPAdditionalHeaders({{"X-Extra", "1"}, {"X-Mine", "session"}});
  auto session = NSURLSession::sessionWithConfiguration(configuration);
  auto request = requestFor(server.baseURL() + "/echo");
  request.setHTTPMethod("PUT");
  request.setHTTPBody(Data(std::string_view("payload")));
  // The session sets X-Mine too. The request's value must win, and the different case shows that
  // the two names are treated as one field, not sent twice.
  request.setValueForHTTPHeaderField("request", "x-mine");
  auto result = fetch(session, request);
  EXPECT_EQ(result.body, "PUT payload");
  auto logged = server.requests().back();
  EXPECT_EQ(logged.header("X-Extra"), "1");
  EXPECT_EQ(logged.header("X-Mine"), "request");
}

TEST_F(NSURLSessionTest, HeaderValuesCannotSmuggleLines) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  auto request = requestFor(server.baseURL() + "/hello");
  // Written out as it is, this value would end its own line, and the server would read a second
  // field called X-Injected.
  request.setValueForHTTPHeaderField("a\r\nX-Injected: 1", "X-Value");
  auto result = fetch(session, request);
  // The load still succeeds: a line break in a value does not turn into an error for the caller.
  EXPECT_EQ(result.body, "hello");
  EXPECT_EQ(server.requests().back().header("X-Injected"), "");
}

TEST_F(NSURLSessionTest, DelegateHearsResponseDataAndCompletionInOrder) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = delegateSession(delegate);
  session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"))->resume();
  ASSERT_TRUE(delegate->waitForCompletion());
  // Data has no entry in the list; the recording delegate gathers it in body(), which is checked
  // separately. "will cache" comes after the data and before completion.
  EXPECT_EQ(delegate->events(), (std::vector<std::string>{"response 200", "will cache", "complete"}));
  EXPECT_EQ(delegate->body(), "hello");
}

TEST_F(NSURLSessionTest, LargeBodiesArriveWholeAndInOrder) {
  // Many of curl's pieces, announced by Content-Length or sent in chunks of no
  // announced size; past the most a buffer is sized ahead for, so the body is
  // gathered in several buffers.
  constexpr double kLargeBodyCap = 120;
  std::string large;
  // Counting numbers make a text in which a lost, repeated or swapped piece shows. The loop stops
  // at the first length of at least 41943047 bytes, which is 40 MiB and 7.
  for (int i = 0; large.size() < (40u << 20) + 7; ++i) large += std::to_string(i) + ",";
  server.respond("/announced", 200, large);
  // Both lambdas hold the text by value, because the fixture's server, and this route with it,
  // outlives the local string.
  server.route("/chunked", [large](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [large](size_t offset, httplib::DataSink& sink) {
      if (offset < large.size()) {
        // Pieces are 50000 bytes and the last is what remains. The next call then finds the offset
        // equal to the size and ends the stream.
        sink.write(large.data() + offset, std::min<size_t>(50000, large.size() - offset));
      } else {
        sink.done();
      }
      return true;
    });
  });
  for (const char* path : {"/announced", "/chunked"}) {
    SCOPED_TRACE(path);
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
    auto result = fetch(session, requestFor(server.baseURL() + path), kLargeBodyCap);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.error, nullptr);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 40 MiB.
    EXPECT_TRUE(result.body == large);

    auto delegate = std::make_shared<RecordingDelegate>();
    // The test keeps neither the session nor the task after this statement, so a running load must
    // itself hold on to what it needs until it completes.
    delegateSession(delegate)->dataTaskWithRequest(requestFor(server.baseURL() + path))->resume();
    ASSERT_TRUE(delegate->waitForCompletion(kLargeBodyCap));
    EXPECT_TRUE(delegate->body() == large);
  }
}

TEST_F(NSURLSessionTest, ABodyPastItsLimitEndsTheLoadWithoutBeingReadOn) {
  constexpr uint64_t kLimit = 1 << 20;
  // The streams go on far longer than any socket buffer holds: a client that
  // stopped reading leaves the server unable to write the rest.
  constexpr size_t kStreamLength = 256u << 20;
  // Counts what the server managed to write, which shows from the other side whether the client
  // went on reading.
  auto written = std::make_shared<std::atomic<size_t>>(0);
  // Makes a route handler that streams the given number of bytes in chunks, without announcing a
  // length.
  auto stream = [written](size_t length) {
    return [written, length](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/plain", [written, length](size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(1 << 16, 'x');
        if (offset >= length) {
          sink.done();
          return true;
        }
        // Chunks are 65536 bytes, so a stream of 1 MiB is exactly 16 of them and ends on the
        // limit, with no byte over.
        const size_t piece = std::min(chunk.size(), length - offset);
        // A failed write means the client has gone. Returning false makes the server drop the
        // connection, and the piece is not counted.
        if (!sink.write(chunk.data(), piece)) return false;
        *written += piece;
        return true;
      });
    };
  };
  server.route("/stream-over", stream(kStreamLength));
  server.route("/stream-at", stream(kLimit));
  server.route("/announced-over", [written](const httplib::Request&, httplib::Response& response) {
    // The length goes out as Content-Length, so the client can know from the head alone that the
    // body is too long. The provider's second argument is what is still to be sent.
    response.set_content_provider(kStreamLength, "text/plain", [written](size_t, size_t length, httplib::DataSink& sink) {
      static const std::string chunk(1 << 16, 'x');
      const size_t piece = std::min(chunk.size(), length);
      if (!sink.write(chunk.data(), piece)) return false;
      *written += piece;
      return true;
    });
  });
  server.respond("/announced-at", 200, std::string(kLimit, 'x'));
  struct Case {
    const char* what;
    const char* path;
    bool refused;
  } cases[] = {
      {"a stream past the limit", "/stream-over", true},
      {"a stream of the limit exactly", "/stream-at", false},
      {"an announced length past the limit", "/announced-over", true},
      {"an announced length of the limit exactly", "/announced-at", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a completion handler, which gets the body whole, and with a delegate, which gets it in pieces.
    for (bool withDelegate : {false, true}) {
      SCOPED_TRACE(withDelegate ? "delegate" : "completion handler");
      *written = 0;
      Ref<NSError> error;
      size_t received = 0;
      auto delegate = std::make_shared<RecordingDelegate>();
      auto session = withDelegate ? delegateSession(delegate)
                                  : NSURLSession::sessionWithConfiguration(
                                        NSURLSessionConfiguration::ephemeralSessionConfiguration());
      // The handler runs on the session's queue.
      auto result = std::make_shared<FetchResult>();
      // The handler may run on another thread than the one polling here, so the body, the error
      // and the done flag are written and read under this lock.
      auto mutex = std::make_shared<std::mutex>();
      auto task = withDelegate ? session->dataTaskWithRequest(requestFor(server.baseURL() + c.path))
                               : session->dataTaskWithRequest(requestFor(server.baseURL() + c.path),
                                                              [result, mutex](const Data& data, const Ref<NSURLResponse>&,
                                                                              const Ref<NSError>& error) {
                                                                std::lock_guard<std::mutex> lock(*mutex);
                                                                result->body = data.toString();
                                                                result->error = error;
                                                                result->done = true;
                                                              });
      // Set before resume(), so that the limit holds from the first byte.
      task->setMaximumBodyLength(kLimit);
      task->resume();
      if (withDelegate) {
        ASSERT_TRUE(delegate->waitForCompletion(60));
        received = delegate->body().size();
      } else {
        ASSERT_TRUE(pumpMainUntil(
            [&] {
              std::lock_guard<std::mutex> lock(*mutex);
              return result->done;
            },
            60));
        std::lock_guard<std::mutex> lock(*mutex);
        received = result->body.size();
      }
      // Read from the task because both variants have one; a delegate run fills no FetchResult.
      error = task->error();
      if (!c.refused) {
        EXPECT_EQ(error, nullptr);
        // The limit is inclusive: 1048576 bytes are delivered whole and without an error, and it
        // takes one more to be refused.
        EXPECT_EQ(received, kLimit);
        continue;
      }
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->code(), NSURLErrorDataLengthExceedsMaximum);
      // A delegate may have been given pieces before the limit was passed, so some data is allowed
      // here, but never more than the limit.
      EXPECT_LE(received, kLimit);
      // The server's writes stop once the buffers between them are full.
      EXPECT_LT(written->load(), kStreamLength / 2);
    }
  }
}

TEST_F(NSURLSessionTest, BodiesOfEveryLengthArriveWhole) {
  // Small bodies stay on the heap, larger ones move to pages of their own that
  // grow as the body comes: lengths on both sides of each step arrive intact.
  // Only a hang comes near it: 16 MiB under the thread sanitizer on a loaded machine stays well inside.
  constexpr double kBodyCap = 60;
  // Empty, one byte, exactly 1 MiB, one byte past it, and 16 MiB plus 4097 bytes, which ends one
  // byte into a further 4096-byte block.
  for (size_t length : {size_t{0}, size_t{1}, size_t{1} << 20, (size_t{1} << 20) + 1, (size_t{16} << 20) + 4097}) {
    SCOPED_TRACE(length);
    std::string body(length, '\0');
    // The letters repeat every 26 bytes and shift by one more at each 4096-byte block, so
    // misplaced blocks are noticed. Index 0 gives 'a', index 1 gives 'h', and index 4096 gives
    // 28673 % 26 = 21, which is 'v'.
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    server.respond("/sized", 200, body);
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
    auto result = fetch(session, requestFor(server.baseURL() + "/sized"), kBodyCap);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.error, nullptr);
    EXPECT_EQ(result.body.size(), length);
    EXPECT_TRUE(result.body == body);
  }
}

TEST_F(NSURLSessionTest, ADelegateHearsEachPieceOnceTheServerPauses) {
  // The rest of the body waits until the delegate has the first piece: held
  // until the end, it would never come.
  auto heardFirst = std::make_shared<std::atomic<bool>>(false);
  server.route("/paused", [heardFirst](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [heardFirst](size_t offset, httplib::DataSink& sink) {
      // The provider is called again with the offset reached so far: 0 sends these 6 bytes, 6
      // sends "second", and 12 ends the stream.
      if (offset == 0) return sink.write("first,", 6);
      // Waits at most 2000 times 5 ms, about 10 seconds. A client that holds the first piece back
      // therefore gets "late" and fails the body check instead of hanging the server.
      for (int i = 0; i < 2000 && !*heardFirst; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (offset == 6) return sink.write(*heardFirst ? "second" : "late", *heardFirst ? 6 : 4);
      sink.done();
      return true;
    });
  });
  struct Delegate : RecordingDelegate {
    std::shared_ptr<std::atomic<bool>> heardFirst;
    void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
      // Recorded first and flagged second, so the server goes on only after the first piece is in
      // the delegate's body.
      RecordingDelegate::URLSession(session, task, data);
      *heardFirst = true;
    }
  };
  auto delegate = std::make_shared<Delegate>();
  delegate->heardFirst = heardFirst;
  delegateSession(delegate)->dataTaskWithRequest(requestFor(server.baseURL() + "/paused"))->resume();
  ASSERT_TRUE(delegate->waitForCompletion());
  EXPECT_EQ(delegate->body(), "first,second");
  EXPECT_EQ(delegate->events(), (std::vector<std::string>{"response 200", "will cache", "complete"}));
}

TEST_F(NSURLSessionTest, ADelegateGetsWhatCameBeforeTheConnectionBroke) {
  server.route("/broken", [](const httplib::Request&, httplib::Response& response) {
    // Announces 100000 bytes but sends 5000 before it gives up, so the client can tell that the
    // body was cut short.
    response.set_content_provider(100000, "application/octet-stream",
                                  [](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset > 0) return false;  // drops the connection
                                    return sink.write(std::string(5000, 'b').data(), 5000);
                                  });
  });
  auto delegate = std::make_shared<RecordingDelegate>();
  delegateSession(delegate)->dataTaskWithRequest(requestFor(server.baseURL() + "/broken"))->resume();
  ASSERT_TRUE(delegate->waitForCompletion());
  EXPECT_EQ(delegate->body(), std::string(5000, 'b'));
  // There is no "will cache" between the response and the error: an incomplete body is not offered
  // for caching.
  EXPECT_EQ(delegate->events(),
            (std::vector<std::string>{"response 200", "complete " + std::to_string(NSURLErrorNetworkConnectionLost)}));
}

// A POST whose answer is lost after the server acted on it fails, and is
// never sent again: not on a connection kept alive from an earlier request,
// where a dead connection would tempt the transfer to try once more.
TEST_F(NSURLSessionTest, APostWhoseAnswerIsLostIsSentOnceAndFails) {
  AnswerDroppingServer dropping;
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  // This GET leaves a live connection in the session. Without it the POST would open a new one,
  // and the case of a reused connection would go untested.
  auto warm = fetch(session, requestFor(dropping.baseURL() + "/hello"));
  ASSERT_EQ(warm.body, "ok");
  auto request = requestFor(dropping.baseURL() + "/purchase");
  request.setHTTPMethod("POST");
  request.setHTTPBody(Data(std::string_view(R"({"works_id": "4"})")));
  auto result = fetch(session, request);
  ASSERT_TRUE(result.done);
  ASSERT_NE(result.error, nullptr);
  // Not even a status line came back, so there is no response to hand over beside the error.
  EXPECT_EQ(result.response, nullptr);
  // Counted by the server, since a silent second attempt would not show in the client's result.
  EXPECT_EQ(dropping.posts(), 1);
  // A GET after it still goes, on whatever connection is at hand.
  EXPECT_EQ(fetch(session, requestFor(dropping.baseURL() + "/hello")).body, "ok");
}

TEST_F(NSURLSessionTest, ALoadThatNeverIdlesStillEndsAtTheResourceTimeOut) {
  // A byte every 50 ms for 20 s: never idle long enough for the request time-out.
  server.route("/trickle", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // The offset equals the number of bytes sent, so 400 bytes at 50 ms each make up the 20
      // seconds.
      if (offset >= 400) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return sink.write("x", 1);
    });
  });
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  // The default is seven days: 7 times 86400 seconds.
  EXPECT_EQ(configuration->timeoutIntervalForResource(), 604800.0);
  // Far longer than the resource limit set below, so a time-out within this test can come only
  // from the latter.
  configuration->setTimeoutIntervalForRequest(60);
  configuration->setTimeoutIntervalForResource(0.5);
  auto result = fetch(NSURLSession::sessionWithConfiguration(configuration), requestFor(server.baseURL() + "/trickle"));
  ASSERT_TRUE(result.done);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code(), NSURLErrorTimedOut);
  // About ten bytes fit into half a second, so a full 400 would mean that the load had run to its
  // end.
  EXPECT_LT(result.body.size(), 400u);
}

TEST_F(NSURLSessionTest, RedirectsFollowedOrDeliveredAsTheyAre) {
  for (bool follow : {true, false}) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->followRedirects = follow;
    auto session = delegateSession(delegate);
    auto task = session->dataTaskWithRequest(requestFor(server.baseURL() + "/redirect"));
    task->resume();
    ASSERT_TRUE(delegate->waitForCompletion());
    auto events = delegate->events();
    // Guards the two indexed reads below, which would be out of range if the task had failed
    // early.
    ASSERT_GE(events.size(), 2u);
    // The delegate is asked about the redirect in both runs; its answer decides what comes next.
    EXPECT_EQ(events[0], "redirect 302 /hello");
    // When the redirect is declined, the 302 itself becomes the final response, and the task still
    // completes without an error.
    EXPECT_EQ(events[1], follow ? "response 200" : "response 302");
    EXPECT_EQ(events.back(), "complete");
    EXPECT_EQ(delegate->body(), follow ? "hello" : "");
    // The current request moves on to the new URL only when the redirect is followed.
    EXPECT_EQ(task->currentRequest().URL()->path(), follow ? "/hello" : "/redirect");
  }
}

TEST_F(NSURLSessionTest, ARedirectToAnotherOriginLeavesTheCredentialsAndTheSessionsFieldsBehind) {
  // 127.0.0.2 is loopback too, and stands for another host.
  LoopbackServer other("127.0.0.2");
  LoopbackServer otherPort;
  // The three servers answer alike, so the body cannot tell where a request landed; the log of the
  // expected server does.
  for (auto* landing : {&server, &other, &otherPort}) landing->respond("/landing", 200, "landed");
  struct Case {
    const char* what;
    std::string location;
    LoopbackServer* lands;
    bool keeps;
  };
  // Built after the servers, because the absolute locations contain ports that are known only once
  // they listen.
  const Case cases[] = {
      {"a path on the same origin", "/landing", &server, true},
      {"the same origin spelled out", server.baseURL() + "/landing", &server, true},
      {"another host", other.baseURL("127.0.0.2") + "/landing", &other, false},
      {"another port of the same host", otherPort.baseURL() + "/landing", &otherPort, false},
  };
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  configuration->setHTTPAdditionalHeaders({{"X-Session", "mine"}});
  auto session = NSURLSession::sessionWithConfiguration(configuration);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 302 and 307 differ in how they treat the method, but fields have to be kept or dropped by
    // the same rule for both.
    for (int status : {302, 307}) {
      server.route("/away", [&c, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_header("Location", c.location);
      });
      auto request = requestFor(server.baseURL() + "/away");
      request.setValueForHTTPHeaderField("Bearer token-1", "Authorization");
      request.setValueForHTTPHeaderField("Basic cHJveHk=", "Proxy-Authorization");
      request.setValueForHTTPHeaderField("session=abc", "Cookie");
      request.setValueForHTTPHeaderField("plain", "X-Plain");
      auto result = fetch(session, request);
      ASSERT_EQ(result.error, nullptr);
      EXPECT_EQ(result.body, "landed");
      auto landed = c.lands->requests().back();
      // Checked first, so that the fields below are not read from some earlier request in the log.
      ASSERT_EQ(landed.path, "/landing");
      for (const char* field : {"Authorization", "Proxy-Authorization", "Cookie"})
        EXPECT_EQ(landed.header(field).empty(), !c.keeps) << field;
      // This field comes from the session's configuration, not from the request, and has to be
      // dropped for another origin all the same.
      EXPECT_EQ(landed.header("X-Session"), c.keeps ? "mine" : "");
      // The Host field names the host the request went to.
      EXPECT_NE(landed.header("Host").find(std::to_string(c.lands->port())), std::string::npos);
      // An ordinary field set on the request goes along to wherever the redirect leads.
      EXPECT_EQ(landed.header("X-Plain"), "plain");
    }
  }
  // The first hop had them all.
  EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer token-1");
  EXPECT_EQ(server.requests().front().header("X-Session"), "mine");
}

TEST_F(NSURLSessionTest, EndlessRedirectsFail) {
  server.route("/loop", [](const httplib::Request&, httplib::Response& response) {
    // The route points back at itself, so no answer ever ends the chain; the client's own cap on
    // redirects has to.
    response.status = 307;
    response.set_header("Location", "/loop");
  });
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  auto result = fetch(session, requestFor(server.baseURL() + "/loop"));
  ASSERT_NE(result.error, nullptr);
  EXPECT_EQ(result.error->code(), NSURLErrorHTTPTooManyRedirects);
}

TEST_F(NSURLSessionTest, FailuresCarryURLErrors) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  int closedPort = closedLoopbackPort();
  struct Case {
    std::string url;
    int64_t code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", NSURLErrorCannotConnectToHost},
      {"ftp://127.0.0.1/file", NSURLErrorUnsupportedURL},
      {"file:///etc/passwd", NSURLErrorBadURL},
  };
  // One session serves the three cases, so a failed load must not spoil the session for the next
  // one.
  for (const auto& c : cases) {
    auto result = fetch(session, requestFor(c.url));
    ASSERT_TRUE(result.done) << c.url;
    ASSERT_NE(result.error, nullptr) << c.url;
    EXPECT_EQ(result.error->code(), c.code) << c.url;
  }
}

TEST_F(NSURLSessionTest, CancelledTasksCompleteOnceAsCancelled) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = delegateSession(delegate);
  auto task = session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"));
  // The task was never resumed, yet cancelling must still bring a completion, or whoever waits for
  // it would wait for ever.
  task->cancel();
  ASSERT_TRUE(delegate->waitForCompletion());
  // -999 is NSURLErrorCancelled. Nothing stands before it, as no load took place.
  EXPECT_EQ(delegate->events(), std::vector<std::string>{"complete -999"});
  EXPECT_EQ(task->state(), NSURLSessionTaskState::Completed);
  // Resuming a completed task has to do nothing. The queue is pumped until idle so that a stray
  // second completion would have arrived before the count is checked.
  task->resume();
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->events().size(), 1u);
}

TEST_F(NSURLSessionTest, ResponseCancelledByTheDelegateStopsTheTask) {
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->cancelResponse = true;
  auto session = delegateSession(delegate);
  session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"))->resume();
  ASSERT_TRUE(delegate->waitForCompletion());
  // The delegate said no when it was shown the response, so neither data nor "will cache" follows,
  // and the task ends as cancelled.
  EXPECT_EQ(delegate->events(), (std::vector<std::string>{"response 200", "complete -999"}));
  EXPECT_EQ(delegate->body(), "");
}

TEST_F(NSURLSessionTest, InvalidatedSessionLetsItsDelegateGo) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // Watches the delegate without keeping it alive, so that its release can be seen at the end.
  Weak<RecordingDelegate> weak = delegate;
  auto session = delegateSession(delegate);
  session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"))->resume();
  // Called while the load may still be running. That task is allowed to finish, and the
  // invalidation is reported after it.
  session->finishTasksAndInvalidate();
  ASSERT_TRUE(pumpMainUntil([&] { return session->isInvalidated(); }));
  ASSERT_TRUE(pumpMainUntil([&] {
    const std::vector<std::string> events = delegate->events();
    return !events.empty() && events.back() == "invalid";
  }));
  // The response was still delivered, so invalidating did not cut the running task short.
  EXPECT_EQ(delegate->events().front(), "response 200");
  EXPECT_EQ(delegate->events().back(), "invalid");
  // Gives up the test's own reference. Calls still queued may hold another, so the queue is
  // drained before the weak one is checked.
  delegate.reset();
  pumpMainUntilIdle();
  EXPECT_TRUE(weak.expired());
  // The session object is still held here, but once invalidated it must not load anything more.
  auto late = fetch(session, requestFor(server.baseURL() + "/hello"));
  EXPECT_EQ(late.response, nullptr);
}

TEST_F(NSURLSessionTest, ManyConcurrentTasksAllComplete) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  auto count = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 50; ++i)
    session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"),
                                 [count](const Data& data, const Ref<NSURLResponse>&, const Ref<NSError>& error) {
                                   // Only good loads are counted, so a single failure keeps the
                                   // total under 50, the wait runs out, and the message shows how
                                   // many arrived.
                                   if (!error && data.toString() == "hello") ++*count;
                                 })
        ->resume();
  ASSERT_TRUE(pumpMainUntil([&] { return count->load() == 50; })) << count->load();
}

// Set only around a call to resume(), and separate for each thread. A handler that reads true is
// therefore running inside resume(), on that caller's own stack.
thread_local bool tResuming = false;

// A request may go out on the thread that resumes its task; what it reports
// still arrives on the delegate queue, after resume() returned.
TEST_F(NSURLSessionTest, StartsFromManyThreadsReportOnTheDelegateQueue) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  int closedPort = closedLoopbackPort();
  // The first three counters and `other` split the completions between them, so their sum is the
  // number of handlers run. offQueue is counted on the side and may overlap with them.
  struct Tally {
    std::atomic<int> hello{0}, refused{0}, cancelled{0}, offQueue{0}, other{0};
  };
  auto tally = std::make_shared<Tally>();
  auto handler = [tally, session](const Data& data, const Ref<NSURLResponse>&, const Ref<NSError>& error) {
    // Tested before the outcome is counted, so that by the time the sum is complete a call in the
    // wrong place has been noted too.
    if (NSOperationQueue::currentQueue() != session->delegateQueue() || tResuming) ++tally->offQueue;
    if (!error && data.toString() == "hello")
      ++tally->hello;
    else if (error && error->code() == NSURLErrorCannotConnectToHost)
      ++tally->refused;
    else if (error && error->code() == NSURLErrorCancelled)
      ++tally->cancelled;
    else
      ++tally->other;
  };
  constexpr int kThreads = 8, kRounds = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"), handler)->resume();
        // Refused at once, yet not reported from inside resume().
        auto refused = session->dataTaskWithRequest(requestFor("http://127.0.0.1:" + std::to_string(closedPort) + "/"),
                                                    handler);
        tResuming = true;
        refused->resume();
        tResuming = false;
        auto cancelled = session->dataTaskWithRequest(requestFor(server.baseURL() + "/hello"), handler);
        cancelled->resume();
        // Yielding in every second round, offset by the thread's number, varies how far a load has
        // come when its cancel arrives.
        if ((i + t) % 2) std::this_thread::yield();
        cancelled->cancel();
      }
    });
  }
  // Once the threads are joined no further task can be started, so the total waited for below is
  // final.
  for (auto& thread : threads) thread.join();
  // 8 threads times 20 rounds make 160 tasks of each of the three kinds, 480 completions in all.
  constexpr int kEach = kThreads * kRounds;
  ASSERT_TRUE(pumpMainUntil([&] { return tally->hello + tally->refused + tally->cancelled + tally->other == 3 * kEach; }))
      << tally->hello << " " << tally->refused << " " << tally->cancelled << " " << tally->other;
  // A cancel may come after its load already ended well.
  EXPECT_EQ(tally->hello + tally->cancelled, 2 * kEach);
  // The 160 tasks that nobody cancels must succeed. Those that are cancelled may add up to 160
  // more, depending on who was faster.
  EXPECT_GE(tally->hello, kEach);
  EXPECT_EQ(tally->refused, kEach);
  EXPECT_EQ(tally->other, 0);
  EXPECT_EQ(tally->offQueue, 0);
}

// A task cancelled on one thread while another resumes it (an image view let
// go as its load starts): it completes once, and nothing starts without its session.
TEST_F(NSURLSessionTest, ACancelRacingTheResumeCompletesTheTaskOnce) {
  auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
  // Nothing listens there, so a load that gets past its cancel still ends quickly, with a refusal.
  // The handler counts completions whatever the error is.
  const std::string url = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/";
  constexpr int kTasks = 300;
  // Sized once and never grown, since atomics cannot be moved. Shared with the handlers, which may
  // outlast this function if a wait fails.
  auto completions = std::make_shared<std::vector<std::atomic<int>>>(kTasks);
  std::vector<Ref<NSURLSessionDataTask>> tasks;
  for (int i = 0; i < kTasks; ++i)
    tasks.push_back(session->dataTaskWithRequest(
        requestFor(url), [completions, i](const Data&, const Ref<NSURLResponse>&, const Ref<NSError>&) {
          ++(*completions)[size_t(i)];
        }));
  // The index of the task being raced. The resuming thread waits until it reaches i, so both
  // threads turn to the same task at nearly the same moment.
  std::atomic<int> next{0};
  std::thread resumer([&] {
    for (int i = 0; i < kTasks; ++i) {
      while (next.load() < i) std::this_thread::yield();
      tasks[size_t(i)]->resume();
    }
  });
  for (int i = 0; i < kTasks; ++i) {
    // Lets the other thread resume task i, which is then cancelled just below.
    next = i;
    // Two turns in three give way first and the third cancels at once, so that both orders of
    // resume and cancel get their chance.
    if (i % 3) std::this_thread::yield();
    tasks[size_t(i)]->cancel();
  }
  // From here on each task has had both its resume and its cancel, and nothing new can begin.
  resumer.join();
  // Waits for at least one completion of each task. A wait for exactly one could not tell that a
  // second was still to come.
  ASSERT_TRUE(pumpMainUntil([&] {
    return std::all_of(completions->begin(), completions->end(), [](const std::atomic<int>& n) { return n > 0; });
  }));
  // Lets any second completion still in the queue run before the counts are compared with 1.
  pumpMainUntilIdle();
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ((*completions)[size_t(i)], 1) << "task " << i;
  for (const auto& task : tasks) EXPECT_EQ(task->state(), NSURLSessionTaskState::Completed);
}

}  // namespace
