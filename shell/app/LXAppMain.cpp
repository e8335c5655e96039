#include "shell/app/LXAppMain.h"

#include "data/LXLocalUserRuntime.h"
#include "platform/uikit/UIApplication.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXCrashReportFile.h"
#include "shell/app/LXShellNeighbours.h"
#include "ui/ZKKitInstall.h"

void LXAppPrepareEntry() {
  ZKKitInstall();
  LXShellRegisterNeighbours();
  LXCrashReportFileInstall();
  LXLocalUserRuntime::registerWithAppContext();
  // The runtime's sync and download work may ask the shelf for a works context at once.
  LXWorksContext::registerWithShelf();
}

UIApplicationDelegateFactory LXAppDelegateFactory() {
  return [] { return std::make_shared<LXAppDelegate>(); };
}

int LXAppMain(int argc, char* argv[], const Value& launchOptions) {
  LXAppPrepareEntry();
  UIApplicationMain(argc, argv, LXAppDelegateFactory(), launchOptions);
  return 0;
}
