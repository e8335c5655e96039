#include "platform/dispatch/UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

size_t affinityCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  // A mask wider than cpu_set_t (over 1,024 processors) cannot be read this way.
  return std::max(1u, std::thread::hardware_concurrency());
}

// The processors a "cpu.max" line ("QUOTA PERIOD", or "max PERIOD") allows,
// rounded up: a quota of one and a half processors keeps two threads busy;
// zero when the file is missing or sets no quota.
size_t quotaAt(const std::string& directory) {
  std::ifstream file(directory + "/cpu.max");
  std::string quota;
  unsigned long long period = 0;
  if (!(file >> quota >> period) || quota == "max" || period == 0) return 0;
  char* end = nullptr;
  const unsigned long long microseconds = std::strtoull(quota.c_str(), &end, 10);
  if (end == quota.c_str() || *end != '\0') return 0;
  return std::max<size_t>(1, (microseconds + period - 1) / period);
}

// The process's cgroup v2 path ("0::/a/b" in /proc/self/cgroup).
std::string ownCgroup() {
  std::ifstream file("/proc/self/cgroup");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return "";
}

// Where the cgroup v2 hierarchy is mounted: /sys/fs/cgroup alone, or beside the
// version 1 controllers (/sys/fs/cgroup/unified) on a hybrid system.
std::string cgroupRoot() {
  std::ifstream file("/proc/self/mountinfo");
  std::string line;
  while (std::getline(file, line)) {
    // "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS"
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
    std::istringstream fields(line.substr(0, dash));
    std::string field, mountPoint;
    for (int k = 0; k < 5 && fields >> field; ++k) mountPoint = field;
    return mountPoint;
  }
  return "/sys/fs/cgroup";
}

}  // namespace

size_t usableProcessorCount() { return usableProcessorCount(cgroupRoot(), ownCgroup()); }

size_t usableProcessorCount(const std::string& root, const std::string& cgroup) {
  size_t count = affinityCount();
  // Any level may hold a quota, and the tightest one holds: a parent's quota
  // binds every cgroup below it.
  std::string path = cgroup;
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (;;) {
    const size_t quota = quotaAt(root + path);
    if (quota > 0) count = std::min(count, quota);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) break;
    path.erase(slash);
  }
  return count;
}
