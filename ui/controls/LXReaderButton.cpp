/*
 * Keeps colours, mask images and titles per control state and resolves them on request, falling
 * back to the normal state where a state has no entry of its own. Setters and state changes do not
 * paint; they mark the layer for layout. Taps pass through runAsOneTap, which lets a selectable
 * button flip its selection once before its actions go out. Sizes come from the normal state's
 * image and title plus three sets of insets: around the content, the image and the title.
 */
#include "ui/controls/LXReaderButton.h"

#include <cmath>
#include <limits>

#include "foundation/HVKLogger.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXReaderButtonLayer.h"
#include "ui/look/ZKColorUtilities.h"

Ref<LXReaderButton> LXReaderButton::create(CGRect frame) {
  auto button = std::make_shared<LXReaderButton>(frame);
  button->installGuideView();
  return button;
}

LXReaderButton::LXReaderButton(CGRect frame) : LXReaderButton(frame, std::make_shared<LXReaderButtonLayer>()) {}

LXReaderButton::LXReaderButton(CGRect frame, Ref<LXReaderButtonLayer> layer) : UIControl(frame, std::move(layer)) {
  guideView_ = UIView::create(CGRectZero);
  // Created hidden and not yet attached; installGuideView adds it once the button has been
  // constructed.
  guideView_->setHidden(true);
}

LXReaderButton::~LXReaderButton() = default;

void LXReaderButton::setUpVariant(UIEdgeInsets content, UIEdgeInsets image, UIEdgeInsets title,
                                  LXReaderButtonContentsLayoutStrategy strategy) {
  setContentEdgeInsets(content);
  setImageEdgeInsets(image);
  setTitleEdgeInsets(title);
  setAllowsHighlightedForegroundColorDeriving(false);
  setContentsLayoutStrategy(strategy);
}

// May be called repeatedly, as the superview check prevents a second insertion. Both the factories
// and willMoveToSuperview call it, so a button built without a factory gets its guide view when it
// is first placed.
void LXReaderButton::installGuideView() {
  if (!guideView_->superview()) addSubview(guideView_);
}

void LXReaderButton::willMoveToSuperview(UIView* newSuperview) {
  UIControl::willMoveToSuperview(newSuperview);
  installGuideView();
}

// The cast holds because the constructors either make an LXReaderButtonLayer or accept nothing but
// one.
LXReaderButtonLayer& LXReaderButton::buttonLayer() const { return static_cast<LXReaderButtonLayer&>(*layer()); }

// A null value removes the state's entry, which brings its fallback back into force. The map is
// created with the first real value, so an unused property has none. Layout is requested only when
// the entry is for the current state and the button is in a window.
template <class T>
void LXReaderButton::store(StateMap<T>& map, const Ref<T>& value, uint64_t state) {
  if (value) {
    if (!map) map.emplace();
    (*map)[state] = value;
  } else if (map) {
    map->erase(state);
  }
  if (state == this->state() && window()) layer()->setNeedsLayout();
}

void LXReaderButton::setForegroundColor(const Ref<UIColor>& color, uint64_t state) { store(foregroundColors_, color, state); }
void LXReaderButton::setBackgroundColor(const Ref<UIColor>& color, uint64_t state) { store(backgroundColors_, color, state); }
void LXReaderButton::setMaskImage(const Ref<UIImage>& image, uint64_t state) { store(maskImages_, image, state); }
void LXReaderButton::setAttributedTitle(const Ref<NSAttributedString>& title, uint64_t state) {
  store(attributedTitles_, title, state);
}

// Looks for the exact state, then for a derived highlight, then for the normal state. For
// highlighted and selected, 1 | 4 = 5, it tries 5, then 4 with the highlight applied, then plain
// 0. Without deriving it goes from 5 straight to 0. The recursion ends there, since normal has
// neither the highlighted bit nor a further fallback.
Ref<UIColor> LXReaderButton::colorForState(const StateMap<UIColor>& map, bool derives, uint64_t state) const {
  if (!map) return nullptr;
  if (auto it = map->find(state); it != map->end()) return it->second;
  if ((state & UIControlStateHighlighted) && derives) {
    if (auto it = map->find(state & ~uint64_t{UIControlStateHighlighted}); it != map->end())
      return zk_highlightedColor(it->second);
    return colorForState(map, derives, UIControlStateNormal);
  }
  if (state != UIControlStateNormal) return colorForState(map, derives, UIControlStateNormal);
  return nullptr;
}

