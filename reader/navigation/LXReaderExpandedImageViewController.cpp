/*
 * Runs a horizontal pager whose pages are made on demand, each carrying its own block id and
 * chapter index. Neighbours, images and legends are all looked up in the reader context by the ids
 * of the page that asks, while the viewer's own pair of ids follows completed turns. A proxy sits
 * between the pager and the outside delegate, so the viewer can follow the turns and the delegate
 * still hears them. The close button and a tap on the image share one dismissal path, which
 * compares the current ids with those the viewer opened with.
 */
#include "reader/navigation/LXReaderExpandedImageViewController.h"

#include <sstream>

#include "foundation/HVKLogger.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIImage.h"
#include "reader/screen/LXReaderViewControllerAnimatedTransitioning.h"

namespace {

constexpr uint64_t kFadeTransitioningType = 1;
constexpr uint64_t kWarningLevel = 4;

}  // namespace

// Hears the pager's turns for the viewer and passes them on to its delegate.
class LXReaderExpandedImageViewController::DelegateProxy : public ZKDelegateProxy<UIPageViewControllerDelegate> {
 public:
  using ZKDelegateProxy::ZKDelegateProxy;
  // The selector text and the member pointer passed to forward have to name the same callback.
  void willTransitionToViewControllers(UIPageViewController& pages,
                                       const std::vector<Ref<UIViewController>>& pending) override {
    forward("pageViewController:willTransitionToViewControllers:",
            &UIPageViewControllerDelegate::willTransitionToViewControllers, pages, pending);
  }
  void didFinishAnimating(UIPageViewController& pages, bool finished, const std::vector<Ref<UIViewController>>& previous,
                          bool completed) override {
    forward("pageViewController:didFinishAnimating:previousViewControllers:transitionCompleted:",
            &UIPageViewControllerDelegate::didFinishAnimating, pages, finished, previous, completed);
  }
};

Ref<LXReaderExpandedImageViewController> LXReaderExpandedImageViewController::initWithContext(
    Ref<LXReaderContext> context, uint64_t imageBlockID, uint64_t chapterIndex) {
  auto viewer = std::make_shared<LXReaderExpandedImageViewController>(std::move(context), imageBlockID, chapterIndex);
  // Pages and the proxy need a weak or shared reference to the viewer, which exists only once the
  // shared pointer owns it; a viewer that skips this step has no proxy, and delegate() and
  // setDelegate() would dereference null.
  viewer->finishSetUp();
  return viewer;
}

LXReaderExpandedImageViewController::LXReaderExpandedImageViewController(Ref<LXReaderContext> context,
                                                                         uint64_t imageBlockID, uint64_t chapterIndex)
    : UIPageViewController(UIPageViewControllerTransitionStyleScroll, UIPageViewControllerNavigationOrientationHorizontal,
                           0),
      initialImageBlockID_(imageBlockID),
      initialChapterIndex_(chapterIndex),
      context_(std::move(context)),
      imageBlockID_(imageBlockID),
      chapterIndex_(chapterIndex) {
  setTransitionDuration(kPageTurnDuration);
}

void LXReaderExpandedImageViewController::finishSetUp() {
  // The first page goes in without animation and before the proxy is attached, so opening the
  // viewer does not reach the delegate as a turn.
  setViewControllers({pageForImage(imageBlockID_, chapterIndex_)}, UIPageViewControllerNavigationDirectionForward,
                     false);
  // The viewer owns the proxy and the proxy is given only a weak reference back, which avoids a
  // cycle.
  delegateProxy_ = std::make_shared<DelegateProxy>(weakSelfAs<LXReaderExpandedImageViewController>());
  UIPageViewController::setDelegate(delegateProxy_);
  setDataSource(selfAs<LXReaderExpandedImageViewController>());
  lx_reader_setAnimatedTransitioningType(*this, kFadeTransitioningType);
}

Ref<LXReaderExpandedImageViewControllerDelegate> LXReaderExpandedImageViewController::delegate() const {
  // The proxy is asked rather than the pager, because the pager's own delegate is the proxy. The
  // cast gives null when no delegate is set.
  return std::dynamic_pointer_cast<LXReaderExpandedImageViewControllerDelegate>(delegateProxy_->delegate());
}

