#include "engine/base/ResourceDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/FileSystem.h"
#include "tests/support/TempDir.h"

using namespace veltrix::utility;

TEST(ResourceDirectoryTest, TheEnvironmentComesBeforeTheResourcesTheBuildKnows) {
  // Without the variable a test finds the checkout's resources, whether its
  // build tree lies inside the checkout or elsewhere.
  const std::string checkout = sourceDir() + "/resources/veltrix";
  {
    ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", "/opt/veltrix");
    EXPECT_EQ(find_resource_directory().view(), "/opt/veltrix");
  }
  {
    ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", "");
    EXPECT_EQ(find_resource_directory().view(), checkout);
  }
  ScopedEnvironmentVariable path("VELTRIX_RESOURCE_PATH", nullptr);
  EXPECT_EQ(find_resource_directory().view(), checkout);
}

TEST(ResourceDirectoryTest, TheTestsUseTheResourcesOfTheCheckout) {
  EXPECT_EQ(resource_directory_path(), sourceDir() + "/resources/veltrix");
}
