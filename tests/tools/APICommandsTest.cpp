/*
 * Runs qor login and qor api as separate processes against a test server, to check that a session,
 * its tokens and its refusals carry over from one process to the next. The fixture points the
 * commands at a fresh home and at the server through environment variables, and gathers what they
 * print so that a test can search it for secrets.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/app/APITestServer.h"
#include "tests/support/TempDir.h"

namespace {

class APICommandsTest : public ::testing::Test {
 protected:
  // Both streams come back together here, which suits searches for a message but not an exact
  // match of stdout.
  std::string qor(const std::string& arguments, int* status) {
    std::string output = runQor(arguments, status);
    outputs += output;
    return output;
  }
  // A login prints the session id alone on stdout; what its background
  // requests log on stderr may arrive at any moment and stays apart.
  std::string login(const std::string& arguments, int* status) {
    std::string id;
    *status = runCommand(qorExecutable() + " " + arguments + " 2>" + dir.file("login-stderr"), &id);
    outputs += id + readTextFile(dir.file("login-stderr"));
    return id;
  }

  ScopedAppHome home;
  TempDir dir;
  APITestServer server;
  // Declared after the server because it needs the server's URL, and so also restored before the
  // server goes away.
  ScopedEnvironmentVariable target{"QOR_SERVER", server.baseURL().c_str()};
  std::string outputs;  // everything the commands printed
};

TEST_F(APICommandsTest, LoginThenRequestsFromAnotherProcess) {
  writeTextFile(dir.file("password"), std::string(APITestServer::kPassword) + "\n");
  int status = -1;
  std::string id = login("login --user reader --password-stdin < " + dir.file("password"), &status);
  ASSERT_EQ(status, 0) << id;
  // The match covers the whole output, so anything on stdout besides the 36 characters and the
  // newline fails it.
  ASSERT_TRUE(std::regex_match(id, std::regex("[0-9A-F-]{36}\n"))) << id;
  // The newline has to go, or it would end the shell command line that the id is put into.
  id.pop_back();

  std::string people = qor("api --session " + id + " GET people", &status);
  EXPECT_EQ(status, 0) << people;
  EXPECT_NE(people.find("\"path\":\"/api/v2/people\""), std::string::npos) << people;
  EXPECT_NE(people.find("[redacted]"), std::string::npos) << "the echoed Authorization is hidden: " << people;
  // The last login is the default session; parameters go into the query.
  std::string works = qor("api GET works/7 '{\"x_includes\":\"title\"}'", &status);
  EXPECT_EQ(status, 0) << works;
  ASSERT_FALSE(server.requestsTo("/api/v2/works/7").empty());
  EXPECT_EQ(server.requestsTo("/api/v2/works/7").back().target, "/api/v2/works/7?x_includes=title");

  // A refresh in one process leaves tokens the next process can use.
  server.expireAccessToken();
  // This request meets the expired token and causes the one refresh. The count staying at 1 after
  // the next request shows that the new tokens were stored and read back by another process.
  qor("api GET people", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server.refreshCount(), 1);
  qor("api GET people", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server.refreshCount(), 1);

  std::string failed = qor("api GET again", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(failed.find("HTTP 400"), std::string::npos) << failed;

  // The search comes last so that it covers the output of all the commands above, the failed one
  // included.
  for (const auto& secret : {server.accessToken(), server.refreshToken(), std::string(APITestServer::kPassword),
                             server.env()->APIClientSecret()})
    EXPECT_EQ(outputs.find(secret), std::string::npos) << secret;
}

TEST_F(APICommandsTest, AnonymousLoginAndMisuse) {
  int status = -1;
  std::string id = login("login --anonymous", &status);
  ASSERT_EQ(status, 0) << id;
  id.pop_back();
  EXPECT_EQ(qor("api --session " + id + " GET people", &status).find("/api/v2/people") != std::string::npos, true);

  // Status 2, the default, is for arguments refused as they stand. The empty password from
  // /dev/null is a well-formed command whose sign-in fails, hence its 1.
  struct Case {
    const char* arguments;
    const char* message;
    int status = 2;
  } cases[] = {
      {"login", "missing --user NAME"},
      {"login --user reader --anonymous", "--user does not go with --anonymous"},
      {"login --user reader --password-stdin < /dev/null", "qor login: the sign-in was refused", 1},
      {"api --session ../../etc GET people", "'../../etc' is not a session identifier"},
      {"api PATCH people", "'PATCH' is not GET, POST, PUT or DELETE"},
      {"api POST people '{broken'", "'{broken' is not JSON"},
  };
  for (const auto& c : cases) {
    std::string output = qor(c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
  }
}

}  // namespace
