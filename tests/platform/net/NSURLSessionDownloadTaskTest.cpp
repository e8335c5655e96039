/*
 * Downloads from a loopback server that can cut a reply short, hold it midway or change the file
 * between requests, and checks that resuming ends with exactly the server's bytes. A test sets the
 * server's state, starts a download through the manager and pumps the main loop until the
 * completion handler has filled an outcome. A broken or cancelled outcome may carry resume data,
 * which the next run passes back in. The server's handlers run on other threads, so they share
 * state with the test under a mutex or through atomics.
 */
#include "platform/net/NSURLSessionDownloadTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "platform/foundation/NSFileManager.h"
#include "platform/net/HTTPSessionManager.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/LoopbackByteRanges.h"

namespace {

// The same seed gives the same bytes. The contents do not repeat in short blocks, so a piece
// written at the wrong offset shows up in a comparison.
std::shared_ptr<const std::string> makeBody(size_t size, unsigned seed) {
  std::string body(size, '\0');
  uint32_t state = seed;
  for (auto& byte : body) {
    // Unsigned 32-bit arithmetic wraps by definition, which the generator relies on. The top byte
    // is taken because the low bits of such a generator repeat after few steps.
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return std::make_shared<const std::string>(std::move(body));
}

struct DownloadOutcome {
  bool done = false;
  Ref<NSURLResponse> response;
  Ref<NSError> error;
  std::string fileContents;  // what the finished file held
  bool finishedCalled = false;
  int64_t lastWritten = 0;
  int64_t lastExpected = 0;
  // Gives 0 when there was no response or it was not HTTP.
  int64_t status() const {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    return http ? http->statusCode() : 0;
  }
  // Empty when the download had no error, when the error holds no such entry, or when the entry is
  // not data.
  std::optional<Data> resumeData() const {
    const Value* data = error ? error->userInfo().find(NSURLSessionDownloadTaskResumeData) : nullptr;
    if (!data || !data->isData()) return std::nullopt;
    return data->data();
  }
};

class NSURLSessionDownloadTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/file", [this](const httplib::Request& request, httplib::Response& response) {
      std::shared_ptr<const std::string> body;
      std::string etag;
      uint64_t drop;
      {
        // A test may swap the body and tag between requests, so each request takes its own
        // snapshot. The shared pointer keeps the old body alive while it is still being sent.
        std::lock_guard lock(mutex);
        body = this->body;
        etag = this->etag;
        drop = dropAfter;
      }
      serveByteRanges(request, response, body, etag, drop);
      if (!gated) return;
      // The first 256 KiB go out; the rest waits for the test's word.
      auto provider = response.content_provider_;
      response.content_provider_ = [this, provider](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= 256 * 1024) {
          std::unique_lock lock(mutex);
          // The time limit lets the server's thread go on even if a test ends early and never
          // opens the gate.
          opened.wait_for(lock, std::chrono::seconds(10), [this] { return !gated; });
        }
        // Capping each call at 262144 bytes brings the provider back for the rest. Otherwise a
        // single call at offset 0 could send the whole body before the gate is looked at.
        return provider(offset, std::min<size_t>(length, 256 * 1024), sink);
      };
    });
    manager = HTTPSessionManager::managerWithBaseURL(nullptr, NSURLSessionConfiguration::ephemeralSessionConfiguration());
    manager->setResponseSerializer(HTTPResponseSerializer::serializer());
  }

  void openGate() {
    // The flag is atomic, but it is changed under the mutex so that a waiter cannot check it, miss
    // the notification and then sleep.
    std::lock_guard lock(mutex);
    gated = false;
    opened.notify_all();
  }

  // Only starts the task; the caller has to pump the main loop. The callbacks share ownership of
  // the outcome, so it stays valid however late they run.
  std::shared_ptr<DownloadOutcome> start(const std::optional<Data>& resumeData,
                                 std::function<void(DownloadOutcome&)> onProgress = nullptr) {
    auto outcome = std::make_shared<DownloadOutcome>();
    auto progress = [outcome, onProgress](int64_t written, int64_t expected) {
      outcome->lastWritten = written;
      outcome->lastExpected = expected;
      if (onProgress) onProgress(*outcome);
    };
    auto finished = [outcome](const Ref<NSURLResponse>&, const std::string& location) {
      outcome->finishedCalled = true;
      // The file is read inside the handler because it is not kept once the handler has returned.
      outcome->fileContents = readTextFile(location);
    };
    auto completion = [outcome](const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
      outcome->done = true;
      outcome->response = response;
      outcome->error = error;
    };
    Ref<NSURLSessionDownloadTask> task;
    if (resumeData) {
      task = manager->downloadTaskWithResumeData(*resumeData, progress, finished, completion);
    } else {
      NSURLRequest request(NSURL::URLWithString(server.baseURL() + "/file"));
      task = manager->downloadTaskWithRequest(request, progress, finished, completion);
    }
    // Set before resume() so that a progress callback can already cancel the task through it.
    current = task;
    task->resume();
    return outcome;
  }

  DownloadOutcome run(const std::optional<Data>& resumeData = std::nullopt) {
    auto outcome = start(resumeData);
    EXPECT_TRUE(pumpMainUntil([&] { return outcome->done; }));
    return *outcome;
  }

  // One entry for each request in order of arrival, with an empty string where no Range header was
  // sent.
  std::vector<std::string> rangesAsked() const {
    std::vector<std::string> ranges;
    for (const auto& request : server.requests()) ranges.push_back(request.header("Range"));
    return ranges;
  }

  ScopedAppHome home;
  LoopbackServer server;
  Ref<HTTPSessionManager> manager;
  Ref<NSURLSessionDownloadTask> current;
  std::mutex mutex;
  std::condition_variable opened;
  std::shared_ptr<const std::string> body = makeBody(1 << 20, 1);
  std::string etag = "\"v1\"";
  std::atomic<uint64_t> dropAfter{0};  // set by the test, read by the server's threads
  std::atomic<bool> gated{false};  // set by the test, read by the server's threads
};