Ref<UIColor> LXReaderButton::foregroundColorForState(uint64_t state) const {
  return colorForState(foregroundColors_, derivesForeground_, state);
}

Ref<UIColor> LXReaderButton::backgroundColorForState(uint64_t state) const {
  return colorForState(backgroundColors_, derivesBackground_, state);
}

// Unlike a colour, an image is not altered for the highlighted state; the normal one is returned
// as it is.
Ref<UIImage> LXReaderButton::maskImageForState(uint64_t state) const {
  if (!maskImages_) return nullptr;
  if (auto it = maskImages_->find(state); it != maskImages_->end()) return it->second;
  if (state == UIControlStateNormal) return nullptr;
  auto normal = maskImages_->find(UIControlStateNormal);
  return normal == maskImages_->end() ? nullptr : normal->second;
}

// Returns exactly what was set for this state, without the fallback or the colouring of
// attributedTitleForState.
Ref<NSAttributedString> LXReaderButton::storedAttributedTitle(uint64_t state) const {
  if (!attributedTitles_) return nullptr;
  auto it = attributedTitles_->find(state);
  return it == attributedTitles_->end() ? nullptr : it->second;
}

std::string LXReaderButton::accessibilityLabel() const {
  Ref<NSAttributedString> title = attributedTitleForState(state());
  return title ? title->string() : std::string();
}

Ref<NSAttributedString> LXReaderButton::attributedTitleForState(uint64_t state) const {
  if (!attributedTitles_) return nullptr;
  Ref<NSAttributedString> title;
  if (auto it = attributedTitles_->find(state); it != attributedTitles_->end()) {
    title = it->second;
  } else if (state != UIControlStateNormal) {
    if (auto normal = attributedTitles_->find(UIControlStateNormal); normal != attributedTitles_->end())
      title = normal->second;
  }
  if (!title) return nullptr;
  Ref<UIColor> color = foregroundColorForState(state);
  if (!color) return title;
  // Colours a copy, so the stored title keeps its own attributes and can be coloured differently
  // for another state. The foreground colour covers the whole text and replaces any colour the
  // title brought along.
  auto coloured = std::make_shared<NSMutableAttributedString>(*title);
  coloured->addAttribute(NSForegroundColorAttributeName, Ref<NSObject>(color), NSRange{0, coloured->length()});
  return coloured;
}

void LXReaderButton::setTitle(const std::optional<std::string>& title, const Ref<UIFontDescriptor>& descriptor,
                              double size, const NSAttributes& additionalAttributes) {
  invalidateIntrinsicContentSize();
  // Clears only the normal state's title; titles set for other states remain.
  if (!title) {
    setAttributedTitle(nullptr, UIControlStateNormal);
    return;
  }
  Ref<UIFont> font = descriptor ? UIFont::fontWithDescriptor(descriptor, size) : nullptr;
  // A missing descriptor and one that yields no font end up here alike, so the title is still set,
  // in the system font of the same size.
  if (!font) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to create font with descriptor \"%s\" of size %.2f.",
                                            descriptor ? descriptor->postscriptName().c_str() : "(null)", size);
    font = UIFont::systemFontOfSize(size);
  }
  NSAttributes attributes{{NSFontAttributeName, Ref<NSObject>(font)}};
  // Applied after the font, so an additional attribute of the same name wins, the font included.
  for (const auto& [name, value] : additionalAttributes) attributes[name] = value;
  setAttributedTitle(NSAttributedString::create(*title, std::move(attributes)), UIControlStateNormal);
}

// The three rectangles nest: image and title insets are taken from the content rectangle, not from
// the bounds. Bounds of 100 × 40 with content insets of 8 leave 84 × 24, and title insets of 8
// left and right then leave 68 × 24.
CGRect LXReaderButton::contentRectForBounds(CGRect bounds) const { return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_); }
CGRect LXReaderButton::imageRectForContentRect(CGRect rect) const { return UIEdgeInsetsInsetRect(rect, imageEdgeInsets_); }
CGRect LXReaderButton::titleRectForContentRect(CGRect rect) const { return UIEdgeInsetsInsetRect(rect, titleEdgeInsets_); }

// Registers for touch-up-inside, the event that sendAction checks before flipping the selection.
void LXReaderButton::addTarget(const Ref<UIResponder>& target, const std::string& action, UIApplication::Action call) {
  UIControl::addTarget(target, action, UIControlEventTouchUpInside, std::move(call));
}

void LXReaderButton::removeTarget(const UIResponder* target, const std::string& action) {
  UIControl::removeTarget(target, action, UIControlEventTouchUpInside);
}

