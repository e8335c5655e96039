#pragma once

#include <functional>
#include <vector>

#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class UIPageViewController;

enum UIPageViewControllerTransitionStyle : int64_t {
  // Drawn as a slide, like the scroll style.
  UIPageViewControllerTransitionStylePageCurl = 0,
  UIPageViewControllerTransitionStyleScroll = 1,
};

enum UIPageViewControllerNavigationOrientation : int64_t {
  UIPageViewControllerNavigationOrientationHorizontal = 0,
  UIPageViewControllerNavigationOrientationVertical = 1,
};

enum UIPageViewControllerNavigationDirection : int64_t {
  UIPageViewControllerNavigationDirectionForward = 0,
  UIPageViewControllerNavigationDirectionReverse = 1,
};

// Supplies the pages around a page; nullptr: no page there, the turn stops.
class UIPageViewControllerDataSource {
 public:
  virtual ~UIPageViewControllerDataSource() = default;
  virtual Ref<UIViewController> viewControllerBeforeViewController(UIPageViewController& pages,
                                                                   UIViewController& controller) = 0;
  virtual Ref<UIViewController> viewControllerAfterViewController(UIPageViewController& pages,
                                                                  UIViewController& controller) = 0;
};

// Told of turns made by the user's drag (not of setViewControllers).
class UIPageViewControllerDelegate {
 public:
  virtual ~UIPageViewControllerDelegate() = default;
  virtual void willTransitionToViewControllers(UIPageViewController& /*pages*/,
                                               const std::vector<Ref<UIViewController>>& /*pending*/) {}
  // `finished`: the settling animation ran to its end; `completed`: the new
  // page is now shown (false when the drag fell back to the old one).
  virtual void didFinishAnimating(UIPageViewController& /*pages*/, bool /*finished*/,
                                  const std::vector<Ref<UIViewController>>& /*previous*/, bool /*completed*/) {}
};

// One page at a time, turned by dragging sideways (or up and down): the next
// page slides in beside the current one, inter-page spacing apart, and the
// turn completes when released past half way or flung. Pages are children;
// the shown page follows the container's appearance. Pages lie below every other
// subview of the container's view, so views a subclass adds stay over them.
class UIPageViewController : public UIViewController {
 public:
  static constexpr double kSettleDuration = 0.25;
  static constexpr double kFlingSpeed = 300;

  static Ref<UIPageViewController> create(UIPageViewControllerTransitionStyle style,
                                          UIPageViewControllerNavigationOrientation orientation,
                                          double interPageSpacing = 0);
  UIPageViewController(UIPageViewControllerTransitionStyle style, UIPageViewControllerNavigationOrientation orientation,
                       double interPageSpacing);

  UIPageViewControllerTransitionStyle transitionStyle() const { return style_; }
  UIPageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
  double interPageSpacing() const { return spacing_; }
  // How long a released page takes to settle; kSettleDuration unless set.
  double transitionDuration() const { return transitionDuration_; }
  void setTransitionDuration(double seconds) { transitionDuration_ = seconds; }

  Ref<UIPageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const Ref<UIPageViewControllerDataSource>& source) { dataSource_ = source; }
  Ref<UIPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UIPageViewControllerDelegate>& delegate) { delegate_ = delegate; }

  // The page shown (empty before the first setViewControllers).
  const std::vector<Ref<UIViewController>>& viewControllers() const { return pages_; }
  // Shows the first of `controllers`, sliding in from the direction when
  // animated; the completion gets whether the slide ran to its end. Refused
  // (logged, completion with false) while a turn is under way.
  void setViewControllers(const std::vector<Ref<UIViewController>>& controllers,
                          UIPageViewControllerNavigationDirection direction, bool animated,
                          std::function<void(bool finished)> completion = nullptr);
  const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers();
  // Whether a drag or a slide is moving the pages.
  bool isTurning() const { return turning_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<Ref<UIViewController>> childrenForAppearance() const override;

 private:
  double pageStride();
  // Puts the shown page at `offset` along the axis and the pending one beside it.
  void placePages(double offset);
  void handlePan(UIPanGestureRecognizer& pan);
  void beginTurn(UIPageViewControllerNavigationDirection direction);
  // Settles a drag's turn: completes it or falls back, animated.
  void settle(bool complete);
  void endTurn(bool finished, bool completed);

  UIPageViewControllerTransitionStyle style_;
  UIPageViewControllerNavigationOrientation orientation_;
  double spacing_;
  double transitionDuration_ = kSettleDuration;
  Weak<UIPageViewControllerDataSource> dataSource_;
  Weak<UIPageViewControllerDelegate> delegate_;
  std::vector<Ref<UIViewController>> pages_;
  std::vector<Ref<UIGestureRecognizer>> recognizers_;
  Ref<UIPanGestureRecognizer> pan_;
  // The turn under way: the incoming page and its side.
  Ref<UIViewController> pending_;
  UIPageViewControllerNavigationDirection direction_ = UIPageViewControllerNavigationDirectionForward;
  bool turning_ = false;
  bool dragging_ = false;
  // A drag with no page on its side: the page follows the finger a third of the way.
  bool stretching_ = false;
};
