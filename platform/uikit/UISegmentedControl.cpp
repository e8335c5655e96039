/*
 * Keeps a row of titles with an enabled flag for each and draws them as equal-width segments. The
 * two vectors run in parallel, so code that inserts or erases in one does the same in the other,
 * and the selected index is either UISegmentedControlNoSegment or a valid position in both. A
 * lifted finger is turned into an index by segmentIndexAtPoint, checked against the flags, stored
 * unless the control is momentary, and then announced. Changes to the titles also invalidate the
 * intrinsic size, because the widest title sets the width of the whole row.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGraphics.h"

using namespace uicontrol_drawing;

UISegmentedControl::UISegmentedControl(std::vector<std::string> items)
    : UIControl(CGRectZero), titles_(std::move(items)), enabled_(titles_.size(), true) {
  setOpaque(false);
  CGSize size = intrinsicContentSize();
  setFrame({{0, 0}, size});
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, int64_t index, bool) {
  requireMainThread("UISegmentedControl::insertSegmentWithTitle");
  size_t at = size_t(std::clamp<int64_t>(index, 0, numberOfSegments()));
  titles_.insert(titles_.begin() + at, title);
  enabled_.insert(enabled_.begin() + at, true);
  // Keeps the same segment selected: inserting at 1 while 1 is selected moves the selection to 2.
  // The signed cast matters, as an unsigned comparison would turn the -1 of "none" into a huge
  // number and select segment 0.
  if (selected_ >= int64_t(at)) ++selected_;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UISegmentedControl::removeSegmentAtIndex(int64_t index, bool) {
  requireMainThread("UISegmentedControl::removeSegmentAtIndex");
  if (index < 0 || index >= numberOfSegments()) return;
  titles_.erase(titles_.begin() + index);
  enabled_.erase(enabled_.begin() + index);
  // Removing the selected segment leaves none selected; removing an earlier one shifts the index,
  // so 3 becomes 2 when segment 1 goes. No event is sent.
  if (selected_ == index) selected_ = UISegmentedControlNoSegment;
  else if (selected_ > index) --selected_;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
  requireMainThread("UISegmentedControl::removeAllSegments");
  titles_.clear();
  enabled_.clear();
  selected_ = UISegmentedControlNoSegment;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

std::string UISegmentedControl::titleForSegmentAtIndex(int64_t index) const {
  return index >= 0 && index < numberOfSegments() ? titles_[size_t(index)] : std::string();
}

void UISegmentedControl::setTitle(const std::string& title, int64_t index) {
  requireMainThread("UISegmentedControl::setTitle");
  if (index < 0 || index >= numberOfSegments()) return;
  titles_[size_t(index)] = title;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(int64_t index) const {
  // Being false out of range lets endTrackingWithTouch pass in UISegmentedControlNoSegment without
  // a check of its own.
  return index >= 0 && index < numberOfSegments() && enabled_[size_t(index)];
}

void UISegmentedControl::setEnabled(bool enabled, int64_t index) {
  requireMainThread("UISegmentedControl::setEnabled");
  if (index < 0 || index >= numberOfSegments()) return;
  // Disabling the selected segment does not deselect it; the flag affects touches and the text's
  // opacity.
  enabled_[size_t(index)] = enabled;
  setNeedsDisplay();
}

void UISegmentedControl::setSelectedSegmentIndex(int64_t index) {
  requireMainThread("UISegmentedControl::setSelectedSegmentIndex");
  // UISegmentedControlNoSegment is accepted and clears the selection. The enabled flag is not
  // consulted, so code can select a segment that a touch cannot.
  if (index < UISegmentedControlNoSegment || index >= numberOfSegments()) return;
  selected_ = index;
  setNeedsDisplay();
}

int64_t UISegmentedControl::segmentIndexAtPoint(CGPoint point) const {
  CGRect b = bounds();
  if (titles_.empty() || !CGRectContainsPoint(b, point)) return UISegmentedControlNoSegment;
  double width = b.size.width / double(titles_.size());
  // For 3 segments over 300 points each is 100 wide, so x 250 gives 2. The clamp keeps a quotient
  // rounded up at the right edge from naming a segment past the last.
  return std::clamp<int64_t>(int64_t((point.x - b.origin.x) / width), 0, numberOfSegments() - 1);
}

CGSize UISegmentedControl::intrinsicContentSize() const {
  // Segments share the width equally, so the widest title sets every segment.
  double widest = 0;
  NSAttributes attributes{{NSFontAttributeName, font()}};
  for (const std::string& title : titles_)
    widest = std::max(widest, ceilToScreenPixel(boundingRectWithSize(title, {10000, 10000}, 0, attributes).size.width));
  // Three titles, the widest 50, give 3 × (50 + 20) = 210. With no segments the count is taken as
  // 1, which leaves a width of 20.
  return {std::max(1.0, double(titles_.size())) * (widest + 20), kHeight};
}

void UISegmentedControl::endTrackingWithTouch(UITouch* touch, UIEvent*) {
  requireMainThread("UISegmentedControl::endTrackingWithTouch");
  if (!touch || !isTouchInside()) return;
  int64_t index = segmentIndexAtPoint(touch->locationInView(this));
  if (!isEnabledForSegmentAtIndex(index)) return;
  // Stored before the event goes out, so that a handler reads the new index. Touching the segment
  // already selected sends the event again.
  if (!momentary_) setSelectedSegmentIndex(index);
  sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISegmentedControl::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || titles_.empty()) return;
  CGRect b = CGRectInset(bounds(), 0.5, 0.5);
  CGColor tint = tintColor()->CGColor();
  if (!isEnabled()) tint.alpha *= 0.4;
  double width = b.size.width / double(titles_.size());
  if (selected_ >= 0) {
    // Clipping to the rounded outline gives the fill round corners when an end segment is
    // selected. The state is restored so that the clip does not cut the border, dividers and
    // titles drawn next.
    context->saveGState();
    context->beginPath();
    CGPath outline;
    outline.addRoundedRect(b, 4, 4);
    context->addPath(outline);
    context->clip();
    context->setFillColor(tint);
    context->fillRect({{b.origin.x + width * double(selected_), b.origin.y}, {width, b.size.height}});
    context->restoreGState();
  }
  strokeRoundedRect(*context, CGRectInset(b, -0.5, -0.5), 4.5, 1, tint);
  context->setFillColor(tint);
  // Starts at 1 because dividers stand between segments. In bounds 301 wide the inset row is 300,
  // and the first of three segments ends at 100.5, so its divider covers 100 to 101.
  for (size_t i = 1; i < titles_.size(); ++i) context->fillRect({{b.origin.x + width * double(i) - 0.5, b.origin.y}, {1, b.size.height}});
  for (size_t i = 0; i < titles_.size(); ++i) {
    CGColor text = int64_t(i) == selected_ ? CGColor{1, 1, 1, 1} : tint;
    // Multiplies with the dimming of the whole control: an unselected, disabled title in a
    // disabled control ends at 0.4 × 0.4 = 0.16 of the tint's alpha.
    if (!enabled_[i]) text.alpha *= 0.4;
    drawCenteredText(titles_[i], {{b.origin.x + width * double(i) + 4, b.origin.y}, {width - 8, b.size.height}}, font(), text);
  }
}
