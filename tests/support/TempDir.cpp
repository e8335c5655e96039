#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qor-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedAppHome::ScopedAppHome() : variable_("APP_HOME", dir_.path().c_str()) {}

ScopedAppHome::~ScopedAppHome() = default;

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int runCommand(const std::string& commandLine, std::string* output, bool mergeStderr) {
  std::string line = commandLine + (mergeStderr ? " 2>&1" : "");
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = ::pclose(pipe);
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sourceDir() {
  const char* dir = std::getenv("QOR_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string fixturePath(const std::string& relative) { return sourceDir() + "/tests/fixtures/" + relative; }

// The build tree is the nearest folder above the running test that holds
// CMakeCache.txt; qor is built into its tools/ folder.
std::string qorExecutable() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::exists(dir / "CMakeCache.txt")) return (dir / "tools" / "qor").string();
  return "qor";
}

std::string runQor(const std::string& arguments, int* status) {
  std::string output;
  *status = runCommand(qorExecutable() + " " + arguments, &output, true);
  return output;
}
