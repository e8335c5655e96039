#include "engine/base/ResourceDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/FileSystem.h"
#include "tests/support/TempDir.h"

using namespace veltrix::utility;

TEST(ResourceDirectoryTest, TheEnvironmentComesBeforeTheWorkingDirectory) {
  std::string saved = std::getenv("VELTRIX_RESOURCE_PATH") ? std::getenv("VELTRIX_RESOURCE_PATH") : "";
  ::setenv("VELTRIX_RESOURCE_PATH", "/opt/veltrix", 1);
  EXPECT_EQ(find_resource_directory().view(), "/opt/veltrix");
  ::setenv("VELTRIX_RESOURCE_PATH", "", 1);
  EXPECT_EQ(find_resource_directory(), current_path());
  ::unsetenv("VELTRIX_RESOURCE_PATH");
  EXPECT_EQ(find_resource_directory(), current_path());
  ::setenv("VELTRIX_RESOURCE_PATH", saved.c_str(), 1);
}

TEST(ResourceDirectoryTest, TheTestsUseTheResourcesOfTheCheckout) {
  EXPECT_EQ(resource_directory_path(), sourceDir() + "/resources/veltrix");
}