TEST_F(NSURLSessionDownloadTaskTest, WritesTheWholeBodyToAFileHandedOverOnce) {
  DownloadOutcome outcome = run();
  ASSERT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.finishedCalled);
  EXPECT_EQ(outcome.fileContents, *body);
  EXPECT_EQ(outcome.lastWritten, int64_t(body->size()));
  EXPECT_EQ(outcome.lastExpected, int64_t(body->size()));
  // The file was the handler's; what it left is gone.
  EXPECT_TRUE(NSFileManager::defaultManager()
                  ->contentsOfDirectoryAtPath(NSURLSessionDownloadTask::downloadDirectory())
                  .empty());
}

TEST_F(NSURLSessionDownloadTaskTest, ACancelYieldsResumeDataAndTheResumeEndsWithTheServersBytes) {
  gated = true;
  auto outcome = start(std::nullopt, [this](DownloadOutcome& seen) {
    // The server holds back everything past 262144 bytes, so the cancel always lands in the middle
    // of the 1048576-byte body.
    if (seen.lastWritten >= 256 * 1024) current->cancelByProducingResumeData();
  });
  ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
  // Releases the waiting server thread, and leaves the next request without a gate.
  openGate();
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), NSURLErrorCancelled);
  EXPECT_FALSE(outcome->finishedCalled);
  auto resumeData = outcome->resumeData();
  ASSERT_TRUE(resumeData);
  auto record = NSURLSessionDownloadTask::resumeRecordWithData(*resumeData);
  ASSERT_TRUE(record);
  EXPECT_GE(record->bytes, 256 * 1024);
  EXPECT_EQ(record->validator, etag);

  DownloadOutcome resumed = run(resumeData);
  ASSERT_FALSE(resumed.error);
  EXPECT_EQ(resumed.status(), 206);
  EXPECT_EQ(resumed.fileContents, *body);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // With 262144 bytes on file this asks for "bytes=262144-". If-Range ties the request to the old
  // tag, so the server sends the remainder only while the file is unchanged.
  EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(record->bytes) + "-");
  EXPECT_EQ(requests[1].header("If-Range"), etag);
}

