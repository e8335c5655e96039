/*
 * Gives tests temporary directories, scoped environment variables, text files, shell commands and
 * the paths they need. The fixture and executable paths are found from the build tree above the
 * running binary, and runQor joins the two halves by running that executable through runCommand.
 */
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
  // mkdtemp replaces the X's in the string itself, so afterwards the pattern is the directory's
  // real name.
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code the removal reports failure there instead of throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const char* value) : name_(std::move(name)) {
  // The old value is copied before setenv can invalidate the pointer. An empty optional means the
  // variable was not set, which differs from set to "".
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

// dir_ is declared before variable_, so the directory exists when its path is taken, and the
// variable is restored before the directory is removed.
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
  // The redirection is plain text at the end, so in a compound line it applies to the last command
  // only.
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

// The build tree is the nearest folder above the running test that holds
// CMakeCache.txt.
std::filesystem::path buildTree() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // If the link cannot be read the path is empty, the loop does not run and the empty result says
  // no build tree was found.
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::exists(dir / "CMakeCache.txt")) return dir;
  return {};
}

// QOR_SOURCE_DIR when set; else the checkout the running test was built
// from, as its build tree's cache names it; else the working directory.
std::string sourceDir() {
  if (const char* dir = std::getenv("QOR_SOURCE_DIR"); dir && *dir) return dir;
  // The cache file is searched once per process, while the environment variable above is looked at
  // on each call.
  static const std::string fromBuild = [] {
    const std::filesystem::path tree = buildTree();
    if (tree.empty()) return std::string(".");
    std::ifstream cache(tree / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
      if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return std::string(".");
  }();
  return fromBuild;
}

std::string fixturePath(const std::string& relative) { return sourceDir() + "/tests/fixtures/" + relative; }

// qor is built into the build tree's tools/ folder.
std::string qorExecutable() {
  const std::filesystem::path tree = buildTree();
  // Without a build tree the bare name leaves it to the shell to search PATH.
  return tree.empty() ? std::string("qor") : (tree / "tools" / "qor").string();
}

std::string runQor(const std::string& arguments, int* status) {
  std::string output;
  *status = runCommand(qorExecutable() + " " + arguments, &output, true);
  return output;
}
