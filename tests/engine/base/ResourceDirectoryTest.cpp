#include "engine/base/ResourceDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/FileSystem.h"
#include "tests/support/TempDir.h"

using namespace veltrix::utility;

TEST(ResourceDirectoryTest, TheEnvironmentComesBeforeTheWorkingDirectory) {
  {
    ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", "/opt/veltrix");
    EXPECT_EQ(find_resource_directory().view(), "/opt/veltrix");
  }
  {
    ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", "");
    EXPECT_EQ(find_resource_directory(), current_path());
  }
  ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", nullptr);
  EXPECT_EQ(find_resource_directory(), current_path());
}

TEST(ResourceDirectoryTest, TheTestsUseTheResourcesOfTheCheckout) {
  EXPECT_EQ(resource_directory_path(), sourceDir() + "/resources/veltrix");
}
