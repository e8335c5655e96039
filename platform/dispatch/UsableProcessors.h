#pragma once

#include <cstddef>
#include <string>

// How many processors this process may use: those of the calling thread's
// affinity mask (as taskset sets it), fewer where the CPU quota of its cgroup,
// or of one above it, allows less; at least one. The width of all parallel
// work takes it, not the host's count of processors.
size_t usableProcessorCount();

// The same with the cgroup v2 hierarchy mounted at `root` and the process's
// cgroup at `cgroup` under it ("/a/b"), each level's quota read from its
// "cpu.max".
size_t usableProcessorCount(const std::string& root, const std::string& cgroup);
