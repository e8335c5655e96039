// qor-resources: prints where this program finds the app bundle and the
// engine's resources, and fails when either is missing. Small enough to build
// in a throw-away tree to check that a build or an install finds its resources.
#include <cstdio>
#include <string>

#include "engine/base/ResourceDirectory.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

int main() {
  const std::string bundle = NSBundle::mainBundle()->bundlePath();
  const std::string engine(veltrix::utility::resource_directory_path());
  std::printf("main bundle: %s\nengine resources: %s\n", bundle.c_str(), engine.c_str());
  NSFileManager& files = *NSFileManager::defaultManager();
  bool ok = true;
  if (!files.fileExistsAtPath(stringByAppendingPathComponent(bundle, "Info.plist"))) {
    std::fprintf(stderr, "qor-resources: no Info.plist in the main bundle\n");
    ok = false;
  }
  if (!files.fileExistsAtPath(stringByAppendingPathComponent(engine, "system-fonts.conf"))) {
    std::fprintf(stderr, "qor-resources: no system-fonts.conf among the engine resources\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
