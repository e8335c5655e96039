#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

inline constexpr int64_t UISegmentedControlNoSegment = -1;

// A row of titled segments of which one is selected; lifting the finger on a
// segment selects it and sends value-changed (a momentary control selects
// nothing and still sends it).
class UISegmentedControl : public UIControl {
 public:
  static constexpr double kHeight = 29;

  static Ref<UISegmentedControl> create(std::vector<std::string> items = {}) {
    return std::make_shared<UISegmentedControl>(std::move(items));
  }
  explicit UISegmentedControl(std::vector<std::string> items = {});

  int64_t numberOfSegments() const { return int64_t(titles_.size()); }
  // Indexes past the end insert at the end.
  void insertSegmentWithTitle(const std::string& title, int64_t index, bool animated = false);
  void removeSegmentAtIndex(int64_t index, bool animated = false);
  void removeAllSegments();
  // Empty for an index out of range.
  std::string titleForSegmentAtIndex(int64_t index) const;
  void setTitle(const std::string& title, int64_t index);
  bool isEnabledForSegmentAtIndex(int64_t index) const;
  void setEnabled(bool enabled, int64_t index);
  using UIControl::setEnabled;

  // UISegmentedControlNoSegment when none; programmatic changes send no event.
  int64_t selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int64_t index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }
  // The segment under a point of the bounds, or UISegmentedControlNoSegment.
  int64_t segmentIndexAtPoint(CGPoint point) const;

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UISegmentedControl"; }

 private:
  Ref<UIFont> font() const { return UIFont::systemFontOfSize(13); }

  std::vector<std::string> titles_;
  std::vector<bool> enabled_;
  int64_t selected_ = UISegmentedControlNoSegment;
  bool momentary_ = false;
};