void LXReaderButton::stateMayHaveChanged(uint64_t before) {
  if (state() != before) layer()->setNeedsLayout();
}

void LXReaderButton::setEnabled(bool enabled) {
  // Read before the base class call, as the state is derived from the flag being changed. Setting
  // the same value again then causes no layout.
  const uint64_t before = state();
  UIControl::setEnabled(enabled);
  stateMayHaveChanged(before);
}

void LXReaderButton::setSelected(bool selected) {
  const uint64_t before = state();
  UIControl::setSelected(selected);
  stateMayHaveChanged(before);
}

void LXReaderButton::setHighlighted(bool highlighted) {
  const uint64_t before = state();
  UIControl::setHighlighted(highlighted);
  stateMayHaveChanged(before);
}

// Arms the flip for the actions sent inside the call and afterwards restores the earlier value, so
// an action sent later outside it does not toggle on a leftover flag.
void LXReaderButton::runAsOneTap(const std::function<void()>& send) {
  const bool outer = toggleOnNextAction_;
  toggleOnNextAction_ = true;
  send();
  toggleOnNextAction_ = outer;
}

void LXReaderButton::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  runAsOneTap([&] { UIControl::touchesEnded(touches, event); });
}

void LXReaderButton::sendActionsForControlEvents(uint64_t events) {
  runAsOneTap([&] { UIControl::sendActionsForControlEvents(events); });
}

void LXReaderButton::sendAction(const Target& target, UIEvent* event) {
  // One flip per tap, however many touch-up-inside actions it sends, so that
  // two actions of one tap do not cancel each other out.
  if (selectable_ && toggleOnNextAction_ && (target.events & UIControlEventTouchUpInside)) {
    toggleOnNextAction_ = false;
    setSelected(!isSelected());
  }
  // Sent after the flip, so a handler that reads isSelected sees the new value.
  UIControl::sendAction(target, event);
}

// Widens the touch area to at least 44 points a side without changing the layout. A button 33 wide
// gets ceil(5.5) = 6 on each side, 45 in all; a side of 44 or more is left alone.
bool LXReaderButton::pointInside(CGPoint point, UIEvent*) const {
  const CGRect b = bounds();
  const double dx = b.size.width < 44 ? std::ceil((44 - b.size.width) / 2) : 0;
  const double dy = b.size.height < 44 ? std::ceil((44 - b.size.height) / 2) : 0;
  const double epsilon = std::numeric_limits<double>::epsilon();
  CGRect area = b;
  if (dx > epsilon || dy > epsilon) area = CGRectInset(b, -dx, -dy);
  return CGRectContainsPoint(area, point);
}


CGSize LXReaderButton::intrinsicContentSize() const {
  const bool sideBySide = imageLayoutPosition_ == LXReaderButtonImageLayoutPositionLeft;
  double width = 0;
  double height = 0;
  // Adds boxes along the layout direction and takes the larger across it. An image box of 28 × 20
  // and a title box of 76 × 18 make 104 × 20 side by side, or 76 × 38 stacked.
  auto combine = [&](CGSize box) {
    if (sideBySide) {
      width += box.width;
      height = std::max(height, box.height);
    } else {
      width = std::max(width, box.width);
      height += box.height;
    }
  };
  // Measures the normal state whatever the current one is, so highlighting or selecting does not
  // change the size. A missing image or title adds nothing, not even its insets.
  if (Ref<UIImage> image = maskImageForState(UIControlStateNormal)) {
    const CGSize s = image->size();
    combine({imageEdgeInsets_.left + s.width + imageEdgeInsets_.right, imageEdgeInsets_.top + s.height + imageEdgeInsets_.bottom});
  }
  if (Ref<NSAttributedString> title = attributedTitleForState(UIControlStateNormal)) {
    const CGSize s = lx_attributedStringSize(*title);
    combine({titleEdgeInsets_.left + s.width + titleEdgeInsets_.right, titleEdgeInsets_.top + s.height + titleEdgeInsets_.bottom});
  }
  // Rounded up only after everything is summed, so fractional text sizes are not cut off and do
  // not add up rounding errors.
  return {std::ceil(contentEdgeInsets_.left + width + contentEdgeInsets_.right),
          std::ceil(contentEdgeInsets_.top + height + contentEdgeInsets_.bottom)};
}

// The proposed size is ignored; the title is not wrapped or shortened to fit it.
CGSize LXReaderButton::sizeThatFits(CGSize) const { return intrinsicContentSize(); }
