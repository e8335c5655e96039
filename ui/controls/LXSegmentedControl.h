#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "ui/controls/LXIconButton.h"

// The app's segmented control: a row of equal icon-button segments, one pixel
// apart (the gaps show the separator colour) inside a one-pixel border, with
// round ends by default. Exactly one segment is selected once there are any;
// a tap on another selects it and sends value-changed (4096), a tap on the
// selected one sends touch-cancel (256). Every look is set on the control and
// passed to all segments, also to segments made later. Main thread.
class LXSegmentedControl : public UIControl {
 public:
  static Ref<LXSegmentedControl> create(CGRect frame = CGRectZero);
  // One segment per title, the first selected.
  static Ref<LXSegmentedControl> initWithItems(const std::vector<std::string>& titles, CGRect frame);
  explicit LXSegmentedControl(CGRect frame);

  const std::vector<Ref<LXIconButton>>& segments() const { return segments_; }
  uint64_t numberOfSegments() const { return numberOfSegments_; }
  // Rebuilds the segments (per-segment titles and icons go) and selects the
  // first; the same count only selects the first. None selects nothing.
  void setNumberOfSegments(uint64_t count);
  // -1 when there are no segments.
  int64_t selectedSegmentIndex() const { return selectedSegmentIndex_; }
  // Sends nothing. An index outside the segments is logged and ignored.
  void setSelectedSegmentIndex(int64_t index);
  // nullptr (logged) for an index outside the segments.
  Ref<LXIconButton> buttonAtIndex(uint64_t index) const;
  void setTitle(const std::string& title, uint64_t state, uint64_t index);
  void setIcon(const Ref<UIImage>& icon, uint64_t state, uint64_t index);

  // Applied to every present segment for that one state; not stored.
  void setSegmentBackgroundImage(const Ref<UIImage>& image, uint64_t state);
  void setSegmentTintColor(const Ref<UIColor>& color, uint64_t state);

  // The normal state's, and the highlighted and selected states'.
  const Ref<UIImage>& segmentBackgroundImage() const { return segmentBackgroundImage_; }
  void setSegmentBackgroundImage(const Ref<UIImage>& image);
  const Ref<UIImage>& highlightedSegmentBackgroundImage() const { return highlightedSegmentBackgroundImage_; }
  void setHighlightedSegmentBackgroundImage(const Ref<UIImage>& image);
  const Ref<UIColor>& segmentTintColor() const { return segmentTintColor_; }
  void setSegmentTintColor(const Ref<UIColor>& color);
  const Ref<UIColor>& highlightedSegmentTintColor() const { return highlightedSegmentTintColor_; }
  void setHighlightedSegmentTintColor(const Ref<UIColor>& color);
  // Become one-colour background images.
  const Ref<UIColor>& segmentBackgroundColor() const { return segmentBackgroundColor_; }
  void setSegmentBackgroundColor(const Ref<UIColor>& color);
  const Ref<UIColor>& highlightedSegmentBackgroundColor() const { return highlightedSegmentBackgroundColor_; }
  void setHighlightedSegmentBackgroundColor(const Ref<UIColor>& color);

  UIEdgeInsets iconInsets() const { return iconInsets_; }
  void setIconInsets(UIEdgeInsets insets);
  uint64_t iconMode() const { return iconMode_; }
  void setIconMode(uint64_t mode);
  const Ref<UIFont>& titleFont() const { return titleFont_; }
  void setTitleFont(const Ref<UIFont>& font);
  // Shows in the gaps between segments, as the control's background.
  const Ref<UIColor>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Ref<UIColor>& color);
  const Ref<UIColor>& borderColor() const { return borderColor_; }
  void setBorderColor(const Ref<UIColor>& color);
  // Shown at the next layout.
  bool roundStyle() const { return roundStyle_; }
  void setRoundStyle(bool round) { roundStyle_ = round; }

  void layoutSubviews() override;
  std::string className() const override { return "LXSegmentedControl"; }

 private:
  bool hasSegment(uint64_t index, const char* operation) const;
  void applyLooks(LXIconButton& segment) const;
  void segmentWasTapped(uint64_t index);

  std::vector<Ref<LXIconButton>> segments_;
  uint64_t numberOfSegments_ = 0;
  int64_t selectedSegmentIndex_ = -1;
  Ref<UIColor> separatorColor_;
  Ref<UIColor> borderColor_;
  Ref<UIColor> segmentBackgroundColor_, highlightedSegmentBackgroundColor_;
  Ref<UIImage> segmentBackgroundImage_, highlightedSegmentBackgroundImage_;
  Ref<UIColor> segmentTintColor_, highlightedSegmentTintColor_;
  UIEdgeInsets iconInsets_{};
  uint64_t iconMode_ = 0;
  Ref<UIFont> titleFont_;
  bool roundStyle_ = true;
};
