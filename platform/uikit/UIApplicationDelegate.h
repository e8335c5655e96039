#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

class UIApplication;
class UIWindow;

// The interface orientations an app allows, as a mask.
enum UIInterfaceOrientationMask : uint64_t {
  UIInterfaceOrientationMaskPortrait = 1u << 1,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
  UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
  UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
  UIInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
  UIInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
  UIInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

// What the application tells the app about its life. Every method has a body
// that does what an app without it would see.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;

  // Launch options: a dictionary under the UIApplicationLaunchOptions… keys
  // (a URL as its string), or null. False refuses a launch URL.
  virtual bool willFinishLaunchingWithOptions(UIApplication& /*application*/, const Value& /*launchOptions*/) {
    return true;
  }
  virtual bool didFinishLaunchingWithOptions(UIApplication& /*application*/, const Value& /*launchOptions*/) {
    return true;
  }
  virtual void applicationDidBecomeActive(UIApplication& /*application*/) {}
  virtual void applicationWillResignActive(UIApplication& /*application*/) {}
  virtual void applicationWillTerminate(UIApplication& /*application*/) {}
  virtual uint64_t supportedInterfaceOrientationsForWindow(UIApplication& /*application*/, UIWindow* /*window*/) {
    return UIInterfaceOrientationMaskAllButUpsideDown;
  }
  // A URL handed over by another app, the older way (system versions before 9.0).
  virtual bool openURL(UIApplication& /*application*/, const std::string& /*url*/,
                       const std::optional<std::string>& /*sourceApplication*/, const Value& /*annotation*/) {
    return false;
  }
  // The same with the options (UIApplicationOpenURLOptions… keys), 9.0 and later.
  virtual bool openURL(UIApplication& /*application*/, const std::string& /*url*/, const Value& /*options*/) {
    return false;
  }
};

// Makes the app's delegate; the program entry passes it to UIApplicationMain.
using UIApplicationDelegateFactory = std::function<Ref<UIApplicationDelegate>()>;
