#pragma once

#include <cstdint>
#include <functional>

#include "data/LXAnnotation.h"
#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGGeometry.h"

class UIViewController;

// The annotation card as the reader screen sees it: the card comes later, by
// route ("/annotation/"), and the reader hands it the neighbours of the shown
// annotation and takes its actions. Everything runs on the main thread.

// The annotations the card pages through, in reading order.
class LXAnnotationViewControllerDataSource {
 public:
  virtual ~LXAnnotationViewControllerDataSource() = default;
  virtual uint64_t numberOfAnnotationsInAnnotationViewController(UIViewController& card) = 0;
  // nullptr at either end.
  virtual Ref<LXAnnotation> annotationBeforeAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation) = 0;
  virtual Ref<LXAnnotation> annotationAfterAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation) = 0;
};

// The card's actions. A method left alone does nothing; the data-changing ones
// then never call their completion, so the page gets no answer.
class LXAnnotationViewControllerDelegate {
 public:
  using Completion = std::function<void(bool success)>;
  virtual ~LXAnnotationViewControllerDelegate() = default;
  virtual void annotationViewControllerWillTransitionToAnnotation(UIViewController& /*card*/,
                                                                  const Ref<LXAnnotation>& /*annotation*/) {}
  virtual void annotationViewControllerDidTransitionToAnnotation(UIViewController& /*card*/,
                                                                 const Ref<LXAnnotation>& /*annotation*/) {}
  // `rect`: the share button in the card's view, for a popover.
  virtual void annotationViewControllerDidShareAnnotation(UIViewController& /*card*/,
                                                          const Ref<LXAnnotation>& /*annotation*/, CGRect /*rect*/) {}
  virtual void annotationViewControllerDidEditAnnotation(UIViewController& /*card*/,
                                                         const Ref<LXAnnotation>& /*annotation*/, Completion /*done*/) {}
  virtual void annotationViewControllerDidDeleteAnnotation(UIViewController& /*card*/,
                                                           const Ref<LXAnnotation>& /*annotation*/, Completion /*done*/) {}
  virtual void annotationViewControllerDidTogglePrivacyOfAnnotation(UIViewController& /*card*/,
                                                                    const Ref<LXAnnotation>& /*annotation*/,
                                                                    Completion /*done*/) {}
};

// What the reader sets on the card its route made; both are held weakly.
class LXAnnotationCardScreen {
 public:
  virtual ~LXAnnotationCardScreen() = default;
  virtual void setDataSource(const Ref<LXAnnotationViewControllerDataSource>& dataSource) = 0;
  virtual void setDelegate(const Ref<LXAnnotationViewControllerDelegate>& delegate) = 0;
  virtual const Ref<LXAnnotation>& annotation() const = 0;
};
