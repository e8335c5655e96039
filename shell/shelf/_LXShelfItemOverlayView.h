#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/NSProgress.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

// The track along the overlay's bottom: the whole track in the light
// background colour, its filled part green, or red in the alert style.
class _LXShelfItemProgressView : public UIView {
 public:
  static Ref<_LXShelfItemProgressView> create(CGRect frame = CGRectZero);
  explicit _LXShelfItemProgressView(CGRect frame);

  double fractionCompleted() const { return fractionCompleted_; }
  void setFractionCompleted(double fraction);
  bool prefersInformationalAlertStyle() const { return prefersInformationalAlertStyle_; }
  void setPrefersInformationalAlertStyle(bool prefers);

  double _trackCornerRadius() const;
  CGRect _maximumTrackRect() const;
  CGRect _minimumTrackRect() const;
  CGColor _maximumTrackColor() const;
  CGColor _minimumTrackColor() const;

  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXShelfItemProgressView"; }

 private:
  bool prefersInformationalAlertStyle_ = false;
  double fractionCompleted_ = 0;
};

// The percentage: coloured figures with a white outline.
class _LXShelfItemPercentageLabel : public UILabel {
 public:
  static Ref<_LXShelfItemPercentageLabel> create(CGRect frame = CGRectZero);
  explicit _LXShelfItemPercentageLabel(CGRect frame) : UILabel(frame) {}

  static double _lineWidth() { return 2.0; }
  void drawTextInRect(CGRect rect) override;
  // Grown by the outline's width on every side, so the outline is not cut off.
  CGRect textRectForBounds(CGRect bounds, int64_t numberOfLines) const override;
  std::string className() const override { return "_LXShelfItemPercentageLabel"; }
};

// Where the download of a shelf entry stands, over its cover: nothing once
// downloaded, the waiting text, the track with the percentage, or the pause or
// failure mark. Parts exist only while shown. The progress may report from any
// thread; its reports reach the view on a later main-queue turn, the latest
// value winning, and reports of a progress no longer attached are dropped.
class _LXShelfItemOverlayView : public UIView {
 public:
  static Ref<_LXShelfItemOverlayView> create(CGRect frame = CGRectZero);
  explicit _LXShelfItemOverlayView(CGRect frame);
  ~_LXShelfItemOverlayView() override;

  const Ref<NSProgress>& progress() const { return progress_; }
  void setProgress(const Ref<NSProgress>& progress);
  uint64_t state() const { return state_; }
  void setState(uint64_t state);

  // The parts now shown (nullptr when absent), for the cell's tests and demos.
  const Ref<_LXShelfItemProgressView>& progressView() const { return progressView_; }
  const Ref<_LXShelfItemPercentageLabel>& percentageLabel() const { return percentageLabel_; }
  const Ref<UILabel>& waitingLabel() const { return waitingLabel_; }
  const Ref<UIImageView>& pauseImageView() const { return pauseImageView_; }
  const Ref<UIImageView>& errorImageView() const { return errorImageView_; }

  // Announces "hidden" to key-value observers (the cell fades its cover).
  void setHidden(bool hidden) override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;
  std::string className() const override { return "_LXShelfItemOverlayView"; }

  // Reports from the progress's threads wait here for the main queue.
  struct Mailbox;

 private:
  void applyState();
  void applyReport(const NSProgress* source);
  void detachProgress();

  bool indeterminate_ = true;
  double fractionCompleted_;
  Ref<_LXShelfItemProgressView> progressView_;
  Ref<_LXShelfItemPercentageLabel> percentageLabel_;
  Ref<UILabel> waitingLabel_;
  Ref<UIImageView> pauseImageView_;
  Ref<UIImageView> errorImageView_;
  Ref<NSProgress> progress_;
  uint64_t state_ = 0;
  std::shared_ptr<Mailbox> mailbox_;
};
