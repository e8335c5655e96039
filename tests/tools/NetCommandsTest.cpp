/*
 * Runs the network subcommands of `qor` and checks their exit status and printed text. The fetch
 * and resolve tests mostly talk to LoopbackServer stubs, whose recorded requests show what was
 * really sent. The nat64 test needs no server, as its results follow from the arguments, and the
 * network test reads the machine it runs on, so it checks headings rather than values.
 */
#include <gtest/gtest.h>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

class NetCommandsTest : public ::testing::Test {
 protected:
  ScopedAppHome home;
  TempDir dir;
  // Must stay below `dir`: members are built in declaration order, and the authority is given that
  // directory's path.
  TestCertificateAuthority authority{dir.path()};
};

TEST_F(NetCommandsTest, FetchDialsTheGivenAddressAndChecksTheName) {
  LoopbackServer server(authority.leafFor("static.test"));
  server.respond("/hello", 200, "hello over TLS");
  std::string url = "https://static.test:" + std::to_string(server.port()) + "/hello";
  int status = -1;
  std::string output = runQor("fetch --resolve static.test=127.0.0.1 --cacert " + authority.certificatePath() + " -i " + url, &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("HTTP 200\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\n\nhello over TLS"), std::string::npos) << output;
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests().front().header("Host"), "static.test");

  // The same server without --cacert: its certificate comes from the test's own authority, so the
  // fetch has to fail on trust, with -1202.
  output = runQor("fetch --resolve static.test=127.0.0.1 " + url, &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("(-1202)"), std::string::npos) << output;

  // This certificate comes from the accepted authority but names another host, so only the name
  // check can refuse it. A request count of zero shows that the connection was given up before any
  // request went out.
  LoopbackServer wrong(authority.leafFor("wrong.test"));
  output = runQor("fetch --resolve static.test=127.0.0.1 --cacert " + authority.certificatePath() +
                   " https://static.test:" + std::to_string(wrong.port()) + "/",
               &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(wrong.requestCount(), 0u);

  for (const char* bad : {"fetch", "fetch --resolve static.test https://a.test/", "fetch not-a-url"}) {
    runQor(bad, &status);
    EXPECT_NE(status, 0) << bad;
  }
}

TEST_F(NetCommandsTest, ResolveAsksTheHTTPDNSService) {
  LoopbackServer stub;
  // The account number is the first part of the path, so --account 7 asks for /7/d.
  stub.respond("/7/d", 200, R"({"ips":["127.0.0.1","127.0.0.2"],"ttl":60})", "application/json");
  int status = -1;
  std::string output = runQor("resolve --http-dns 127.0.0.1:" + std::to_string(stub.port()) + " --account 7 static.test", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "127.0.0.1\n127.0.0.2\n");
  ASSERT_EQ(stub.requestCount(), 1u);
  EXPECT_EQ(stub.requests().front().target, "/7/d?host=static.test");

  // Account 8 asks for a path with no answer set above, which has to end as a failed lookup and
  // not as an empty list.
  output = runQor("resolve --http-dns 127.0.0.1:" + std::to_string(stub.port()) + " --account 8 static.test", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("Invalid response"), std::string::npos) << output;
  EXPECT_NE(output.find("qor resolve: cannot resolve static.test"), std::string::npos) << output;

  output = runQor("resolve localhost", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("127.0.0.1"), std::string::npos) << output;
  runQor("resolve --http-dns static.test:80 --account 1 static.test", &status);
  EXPECT_EQ(status, 1);
}

TEST_F(NetCommandsTest, Nat64EmbedsUnderThePrefix) {
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"--prefix 64:ff9b::/96 203.0.113.5", 0, "64:ff9b::cb00:7105\n"},
      {"--prefix 2001:db8:100::/40 1.2.3.4", 0, "2001:db8:101:203:4::\n"},
      {"--prefix 2001:db8:ffff:ffff::/32 10.1.2.3", 0, "2001:db8:a01:203::\n"},
      {"--prefix 64:ff9b::/33 1.2.3.4", 1, "LEN one of 32"},
      {"--prefix 64:ff9b::/96 static.test", 1, "not an IPv4 address"},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string output = runQor(std::string("nat64 ") + c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << "\n" << output;
  }
}

TEST_F(NetCommandsTest, NetworkShowsWhatTheSystemSays) {
  int status = -1;
  std::string output = runQor("network", &status);
  EXPECT_EQ(status, 0) << output;
  // Searching backwards from position 0 can match only at the start, so this asks that the output
  // begin with the word.
  EXPECT_EQ(output.rfind("reachability: ", 0), 0u) << output;
  EXPECT_NE(output.find("default gateways:\n"), std::string::npos);
  EXPECT_NE(output.find("name servers:\n"), std::string::npos);
}

}  // namespace