void LXReaderExpandedImageViewController::setDelegate(const Ref<LXReaderExpandedImageViewControllerDelegate>& delegate) {
  // The qualified calls reach the pager's setter instead of this one, which would recurse. The
  // proxy is taken off while its target changes and then set again, so the pager keeps talking to
  // the proxy and sees it as newly assigned; handing it the delegate directly would cut the viewer
  // off from the turns.
  UIPageViewController::setDelegate(nullptr);
  delegateProxy_->setDelegate(delegate);
  UIPageViewController::setDelegate(delegateProxy_);
}

Ref<LXReaderExpandedImageView> LXReaderExpandedImageViewController::currentImageView() const {
  if (viewControllers().empty()) return nullptr;
  // The result is null when the shown controller's view is not an expanded image page, so callers
  // must check it.
  return std::dynamic_pointer_cast<LXReaderExpandedImageView>(viewControllers().front()->view());
}

void LXReaderExpandedImageViewController::viewDidLoad() {
  UIPageViewController::viewDidLoad();
  view()->setBackgroundColor(UIColor::blackColor());
  // The buttons belong to the viewer and keep their actions, so the actions hold it weakly.
  Weak<LXReaderExpandedImageViewController> weak = weakSelfAs<LXReaderExpandedImageViewController>();

  dismissButton_ = LXReaderOverlayButton::create(CGRectZero, kButtonAlpha);
  dismissButton_->setStyle(LXReaderStyleThemeStyleTypeDark);
  dismissButton_->setMaskImage(UIImage::imageNamed("ic_close"), UIControlStateNormal);
  UIAccessibilitySetLabel(*dismissButton_, "Close");
  dismissButton_->addTarget(selfAs<UIResponder>(), "_didClickDismissButton:withEvent:", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
                            });
  recommendButton_ = LXReaderOverlayButton::create(CGRectZero, kButtonAlpha);
  recommendButton_->setStyle(LXReaderStyleThemeStyleTypeDark);
  recommendButton_->setMaskImage(UIImage::imageNamed("ic_share"), UIControlStateNormal);
  UIAccessibilitySetLabel(*recommendButton_, "Share");
  // The two points are added to the insets the button already has; more room at the left and
  // bottom moves the share image to the right and up inside an unchanged button.
  UIEdgeInsets insets = recommendButton_->imageEdgeInsets();
  insets.left += 2;
  insets.bottom += 2;
  recommendButton_->setImageEdgeInsets(insets);
  recommendButton_->addTarget(selfAs<UIResponder>(), "_didClickRecommendButton:withEvent:", UIControlEventTouchUpInside,
                              [weak](UIResponder&, NSObject*, UIEvent* event) {
                                auto self = weak.lock();
                                if (!self) return;
                                if (auto delegate = self->delegate()) {
                                  delegate->readerExpandedImageViewControllerDidClickRecommendButton(
                                      *self, *self->recommendButton_, event);
                                }
                              });
  for (const Ref<LXReaderOverlayButton>& button : {dismissButton_, recommendButton_}) {
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added after the base class has loaded its view, the buttons lie above the pages already in
    // it.
    view()->addSubview(button);
  }
  NSLayoutConstraint::Views views = {{"_dismissButton", dismissButton_}, {"_recommendButton", recommendButton_}};
  std::vector<Ref<NSLayoutConstraint>> constraints;
  // Across, the fixed parts need at least 13 + 37 + 6 + 37 + 13 = 106 points; the flexible gap
  // takes the rest and pushes the buttons into opposite corners.
  for (const char* format : {"H:|-13-[_dismissButton(37)]-(>=6)-[_recommendButton(37)]-13-|",
                             "V:|-13-[_dismissButton(37)]-(>=0)-|", "V:|-13-[_recommendButton(37)]-(>=0)-|"}) {
    auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
    constraints.insert(constraints.end(), made.begin(), made.end());
  }
  NSLayoutConstraint::activateConstraints(constraints);
}

void LXReaderExpandedImageViewController::dismissViewControllerAnimated(bool animated,
                                                                        std::function<void()> completion) {
  if (Ref<LXReaderExpandedImageViewControllerDelegate> delegate = this->delegate()) {
    // Both ids are compared because an image is looked up by block id and chapter together. Opened
    // on block 7 of chapter 2 and turned to block 9, the viewer reports true; turned back to block
    // 7 before closing, it reports false.
    bool changed = imageBlockID_ != initialImageBlockID_ || chapterIndex_ != initialChapterIndex_;
    delegate->readerExpandedImageViewControllerWillDismiss(*this, animated, changed);
  }
  // The base dismissal comes last, so the delegate is called while the viewer is still presented;
  // without a delegate this is the only step.
  UIPageViewController::dismissViewControllerAnimated(animated, std::move(completion));
}

