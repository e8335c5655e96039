#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/foundation/NSProgress.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "reader/pages/LXReaderLoadingView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"

// The typesetting line: "Typesetting…" in green in both styles.
class _LXReaderProgressivelyLoadingViewLabel : public UILabel {
 public:
  explicit _LXReaderProgressivelyLoadingViewLabel(CGRect frame = CGRectZero);
  // Stored only.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) { style_ = style; }
  std::string className() const override { return "_LXReaderProgressivelyLoadingViewLabel"; }

 private:
  uint64_t style_ = 0;
};

// The offline hint of the typesetting display, in the kit's system font.
class _LXReaderProgressivelyLoadingViewHintLabel : public _LXReaderLoadingViewHintLabel {
 public:
  explicit _LXReaderProgressivelyLoadingViewHintLabel(CGRect frame = CGRectZero)
      : _LXReaderLoadingViewHintLabel(frame, true) {}
  std::string className() const override { return "_LXReaderProgressivelyLoadingViewHintLabel"; }
};

// Which of its three displays the overlay shows.
enum class LXReaderProgressivelyLoadingDisplay { Waiting, Downloading, Typesetting };

// The overlay the reader screen lays over its pages while a publication
// downloads and its caches build. Bound to a progress, it moves by itself
// from waiting (a spinner while the progress is indeterminate) to downloading
// (the loading view) and, once told the caches build, to typesetting; a
// failure shows on the loading view from any display, until a reattempt; it
// reports the progress's end, wild taps and the reattempt button to its
// delegate. Progress changes may come from any thread; they reach the view on
// the main thread. Main thread only otherwise. The reader screen makes it
// through its registry (LXReaderPagesRegisterReaderScreenClasses).
class LXReaderProgressivelyLoadingView : public LXReaderProgressivelyLoadingViewInterface,
                                         public UIGestureRecognizerDelegate {
 public:
  static constexpr double kTransitionDuration = 0.3;

  static Ref<LXReaderProgressivelyLoadingView> create(CGRect frame = CGRectZero);
  explicit LXReaderProgressivelyLoadingView(CGRect frame);
  ~LXReaderProgressivelyLoadingView() override;

  Ref<LXReaderProgressivelyLoadingViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderProgressivelyLoadingViewDelegate>& delegate) override { delegate_ = delegate; }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) override;
  Ref<NSProgress> progress() const override { return progress_; }
  // Observes the progress and the two loading notifications posted with it.
  void setProgress(const Ref<NSProgress>& progress) override;
  // The display's copies of the progress; setting them only stores.
  bool isIndeterminate() const { return indeterminate_; }
  void setIndeterminate(bool indeterminate) { indeterminate_ = indeterminate; }
  double fractionCompleted() const { return fractionCompleted_; }
  void setFractionCompleted(double fraction) { fractionCompleted_ = fraction; }
  bool isBuildingCache() const override { return buildingCache_; }
  void setBuildingCache(bool buildingCache) { setBuildingCache(buildingCache, false); }
  void setBuildingCache(bool buildingCache, bool animated) override;
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

  // The display chosen now.
  LXReaderProgressivelyLoadingDisplay display() const;
  // The parts of the displays, each nullptr while its display is not shown.
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const Ref<LXReaderLoadingView>& loadingView() const { return loadingView_; }
  const Ref<_LXReaderProgressivelyLoadingViewLabel>& label() const { return label_; }
  const Ref<_LXReaderProgressivelyLoadingViewHintLabel>& hintLabel() const { return hintLabel_; }

  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  std::string className() const override { return "LXReaderProgressivelyLoadingView"; }

 private:
  void finishInit();
  // The latest changes of the bound progress not yet taken to the main thread.
  struct ProgressMailbox {
    std::mutex mutex;
    const NSProgress* progress = nullptr;  // identity only
    std::optional<Value> indeterminate;
    std::optional<Value> fraction;
    bool scheduled = false;
  };
  void deliverProgressChanges(ProgressMailbox& mailbox);
  void updateIndeterminate(const Value& number);
  void updateFractionCompleted(const Value& number);
  void updateProgressAnimated(bool animated);
  void showTypesetting(double duration);
  void showWaiting(double duration);
  void showDownloading(double duration);
  void progressDidFail();
  void progressDidFinish();

  // Parts, made on first need.
  void makeActivityIndicatorViewIfNeeded();
  void makeInvisibleTrackViewIfNeeded();
  void addAlongsideTrack(const Ref<UIView>& view, bool above);
  // Takes a part out of the view and drops it.
  static void drop(Ref<UIView>& part);
  template <class V>
  static void drop(Ref<V>& part) {
    Ref<UIView> view = part;
    drop(view);
    part = nullptr;
  }

  Weak<LXReaderProgressivelyLoadingViewDelegate> delegate_;
  uint64_t style_ = 0;
  Ref<NSProgress> progress_;
  bool indeterminate_ = true;
  double fractionCompleted_ = 0;
  Ref<UITapGestureRecognizer> tapGestureRecognizer_;

  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  Ref<LXReaderLoadingView> loadingView_;
  Ref<_LXReaderProgressivelyLoadingViewLabel> label_;
  Ref<_LXReaderProgressivelyLoadingViewHintLabel> hintLabel_;
  // A hidden anchor where the loading view puts its track; stays once made.
  Ref<_LXReaderLoadingViewTrackView> invisibleTrackView_;

  bool deallocating_ = false;
  bool buildingCache_ = false;
  // The progress failed and no reattempt has started since: the loading view
  // shows its failure whatever the progress said before.
  bool failed_ = false;
};
