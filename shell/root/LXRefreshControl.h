#pragma once

#include <functional>

#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIScrollView.h"

// The refresh control the scroll-view functions below attach: it runs its
// action handler when the user pulls far enough, and keeps its spinner behind
// the content. Its tint is the kit's light gray.
class _LXRefreshControl : public UIRefreshControl {
 public:
  static Ref<_LXRefreshControl> create();
  _LXRefreshControl();

  const std::function<void()>& actionHandler() const { return actionHandler_; }
  void setActionHandler(std::function<void()> handler) { actionHandler_ = std::move(handler); }

  void setHidden(bool hidden) override;
  std::string className() const override { return "_LXRefreshControl"; }

 private:
  void didChangeRefreshControlValue();

  std::function<void()> actionHandler_;
};

// Pull-to-refresh for any scroll view, one control per scroll view. Main
// thread only.

// Attaches a control on the first call; every call sets its handler.
void lx_addPullToRefreshWithActionHandler(UIScrollView& scrollView, std::function<void()> handler);
// The attached control, or nullptr.
Ref<UIRefreshControl> lx_refreshControl(const UIScrollView& scrollView);
// NO without a control.
bool lx_isRefreshing(const UIScrollView& scrollView);
// Starts the spinner and runs the handler; nothing without a control.
void lx_triggerPullToRefresh(UIScrollView& scrollView);
// Replaces the control by a fresh one with the same handler, for a scroll
// view whose insets changed under it; nothing without a control.
void lx_fuckUIRefreshControl(UIScrollView& scrollView);
// Stores or clears the attached control.
void lx_setRefreshControl(UIScrollView& scrollView, Ref<UIRefreshControl> control);
