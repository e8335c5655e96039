#pragma once

#include <cstdint>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/LXReaderBorderedButton.h"

// The thin rounded track of the download display: the remaining part in the
// style's grey, the filled part from the left in green, red once failed.
class _LXReaderLoadingViewTrackView : public UIView {
 public:
  static constexpr double kHeight = 5;

  explicit _LXReaderLoadingViewTrackView(CGRect frame = CGRectZero);

  float value() const { return value_; }
  // Redraws every time.
  void setValue(float value);
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  bool isFailed() const { return failed_; }
  void setFailed(bool failed);

  // The part drawn in the filled colour: the bounds with the width
  // round(value × width).
  CGRect filledRect() const;
  Ref<UIColor> remainingTrackColor() const;
  Ref<UIColor> filledTrackColor() const;

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXReaderLoadingViewTrackView"; }

 private:
  float value_ = 0;
  uint64_t style_ = 0;
  bool failed_ = false;
};

// The progress line: "Loading… 42%" in green, the failure text in red.
class _LXReaderLoadingViewLabel : public UILabel {
 public:
  explicit _LXReaderLoadingViewLabel(CGRect frame = CGRectZero);

  float value() const { return value_; }
  void setValue(float value);
  // Stored only: the line is green or red in both styles.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) { style_ = style; }
  bool isFailed() const { return failed_; }
  void setFailed(bool failed);
  std::string className() const override { return "_LXReaderLoadingViewLabel"; }

 private:
  void render();

  float value_ = 0;
  uint64_t style_ = 0;
  bool failed_ = false;
};

// The offline hint under the track, in lines as long as needed.
class _LXReaderLoadingViewHintLabel : public UILabel {
 public:
  // 12 points here; the typesetting display uses the kit's system font instead.
  explicit _LXReaderLoadingViewHintLabel(CGRect frame = CGRectZero, bool systemFont = false);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  std::string className() const override { return "_LXReaderLoadingViewHintLabel"; }

 private:
  void render();

  uint64_t style_ = 0;
  bool systemFont_ = false;
};

// The download display of the reader's loading overlay: a progress line above
// a track that fills from left to right and an offline hint below; once
// failed, line and fill turn red and a reattempt button takes the hint's
// place. Laid out by constraints only. Main thread only.
class LXReaderLoadingView : public UIView {
 public:
  static Ref<LXReaderLoadingView> create(CGRect frame = CGRectZero);
  explicit LXReaderLoadingView(CGRect frame);

  float value() const { return value_; }
  // Changes below the float epsilon are ignored.
  void setValue(float value);
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  bool isFailed() const { return failed_; }
  void setFailed(bool failed);
  // Its owner adds the target.
  const Ref<LXReaderBorderedButton>& reattemptButton() const { return reattemptButton_; }

  const Ref<_LXReaderLoadingViewLabel>& label() const { return label_; }
  const Ref<_LXReaderLoadingViewTrackView>& trackView() const { return trackView_; }
  const Ref<_LXReaderLoadingViewHintLabel>& hintLabel() const { return hintLabel_; }

  std::string className() const override { return "LXReaderLoadingView"; }

 private:
  void installConstraints();

  float value_ = 0;
  uint64_t style_ = 0;
  bool failed_ = false;
  Ref<_LXReaderLoadingViewLabel> label_;
  Ref<_LXReaderLoadingViewTrackView> trackView_;
  Ref<_LXReaderLoadingViewHintLabel> hintLabel_;
  Ref<LXReaderBorderedButton> reattemptButton_;
};

// Layout shared with the typesetting display, which puts its own line and
// hint exactly where the loading view puts its.
inline constexpr double LXReaderLoadingViewTrackInset = 20;
inline constexpr double LXReaderLoadingViewTextSpacing = 35;

// The offline hint as set under the track, in `font` and the style's grey.
Ref<NSAttributedString> LXReaderLoadingViewHintText(const Ref<UIFont>& font, uint64_t style);
