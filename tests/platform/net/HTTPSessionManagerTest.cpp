#include "platform/net/HTTPSessionManager.h"

#include <gtest/gtest.h>

#include "platform/dispatch/MainThread.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ManyEntries.h"
#include "tests/support/TempDir.h"

namespace {

struct Outcome {
  bool done = false;
  bool onMain = false;
  Ref<NSURLResponse> response;
  Value reply;
  Ref<NSError> error;
  int64_t status() const {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    return http ? http->statusCode() : 0;
  }
};

class HTTPSessionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/echo", [](const httplib::Request& request, httplib::Response& response) {
      Value echo;
      echo.set("method", request.method);
      echo.set("query", request.target.find('?') == std::string::npos
                            ? std::string()
                            : request.target.substr(request.target.find('?') + 1));
      echo.set("body", request.body);
      echo.set("contentType", request.get_header_value("Content-Type"));
      response.set_content(*NSJSONSerialization::dataWithJSONObject(echo), "application/json");
    });
    manager = HTTPSessionManager::managerWithBaseURL(NSURL::URLWithString(server.baseURL() + "/api/"),
                                                     NSURLSessionConfiguration::ephemeralSessionConfiguration());
  }

  Outcome run(const NSURLRequest& request) {
    auto outcome = std::make_shared<Outcome>();
    manager
        ->dataTaskWithRequest(request,
                              [outcome](const Ref<NSURLResponse>& response, const Value& reply, const Ref<NSError>& error) {
                                outcome->done = true;
                                outcome->onMain = isMainThread();
                                outcome->response = response;
                                outcome->reply = reply;
                                outcome->error = error;
                              })
        ->resume();
    EXPECT_TRUE(pumpMainUntil([&] { return outcome->done; }));
    return *outcome;
  }

  Outcome get(const std::string& path) {
    return run(*manager->requestSerializer()->requestWithMethod("GET", server.baseURL() + path, Value()));
  }

  ScopedAppHome home;
  LoopbackServer server;
  Ref<HTTPSessionManager> manager;
};

