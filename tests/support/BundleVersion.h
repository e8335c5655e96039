#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "net/shared/HVKDigest.h"
#include "tests/support/TempDir.h"

// What tools/stamp_bundle.py writes as a bundle's ".version": the SHA-1 of every
// other file, subfolders included, in path order, each fed as its relative
// path, a zero byte and its contents.
inline std::string bundleVersionOf(const std::string& bundle) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(bundle)) {
    std::string relative = item.path().lexically_relative(bundle).string();
    if (relative != ".version" && item.is_regular_file()) paths.push_back(relative);
  }
  std::sort(paths.begin(), paths.end());
  HVKDigester digester("sha1");
  for (const std::string& path : paths) {
    digester.update(path.data(), path.size() + 1);  // with its terminating zero
    std::string contents = readTextFile(bundle + "/" + path);
    digester.update(contents.data(), contents.size());
  }
  return digester.hexDigest();
}
