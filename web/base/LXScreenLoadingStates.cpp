#include "web/base/LXScreenLoadingStates.h"

#include <limits>

#include "ui/controls/LXReaderActivityIndicatorView.h"

namespace {

bool isShown(const Ref<UIView>& view) {
  return view && !view->isHidden() && view->alpha() >= std::numeric_limits<double>::epsilon();
}

void setAlpha(const Ref<UIView>& view, double alpha) {
  if (view) view->setAlpha(alpha);
}

}  // namespace

LXScreenLoadingStates::LXScreenLoadingStates(Weak<UIViewController> screen, Weak<UIView> contentView,
                                             Weak<UIView> errorView,
                                             Weak<LXReaderActivityIndicatorView> activityIndicatorView)
    : screen_(std::move(screen)),
      contentView_(std::move(contentView)),
      errorView_(std::move(errorView)),
      activityIndicatorView_(std::move(activityIndicatorView)) {}

bool LXScreenLoadingStates::isViewLoaded() const {
  Ref<UIViewController> screen = screen_.lock();
  return screen && screen->isViewLoaded();
}

bool LXScreenLoadingStates::_showsErrorView() const { return isViewLoaded() && isShown(errorView_.lock()); }

bool LXScreenLoadingStates::_showsActivityIndicatorView() const {
  return isViewLoaded() && isShown(activityIndicatorView_.lock());
}

void LXScreenLoadingStates::_setShowsErrorView(bool shows, bool animated) {
  if (!isViewLoaded() || shows == _showsErrorView()) return;
  Weak<UIViewController> screen = screen_;
  Weak<UIView> contentView = contentView_;
  Weak<UIView> errorView = errorView_;
  Weak<LXReaderActivityIndicatorView> indicator = activityIndicatorView_;
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0,
      [=] {
        if (!screen.lock()) return;
        setAlpha(errorView.lock(), shows ? 1 : 0);
        if (!shows) return;
        setAlpha(contentView.lock(), 0);
        setAlpha(indicator.lock(), 0);
      },
      [=](bool finished) {
        if (!screen.lock() || !finished || !shows) return;
        if (auto view = indicator.lock()) view->stopAnimating();
      });
}

void LXScreenLoadingStates::_setShowsActivityIndicatorView(bool shows, bool animated) {
  if (!isViewLoaded() || shows == _showsActivityIndicatorView()) return;
  Weak<UIViewController> screen = screen_;
  Weak<UIView> contentView = contentView_;
  Weak<UIView> errorView = errorView_;
  Weak<LXReaderActivityIndicatorView> indicator = activityIndicatorView_;
  if (shows) {
    if (auto view = indicator.lock()) view->startAnimating();
  }
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0,
      [=] {
        if (!screen.lock()) return;
        setAlpha(indicator.lock(), shows ? 1 : 0);
        setAlpha(contentView.lock(), shows ? 0 : 1);
        if (shows) setAlpha(errorView.lock(), 0);
      },
      [=](bool finished) {
        if (!screen.lock() || !finished || shows) return;
        if (auto view = indicator.lock()) view->stopAnimating();
      });
}
