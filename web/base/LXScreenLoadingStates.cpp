/*
 * Switches a screen between content, error view and activity indicator by changing alphas in
 * UIView animations. No state is stored: the two getters read it back from the views, and the
 * setters compare against them before doing anything. The indicator is started before it fades in
 * and stopped only after a completed fade, so it never stands still while becoming visible.
 */
#include "web/base/LXScreenLoadingStates.h"

#include <limits>

#include "ui/controls/LXReaderActivityIndicatorView.h"

namespace {

bool isShown(const Ref<UIView>& view) {
  // UIKit sets the alpha to its end value as soon as the animation block runs, so a view in
  // mid-fade already reports the state it is heading for.
  return view && !view->isHidden() && view->alpha() >= std::numeric_limits<double>::epsilon();
}

void setAlpha(const Ref<UIView>& view, double alpha) {
  if (view) view->setAlpha(alpha);
}

void setAlpha(const std::vector<Weak<UIView>>& views, double alpha) {
  // Views that are gone are skipped by the null check of the overload above.
  for (const Weak<UIView>& view : views) setAlpha(view.lock(), alpha);
}

}  // namespace

LXScreenLoadingStates::LXScreenLoadingStates(Weak<UIViewController> screen, Weak<UIView> contentView,
                                             Weak<UIView> errorView,
                                             Weak<LXReaderActivityIndicatorView> activityIndicatorView)
    : LXScreenLoadingStates(std::move(screen), std::vector<Weak<UIView>>{std::move(contentView)}, std::move(errorView),
                            std::move(activityIndicatorView)) {}

LXScreenLoadingStates::LXScreenLoadingStates(Weak<UIViewController> screen, std::vector<Weak<UIView>> contentViews,
                                             Weak<UIView> errorView,
                                             Weak<LXReaderActivityIndicatorView> activityIndicatorView)
    : screen_(std::move(screen)),
      contentViews_(std::move(contentViews)),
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
  // The blocks capture these weak copies instead of this object, so they may run after it has been
  // destroyed.
  Weak<UIViewController> screen = screen_;
  std::vector<Weak<UIView>> contentViews = contentViews_;
  Weak<UIView> errorView = errorView_;
  Weak<LXReaderActivityIndicatorView> indicator = activityIndicatorView_;
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0,
      [=] {
        if (!screen.lock()) return;
        setAlpha(errorView.lock(), shows ? 1 : 0);
        // Hiding the error view does not bring the content back; that happens when the indicator
        // is hidden.
        if (!shows) return;
        setAlpha(contentViews, 0);
        setAlpha(indicator.lock(), 0);
      },
      [=](bool finished) {
        // An interrupted fade reports false and leaves the indicator running, since a newer switch
        // may have started it again.
        if (!screen.lock() || !finished || !shows) return;
        if (auto view = indicator.lock()) view->stopAnimating();
      });
}

void LXScreenLoadingStates::_setShowsActivityIndicatorView(bool shows, bool animated) {
  // Once the error view has been shown the indicator's alpha is 0, so a later request to hide the
  // indicator stops here and the content stays hidden behind the error.
  if (!isViewLoaded() || shows == _showsActivityIndicatorView()) return;
  Weak<UIViewController> screen = screen_;
  std::vector<Weak<UIView>> contentViews = contentViews_;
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
        setAlpha(contentViews, shows ? 0 : 1);
        if (shows) setAlpha(errorView.lock(), 0);
      },
      [=](bool finished) {
        if (!screen.lock() || !finished || shows) return;
        if (auto view = indicator.lock()) view->stopAnimating();
      });
}
