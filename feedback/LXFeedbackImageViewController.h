#pragma once

#include <cstdint>
#include <vector>

#include "feedback/LXFeedbackZoomableImageView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"

// The help desk's full-screen image viewer: one image a page on black, paged
// sideways, each zooming by pinch and double tap; remote images download with
// a progress bar and a retry button. A single tap or the close button closes it.
// At most three page views exist: the current page and its two neighbours.
class LXFeedbackImageViewController : public UIViewController,
                                      public UIScrollViewDelegate,
                                      public LXFeedbackZoomableImageViewDelegate,
                                      public ZKPresentationHooks {
 public:
  // `currentIndex` is below the number of sources.
  static Ref<LXFeedbackImageViewController> initWithImageSources(std::vector<LXFeedbackImageSource> imageSources,
                                                                 uint64_t currentIndex);
  LXFeedbackImageViewController(std::vector<LXFeedbackImageSource> imageSources, uint64_t currentIndex);

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  uint64_t currentIndex() const { return currentIndex_; }
  const std::vector<LXFeedbackImageSource>& imageSources() const { return imageSources_; }

  const Ref<UIScrollView>& scrollView() const { return scrollView_; }
  const Ref<UIButton>& closeButton() const { return closeButton_; }
  const Ref<UIPageControl>& pageControl() const { return pageControl_; }
  // Every page view made so far, in the order made.
  const std::vector<Ref<LXFeedbackZoomableImageView>>& zoomableImageViews() const { return zoomableImageViews_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return hidesStatusBar_; }
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void zoomableImageViewDidTap(LXFeedbackZoomableImageView& view) override;
  std::string className() const override { return "LXFeedbackImageViewController"; }

 private:
  void themeStyleDidChange();
  void didTapCloseButton();
  void prepareImageViewForCurrentIndex();
  void setupImageViewForIndex(uint64_t index);
  bool isImageViewPresentingWithIndex(uint64_t index) const;
  Ref<LXFeedbackZoomableImageView> reusableZoomableImageView();
  void updateZoomableImageViewFrames();

  const std::vector<LXFeedbackImageSource> imageSources_;
  uint64_t currentIndex_;
  bool hidesStatusBar_ = false;
  ZKThemeStyle themeStyle_ = ZKThemeStyleDefault;
  Ref<UIScrollView> scrollView_;
  Ref<UIButton> closeButton_;
  Ref<UIPageControl> pageControl_;
  std::vector<Ref<LXFeedbackZoomableImageView>> zoomableImageViews_;
};