TEST_F(NSURLSessionDownloadTaskTest, APlainCancelKeepsNothing) {
  gated = true;
  auto outcome = start(std::nullopt, [this](DownloadOutcome& seen) {
    if (seen.lastWritten >= 256 * 1024) current->cancel();
  });
  ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
  openGate();
  // Unlike the cancel that produces resume data, this one leaves neither a record in the error nor
  // a partial file in the directory.
  EXPECT_FALSE(outcome->resumeData());
  EXPECT_TRUE(NSFileManager::defaultManager()
                  ->contentsOfDirectoryAtPath(NSURLSessionDownloadTask::downloadDirectory())
                  .empty());
}

TEST_F(NSURLSessionDownloadTaskTest, AChangedValidatorStartsTheFileOver) {
  dropAfter = 300 * 1000;
  DownloadOutcome broken = run();
  ASSERT_TRUE(broken.error);
  ASSERT_TRUE(broken.resumeData());
  {
    // Body and tag change under one lock, so a request never sees the new body with the old tag.
    std::lock_guard lock(mutex);
    body = makeBody(700 * 1000, 2);
    etag = "\"v2\"";
    dropAfter = 0;
  }
  DownloadOutcome resumed = run(broken.resumeData());
  ASSERT_FALSE(resumed.error);
  // The tag no longer matches, so the server answers with the whole new file. The 300000 bytes
  // already kept must be discarded, or the result would mix both versions.
  EXPECT_EQ(resumed.status(), 200);
  EXPECT_EQ(resumed.fileContents, *body);
}

TEST_F(NSURLSessionDownloadTaskTest, DropsEvery64KiBStillEndWithTheServersBytes) {
  dropAfter = 64 * 1024;
  std::optional<Data> resumeData;
  int attempts = 0;
  DownloadOutcome outcome;
  do {
    outcome = run(resumeData);
    resumeData = outcome.resumeData();
    ++attempts;
    // An error without resume data would make the next round start from zero, so the test stops
    // there.
    ASSERT_TRUE(!outcome.error || resumeData) << outcome.error->code();
  } while (outcome.error && attempts < 40);
  ASSERT_FALSE(outcome.error);
  // The body is 1048576 bytes and each attempt brings 65536, so 15 are cut off and the 16th
  // completes it.
  EXPECT_EQ(attempts, 16);
  EXPECT_EQ(outcome.fileContents, *body);
  // The last attempt starts at 15 * 65536, so it asks for "bytes=983040-".
  EXPECT_EQ(rangesAsked()[15], "bytes=" + std::to_string(15 * 64 * 1024) + "-");
}

TEST_F(NSURLSessionDownloadTaskTest, AnErrorStatusHandsTheBodyOverAndFails) {
  server.respond("/missing", 404, "no such package");
  auto outcome = std::make_shared<DownloadOutcome>();
  // Calls the manager directly because start() asks only for /file. No progress handler is given.
  manager
      ->downloadTaskWithRequest(
          NSURLRequest(NSURL::URLWithString(server.baseURL() + "/missing")), nullptr,
          [outcome](const Ref<NSURLResponse>&, const std::string& location) {
            outcome->finishedCalled = true;
            outcome->fileContents = readTextFile(location);
          },
          [outcome](const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
            outcome->done = true;
            outcome->response = response;
            outcome->error = error;
          })
      ->resume();
  ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->finishedCalled);
  EXPECT_EQ(outcome->fileContents, "no such package");
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), NSURLErrorBadServerResponse);
  EXPECT_EQ(outcome->status(), 404);
}

