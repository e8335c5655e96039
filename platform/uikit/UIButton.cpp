/*
 * Stores title, colour, image and background per control state and shows those of the current
 * state in three subviews. Content setters and state changes run contentChanged(), which resolves
 * each piece through lookUp(), hands it to the subviews and asks for layout. layoutSubviews() then
 * places them with the rect methods. Measuring reads what the subviews hold at that moment, not
 * the stored table, so contentChanged() has to come first.
 */
#include "platform/uikit/UIButton.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/uikit/UIHookSlot.h"

namespace {

// Where a box of `length` starts inside [start, start + extent) for one axis of
// the alignment: 0 centre, 1 leading, 2 trailing, 3 fill (leading).
double alignedStart(int64_t alignment, double start, double extent, double length) {
  // With start 10, extent 100 and length 40, leading gives 10, trailing 70 and centre 40. A box
  // longer than the extent sticks out: length 120 gives -10 for trailing and 0 for centre.
  switch (alignment) {
    case 1:
    case 3:
      return start;
    case 2:
      return start + extent - length;
    default:
      return start + (extent - length) / 2;
  }
}

// Each axis is cut on its own, so proportions are not kept: 40 x 20 in 30 x 44 becomes 30 x 20.
// Negative room counts as zero, since std::clamp requires its lower bound not to exceed the upper.
CGSize clampedTo(CGSize size, CGSize available) {
  return {std::clamp(size.width, 0.0, std::max(0.0, available.width)),
          std::clamp(size.height, 0.0, std::max(0.0, available.height))};
}

}  // namespace

namespace {

// One slot shared by all buttons, constructed on first use so that it does not depend on the order
// in which statics are initialised.
UIHookSlot<UIButton::PointInsideHook>& pointInsideHook() {
  static UIHookSlot<UIButton::PointInsideHook> slot;
  return slot;
}

}  // namespace

// An installed hook replaces the normal test completely. A hook that calls the button's own
// pointInside() would come straight back here.
bool UIButton::pointInside(CGPoint point, UIEvent* event) const {
  if (const PointInsideHook& hook = pointInsideHook().hook()) return hook(*this, point, event);
  return UIControl::pointInside(point, event);
}

bool UIButton::installPointInsideHook(PointInsideHook hook) { return pointInsideHook().install(std::move(hook)); }

// The subviews are added after make_shared returns, because an object has no shared pointer to
// itself while its constructor runs.
Ref<UIButton> UIButton::create(CGRect frame) {
  auto button = std::make_shared<UIButton>(frame);
  button->installSubviews();
  return button;
}

Ref<UIButton> UIButton::buttonWithType(UIButtonType type) {
  auto button = create();
  button->type_ = type;
  // The constructor already filled the subviews, but with the default type; the fallback title
  // colour depends on type_, so it is resolved again.
  button->contentChanged();
  return button;
}

// All three subviews must exist before contentChanged(), which uses them unchecked. They take no
// touches, so a tap on the title or image lands on the button.
UIButton::UIButton(CGRect frame) : UIControl(frame) {
  setOpaque(false);
  backgroundView_ = std::make_shared<UIImageView>();
  backgroundView_->setUserInteractionEnabled(false);
  imageView_ = std::make_shared<UIImageView>();
  imageView_->setUserInteractionEnabled(false);
  titleLabel_ = UILabel::create();
  titleLabel_->setUserInteractionEnabled(false);
  titleLabel_->setOpaque(false);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setFont(UIFont::systemFontOfSize(15));
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
  contentChanged();
}

void UIButton::installSubviews() {
  // The background's parent stands for all three, which makes repeated calls cheap. Indexes 0 to 2
  // keep the background below the image and the image below the title.
  if (backgroundView_->superview().get() == this) return;
  insertSubviewAtIndex(backgroundView_, 0);
  insertSubviewAtIndex(imageView_, 1);
  insertSubviewAtIndex(titleLabel_, 2);
}

// Catches buttons that were constructed without create() and so have no subviews installed yet.
void UIButton::willMoveToSuperview(UIView* newSuperview) {
  UIControl::willMoveToSuperview(newSuperview);
  installSubviews();
}

