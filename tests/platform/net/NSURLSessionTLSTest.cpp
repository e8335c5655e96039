/*
 * Checks which server certificates an HTTPS load accepts, using two loopback servers whose leaf
 * certificates come from one test authority. The fixture makes that authority an anchor of the
 * process before a test and takes it away afterwards, so the anchors are state shared by whatever
 * runs in the process. Tests without a delegate dial a server by its address, name the peer they
 * expect, and pump the main queue until the completion handler has filled a result. The delegate
 * test answers the trust challenge itself and then reads the recorded events in order.
 */
#include <gtest/gtest.h>

#include "platform/net/NSURLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

class NSURLSessionTLSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The anchors belong to the process and not to a session, so they go in before a session
    // exists and TearDown has to undo them for the next test.
    SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
    for (auto* server : {&staticServer, &wrongServer}) server->respond("/", 200, "secret");
  }
  void TearDown() override { SecTrustRemoveProcessAnchorCertificates(); }

  Ref<NSURLSession> session(Ref<RecordingDelegate> delegate = nullptr) {
    return NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration(), delegate,
                                                  NSOperationQueue::mainQueue());
  }
  // A task for https://127.0.0.1:PORT/ whose certificate must name `peerName`.
  FetchResult fetchAddress(const Ref<NSURLSession>& s, const LoopbackServer& server, const std::string& peerName,
                           Ref<NSURLSessionDataTask>* taskOut = nullptr) {
    // Shared with the handler, because pumping may give up first; a handler that runs late then
    // still writes to a live object.
    auto result = std::make_shared<FetchResult>();
    auto task = s->dataTaskWithRequest(requestFor(server.baseURL() + "/"),
                                       [result](const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
                                         result->body = data.toString();
                                         result->response = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
                                         result->error = error;
                                         result->done = true;
                                       });
    // Has to come before resume(), since the name is needed as soon as the handshake checks the
    // certificate.
    task->setSSLPeerName(peerName);
    task->resume();
    pumpMainUntil([&] { return result->done; });
    if (taskOut) *taskOut = task;
    return *result;
  }

  ScopedAppHome home;
  TempDir dir;
  // Declaration order matters from here: the authority works in the directory above, and both
  // servers take their leaves from the authority while they are being built.
  TestCertificateAuthority authority{dir.path()};
  LoopbackServer staticServer{authority.leafFor("static.test")};
  LoopbackServer wrongServer{authority.leafFor("wrong.test")};
};

TEST_F(NSURLSessionTLSTest, PeerNameIsWhatTheCertificateMustName) {
  struct Case {
    const char* what;
    LoopbackServer* server;
    const char* peerName;
    bool succeeds;
  } cases[] = {
      {"the leaf names the peer", &staticServer, "static.test", true},
      {"a leaf for another name", &wrongServer, "static.test", false},
      {"no peer name: the address must be named", &staticServer, "", false},
  };
  // The first and third cases dial the same server, so a new session keeps the third from using
  // one that has already accepted this certificate.
  for (const auto& c : cases) {
    auto s = session();
    auto result = fetchAddress(s, *c.server, c.peerName);
    ASSERT_TRUE(result.done) << c.what;
    if (c.succeeds) {
      EXPECT_EQ(result.error, nullptr) << c.what;
      EXPECT_EQ(result.body, "secret") << c.what;
    } else {
      ASSERT_NE(result.error, nullptr) << c.what;
      EXPECT_EQ(result.error->code(), NSURLErrorServerCertificateUntrusted) << c.what;
    }
  }
  // The dialled address was the server's; the name went in the Host field.
  EXPECT_EQ(staticServer.requests().front().header("Host"), "static.test:" + std::to_string(staticServer.port()));
}

TEST_F(NSURLSessionTLSTest, ASecureLoadIsNotRedirectedToAPlainOne) {
  LoopbackServer plain;
  plain.respond("/landing", 200, "in clear");
  // The fixture's server outlives this one: its handler keeps the address, not the server.
  const std::string landing = plain.baseURL() + "/landing";
  staticServer.route("/", [landing](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", landing);
  });
  auto result = fetchAddress(session(), staticServer, "static.test");
  ASSERT_TRUE(result.done);
  ASSERT_NE(result.error, nullptr);
  EXPECT_EQ(result.error->code(), NSURLErrorAppTransportSecurityRequiresSecureConnection);
  // No request in clear may have gone out: the redirect has to be refused before the plain server
  // is contacted, not after its answer came.
  EXPECT_EQ(plain.requestCount(), 0u);
}

TEST_F(NSURLSessionTLSTest, UnknownAuthorityIsRefused) {
  // TearDown calls this again, so removing the anchors must be harmless when none are left.
  SecTrustRemoveProcessAnchorCertificates();
  auto result = fetchAddress(session(), staticServer, "static.test");
  ASSERT_NE(result.error, nullptr);
  EXPECT_EQ(result.error->code(), NSURLErrorServerCertificateUntrusted);
  // The server logged nothing because the handshake failed first; the request is sent only after
  // the certificate has been accepted.
  EXPECT_EQ(staticServer.requestCount(), 0u);
}

TEST_F(NSURLSessionTLSTest, DelegateDecidesServerTrust) {
  struct Case {
    const char* what;
    LoopbackServer* server;
    NSURLSessionAuthChallengeDisposition answer;
    bool succeeds;
  } cases[] = {
      {"default handling accepts a good chain", &staticServer, NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, true},
      {"default handling refuses a wrong name", &wrongServer, NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, false},
      {"a cancelled challenge fails the task", &staticServer, NSURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, false},
      {"a credential for the trust vouches for it", &wrongServer, NSURLSessionAuthChallengeDisposition::UseCredential, true},
  };
  for (const auto& c : cases) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->challengeAnswer = c.answer;
    auto s = session(delegate);
    auto task = s->dataTaskWithRequest(requestFor(c.server->baseURL() + "/"));
    task->setSSLPeerName("static.test");
    task->resume();
    ASSERT_TRUE(delegate->waitForCompletion()) << c.what;
    auto events = delegate->events();
    EXPECT_EQ(events.front(), "challenge static.test") << c.what;
    // -1202 is NSURLErrorServerCertificateUntrusted. Cancelling the challenge ends with it as
    // well, not with the -999 of a cancelled task.
    EXPECT_EQ(events.back(), c.succeeds ? "complete" : "complete -1202") << c.what;
    s->invalidateAndCancel();
  }
}

}  // namespace
