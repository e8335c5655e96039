#pragma once

#include <cstdint>

#include "foundation/ZKDelegateProxy.h"
#include "platform/uikit/UIPageViewController.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/navigation/LXReaderExpandedImageView.h"
#include "ui/controls/LXReaderOverlayButton.h"

class LXReaderExpandedImageViewController;

// The reader's side of the viewer; it also hears the pager's turns.
class LXReaderExpandedImageViewControllerDelegate : public UIPageViewControllerDelegate {
 public:
  // About to close; `changed` when the image shown is not the one it opened with.
  virtual void readerExpandedImageViewControllerWillDismiss(LXReaderExpandedImageViewController& /*viewer*/,
                                                            bool /*animated*/, bool /*changed*/) {}
  virtual void readerExpandedImageViewControllerDidClickRecommendButton(LXReaderExpandedImageViewController& /*viewer*/,
                                                                        LXReaderOverlayButton& /*button*/,
                                                                        UIEvent* /*event*/) {}
};

// The full-screen viewer of a book's expandable images: one page per image,
// turned sideways through every expandable image of the book in reading order
// across chapters, with close and recommend buttons over the top corners.
class LXReaderExpandedImageViewController : public UIPageViewController,
                                            public UIPageViewControllerDelegate,
                                            public UIPageViewControllerDataSource,
                                            public LXReaderExpandedImageViewDelegate,
                                            public LXReaderExpandedImageViewDataSource {
 public:
  // A released image settles into place in this time.
  static constexpr double kPageTurnDuration = 0.3;

  static constexpr double kButtonAlpha = 0.7;

  // The only way to make one: opened on the image with that block id in that chapter.
  static Ref<LXReaderExpandedImageViewController> initWithContext(Ref<LXReaderContext> context, uint64_t imageBlockID,
                                                                  uint64_t chapterIndex);
  LXReaderExpandedImageViewController(Ref<LXReaderContext> context, uint64_t imageBlockID, uint64_t chapterIndex);

  const Ref<LXReaderContext>& context() const { return context_; }
  // The image shown now (after every completed turn).
  uint64_t imageBlockID() const { return imageBlockID_; }
  uint64_t chapterIndex() const { return chapterIndex_; }
  Ref<LXReaderExpandedImageViewControllerDelegate> delegate() const;
  void setDelegate(const Ref<LXReaderExpandedImageViewControllerDelegate>& delegate);
  // The same, and the viewer keeps the delegate alive for as long as it lives.
  void setRetainedDelegate(const Ref<LXReaderExpandedImageViewControllerDelegate>& delegate) {
    retainedDelegate_ = delegate;
    setDelegate(delegate);
  }

  const Ref<LXReaderOverlayButton>& dismissButton() const { return dismissButton_; }
  const Ref<LXReaderOverlayButton>& recommendButton() const { return recommendButton_; }
  // The page of the image shown now.
  Ref<LXReaderExpandedImageView> currentImageView() const;

  // Tells the delegate first, then closes.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);

  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return true; }

  // Page data source and delegate.
  Ref<UIViewController> viewControllerBeforeViewController(UIPageViewController& pages,
                                                           UIViewController& controller) override;
  Ref<UIViewController> viewControllerAfterViewController(UIPageViewController& pages,
                                                          UIViewController& controller) override;
  void didFinishAnimating(UIPageViewController& pages, bool finished,
                          const std::vector<Ref<UIViewController>>& previous, bool completed) override;
  // Pages' delegate and data source.
  void expandedImageViewDidDimiss(LXReaderExpandedImageView& view) override;
  Ref<UIImage> imageInExpandedImageView(LXReaderExpandedImageView& view) override;
  Ref<VXLayoutEngine> layoutEngineForImageTextInExpandedImageView(LXReaderExpandedImageView& view,
                                                                  CGSize constrainedSize) override;

 private:
  class DelegateProxy;
  void finishSetUp();
  Ref<UIViewController> pageForImage(uint64_t imageBlockID, uint64_t chapterIndex);
  Ref<UIViewController> neighbourPage(UIViewController& controller, bool following);

  Ref<LXReaderOverlayButton> dismissButton_;
  Ref<LXReaderOverlayButton> recommendButton_;
  uint64_t initialImageBlockID_;
  uint64_t initialChapterIndex_;
  Ref<DelegateProxy> delegateProxy_;
  Ref<LXReaderExpandedImageViewControllerDelegate> retainedDelegate_;
  Ref<LXReaderContext> context_;
  uint64_t imageBlockID_;
  uint64_t chapterIndex_;
};
