#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "data/LXAnnotation.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "platform/web/UIWebView.h"
#include "reader/screen/LXAnnotationCard.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "ui/controllers/ZKPercentDrivenInteractiveTransitioning.h"

class ZKSeparatorView;

// A paging button whose image may stand right of its title.
class _LXAnnotationViewController_PreviousOrNextAnnotationButton : public UIButton {
 public:
  static Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton> create();
  _LXAnnotationViewController_PreviousOrNextAnnotationButton() : UIButton(CGRectZero) {}
  bool isImageOnTheRight() const { return imageOnTheRight_; }
  void setImageOnTheRight(bool onTheRight) { imageOnTheRight_ = onTheRight; }
  // With the image on the right the two swap places within the same span.
  CGRect titleRectForContentRect(CGRect contentRect) const override;
  CGRect imageRectForContentRect(CGRect contentRect) const override;
  std::string className() const override { return "_LXAnnotationViewController_PreviousOrNextAnnotationButton"; }

 private:
  bool imageOnTheRight_ = false;
};

// One annotation on a panel sliding in from the right over the dimmed reader,
// rendered by the template "annotation"; previous and next page through the
// data source's annotations in place. The page calls back through
// "qor://annotation_view_controller/edit|delete|privacy|avatar"; edits,
// deletes, privacy and share go to the delegate. A tap on the dimmed area
// closes it, a pan drags it out. Reached by route ("/annotation/" with "uuid",
// "worksID" and "theme") or made for an annotation. Main thread only.
class LXAnnotationViewController : public UIViewController,
                                   public UIViewControllerTransitioningDelegate,
                                   public UIGestureRecognizerDelegate,
                                   public UIWebViewDelegate,
                                   public LXAnnotationCardScreen,
                                   public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXAnnotationViewController";
  static constexpr const char* kActionHost = "annotation_view_controller";
  // The designated maker; a null annotation waits for the route's "uuid".
  static Ref<LXAnnotationViewController> initWithAnnotation(const Ref<LXAnnotation>& annotation);
  LXAnnotationViewController();
  ~LXAnnotationViewController() override;

  // The route: the live annotation of "uuid" in "worksID"; "theme" 1 is dark.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  Ref<LXAnnotationViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const Ref<LXAnnotationViewControllerDataSource>& dataSource) override;
  Ref<LXAnnotationViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXAnnotationViewControllerDelegate>& delegate) override { delegate_ = delegate; }
  const Ref<LXAnnotation>& annotation() const override { return annotation_; }
  const Ref<LXAnnotation>& previousAnnotation() const { return previousAnnotation_; }
  const Ref<LXAnnotation>& nextAnnotation() const { return nextAnnotation_; }
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type);

  bool transitionToPreviousAnnotation();
  bool transitionToNextAnnotation();

  // The views, for the transitions and tests; nullptr before the view loads.
  const Ref<UIView>& backgroundView() const { return backgroundView_; }
  const Ref<UIView>& contentView() const { return contentView_; }
  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UIButton>& shareButton() const { return shareButton_; }
  const Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton>& previousAnnotationButton() const {
    return previousAnnotationButton_;
  }
  const Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton>& nextAnnotationButton() const {
    return nextAnnotationButton_;
  }
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
  const Ref<UIPanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
  const Ref<NSLayoutConstraint>& contentViewHorizontalConstraint() const { return contentViewHorizontalConstraint_; }
  // Removes the panel's horizontal constraint from the root view and puts one
  // that sets the panel on screen (trailing on trailing) or just beyond the
  // right edge (leading on trailing) in its place.
  void replaceContentViewHorizontalConstraint(bool onScreen);
  // The presented look: dimming shown, shadow on, panel on screen, laid out.
  void restorePresentedState();
  bool isWebViewLoaded() const { return webViewLoaded_; }
  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The template: the package's file, else the built-in one; stops the
  // process when neither exists.
  Ref<NSURL> templateURL() const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return true; }

  // UIViewControllerTransitioningDelegate
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController& presented,
                                                                                   UIViewController& presenting,
                                                                                   UIViewController& source) override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController& dismissed) override;
  Ref<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
      UIViewControllerAnimatedTransitioning& animator) override;

  // UIGestureRecognizerDelegate
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& recognizer,
                                                          UIGestureRecognizer& other) override;

  // UIWebViewDelegate
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

  // The in-page actions by path ("/edit", "/delete", "/privacy", "/avatar",
  // without regard to case); false for any other path.
  bool performAction(const std::string& path);

  std::string className() const override { return kClassName; }

 private:
  void applyTheme();
  void reloadNeighbours();
  void updateShareButtonVisibility();
  void loadPage();
  void renderPage();
  void evaluate(const std::string& script);
  void showSignInAlert();
  void didClickShareButton();
  void appContextDidChangeAPISession(const Ref<NSNotification>& note);
  bool isShowing(const Ref<LXAnnotation>& annotation) const;

  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
  Ref<UIPanGestureRecognizer> panGestureRecognizer_;
  Ref<NSLayoutConstraint> contentViewHorizontalConstraint_;
  Ref<UIView> backgroundView_;
  Ref<UIView> contentView_;
  Ref<UIWebView> webView_;
  Ref<UILabel> titleLabel_;
  Ref<UIButton> shareButton_;
  Ref<ZKSeparatorView> titleBarSeparatorView_;
  Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton> previousAnnotationButton_;
  Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton> nextAnnotationButton_;
  Ref<ZKSeparatorView> pagingButtonsHorizontalSeparatorView_;
  Ref<ZKSeparatorView> pagingButtonsVerticalSeparatorView_;
  bool webViewLoaded_ = false;
  Weak<LXAnnotationViewControllerDataSource> dataSource_;
  bool hasDataSource_ = false;
  Weak<LXAnnotationViewControllerDelegate> delegate_;
  Ref<LXAnnotation> annotation_;
  Ref<LXAnnotation> previousAnnotation_;
  Ref<LXAnnotation> nextAnnotation_;
  uint64_t themeStyleType_ = 0;
  std::vector<std::string> evaluatedScripts_;
};

// The panel sliding in or out over the fading dimming and shadow.
class _LXAnnotationViewControllerAnimatedTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;
  void interactiveAnimationDidStop(bool finished) override;

 private:
  // The animation's end and an interactive finish may both come.
  void completeOnce();
  bool completed_ = false;
};

// The dismissal following a pan: the fraction is the horizontal travel over
// the panel's width; released past half it closes, else it goes back.
class _LXAnnotationViewControllerInteractiveTransitioning : public ZKPercentDrivenInteractiveTransitioning {
 public:
  static Ref<_LXAnnotationViewControllerInteractiveTransitioning> initWithAnimatedTransitioning(
      const Ref<ZKAnimatedTransitioning>& animatedTransitioning, const Ref<UIPanGestureRecognizer>& pan);
  _LXAnnotationViewControllerInteractiveTransitioning(const Ref<ZKAnimatedTransitioning>& animatedTransitioning,
                                                      const Ref<UIPanGestureRecognizer>& pan);
  ~_LXAnnotationViewControllerInteractiveTransitioning() override;
  bool shouldCompleteTransition() const { return shouldCompleteTransition_; }
  void handlePanGestureRecognizer(UIPanGestureRecognizer& recognizer);
  // The fraction of a horizontal travel over a width: 0...1, 0 for NaN.
  static double fractionOfTranslation(double translation, double width);

 private:
  Ref<UIPanGestureRecognizer> panGestureRecognizer_;
  // A pan starts the dismissal in its began state, which completes it.
  bool shouldCompleteTransition_ = true;
};
