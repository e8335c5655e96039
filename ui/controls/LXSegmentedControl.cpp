/*
 * Lays out a row of icon buttons that act as one control with a single selection. The control
 * stores the shared looks; each setter passes its value to the present segments, and applyLooks
 * replays the stored values on segments made later. Taps reach segmentWasTapped, which moves the
 * selection and then sends the event. Changing the count discards the old segments and builds new
 * ones, and layoutSubviews places them on whole pixels. The selected index is either -1 or a valid
 * position in segments_.
 */
#include "ui/controls/LXSegmentedControl.h"

#include <cmath>

#include "foundation/HVKLogger.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The states that show the highlighted looks.
constexpr uint64_t kHighlightedStates[] = {UIControlStateHighlighted, UIControlStateSelected,
                                           UIControlStateSelected | UIControlStateHighlighted};

// Icon and title are coloured together, so a segment never mixes two tints in one state.
void setTint(LXIconButton& segment, const Ref<UIColor>& color, uint64_t state) {
  segment.setIconColor(color, state);
  segment.setTitleColor(color, state);
}

}  // namespace

Ref<LXSegmentedControl> LXSegmentedControl::create(CGRect frame) { return std::make_shared<LXSegmentedControl>(frame); }

Ref<LXSegmentedControl> LXSegmentedControl::initWithItems(const std::vector<std::string>& titles, CGRect frame) {
  Ref<LXSegmentedControl> control = create(frame);
  // An empty title list leaves the count at 0, where a new control already stands, so nothing is
  // built or selected.
  control->setNumberOfSegments(titles.size());
  for (size_t i = 0; i < titles.size(); ++i) control->setTitle(titles[i], UIControlStateNormal, i);
  return control;
}

// No segments exist yet, so these setters merely store their values; applyLooks hands them over
// once setNumberOfSegments creates buttons.
LXSegmentedControl::LXSegmentedControl(CGRect frame) : UIControl(frame) {
  layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  // Clips the end segments to the rounded corners, which their square backgrounds would otherwise
  // cover.
  layer()->setMasksToBounds(true);
  setBorderColor(zk_lightGrayColor());
  setSeparatorColor(zk_lightGrayColor());
  setSegmentBackgroundColor(zk_whiteColor());
  setSegmentTintColor(zk_blueColor());
  setHighlightedSegmentBackgroundColor(zk_blueColor());
  setHighlightedSegmentTintColor(UIColor::whiteColor());
  titleFont_ = zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->textSize());
}

// Shared bounds check of the per-index methods: a bad index is logged under the caller's name and
// the caller then does nothing.
bool LXSegmentedControl::hasSegment(uint64_t index, const char* operation) const {
  if (index < segments_.size()) return true;
  HVKLogger::sharedLogger()->logWithLevel(3, "%s: index %llu is outside the %zu segments.", operation,
                                          static_cast<unsigned long long>(index), segments_.size());
  return false;
}

// Replays stored looks only. Images and tints set through the overloads that take a state are not
// stored, so a rebuilt segment comes up without them.
void LXSegmentedControl::applyLooks(LXIconButton& segment) const {
  segment.setBackgroundImage(segmentBackgroundImage_, UIControlStateNormal);
  setTint(segment, segmentTintColor_, UIControlStateNormal);
  // A selected segment under a finger is in the combined state. UIKit buttons look that up as a
  // state of its own and fall back to normal, so it needs its own entry to stay highlighted.
  for (uint64_t state : kHighlightedStates) {
    segment.setBackgroundImage(highlightedSegmentBackgroundImage_, state);
    setTint(segment, highlightedSegmentTintColor_, state);
  }
  segment.setIconInsets(iconInsets_);
  segment.setIconMode(iconMode_);
  segment.setTitleFont(titleFont_);
}

