#pragma once

#include <cstdint>
#include <functional>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIScrollView.h"

enum UIInfiniteScrollingState : uint64_t {
  UIInfiniteScrollingStateStopped = 0,
  UIInfiniteScrollingStateTriggered = 1,  // a drag reached the bottom; loads when let go
  UIInfiniteScrollingStateLoading = 2,
};

// Loading more at the bottom of a scroll view: when the content is scrolled to
// within kHeight of its end, the view below the content starts its spinner and
// runs the action handler once; the owner stops it when the load is done.
// While shown it adds kHeight to the bottom inset. Main thread only.
class UIInfiniteScrollingView : public UIView {
 public:
  static constexpr double kHeight = 60;

  static Ref<UIInfiniteScrollingView> create();
  UIInfiniteScrollingView();
  ~UIInfiniteScrollingView() override;

  UIInfiniteScrollingState state() const { return state_; }
  // To the loading state without running the handler.
  void startAnimating();
  void stopAnimating();
  const std::function<void()>& actionHandler() const { return actionHandler_; }
  void setActionHandler(std::function<void()> handler) { actionHandler_ = std::move(handler); }
  // Off: hidden, no inset, never triggers.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const Ref<UIActivityIndicatorView>& activityIndicatorView() const { return spinner_; }

  void didMoveToSuperview() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  std::string className() const override { return "UIInfiniteScrollingView"; }

 private:
  UIScrollView* scrollView() const;
  void scrollViewChanged(UIScrollView& scrollView);
  void setInsetShown(bool shown);
  void setState(UIInfiniteScrollingState state);

  UIInfiniteScrollingState state_ = UIInfiniteScrollingStateStopped;
  std::function<void()> actionHandler_;
  bool enabled_ = true;
  double insetAdded_ = 0;
  Ref<UIActivityIndicatorView> spinner_;
};

// Attaches the view on the first call (shown); every call sets its handler.
void addInfiniteScrollingWithActionHandler(UIScrollView& scrollView, std::function<void()> handler);
// The attached view, or nullptr.
UIInfiniteScrollingView* infiniteScrollingView(const UIScrollView& scrollView);
bool showsInfiniteScrolling(const UIScrollView& scrollView);
void setShowsInfiniteScrolling(UIScrollView& scrollView, bool shows);
