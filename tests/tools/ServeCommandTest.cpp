#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// `qor serve ARGUMENTS` as a child process whose output the test reads.
class ServeProcess {
 public:
  explicit ServeProcess(const std::vector<std::string>& arguments) {
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeFDs[1], STDOUT_FILENO);
      ::dup2(pipeFDs[1], STDERR_FILENO);
      ::close(pipeFDs[0]);
      ::close(pipeFDs[1]);
      std::string program = qorExecutable();
      std::vector<char*> argv{program.data(), const_cast<char*>("serve")};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(pipeFDs[1]);
    output_ = ::fdopen(pipeFDs[0], "r");
  }
  ~ServeProcess() {
    stop();
    if (output_) std::fclose(output_);
  }

  // Reads output up to and including the line that starts with `prefix`; "" at the end.
  std::string readThrough(const std::string& prefix) {
    char line[4096];
    while (output_ && std::fgets(line, sizeof line, output_)) {
      text_ += line;
      if (std::string(line).rfind(prefix, 0) == 0) return line;
    }
    return "";
  }
  // Stops the server and answers its exit status and the rest of its output.
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    readThrough("\x01");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& text() const { return text_; }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  std::string text_;
};

int portOf(const std::string& urlLine) {
  size_t colon = urlLine.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(urlLine.c_str() + colon + 1);
}

TEST(ServeCommandTest, ServesTheFixtureAndPrintsAccountsWithoutSecrets) {
  ScopedAppHome home;
  ServeProcess serve({"--port", "0"});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_NE(urlLine.find("http://127.0.0.1:"), std::string::npos) << serve.text();
  serve.readThrough("The fixture's passwords");
  EXPECT_NE(serve.text().find("1001 reader (type 1, password)"), std::string::npos) << serve.text();
  EXPECT_NE(serve.text().find("1003 outside-110 (type 1, openid 110 openid-110-1003)"), std::string::npos);

  httplib::Client client("127.0.0.1", portOf(urlLine));
  auto result = client.Post("/service/auth2/token",
                            httplib::Params{{"grant_type", "password"},
                                            {"username", "reader"},
                                            {"password", "fixture-pass-1"},
                                            {"client_id", "7e2b9d41c08a5f36e1d4b7a29c5f0e83"},
                                            {"client_secret", "c3e07d92ab41f6e8"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(serve.stop(), 0);
  for (const char* secret : {"fixture-pass-1", "c3e07d92ab41f6e8", "access_token", "pbkdf2"})
    EXPECT_EQ(serve.text().find(secret), std::string::npos) << secret;
}

TEST(ServeCommandTest, ServesHTTPSWithItsAuthority) {
  ScopedAppHome home;
  ServeProcess serve({"--https"});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_NE(urlLine.find("https://127.0.0.1:"), std::string::npos) << serve.text();
  std::string authorityLine = serve.readThrough("Certificate authority: ");
  std::string authority = authorityLine.substr(std::string("Certificate authority: ").size());
  authority.pop_back();
  httplib::SSLClient client("localhost", portOf(urlLine));
  client.set_ca_cert_path(authority.c_str());
  client.enable_server_certificate_verification(true);
  auto result = client.Get("/api/v2/people");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
  EXPECT_EQ(serve.stop(), 0);
}

TEST(ServeCommandTest, LoginAndRequestsFromOtherProcesses) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0"});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_FALSE(urlLine.empty()) << serve.text();
  std::string url = urlLine.substr(urlLine.find("http://"));
  url.pop_back();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");

  int status = -1;
  std::string id = runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
  ASSERT_EQ(status, 0) << id;
  id.pop_back();
  std::string people = runQor("api --session " + id + " GET people", &status);
  EXPECT_EQ(status, 0) << people;
  EXPECT_NE(people.find("1001"), std::string::npos) << people;
  std::string anonymous = runQor("login --anonymous", &status);
  EXPECT_EQ(status, 0) << anonymous;

  EXPECT_EQ(serve.stop(), 0);
  std::string everything = id + people + anonymous + serve.text();
  for (const char* secret : {"fixture-pass-1", "c3e07d92ab41f6e8", "access_token\":\"", "Bearer "})
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

TEST(ServeCommandTest, RefusesWhatItCannotServe) {
  TempDir empty;
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--data", empty.path()}, "fixture.json"},
      {{"--port", "70000"}, "the port must be"},
      {{"--port", "x"}, "the port must be"},
      {{"extra"}, "usage: qor serve"},
  };
  for (const Case& c : cases) {
    ServeProcess serve(c.arguments);
    serve.readThrough("\x01");
    EXPECT_NE(serve.text().find(c.message), std::string::npos) << serve.text();
    EXPECT_NE(serve.stop(), 0);
  }
}

}  // namespace
