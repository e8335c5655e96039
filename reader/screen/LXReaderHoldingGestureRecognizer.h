#pragma once

#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "reader/screen/LXReaderGestureRecognizerHoldingSupport.h"

// A platform recognizer with holding support: its targets can be called at any
// time, and a finger resting in a hot corner calls them repeatedly. Touches
// reach the support before the platform's handling, so a report made for a
// move already sees the corner that move entered; a cancel and a reset reach
// it after, so their reports still see the corner that was held.
template <class PlatformRecognizer, class Delegate>
class LXReaderHoldingGestureRecognizer : public PlatformRecognizer {
 public:
  // Made on first request: corners are watched from then on.
  const Ref<LXReaderGestureRecognizerHoldingSupport>& holdingSupport() {
    if (!holdingSupport_) {
      holdingSupport_ = LXReaderGestureRecognizerHoldingSupport::create(this->template selfAs<UIGestureRecognizer>());
    }
    return holdingSupport_;
  }
  // Calls every target now, whatever the state.
  void lx_reader_sendActions() { this->sendActions(); }
  // The delegate when it is of the recognizer's delegate kind.
  Delegate* readerDelegate() const { return dynamic_cast<Delegate*>(PlatformRecognizer::delegate()); }

  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    if (holdingSupport_) holdingSupport_->touchesBegan(touches, event);
    PlatformRecognizer::touchesBegan(touches, event);
  }
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    if (holdingSupport_) holdingSupport_->touchesMoved(touches, event);
    PlatformRecognizer::touchesMoved(touches, event);
  }
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    if (holdingSupport_) holdingSupport_->touchesEnded(touches, event);
    PlatformRecognizer::touchesEnded(touches, event);
  }
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    PlatformRecognizer::touchesCancelled(touches, event);
    if (holdingSupport_) holdingSupport_->touchesCancelled(touches, event);
  }
  void reset() override {
    PlatformRecognizer::reset();
    if (holdingSupport_) holdingSupport_->reset();
  }

 private:
  Ref<LXReaderGestureRecognizerHoldingSupport> holdingSupport_;
};