TEST_F(NSURLSessionDownloadTaskTest, ResumeDataThatIsNoRecordOfOursFailsWithoutTouchingFiles) {
  TempDir outside;
  // The text is 7 bytes long, the same as the count in the records below, so a record pointing
  // here cannot be refused merely because the sizes differ.
  writeTextFile(outside.file("victim"), "keep me");
  struct Case {
    const char* why;
    std::string data;
  };
  // The last three are well-formed JSON with one bad field each. The climbing path begins with the
  // download directory itself, so comparing prefixes would not be enough to refuse it.
  const Case cases[] = {
      {"not JSON", "\x01\x02garbage"},
      {"a path outside the download directory",
       R"({"url":")" + server.baseURL() + R"(/file","validator":"\"v1\"","bytes":7,"path":")" +
           outside.file("victim") + R"("})"},
      {"a path that climbs out",
       R"({"url":")" + server.baseURL() + R"(/file","validator":"\"v1\"","bytes":7,"path":")" +
           NSURLSessionDownloadTask::downloadDirectory() + "/download-../../victim\"}"},
      {"negative bytes",
       R"({"url":")" + server.baseURL() + R"(/file","validator":"\"v1\"","bytes":-5,"path":")" +
           NSURLSessionDownloadTask::downloadDirectory() + "/download-x.part\"}"},
  };
  for (const auto& c : cases) {
    DownloadOutcome outcome = run(Data(c.data));
    EXPECT_TRUE(outcome.error) << c.why;
    EXPECT_FALSE(outcome.finishedCalled) << c.why;
  }
  EXPECT_EQ(readTextFile(outside.file("victim")), "keep me");
  // The records name a URL the server does answer, so a count of zero shows they were refused
  // before anything was sent.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NSURLSessionDownloadTaskTest, AMissingPartialFileStartsOver) {
  dropAfter = 100 * 1000;
  DownloadOutcome broken = run();
  auto resumeData = broken.resumeData();
  ASSERT_TRUE(resumeData);
  // The record stays intact and only the file it points to disappears.
  NSFileManager::defaultManager()->removeItemAtPath(NSURLSessionDownloadTask::resumeRecordWithData(*resumeData)->path);
  {
    std::lock_guard lock(mutex);
    dropAfter = 0;
  }
  DownloadOutcome outcome = run(resumeData);
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.status(), 200);
  // No Range header went out: with the partial file gone, the 100000 bytes in the record count for
  // nothing.
  EXPECT_EQ(rangesAsked().back(), "");
  EXPECT_EQ(outcome.fileContents, *body);
}

TEST_F(NSURLSessionDownloadTaskTest, HEADAnswersTheSizeAndValidator) {
  Ref<NSURLResponse> response;
  bool done = false;
  auto task = manager->HEAD(
      server.baseURL() + "/file", Value(),
      [&](const Ref<NSURLSessionDataTask>& task, const Value&) {
        response = task->response();
        done = true;
      },
      [&](const Ref<NSURLSessionDataTask>&, const Ref<NSError>&, const Value&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  ASSERT_TRUE(http);
  EXPECT_EQ(http->valueForHTTPHeaderField("Content-Length"), std::to_string(body->size()));
  EXPECT_EQ(http->valueForHTTPHeaderField("ETag"), etag);
}

TEST_F(NSURLSessionDownloadTaskTest, AHEADMayAnnounceAnyLength) {
  // The reply decoder's length limit guards memory; a HEAD brings no body to hold.
  server.route("/huge", [](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    // This is 2^63 - 1, the largest int64_t, so the length must be parsed without overflow and
    // must not be taken as a size to allocate.
    response.set_header("Content-Length", "9223372036854775807");
  });
  Ref<NSError> failure;
  Ref<NSURLResponse> response;
  bool done = false;
  manager->HEAD(
      server.baseURL() + "/huge", Value(),
      [&](const Ref<NSURLSessionDataTask>& task, const Value&) {
        response = task->response();
        done = true;
      },
      [&](const Ref<NSURLSessionDataTask>&, const Ref<NSError>& error, const Value&) {
        failure = error;
        done = true;
      });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  // The streamed text is evaluated only when the assertion fails, so a null failure is not
  // dereferenced.
  ASSERT_FALSE(failure) << failure->description();
  EXPECT_EQ(response->expectedContentLength(), std::numeric_limits<int64_t>::max());
}

}  // namespace
