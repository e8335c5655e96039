/*
 * Guards the web templates bundle in the source tree: its stored version must equal the digest of
 * its contents, and the templates the screens use must exist. The digest is worked out both by a
 * helper in C++ and by the Python stamping script, and the two must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/BundleVersion.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string templatesBundle() { return sourceDir() + "/resources/app.bundle/LXWebTemplates.bundle"; }


TEST(WebTemplatesBundleTest, TheVersionIsTheDigestOfTheTemplates) {
  std::string version = readTextFile(templatesBundle() + "/.version");
  ASSERT_EQ(version.size(), 40u) << "no line end after the 40 characters";
  EXPECT_EQ(version, bundleVersionOf(templatesBundle()))
      << "the templates changed without a new version: run tools/stamp_bundle.py on it";

  TempDir dir;
  fs::copy(templatesBundle(), dir.file("copy.bundle"), fs::copy_options::recursive);
  // The script runs on a copy, so the source tree is not changed. Stamping templates that did not
  // change must give the same version again.
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/tools/stamp_bundle.py " + dir.file("copy.bundle")), 0);
  EXPECT_EQ(readTextFile(dir.file("copy.bundle/.version")), version);
  // One added space in one template must be enough to change the digest.
  writeTextFile(dir.file("copy.bundle/css/templates.css"), readTextFile(dir.file("copy.bundle/css/templates.css")) + " ");
  EXPECT_NE(bundleVersionOf(dir.file("copy.bundle")), version);
}

TEST(WebTemplatesBundleTest, TheScreensTemplatesAreThere) {
  for (const char* name : {"store-index.html", "acknowledgements.html", "profile.html", "chapter-list.html", "owned-list.html", "review-list.html", "review-view.html", "css/templates.css", "js/templates.js"}) {
    EXPECT_TRUE(fs::is_regular_file(templatesBundle() + "/" + name)) << name;
  }
}

}  // namespace