TEST_F(HTTPSessionManagerTest, ParametersGoToTheQueryOrTheBodyByMethod) {
  Value parameters = Value::dictionary({{"a b", "x&y"}, {"n", 7}, {"list", Value::array({"p", "q"})}});
  struct Case {
    bool json;
    const char* method;
    const char* query;
    const char* body;
    const char* contentType;
  } cases[] = {
      {true, "GET", "a%20b=x%26y&list%5B%5D=p&list%5B%5D=q&n=7", "", ""},
      {true, "DELETE", "a%20b=x%26y&list%5B%5D=p&list%5B%5D=q&n=7", "", ""},
      {true, "POST", "", R"({"a b":"x&y","list":["p","q"],"n":7})", "application/json"},
      {true, "PUT", "", R"({"a b":"x&y","list":["p","q"],"n":7})", "application/json"},
      {false, "POST", "", "a%20b=x%26y&list%5B%5D=p&list%5B%5D=q&n=7",
       "application/x-www-form-urlencoded; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto serializer = c.json ? HTTPRequestSerializer::JSONSerializer() : HTTPRequestSerializer::serializer();
    auto request = serializer->requestWithMethod(c.method, manager->absoluteURLString("../echo"), parameters);
    ASSERT_TRUE(request) << c.method;
    auto outcome = run(*request);
    ASSERT_EQ(outcome.error, nullptr) << c.method;
    EXPECT_EQ(outcome.reply["method"].string(), c.method);
    EXPECT_EQ(outcome.reply["query"].string(), c.query) << c.method;
    EXPECT_EQ(outcome.reply["body"].string(), c.body) << c.method;
    EXPECT_EQ(outcome.reply["contentType"].string(), c.contentType) << c.method;
  }
}

TEST_F(HTTPSessionManagerTest, DefaultHeadersGoOutAndARequestsOwnFieldWins) {
  auto serializer = HTTPRequestSerializer::JSONSerializer();
  serializer->setValueForHTTPHeaderField("application/json", "Content-Type");
  serializer->setValueForHTTPHeaderField("reading.test", "HOST");
  serializer->setValueForHTTPHeaderField("one", "X-Default");
  serializer->setValueForHTTPHeaderField("gone", "X-Removed");
  serializer->setValueForHTTPHeaderField("", "X-Removed");
  auto request = serializer->requestWithMethod("POST", server.baseURL() + "/echo", Value::dictionary({{"k", 1}}));
  request->setValueForHTTPHeaderField("text/plain", "Content-Type");
  auto outcome = run(*request);
  ASSERT_EQ(outcome.error, nullptr);
  auto logged = server.requests().back();
  EXPECT_EQ(logged.header("X-Default"), "one");
  EXPECT_EQ(logged.header("X-Removed"), "");
  EXPECT_EQ(logged.header("Host"), "reading.test");
  EXPECT_EQ(outcome.reply["contentType"].string(), "text/plain");
}

TEST_F(HTTPSessionManagerTest, TheManagersOwnFieldsStayWithItsOrigin) {
  LoopbackServer other("127.0.0.2");
  for (auto* landing : {&server, &other}) landing->respond("/landing", 200, "{}", "application/json");
  auto serializer = HTTPRequestSerializer::JSONSerializer();
  serializer->setValueForHTTPHeaderField("device-1", "X-UDID");
  serializer->setValueForHTTPHeaderField("Bearer token-1", "Authorization");
  manager->setRequestSerializer(serializer);
  struct Case {
    const char* what;
    std::string location;
    LoopbackServer* lands;
    bool keeps;
  };
  const Case cases[] = {
      {"the same origin", "/landing", &server, true},
      {"another host", other.baseURL("127.0.0.2") + "/landing", &other, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.route("/away", [&c](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", c.location);
    });
    auto outcome = get("/away");
    ASSERT_EQ(outcome.error, nullptr);
    auto landed = c.lands->requests().back();
    ASSERT_EQ(landed.path, "/landing");
    EXPECT_EQ(landed.header("X-UDID"), c.keeps ? "device-1" : "");
    EXPECT_EQ(landed.header("Authorization"), c.keeps ? "Bearer token-1" : "");
  }
}

TEST_F(HTTPSessionManagerTest, ConvenienceMethodsResolveAgainstTheBaseURL) {
  server.respond("/api/works/7", 200, R"({"id":7})", "application/json");
  bool done = false;
  Value reply;
  manager->GET("works/7", Value(), [&](const Ref<NSURLSessionDataTask>& task, const Value& object) {
    EXPECT_NE(task, nullptr);
    reply = object;
    done = true;
  }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  EXPECT_EQ(reply["id"].asUInt64(), 7u);

  // A URL that cannot be built fails on a later turn without a task.
  bool failed = false;
  auto task = manager->GET("http://[bad", Value(), nullptr,
                           [&](const Ref<NSURLSessionDataTask>& t, const Ref<NSError>& error, const Value&) {
                             EXPECT_EQ(t, nullptr);
                             EXPECT_EQ(error->code(), NSURLErrorBadURL);
                             failed = true;
                           });
  EXPECT_EQ(task, nullptr);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(pumpMainUntil([&] { return failed; }));
}

TEST_F(HTTPSessionManagerTest, MultipartCarriesFieldsAndFiles) {
  TempDir dir;
  writeTextFile(dir.file("cover.png"), "PNGDATA");
  std::map<std::string, std::string> fields;
  std::string fileName, fileType, fileBody;
  std::mutex mutex;  // the server's thread fills what the test reads
  server.route("/upload", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [name, file] : request.files) {
      if (file.filename.empty()) {
        fields[name] = file.content;
      } else {
        fileName = file.filename;
        fileType = file.content_type;
        fileBody = file.content;
      }
    }
    response.set_content("{}", "application/json");
  });
  bool done = false;
  Ref<NSError> fileError;
  manager->POST(
      server.baseURL() + "/upload", Value::dictionary({{"title", "Hello"}, {"tags", Value::array({"x"})}}),
      [&](HTTPMultipartFormData& form) {
        form.appendPartWithFormData(Data(std::string_view("body text")), "content");
        EXPECT_TRUE(form.appendPartWithFileURL(dir.file("cover.png"), "image", "image/png", &fileError));
        EXPECT_FALSE(form.appendPartWithFileURL(dir.file("missing.png"), "image", "image/png", &fileError));
      },
      [&](const Ref<NSURLSessionDataTask>&, const Value&) { done = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_NE(fileError, nullptr);
  EXPECT_EQ(fields["title"], "Hello");
  EXPECT_EQ(fields["tags[]"], "x");
  EXPECT_EQ(fields["content"], "body text");
  EXPECT_EQ(fileName, "cover.png");
  EXPECT_EQ(fileType, "image/png");
  EXPECT_EQ(fileBody, "PNGDATA");
}

TEST_F(HTTPSessionManagerTest, JSONDecoderAcceptsSuccessAndStillDecodesErrorBodies) {
  server.respond("/ok", 200, R"({"a":1})", "application/json");
  server.respond("/bad", 400, R"({"code":106})", "application/json");
  server.respond("/html", 500, "<html>oops</html>", "text/html");
  server.respond("/garbage", 200, "{not json", "application/json");
  server.respond("/blank", 200, " \r\n", "application/json");
  server.respond("/null", 204, "", "application/json");

  auto ok = get("/ok");
  EXPECT_EQ(ok.error, nullptr);
  EXPECT_EQ(ok.reply["a"].asInt64(), 1);
  EXPECT_TRUE(ok.onMain);

  auto bad = get("/bad");
  ASSERT_NE(bad.error, nullptr);
  EXPECT_EQ(bad.error->code(), NSURLErrorBadServerResponse);
  EXPECT_EQ(bad.error->userInfo()[HTTPResponseStatusCodeKey].asInt64(), 400);
  EXPECT_EQ(bad.status(), 400);
  EXPECT_EQ(bad.reply["code"].asInt64(), 106);

  auto html = get("/html");
  ASSERT_NE(html.error, nullptr);
  EXPECT_EQ(html.error->code(), NSURLErrorBadServerResponse);
  EXPECT_TRUE(html.reply.isNull());

  auto garbage = get("/garbage");
  ASSERT_NE(garbage.error, nullptr);
  EXPECT_EQ(garbage.error->domain(), NSCocoaErrorDomain);

  for (const char* path : {"/blank", "/null"}) {
    auto blank = get(path);
    EXPECT_EQ(blank.error, nullptr) << path;
    EXPECT_TRUE(blank.reply.isNull()) << path;
  }
}

TEST_F(HTTPSessionManagerTest, CompletionRunsOnItsQueueThenTheNotificationOnMain) {
  server.respond("/bad", 400, R"({"code":120})", "application/json");
  std::vector<std::string> order;
  Value notifiedReply;
  Ref<NSError> notifiedError;
  bool notifiedOnMain = false;
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, [&](const Ref<NSNotification>& note) {
    order.push_back("notification");
    notifiedOnMain = isMainThread();
    notifiedReply = note->userInfo()[HTTPNetworkingTaskDidCompleteSerializedResponseKey];
    auto box = std::dynamic_pointer_cast<HTTPTaskErrorObject>(note->userObject(HTTPNetworkingTaskDidCompleteErrorKey));
    notifiedError = box ? box->error() : nullptr;
  }, HTTPNetworkingTaskDidCompleteNotification);

  auto queue = DispatchQueue::createSerial("completions");
  manager->setCompletionQueue(queue);
  std::mutex mutex;
  bool completionOnQueue = false;
  auto request = manager->requestSerializer()->requestWithMethod("GET", server.baseURL() + "/bad", Value());
  manager
      ->dataTaskWithRequest(*request,
                            [&](const Ref<NSURLResponse>&, const Value&, const Ref<NSError>&) {
                              std::lock_guard<std::mutex> lock(mutex);
                              completionOnQueue = DispatchQueue::currentLabel() == "completions";
                              order.push_back("completion");
                            })
      ->resume();
  ASSERT_TRUE(pumpMainUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return order.size() == 2;
  }));
  center->removeObserver(this);
  EXPECT_TRUE(completionOnQueue);
  EXPECT_EQ(order, (std::vector<std::string>{"completion", "notification"}));
  EXPECT_TRUE(notifiedOnMain);
  EXPECT_EQ(notifiedReply["code"].asInt64(), 120);
  ASSERT_NE(notifiedError, nullptr);
  EXPECT_EQ(notifiedError->code(), NSURLErrorBadServerResponse);
}