void LXSegmentedControl::setNumberOfSegments(uint64_t count) {
  if (count == numberOfSegments_) {
    // Nothing to select among no segments.
    if (count > 0) setSelectedSegmentIndex(0);
    // The buttons are kept here, and with them their titles, icons and per-state looks.
    return;
  }
  numberOfSegments_ = count;
  // Clearing the vector drops just the control's own references; the view hierarchy would still
  // hold and show the old buttons.
  for (const Ref<LXIconButton>& segment : segments_) segment->removeFromSuperview();
  segments_.clear();
  // The old index must go together with the old segments: setSelectedSegmentIndex uses it to index
  // the vector.
  selectedSegmentIndex_ = -1;
  // The control owns the segments and they hold this handler, so a strong reference here would
  // form a cycle and keep the control alive.
  Weak<LXSegmentedControl> weakSelf = selfAs<LXSegmentedControl>();
  for (uint64_t i = 0; i < count; ++i) {
    Ref<LXIconButton> segment = LXIconButton::create();
    segment->setTitleFont(titleFont_);
    segment->setTag(static_cast<int64_t>(i));
    // The handler captures its position by value. That stays right because segments are never
    // inserted or removed singly, only rebuilt together.
    segment->addTarget(segment, "segmentWasTapped", UIControlEventTouchUpInside,
                       [weakSelf, i](UIResponder&, NSObject*, UIEvent*) {
                         if (Ref<LXSegmentedControl> control = weakSelf.lock()) control->segmentWasTapped(i);
                       });
    addSubview(segment);
    segments_.push_back(segment);
  }
  for (const Ref<LXIconButton>& segment : segments_) applyLooks(*segment);
  if (!segments_.empty()) {
    // Selected directly, without an event, so building the control does not look like a user's
    // choice.
    segments_[0]->setSelected(true);
    selectedSegmentIndex_ = 0;
  }
  // New segments have no useful frame until the next layout pass.
  setNeedsLayout();
}

void LXSegmentedControl::setSelectedSegmentIndex(int64_t index) {
  // A negative index reads as one far past the end, and is refused as such.
  if (!hasSegment(static_cast<uint64_t>(index), "setSelectedSegmentIndex")) return;
  if (index != selectedSegmentIndex_) {
    // The index is -1 while there is no selection, which must not be used on the vector.
    if (selectedSegmentIndex_ >= 0) segments_[selectedSegmentIndex_]->setSelected(false);
    selectedSegmentIndex_ = index;
  }
  // Outside the branch on purpose of repeat calls: choosing the current index again still restores
  // the button's selected flag.
  segments_[index]->setSelected(true);
}

Ref<LXIconButton> LXSegmentedControl::buttonAtIndex(uint64_t index) const {
  return hasSegment(index, "buttonAtIndex") ? segments_[index] : nullptr;
}

void LXSegmentedControl::setTitle(const std::string& title, uint64_t state, uint64_t index) {
  if (hasSegment(index, "setTitle")) segments_[index]->setTitle(title, state);
}

void LXSegmentedControl::setIcon(const Ref<UIImage>& icon, uint64_t state, uint64_t index) {
  if (hasSegment(index, "setIcon")) segments_[index]->setIcon(icon, state);
}

void LXSegmentedControl::setSegmentBackgroundImage(const Ref<UIImage>& image, uint64_t state) {
  for (const Ref<LXIconButton>& segment : segments_) segment->setBackgroundImage(image, state);
}

void LXSegmentedControl::setSegmentTintColor(const Ref<UIColor>& color, uint64_t state) {
  for (const Ref<LXIconButton>& segment : segments_) setTint(*segment, color, state);
}

void LXSegmentedControl::setSegmentBackgroundImage(const Ref<UIImage>& image) {
  // Compares the object, not its content. Passing the image already stored returns at once, so it
  // does not undo an image set for one state through the overload above.
  if (image == segmentBackgroundImage_) return;
  segmentBackgroundImage_ = image;
  setSegmentBackgroundImage(image, UIControlStateNormal);
}

void LXSegmentedControl::setHighlightedSegmentBackgroundImage(const Ref<UIImage>& image) {
  if (image == highlightedSegmentBackgroundImage_) return;
  highlightedSegmentBackgroundImage_ = image;
  // Passed on for highlighted, selected and both together, matching applyLooks, so present and
  // later segments look the same.
  for (uint64_t state : kHighlightedStates) setSegmentBackgroundImage(image, state);
}

void LXSegmentedControl::setSegmentTintColor(const Ref<UIColor>& color) {
  if (color == segmentTintColor_) return;
  segmentTintColor_ = color;
  setSegmentTintColor(color, UIControlStateNormal);
}

