// The control center's buttons: most are the app's to answer, through the
// delegate; the purchase button buys the open publication.
#include "platform/uikit/UIEvent.h"
#include "reader/screen/LXReaderViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

// Turns clicks in the control center into calls on the delegate, except for dismissal, which the
// screen carries out itself. Each handler fetches the delegate anew and holds it for the length of
// the call; with no delegate the click does nothing. No handler here changes the reader's own
// state.
void LXReaderViewController::controlCenterDidClickDismissButton(LXReaderControlCenterInterface&) {
  popOrDismiss(*this);
}

void LXReaderViewController::controlCenterDidClickInformationButton(LXReaderControlCenterInterface&) {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidClickInformationButton(*this);
}

void LXReaderViewController::controlCenterDidClickPurchaseButton(LXReaderControlCenterInterface&) {
  Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
  // The publication comes from the context, so a click before there is one is dropped.
  if (delegate && context_) delegate->readerViewControllerDidPurchasePurchasable(*this, context_->publication());
}

void LXReaderViewController::controlCenterDidClickRecommendButton(LXReaderControlCenterInterface&, UIView& button,
                                                                  UIEvent* event) {
  Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
  // The delegate is given a point as well as the button, and that point can only come from the
  // event's touches.
  if (!delegate || !event) return;
  const std::vector<Ref<UITouch>> touches = event->touchesForView(&button);
  if (touches.empty()) return;
  // The first touch counts, measured in the button's own coordinates.
  delegate->readerViewControllerDidClickRecommendButton(*this, button, touches.front()->locationInView(&button));
}

void LXReaderViewController::controlCenterDidClickCommentsButton(LXReaderControlCenterInterface&) {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidClickCommentsButton(*this);
}

void LXReaderViewController::controlCenterDidClickNotesButton(LXReaderControlCenterInterface&) {
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidClickNotesButton(*this);
}
