#pragma once

#include "platform/uikit/UIViewController.h"
#include "ui/look/ZKThemeStyle.h"

class ZKActivity;

// The base of the app's share items. A subclass answers the activities it
// handles and leaves the others to this base.
class LXActivityItemSource : public NSObject {
 public:
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }

  // Every kit activity applies, the WeChat ones only while a WeChat client is there.
  virtual bool canPerformActivity(const ZKActivity& activity) const;
  // A compose sheet that carries the activity out, or nullptr: performActivity runs instead.
  virtual Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity);
  // Runs the activity and ends it; this base has nothing to send and ends it unsuccessfully.
  virtual void performActivity(ZKActivity& activity);

 private:
  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
};
