// What the commands around a `qor serve` say of it: a second server on its
// port refuses to start, a sync round it cannot answer fails, the faults an
// app script set go when the app is stopped by a signal, and its certificates
// lie where APP_HOME or TMPDIR say.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

TEST(ServerOutcomeTest, ASecondServerOnAPortInUseRefusesToStart) {
  ScopedAppHome home;
  ServeProcess first({"--port", "0"});
  const std::string url = startedServerURL(first);
  ASSERT_FALSE(url.empty()) << first.text();
  const int port = portOf(url);
  TempDir logs;
  std::string out;
  const int status = runCommand(qorExecutable() + " serve --port " + std::to_string(port) + " 2>'" +
                                    logs.file("stderr") + "'",
                                &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(readTextFile(logs.file("stderr")), "qor serve: port " + std::to_string(port) + " is in use\n");
  EXPECT_EQ(out.find("Serving"), std::string::npos) << out;
}

TEST(ServerOutcomeTest, ASyncRoundTheServerCannotAnswerFails) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0) << out;
  out = runQor("sync", &status);
  ASSERT_EQ(status, 0) << out;
  served.serve().stop();
  TempDir logs;
  status = runCommand(qorExecutable() + " sync 2>'" + logs.file("stderr") + "'", &out);
  EXPECT_EQ(status, 1) << out;
  const std::string said = readTextFile(logs.file("stderr"));
  EXPECT_NE(said.find("qor sync: the server did not answer the round ("), std::string::npos) << said;
}

// `qor app --script FILE` as a child process, stopped by the test.
class AppProcess {
 public:
  explicit AppProcess(const std::string& shots, const std::string& script) {
    const pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != test) ::_exit(127);
      std::string program = qorExecutable();
      ::execl(program.c_str(), program.c_str(), "app", "--shots", shots.c_str(), "--script", script.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~AppProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  // Signals the app and answers the signal that ended it (0 when it exited).
  int stop(int signal) {
    ::kill(pid_, signal);
    return wait();
  }

 private:
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  pid_t pid_ = -1;
};

// The README: the faults a script set are taken back when its app ends, also
// when it is stopped by SIGINT or SIGTERM midway.
TEST(ServerOutcomeTest, TheFaultsAScriptSetGoWhenItsAppIsStoppedByASignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ServedHome served;
    ASSERT_TRUE(served.started()) << served.serve().text();
    int status = -1;
    std::string out = runQor("login --user reader --password-stdin < " + served.password(), &status);
    ASSERT_EQ(status, 0) << out;
    // The app holds its home's session store: the test asks the server as another reader, from a home of its own.
    TempDir other;
    writeTextFile(other.file("password"), "fixture-pass-2\n");
    const std::string asOther = "APP_HOME='" + other.path() + "' " + qorExecutable() + " ";
    ASSERT_EQ(runCommand(asOther + "login --user second --password-stdin < '" + other.file("password") + "'", &out), 0)
        << out;
    TempDir script, shots;
    // The app waits for text it never shows, long past the test's stop.
    writeTextFile(script.file("fault.txt"), "server fail \"GET works/3\" 503\nawait \"No screen reads this\"\n");
    AppProcess app(shots.path(), script.file("fault.txt"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLoadCapSeconds);
    bool failing = false;
    while (!failing && std::chrono::steady_clock::now() < deadline) {
      runCommand(asOther + "api GET works/3 2>&1", &out);
      failing = out.find("HTTP 503") != std::string::npos;
    }
    ASSERT_TRUE(failing) << out;
    EXPECT_EQ(app.stop(signal), signal);
    runCommand(asOther + "api GET works/3 2>&1", &out);
    EXPECT_NE(out.find("\"id\":3"), std::string::npos) << out;
  }
}

// The temporary certificates of `qor serve --https` lie below APP_HOME when
// it is given, else in TMPDIR.
TEST(ServerOutcomeTest, TheHttpsCertificatesLieWhereAppHomeOrTmpdirSay) {
  TempDir home, temporary;
  for (const bool withHome : {true, false}) {
    SCOPED_TRACE(withHome ? "APP_HOME" : "TMPDIR");
    ScopedEnvironmentVariable appHome("APP_HOME", withHome ? home.path().c_str() : nullptr);
    // Without APP_HOME the app's container is below HOME: the test's own.
    ScopedEnvironmentVariable userHome("HOME", home.path().c_str());
    ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.path().c_str());
    ServeProcess serve({"--port", "0", "--https"});
    const std::string line = serve.readThrough("Certificate authority: ");
    const std::string expected = withHome ? home.path() + "/tmp/qor-publisher-" : temporary.path() + "/qor-publisher-";
    EXPECT_EQ(line.rfind("Certificate authority: " + expected, 0), 0u) << serve.text();
  }
}

}  // namespace