// Falls back to the normal state for each piece separately: a highlighted state with only an image
// still shows the normal title. The state must match exactly, so selected plus highlighted does
// not try selected alone. What read returns must test false when the piece is unset.
template <typename Read>
auto UIButton::lookUp(uint64_t state, Read read) const -> decltype(read(std::declval<const StateContent&>())) {
  if (auto it = content_.find(state); it != content_.end())
    if (auto value = read(it->second)) return value;
  if (auto it = content_.find(UIControlStateNormal); it != content_.end()) return read(it->second);
  return {};
}

std::string UIButton::titleForState(uint64_t state) const {
  // hasTitle separates an empty title from one never set: setting "" for a state blanks the title
  // there instead of showing the normal one. For images and colours null means unset.
  auto title = lookUp(state, [](const StateContent& c) { return c.hasTitle ? std::optional(c.title) : std::nullopt; });
  return title.value_or(std::string());
}

Ref<NSAttributedString> UIButton::attributedTitleForState(uint64_t state) const {
  return lookUp(state, [](const StateContent& c) { return c.attributedTitle; });
}

// A colour set for the state or for normal comes first. So once a normal colour is set, a disabled
// system button uses it too, and the grey appears only when neither is set.
Ref<UIColor> UIButton::titleColorForState(uint64_t state) const {
  if (auto color = lookUp(state, [](const StateContent& c) { return c.titleColor; })) return color;
  if (type_ == UIButtonTypeSystem)
    return (state & UIControlStateDisabled) ? UIColor::colorWithWhite(0.5, 0.35) : tintColor();
  return UIColor::whiteColor();
}

Ref<UIImage> UIButton::imageForState(uint64_t state) const {
  return lookUp(state, [](const StateContent& c) { return c.image; });
}

Ref<UIImage> UIButton::backgroundImageForState(uint64_t state) const {
  return lookUp(state, [](const StateContent& c) { return c.backgroundImage; });
}

void UIButton::setTitle(const std::string& title, uint64_t state) {
  StateContent& content = content_[state];
  content.title = title;
  content.hasTitle = true;
  contentChanged();
}

void UIButton::setAttributedTitle(const Ref<NSAttributedString>& title, uint64_t state) {
  content_[state].attributedTitle = title;
  contentChanged();
}

void UIButton::setTitleColor(const Ref<UIColor>& color, uint64_t state) {
  content_[state].titleColor = color;
  contentChanged();
}

void UIButton::setImage(const Ref<UIImage>& image, uint64_t state) {
  content_[state].image = image;
  contentChanged();
}

void UIButton::setBackgroundImage(const Ref<UIImage>& image, uint64_t state) {
  content_[state].backgroundImage = image;
  contentChanged();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
  contentEdgeInsets_ = insets;
  contentChanged();
}

// Title and image insets only shift things inside the button, so a new layout is enough. Content
// insets count in sizeThatFits() and therefore go through contentChanged().
void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
  titleEdgeInsets_ = insets;
  setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
  imageEdgeInsets_ = insets;
  setNeedsLayout();
}

void UIButton::setEnabled(bool enabled) {
  // The base class goes first because contentChanged() reads the new state through state(). The
  // same holds for selected and highlighted.
  UIControl::setEnabled(enabled);
  contentChanged();
}

void UIButton::setSelected(bool selected) {
  UIControl::setSelected(selected);
  contentChanged();
}

void UIButton::setHighlighted(bool highlighted) {
  UIControl::setHighlighted(highlighted);
  contentChanged();
}

void UIButton::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
  UIControl::setContentHorizontalAlignment(alignment);
  setNeedsLayout();
}

void UIButton::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
  UIControl::setContentVerticalAlignment(alignment);
  setNeedsLayout();
}

void UIButton::tintColorDidChange() {
  UIControl::tintColorDidChange();
  // Only system buttons take their title colour from the tint.
  if (type_ == UIButtonTypeSystem) contentChanged();
}

void UIButton::contentChanged() {
  const uint64_t current = state();
  // The attributed title is looked up with its fallback before any plain title, so one set for
  // normal also beats a plain title set for the current state.
  if (Ref<NSAttributedString> attributed = attributedTitleForState(current)) {
    titleLabel_->setAttributedText(attributed);
  } else {
    titleLabel_->setText(titleForState(current));
    titleLabel_->setTextColor(titleColorForState(current));
  }
  // Must follow the text change. titleSize() tests this flag, so an empty title takes no room.
  titleLabel_->setHidden(titleLabel_->attributedText()->length() == 0);
  imageView_->setImage(imageForState(current));
  imageView_->setHidden(imageView_->image() == nullptr);
  backgroundView_->setImage(backgroundImageForState(current));
  backgroundView_->setHidden(backgroundView_->image() == nullptr);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

CGRect UIButton::contentRectForBounds(CGRect bounds) const { return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_); }

