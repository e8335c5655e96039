#pragma once

#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

class LXReaderActivityIndicatorView;

// Which of a screen's content view, error view and activity indicator is
// shown, switched with a fade of 0.3 s (none when not animated). A view counts
// as shown when it is not hidden and its alpha reaches the double epsilon.
// Holds the screen and its views weakly; nothing happens before the screen's
// view is loaded. Main thread only.
class LXScreenLoadingStates {
 public:
  static constexpr double kAnimationDuration = 0.3;

  LXScreenLoadingStates(Weak<UIViewController> screen, Weak<UIView> contentView, Weak<UIView> errorView,
                        Weak<LXReaderActivityIndicatorView> activityIndicatorView);
  // Content of several views (a list with its bars) that fade together.
  LXScreenLoadingStates(Weak<UIViewController> screen, std::vector<Weak<UIView>> contentViews, Weak<UIView> errorView,
                        Weak<LXReaderActivityIndicatorView> activityIndicatorView);
  LXScreenLoadingStates(const LXScreenLoadingStates&) = delete;
  LXScreenLoadingStates& operator=(const LXScreenLoadingStates&) = delete;

  bool _showsErrorView() const;
  bool _showsActivityIndicatorView() const;
  // Showing fades the error view in over the content and the indicator, which
  // stops once the fade ends; hiding fades the error view alone out. Asking
  // for the state already shown does nothing.
  void _setShowsErrorView(bool shows, bool animated = false);
  // Showing starts the indicator and fades it in over the content and the
  // error view; hiding fades it out and the content in, then stops it.
  void _setShowsActivityIndicatorView(bool shows, bool animated = false);

 private:
  bool isViewLoaded() const;

  Weak<UIViewController> screen_;
  std::vector<Weak<UIView>> contentViews_;
  Weak<UIView> errorView_;
  Weak<LXReaderActivityIndicatorView> activityIndicatorView_;
};
