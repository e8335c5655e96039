#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "net/shared/HVKDigest.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string templatesBundle() { return sourceDir() + "/resources/app.bundle/LXWebTemplates.bundle"; }

// The SHA-1 of every file but ".version", in path order, each fed as its
// relative path, a zero byte and its contents.
std::string versionOf(const std::string& bundle) {
  std::vector<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(bundle)) {
    std::string relative = fs::path(item.path()).lexically_relative(bundle).string();
    if (relative != ".version" && item.is_regular_file()) paths.push_back(relative);
  }
  std::sort(paths.begin(), paths.end());
  HVKDigester digester("sha1");
  for (const std::string& path : paths) {
    digester.update(path.data(), path.size() + 1);
    std::string contents = readTextFile(bundle + "/" + path);
    digester.update(contents.data(), contents.size());
  }
  return digester.hexDigest();
}

TEST(WebTemplatesBundleTest, TheVersionIsTheDigestOfTheTemplates) {
  std::string version = readTextFile(templatesBundle() + "/.version");
  ASSERT_EQ(version.size(), 40u) << "no line end after the 40 characters";
  EXPECT_EQ(version, versionOf(templatesBundle()))
      << "the templates changed without a new version: run tools/stamp_web_templates.py";

  TempDir dir;
  fs::copy(templatesBundle(), dir.file("copy.bundle"), fs::copy_options::recursive);
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/tools/stamp_web_templates.py " + dir.file("copy.bundle")), 0);
  EXPECT_EQ(readTextFile(dir.file("copy.bundle/.version")), version);
  writeTextFile(dir.file("copy.bundle/css/templates.css"), readTextFile(dir.file("copy.bundle/css/templates.css")) + " ");
  EXPECT_NE(versionOf(dir.file("copy.bundle")), version);
}

TEST(WebTemplatesBundleTest, TheScreensTemplatesAreThere) {
  for (const char* name : {"store-index.html", "acknowledgements.html", "css/templates.css", "js/templates.js"}) {
    EXPECT_TRUE(fs::is_regular_file(templatesBundle() + "/" + name)) << name;
  }
}

}  // namespace
