#pragma once

#include "platform/uikit/UIView.h"

class ZKSeparatorView;

// A screen that tells alert bars where its own top bar ends, so that a bar
// presented over it hangs below that bar. Mixed into view controllers.
class LXAlertBarPlacement {
 public:
  virtual ~LXAlertBarPlacement() = default;
  // The separator under the screen's title bar (template and compose screens),
  // tried first; nullptr when there is none.
  virtual Ref<ZKSeparatorView> alertBarTitleBarSeparatorView() { return nullptr; }
  // The screen's bar or toolbar; nullptr when there is none.
  virtual Ref<UIView> alertBarTopBarView() { return nullptr; }
};

// A sheet that alert bars pass through: a bar presented while it is in front
// shows on the screen under it (the share sheet is one).
class LXAlertBarPassThrough {
 public:
  virtual ~LXAlertBarPassThrough() = default;
};
