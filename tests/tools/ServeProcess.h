#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// `qor serve ARGUMENTS` as a child process whose output the test reads.
class ServeProcess {
 public:
  explicit ServeProcess(const std::vector<std::string>& arguments) {
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0) return;
    const pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test stopped at ctest's timeout never reaches stop(): its server
      // goes with it instead of serving on for the rest of the run.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != test) ::_exit(127);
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

inline int portOf(const std::string& urlLine) {
  size_t colon = urlLine.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(urlLine.c_str() + colon + 1);
}

// The base URL a `qor serve` prints ("" when it printed none).
inline std::string startedServerURL(ServeProcess& serve) {
  std::string line = serve.readThrough("Serving the publisher API at ");
  size_t start = line.find("http");
  if (start == std::string::npos) return "";
  std::string url = line.substr(start);
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
  return url;
}

// A fresh app home whose commands talk to a `qor serve` of their own (QOR_SERVER),
// with the fixture reader's password in the file `password()` names.
class ServedHome {
 public:
  // `serveOptions` go to `qor serve` after "--port 0".
  explicit ServedHome(const std::vector<std::string>& serveOptions = {})
      : serve_(withPortZero(serveOptions)), url_(startedServerURL(serve_)), target_("QOR_SERVER", url_.c_str()) {
    writeTextFile(dir_.file("password"), "fixture-pass-1\n");
  }
  bool started() const { return !url_.empty(); }
  ServeProcess& serve() { return serve_; }
  const ScopedAppHome& home() const { return home_; }
  std::string password() const { return dir_.file("password"); }

 private:
  static std::vector<std::string> withPortZero(std::vector<std::string> options) {
    options.insert(options.begin(), {"--port", "0"});
    return options;
  }

  ScopedAppHome home_;
  TempDir dir_;
  ServeProcess serve_;
  std::string url_;
  ScopedEnvironmentVariable target_;
};
