#pragma once

#include <optional>
#include <string>

// A fresh directory under the system temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with nullptr, unsets) an environment variable for the life of the
// object and restores the previous state afterwards.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const char* value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Points APP_HOME at a fresh temporary directory for the life of the object and
// restores the previous value afterwards.
class ScopedAppHome {
 public:
  ScopedAppHome();
  ~ScopedAppHome();
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnvironmentVariable variable_;
};

// The repository's root directory (the tests' fixtures are below it).
std::string sourceDir();
// A file under tests/fixtures.
std::string fixturePath(const std::string& relative);
// The qor executable built with the tests.
std::string qorExecutable();

// Writes text to a file, creating or replacing it; fails the current test on error.
void writeTextFile(const std::string& path, const std::string& text);
// The whole file as text ("" when unreadable).
std::string readTextFile(const std::string& path);
// Runs a shell command line; returns its exit status and fills `output` with its
// standard output (and standard error when mergeStderr).
int runCommand(const std::string& commandLine, std::string* output = nullptr, bool mergeStderr = false);
// Runs `qor ARGUMENTS` (a shell command line) and answers its stdout and stderr together.
std::string runQor(const std::string& arguments, int* status);