void LXSegmentedControl::setHighlightedSegmentTintColor(const Ref<UIColor>& color) {
  if (color == highlightedSegmentTintColor_) return;
  highlightedSegmentTintColor_ = color;
  for (uint64_t state : kHighlightedStates) setSegmentTintColor(color, state);
}

void LXSegmentedControl::setSegmentBackgroundColor(const Ref<UIColor>& color) {
  if (color == segmentBackgroundColor_) return;
  segmentBackgroundColor_ = color;
  // Goes through the image setter, so colour and image share one slot and the last one set wins.
  // Setting an image later leaves the stored colour as it was; a null colour removes the image.
  setSegmentBackgroundImage(color ? zk_solidColorImageWithColor(color) : nullptr);
}

void LXSegmentedControl::setHighlightedSegmentBackgroundColor(const Ref<UIColor>& color) {
  if (color == highlightedSegmentBackgroundColor_) return;
  highlightedSegmentBackgroundColor_ = color;
  setHighlightedSegmentBackgroundImage(color ? zk_solidColorImageWithColor(color) : nullptr);
}

void LXSegmentedControl::setIconInsets(UIEdgeInsets insets) {
  // Insets are compared by value, unlike the colours, images and fonts, which are compared by
  // reference.
  if (insets == iconInsets_) return;
  iconInsets_ = insets;
  for (const Ref<LXIconButton>& segment : segments_) segment->setIconInsets(insets);
}

void LXSegmentedControl::setIconMode(uint64_t mode) {
  if (mode == iconMode_) return;
  iconMode_ = mode;
  for (const Ref<LXIconButton>& segment : segments_) segment->setIconMode(mode);
}

void LXSegmentedControl::setTitleFont(const Ref<UIFont>& font) {
  if (font == titleFont_) return;
  titleFont_ = font;
  for (const Ref<LXIconButton>& segment : segments_) segment->setTitleFont(font);
}

void LXSegmentedControl::setSeparatorColor(const Ref<UIColor>& color) {
  if (color == separatorColor_) return;
  separatorColor_ = color;
  // Nothing draws the separators: layoutSubviews leaves gaps, and this background shows through
  // them.
  setBackgroundColor(color);
}

void LXSegmentedControl::setBorderColor(const Ref<UIColor>& color) {
  borderColor_ = color;
  // A null colour becomes clear, which hides the border while its width stays set.
  layer()->setBorderColor(color ? color->CGColor() : CGColor::clear());
}

void LXSegmentedControl::layoutSubviews() {
  UIControl::layoutSubviews();
  const CGSize size = bounds().size;
  if (roundStyle_) layer()->setCornerRadius(size.height / 2);
  // Without segments the division below would be by zero and back() would have no element.
  if (segments_.empty()) return;
  const double scale = UIScreen::mainScreen()->scale();
  const double n = static_cast<double>(segments_.size());
  // Rounded down to whole pixels so edges stay sharp. For 320 points, three segments and scale 2:
  // 320 / 3 * 2 = 213.3, down to 213, so 106.5 points each.
  const double segmentWidth = std::floor(size.width / n * scale) / scale;
  double x = 0;
  for (size_t i = 0; i + 1 < segments_.size(); ++i) {
    // One pixel narrower than its share, which makes the gap. In the example the first two are 106
    // wide at 0 and 106.5, leaving half a point after each.
    segments_[i]->setFrame(CGRectMake(x, 0, segmentWidth - 1 / scale, size.height));
    x += segmentWidth;
  }
  // The last one takes what rounding left over and has no gap after it, so the row ends exactly at
  // the edge: 320 - 213 = 107 points in the example.
  segments_.back()->setFrame(CGRectMake(x, 0, size.width - x, size.height));
}

void LXSegmentedControl::segmentWasTapped(uint64_t index) {
  // A tap on the selected segment changes nothing, but gets its own event so that listeners can
  // still react to it.
  if (static_cast<int64_t>(index) == selectedSegmentIndex_) {
    sendActionsForControlEvents(UIControlEventTouchCancel);
    return;
  }
  // Selection moves before the event goes out, so a listener reading selectedSegmentIndex sees the
  // new value. The setter itself sends nothing, so selecting from code raises no value-changed
  // event.
  setSelectedSegmentIndex(static_cast<int64_t>(index));
  sendActionsForControlEvents(UIControlEventValueChanged);
}