Ref<UIViewController> LXReaderExpandedImageViewController::pageForImage(uint64_t imageBlockID, uint64_t chapterIndex) {
  Ref<LXReaderExpandedImageView> page = LXReaderExpandedImageView::create(CGRectZero);
  Ref<LXReaderExpandedImageViewController> self = selfAs<LXReaderExpandedImageViewController>();
  page->setDelegate(self);
  page->setDataSource(self);
  // The ids must be in place before the page enters a window, since the page then asks for its
  // image and this viewer answers from them. The page refers back to the viewer weakly, so a page
  // kept by the pager does not keep the viewer alive.
  page->setImageBlockID(imageBlockID);
  page->setChapterIndex(chapterIndex);
  auto controller = std::make_shared<UIViewController>();
  controller->setView(page);
  return controller;
}

Ref<UIViewController> LXReaderExpandedImageViewController::neighbourPage(UIViewController& controller,
                                                                         bool following) {
  auto page = std::dynamic_pointer_cast<LXReaderExpandedImageView>(controller.view());
  if (!page) return nullptr;
  // These are output slots, used only when the lookup reports success.
  uint64_t blockID = UINT64_MAX, chapterIndex = UINT64_MAX;
  // The search starts from the ids of the page asked about and not from the viewer's current pair,
  // because the pager may ask about a page that is not the settled one.
  bool found = following ? context_->getBlockIDForExpandableImageFollowing(&blockID, &chapterIndex,
                                                                            page->imageBlockID(), page->chapterIndex())
                         : context_->getBlockIDForExpandableImagePreceding(&blockID, &chapterIndex,
                                                                            page->imageBlockID(), page->chapterIndex());
  // Null tells the pager that there is no page on that side, which stops the turn at the first and
  // last image. A found neighbour gets a new page on each request.
  return found ? pageForImage(blockID, chapterIndex) : nullptr;
}

Ref<UIViewController> LXReaderExpandedImageViewController::viewControllerBeforeViewController(
    UIPageViewController&, UIViewController& controller) {
  return neighbourPage(controller, false);
}

Ref<UIViewController> LXReaderExpandedImageViewController::viewControllerAfterViewController(
    UIPageViewController&, UIViewController& controller) {
  return neighbourPage(controller, true);
}

void LXReaderExpandedImageViewController::didFinishAnimating(UIPageViewController&, bool finished,
                                                             const std::vector<Ref<UIViewController>>&, bool completed) {
  // A swipe from block 7 towards block 9 that springs back arrives with completed false, and the
  // current ids stay at 7.
  if (!finished || !completed) return;
  const std::vector<Ref<UIViewController>>& shown = viewControllers();
  // One page is shown at a time, so another count leaves no single image to record; the
  // controllers' addresses are logged and the previous ids kept.
  if (shown.size() != 1) {
    std::ostringstream list;
    list << "(";
    for (size_t i = 0; i < shown.size(); ++i) list << (i ? ", " : "") << shown[i].get();
    list << ")";
    HVKLogger::sharedLogger()->logWithLevel(kWarningLevel, "Unexpected view controllers: \"%s\".", list.str().c_str());
    return;
  }
  auto page = std::dynamic_pointer_cast<LXReaderExpandedImageView>(shown.front()->view());
  if (!page) return;
  // Updating both ids together keeps the pair naming one image; dismissal and the public getters
  // read it.
  imageBlockID_ = page->imageBlockID();
  chapterIndex_ = page->chapterIndex();
}

void LXReaderExpandedImageViewController::expandedImageViewDidDimiss(LXReaderExpandedImageView&) {
  // Goes through the viewer's own method so that the delegate is told, just as with the close
  // button.
  dismissViewControllerAnimated(true);
}

Ref<UIImage> LXReaderExpandedImageViewController::imageInExpandedImageView(LXReaderExpandedImageView& view) {
  // The asking page may be a neighbour still sliding in, so its own ids are used and not the
  // viewer's.
  return context_->expandedImageWithBlockID(view.imageBlockID(), view.chapterIndex());
}

Ref<VXLayoutEngine> LXReaderExpandedImageViewController::layoutEngineForImageTextInExpandedImageView(
    LXReaderExpandedImageView& view, CGSize constrainedSize) {
  return context_->layoutEngineForImageTextWithID(view.imageBlockID(), constrainedSize, view.chapterIndex());
}