TEST_F(HTTPSessionManagerTest, HostileRepliesFailCleanly) {
  // 100,000 levels of nesting.
  server.respond("/deep", 200, std::string(100000, '[') + std::string(100000, ']'), "application/json");
  // A body that ends before its announced length.
  server.route("/truncated", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write("{\"a\":", 5);
      return true;
    });
  });
  // 64 MiB announced, and 64 MiB streamed without a length.
  server.route("/huge", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(64ull << 20, "application/json", [](size_t offset, size_t length, httplib::DataSink& sink) {
      static const std::string chunk(1 << 16, ' ');
      return sink.write(chunk.data(), std::min(length, chunk.size())) || offset > 0;
    });
  });
  server.route("/stream", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
      static const std::string chunk(1 << 16, ' ');
      if (offset >= (64ull << 20)) {
        sink.done();
        return true;
      }
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // A megabyte of header.
  server.route("/headers", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Big", std::string(1 << 20, 'h'));
    response.set_content("{}", "application/json");
  });
  manager->setMaximumResponseLength(1 << 20);

  auto deep = get("/deep");
  ASSERT_NE(deep.error, nullptr);
  EXPECT_TRUE(deep.reply.isNull());

  auto truncated = get("/truncated");
  ASSERT_NE(truncated.error, nullptr);

  for (const char* path : {"/huge", "/stream"}) {
    auto huge = get(path);
    ASSERT_NE(huge.error, nullptr) << path;
    EXPECT_EQ(huge.error->code(), NSURLErrorDataLengthExceedsMaximum) << path;
    EXPECT_TRUE(huge.reply.isNull());
  }

  auto headers = get("/headers");
  ASSERT_NE(headers.error, nullptr);
}

TEST(HTTPQueryString, NestingEscapingAndExtremes) {
  EXPECT_EQ(HTTPQueryStringFromParameters(Value::dictionary(
                {{"a", Value::dictionary({{"b", 1}, {"c", nullptr}})}, {"é", true}, {"d", 1.5}})),
            "a%5Bb%5D=1&a%5Bc%5D&d=1.5&%C3%A9=1");
  EXPECT_EQ(HTTPQueryStringFromParameters(Value("not a dictionary")), "");

  // Values are freed recursively, so a parameter value stays within a few
  // thousand levels; the encoder itself walks them without recursion.
  Value deep = "leaf";
  for (int i = 0; i < 2000; ++i) {
    Value::Array wrapper;
    wrapper.push_back(std::move(deep));
    deep = Value(std::move(wrapper));
  }
  std::string query = HTTPQueryStringFromParameters(Value::dictionary({{"k", std::move(deep)}}));
  EXPECT_EQ(query.size(), 1 + 2000 * 6 + 5);

  Value many = manyEntries(100000);
  EXPECT_EQ(HTTPQueryStringFromParameters(many).substr(0, 9), "k0=0&k1=1");
}

}  // namespace
