/*
 * Checks the count of processors a process may use against the two limits that can lower it, the
 * affinity mask and the cgroup CPU quota. Masks are set on short-lived threads and quotas are
 * written into a fake cgroup tree in a temp directory, so neither test input touches the rest of
 * the process. The same questions go to the shell function that the scripts use, and both answers
 * must agree.
 */
#include "platform/dispatch/UsableProcessors.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Lists processor numbers and not just a count, because the allowed ones need not start at 0 or be
// contiguous. Pid 0 means the calling thread, so the answer depends on where this is called.
std::vector<int> allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> processors;
  for (int k = 0; k < CPU_SETSIZE; ++k) {
    if (CPU_ISSET(k, &set)) processors.push_back(k);
  }
  return processors;
}

// What `answer` returns on a thread held to the first `count` allowed processors, as taskset holds a process.
size_t onProcessors(size_t count, const std::function<size_t()>& answer) {
  const std::vector<int> allowed = allowedProcessors();
  size_t result = 0;
  // The narrowed mask belongs to this thread alone and ends with it, leaving the test's thread as
  // it was. A child process started inside `answer` inherits the mask, which is how the shell's
  // count can be tested too. The join makes the result ready to read.
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t k = 0; k < count && k < allowed.size(); ++k) CPU_SET(allowed[k], &set);
    EXPECT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
    result = answer();
  }).join();
  return result;
}

// A cgroup v2 hierarchy in a temp dir: each level's "cpu.max" as given.
class FakeCgroups {
 public:
  FakeCgroups() {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/qor-cgroups-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  ~FakeCgroups() { std::filesystem::remove_all(root_); }
  // The cgroup path must begin with a slash, as it is appended straight to the root.
  void setQuota(const std::string& cgroup, const std::string& cpuMax) {
    std::filesystem::create_directories(root_ + cgroup);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone reads it.
    std::ofstream(root_ + cgroup + "/cpu.max") << cpuMax << "\n";
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

struct QuotaCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> quotas;  // cgroup, its cpu.max
  size_t processors;  // 0: those of the affinity mask
};

// Each value is a quota and a period, and their quotient rounded up is the number of processors:
// 150000 / 100000 = 1.5 gives 2, and 10000 / 100000 = 0.1 gives 1. Across levels the smallest
// wins, so 8 at the parent and 3 at the cgroup give 3.
const QuotaCase kQuotaCases[] = {
    {"no cgroup sets a quota", {}, 0},
    {"a cgroup without a quota allows every processor", {{"/app/job", "max 100000"}}, 0},
    {"a quota of two processors allows two", {{"/app/job", "200000 100000"}}, 2},
    {"a quota of one and a half keeps two busy", {{"/app/job", "150000 100000"}}, 2},
    {"a quota under one processor still allows one", {{"/app/job", "10000 100000"}}, 1},
    {"a parent's tighter quota binds the cgroup below it",
     {{"/app", "100000 100000"}, {"/app/job", "400000 100000"}},
     1},
    {"the cgroup's own tighter quota holds under a wider parent",
     {{"/app", "800000 100000"}, {"/app/job", "300000 100000"}},
     3},
    {"a quota a level above with none at the cgroup", {{"/app", "200000 100000"}, {"/app/job", "max 100000"}}, 2},
    {"a quota file that cannot be read as one is no quota", {{"/app/job", "lots 100000"}}, 0},
    {"a period of zero is no quota", {{"/app/job", "100000 0"}}, 0},
};

// The shell's answer (scripts/common.sh), for the scripts' job counts.
std::string shellAnswer(const std::string& arguments, const std::string& before = "") {
  // `before` goes in front of bash, so a taskset prefix covers the whole shell. Error output is
  // merged in, so a failed comparison shows the shell's message.
  const std::string command = before + "bash -c '. \"" + sourceDir() + "/scripts/common.sh\" && usable_cpus " +
                              arguments + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "no shell";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ::pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace

TEST(UsableProcessorsTest, FollowsTheAffinityMask) {
  const size_t allowed = allowedProcessors().size();
  FakeCgroups none;
  EXPECT_EQ(usableProcessorCount(none.root(), "/"), allowed);
  for (size_t count : {size_t{1}, size_t{2}, allowed}) {
    if (count > allowed) continue;
    EXPECT_EQ(onProcessors(count, [] { return usableProcessorCount(); }), count) << count << " processors";
    EXPECT_EQ(onProcessors(count, [] { return size_t(std::stoul(shellAnswer(""))); }), count)
        << "the scripts' count, " << count << " processors";
  }
  // Takes a processor from the mask, as taskset could not pin to number 0 where that one is not
  // allowed.
  const std::string first = std::to_string(allowedProcessors().front());
  EXPECT_EQ(shellAnswer("", "taskset -c " + first + " "), "1") << "the scripts under taskset";
}

TEST(UsableProcessorsTest, FollowsTheCgroupQuota) {
  const size_t allowed = allowedProcessors().size();
  for (const QuotaCase& row : kQuotaCases) {
    FakeCgroups cgroups;
    for (const auto& [cgroup, cpuMax] : row.quotas) cgroups.setQuota(cgroup, cpuMax);
    // A quota cannot add processors: a row expecting 3 expects 2 on a machine that allows 2.
    const size_t expected = row.processors == 0 ? allowed : std::min(row.processors, allowed);
    EXPECT_EQ(usableProcessorCount(cgroups.root(), "/app/job"), expected) << row.what;
    EXPECT_EQ(shellAnswer(cgroups.root() + " /app/job"), std::to_string(expected)) << "the scripts: " << row.what;
  }
}

TEST(UsableProcessorsTest, TheTighterOfMaskAndQuotaHolds) {
  // With fewer than three, no mask could be wider than the quota of two, and the second check
  // would prove nothing.
  if (allowedProcessors().size() < 3) GTEST_SKIP() << "needs three processors";
  FakeCgroups cgroups;
  cgroups.setQuota("/app/job", "200000 100000");
  EXPECT_EQ(onProcessors(1, [&] { return usableProcessorCount(cgroups.root(), "/app/job"); }), 1u);
  EXPECT_EQ(onProcessors(3, [&] { return usableProcessorCount(cgroups.root(), "/app/job"); }), 2u);
  EXPECT_EQ(onProcessors(1, [&] { return size_t(std::stoul(shellAnswer(cgroups.root() + " /app/job"))); }), 1u);
}