CGSize UIButton::imageSize(CGSize available) const {
  const Ref<UIImage> image = imageView_->image();
  return image ? clampedTo(image->size(), available) : CGSizeZero;
}

CGSize UIButton::titleSize(CGSize available) const {
  if (titleLabel_->isHidden()) return CGSizeZero;
  return clampedTo(titleLabel_->sizeThatFits({std::max(0.0, available.width), available.height}), available);
}

// Image and title form one group; each is aligned as if the group stood in
// the content rectangle inset by that element's own insets.
CGRect UIButton::imageRectForContentRect(CGRect contentRect) const {
  // The image takes its room first and the title gets what is left. In a content rectangle 100
  // wide at x = 0, a 20-point image and a 50-point title form a 70-point group; centred, the image
  // starts at 15 and the title at 35.
  const CGSize image = imageSize(contentRect.size);
  const CGSize title = titleSize({contentRect.size.width - image.width, contentRect.size.height});
  // The insets move the element but do not change its measured size. In that example a left image
  // inset of 10 leaves 90 points from x = 10, so the image starts at 20: centring halves the
  // shift.
  const CGRect area = UIEdgeInsetsInsetRect(contentRect, imageEdgeInsets_);
  const int64_t horizontal = contentHorizontalAlignment(), vertical = contentVerticalAlignment();
  double x = alignedStart(horizontal, area.origin.x, area.size.width, image.width + title.width);
  double height = vertical == UIControlContentVerticalAlignmentFill ? area.size.height : image.height;
  double y = alignedStart(vertical, area.origin.y, area.size.height, height);
  return {{roundToScreenPixel(x), roundToScreenPixel(y)}, {image.width, height}};
}

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const {
  const CGSize image = imageSize(contentRect.size);
  const CGSize title = titleSize({contentRect.size.width - image.width, contentRect.size.height});
  const CGRect area = UIEdgeInsetsInsetRect(contentRect, titleEdgeInsets_);
  const int64_t horizontal = contentHorizontalAlignment(), vertical = contentVerticalAlignment();
  // Fill widens the title over all the room beside the image, down to zero; the image itself is
  // never widened.
  double width = horizontal == UIControlContentHorizontalAlignmentFill
                     ? std::max(0.0, area.size.width - image.width)
                     : title.width;
  // The image's width is added after aligning the whole group, so the title stays beside the
  // image. Image insets play no part here.
  double x = alignedStart(horizontal, area.origin.x, area.size.width, image.width + width) + image.width;
  double height = vertical == UIControlContentVerticalAlignmentFill ? area.size.height : title.height;
  double y = alignedStart(vertical, area.origin.y, area.size.height, height);
  return {{roundToScreenPixel(x), roundToScreenPixel(y)}, {width, height}};
}

// The proposed size is ignored. The bound is huge but finite, so nothing is cut. A background
// image acts as a minimum: content 70 x 20 over a 90 x 30 background gives 90 x 30.
CGSize UIButton::sizeThatFits(CGSize) const {
  constexpr double unbounded = 1e9;
  const CGSize image = imageSize({unbounded, unbounded});
  const CGSize title = titleSize({unbounded, unbounded});
  CGSize size{image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
              std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
  if (const Ref<UIImage> background = backgroundView_->image()) {
    size.width = std::max(size.width, background->size().width);
    size.height = std::max(size.height, background->size().height);
  }
  return size;
}

CGSize UIButton::intrinsicContentSize() const { return sizeThatFits(CGSizeZero); }

void UIButton::layoutSubviews() {
  // Layout may be the first chance to add the subviews, and they must be in place before their
  // frames are set.
  installSubviews();
  UIControl::layoutSubviews();
  const CGRect b = bounds();
  backgroundView_->setFrame(backgroundRectForBounds(b));
  // Image and title are placed from the same content rectangle; with different ones they would no
  // longer line up as one group.
  const CGRect content = contentRectForBounds(b);
  imageView_->setFrame(imageRectForContentRect(content));
  titleLabel_->setFrame(titleRectForContentRect(content));
}
