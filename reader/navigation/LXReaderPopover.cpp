/*
 * Draws a bubble with an arrow around a content view, finds room for it beside a source rectangle
 * and fades it in and out. Presenting chooses the arrow's side from the free room, which fixes the
 * size, then the horizontal place and arrow offset, and last the frame in the window. Layout turns
 * those values into one path used for both the shape and its shadow. Fill, border and shadow are
 * stored in the layer itself, so their getters read them back from there. The content view must be
 * loaded before the first layout, and its size set before presenting.
 */
#include "reader/navigation/LXReaderPopover.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/LXReaderPerformWithoutActions.h"

namespace {

constexpr double kLengthEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kFadeDuration = 0.25;
// With the overlap option and no room, the arrow's tip sits this far above the
// source's bottom edge.
constexpr double kOverlapLift = 40;
constexpr uint64_t kUpOrDown = UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown;

// The tolerance is absolute and tiny. For two values of 1 or more it amounts to exact equality, as
// neighbouring doubles there are at least this far apart.
bool same(double a, double b) { return std::fabs(a - b) < kLengthEpsilon; }
bool same(CGSize a, CGSize b) { return same(a.width, b.width) && same(a.height, b.height); }
bool same(UIEdgeInsets a, UIEdgeInsets b) {
  return same(a.top, b.top) && same(a.left, b.left) && same(a.bottom, b.bottom) && same(a.right, b.right);
}

// Accepts one direction or none; a combination such as up and down together is refused, since a
// popover draws a single arrow.
bool isKnownDirection(uint64_t direction) {
  return direction == LXReaderPopoverArrowDirectionNone || direction == UIPopoverArrowDirectionUp ||
         direction == UIPopoverArrowDirectionDown || direction == UIPopoverArrowDirectionLeft ||
         direction == UIPopoverArrowDirectionRight;
}

}  // namespace

Ref<LXReaderPopover> LXReaderPopover::create() { return make<LXReaderPopover>(); }

// The backing layer is a shape layer, so the bubble's outline is the view's own background.
// Touches pass through unless a subclass turns interaction on.
LXReaderPopover::LXReaderPopover() : UIView(CGRectZero, CAShapeLayer::layer()) {
  registerAppearanceDefaults();
  setUserInteractionEnabled(false);
  setClipsToBounds(false);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  for (auto axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(UILayoutPriorityRequired, axis);
    setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  // A shape layer starts with a black fill and a line width of 1; clearing both keeps the bubble
  // invisible until colours are set.
  shapeLayer().setFillColor(std::nullopt);
  shapeLayer().setLineWidth(0);
}

LXReaderPopover::~LXReaderPopover() = default;

// Every constructor calls this, but the defaults are written once per process, so a later popover
// does not overwrite appearance values changed in between.
void LXReaderPopover::registerAppearanceDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXReaderPopover>::appearance()
        .set("layoutOptions", &LXReaderPopover::setLayoutOptions, LXReaderPopoverLayoutOptionOverlapsSourceRect)
        .set("arrowBase", &LXReaderPopover::setArrowBase, 20.0)
        .set("arrowHeight", &LXReaderPopover::setArrowHeight, 10.0)
        .set("permittedArrowDirections", &LXReaderPopover::setPermittedArrowDirections, kUpOrDown);
  });
}

Ref<UIView> LXReaderPopover::makeContentView() { return UIView::create(CGRectZero); }

// Must run after construction has finished: it calls the virtual makeContentView(), and from the
// base constructor a subclass's override would not be reached. A second call or a null view is
// fatal.
void LXReaderPopover::loadContentView() {
  if (contentView_) ZKFatal("Method \"%s\" should never be invoked more than once.", "loadContentView");
  Ref<UIView> view = makeContentView();
  if (!view) ZKFatal("%s: Invalid content view class.", className().c_str());
  view->setFrame(CGRectZero);
  contentView_ = view;
  addSubview(view);
}

// --- Setters -----------------------------------------------------------------

void LXReaderPopover::sizeAndLayoutChanged() {
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

// Read only while presenting, so a change does not move a popover already on screen.
void LXReaderPopover::setLayoutOptions(LXReaderPopoverLayoutOptions options) {
  noteAppearancePropertySet("layoutOptions");
  layoutOptions_ = options;
}

// The appearance note comes before the equality test, so setting the value already held still
// counts as set. The base width alters only the outline, hence a new layout but no new size.
void LXReaderPopover::setArrowBase(double base) {
  noteAppearancePropertySet("arrowBase");
  if (same(base, arrowBase_)) return;
  arrowBase_ = base;
  setNeedsLayout();
}

void LXReaderPopover::setArrowHeight(double height) {
  noteAppearancePropertySet("arrowHeight");
  if (same(height, arrowHeight_)) return;
  arrowHeight_ = height;
  // The arrow's height is part of the intrinsic size, unlike its base or offset.
  sizeAndLayoutChanged();
}

void LXReaderPopover::setArrowOffset(double offset) {
  if (same(offset, arrowOffset_)) return;
  arrowOffset_ = offset;
  setNeedsLayout();
}

void LXReaderPopover::setPermittedArrowDirections(uint64_t directions) {
  noteAppearancePropertySet("permittedArrowDirections");
  permittedArrowDirections_ = directions;
}

void LXReaderPopover::setArrowDirection(uint64_t direction) {
  if (direction == arrowDirection_) return;
  arrowDirection_ = direction;
  sizeAndLayoutChanged();
}

void LXReaderPopover::setRoundedCorners(uint64_t corners) {
  noteAppearancePropertySet("roundedCorners");
  if (corners == roundedCorners_) return;
  roundedCorners_ = corners;
  setNeedsLayout();
}

void LXReaderPopover::setCornerRadius(double radius) {
  noteAppearancePropertySet("cornerRadius");
  if (same(radius, cornerRadius_)) return;
  cornerRadius_ = radius;
  setNeedsLayout();
}

void LXReaderPopover::setContentSize(CGSize size) {
  if (same(size, contentSize_)) return;
  contentSize_ = size;
  sizeAndLayoutChanged();
}

void LXReaderPopover::setContentInsets(UIEdgeInsets insets) {
  noteAppearancePropertySet("contentInsets");
  if (same(insets, contentInsets_)) return;
  contentInsets_ = insets;
  sizeAndLayoutChanged();
}

// The margins limit where the popover may be placed, not its content, and take effect at the next
// presentation.
void LXReaderPopover::setLayoutMargins(UIEdgeInsets margins) {
  noteAppearancePropertySet("layoutMargins");
  popoverLayoutMargins_ = margins;
}

// A missing fill is reported as nullptr, matching what the setter does with a null colour.
Ref<UIColor> LXReaderPopover::backgroundColor() const {
  auto fill = shapeLayer().fillColor();
  return fill ? UIColor::colorWithCGColor(*fill) : nullptr;
}

void LXReaderPopover::setBackgroundColor(Ref<UIColor> color) {
  noteAppearancePropertySet("backgroundColor");
  std::optional<CGColor> fill;
  if (color) fill = color->CGColor();
  if (fill == shapeLayer().fillColor()) return;
  LXReaderPerformWithoutActions([&] { shapeLayer().setFillColor(fill); });
}

Ref<UIColor> LXReaderPopover::borderColor() const {
  auto stroke = shapeLayer().strokeColor();
  return stroke ? UIColor::colorWithCGColor(*stroke) : nullptr;
}

void LXReaderPopover::setBorderColor(const Ref<UIColor>& color) {
  noteAppearancePropertySet("borderColor");
  std::optional<CGColor> stroke;
  if (color) stroke = color->CGColor();
  if (stroke == shapeLayer().strokeColor()) return;
  LXReaderPerformWithoutActions([&] { shapeLayer().setStrokeColor(stroke); });
}

void LXReaderPopover::setBorderWidth(double width) {
  noteAppearancePropertySet("borderWidth");
  if (same(width, borderWidth())) return;
  LXReaderPerformWithoutActions([&] { shapeLayer().setLineWidth(width); });
  // The outline is inset by half the border, so a new width needs a new path.
  setNeedsLayout();
}

Ref<UIColor> LXReaderPopover::shadowColor() const {
  // Opacity serves as the on and off switch. Clearing the shadow leaves the old colour in the
  // layer, and this test keeps it from being reported.
  if (layer()->shadowOpacity() < std::numeric_limits<float>::epsilon()) return nullptr;
  return UIColor::colorWithCGColor(layer()->shadowColor());
}

void LXReaderPopover::setShadowColor(const Ref<UIColor>& color) {
  noteAppearancePropertySet("shadowColor");
  LXReaderPerformWithoutActions([&] {
    layer()->setShadowOpacity(color ? 1 : 0);
    if (color) layer()->setShadowColor(color->CGColor());
  });
}

void LXReaderPopover::setShadowRadius(double radius) {
  noteAppearancePropertySet("shadowRadius");
  if (same(radius, shadowRadius())) return;
  LXReaderPerformWithoutActions([&] { layer()->setShadowRadius(radius); });
}

void LXReaderPopover::setShadowOffset(CGSize offset) {
  noteAppearancePropertySet("shadowOffset");
  if (same(offset, shadowOffset())) return;
  LXReaderPerformWithoutActions([&] { layer()->setShadowOffset(offset); });
}

// --- Sizing and layout -------------------------------------------------------

void LXReaderPopover::checkArrowDirection() const {
  if (!isKnownDirection(arrowDirection_)) ZKFatal("Invalid arrow direction %lu.", (unsigned long)arrowDirection_);
}

// The arrow lengthens only the axis it points along. Content of 200 by 100 with insets of 8 and an
// arrow height of 10 gives 216 by 126 for up or down, and 226 by 116 for left or right.
CGSize LXReaderPopover::intrinsicContentSize() const {
  checkArrowDirection();
  CGSize size{contentInsets_.left + contentSize_.width + contentInsets_.right,
              contentInsets_.top + contentSize_.height + contentInsets_.bottom};
  if (arrowDirection_ == UIPopoverArrowDirectionUp || arrowDirection_ == UIPopoverArrowDirectionDown)
    size.height += arrowHeight_;
  else if (arrowDirection_ == UIPopoverArrowDirectionLeft || arrowDirection_ == UIPopoverArrowDirectionRight)
    size.width += arrowHeight_;
  return size;
}

CGSize LXReaderPopover::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

void LXReaderPopover::layoutSubviews() {
  checkArrowDirection();
  // Only an arrow on the top or left pushes the body away from the view's origin; on the other two
  // sides it takes the space after the body.
  CGPoint origin{0, 0};
  if (arrowDirection_ == UIPopoverArrowDirectionUp) origin.y = arrowHeight_;
  if (arrowDirection_ == UIPopoverArrowDirectionLeft) origin.x = arrowHeight_;
  CGRect body{origin,
              {contentInsets_.left + contentSize_.width + contentInsets_.right,
               contentInsets_.top + contentSize_.height + contentInsets_.bottom}};
  // Placed from the body's origin before the border inset, so the border's width never shifts the
  // content.
  contentView_->setFrame({{origin.x + contentInsets_.left, origin.y + contentInsets_.top}, contentSize_});
  double border = borderWidth();
  // The stroke straddles the outline; half a border inwards keeps it inside the view.
  if (border >= kLengthEpsilon) body = CGRectInset(body, border / 2, border / 2);
  CGPath path = outline(body);
  LXReaderPerformWithoutActions([&] {
    shapeLayer().setPath(path);
    layer()->setShadowPath(path);
  });
}

// Traces the body clockwise on screen from the top left corner, inserting the arrow into the edge
// it belongs to. The arrow reaches outside the given rectangle by its height, so the caller must
// have left that space free.
CGPath LXReaderPopover::outline(CGRect b) const {
  const double r = cornerRadius_;
  const bool hasRadius = r > kLengthEpsilon;
  auto rounded = [&](uint64_t corner) { return hasRadius && (roundedCorners_ & corner); };
  const double minX = CGRectGetMinX(b), maxX = CGRectGetMaxX(b), minY = CGRectGetMinY(b), maxY = CGRectGetMaxY(b);
  // An arrow never runs into the curve of a rounded corner at either end of its edge.
  auto clampAlong = [&](double start, double length, uint64_t lowCorner, uint64_t highCorner, double low,
                        double high) {
    // On an edge from 0 to 100 with base 20 and radius 8, a start of -5 becomes 8 and a start of
    // 85 becomes 72. An end with a square corner is not clamped.
    if (!hasRadius) return start;
    if ((roundedCorners_ & lowCorner) && start < low + r) start = low + r;
    if ((roundedCorners_ & highCorner) && start + length > high - r) start = high - r - length;
    return start;
  };
  const double base = arrowBase_, height = arrowHeight_;
  CGPath path;

  if (rounded(UIRectCornerTopLeft)) {
    // This is where the arc begins, at angle pi, so the path has no stray line before the curve.
    path.moveToPoint({minX, minY + r});
    path.addArc({minX + r, minY + r}, r, M_PI, 1.5 * M_PI, false);
  } else {
    path.moveToPoint({minX, minY});
  }
  if (arrowDirection_ == UIPopoverArrowDirectionUp) {
    double x = clampAlong(CGRectGetMidX(b) - base / 2 + arrowOffset_, base, UIRectCornerTopLeft,
                          UIRectCornerTopRight, minX, maxX);
    path.addLineToPoint({x, minY});
    path.addLineToPoint({x + base / 2, minY - height});
    path.addLineToPoint({x + base, minY});
  }
  if (rounded(UIRectCornerTopRight)) {
    path.addLineToPoint({maxX - r, minY});
    path.addArc({maxX - r, minY + r}, r, 1.5 * M_PI, 2 * M_PI, false);
  } else {
    path.addLineToPoint({maxX, minY});
  }
  if (arrowDirection_ == UIPopoverArrowDirectionRight) {
    double y = clampAlong(CGRectGetMidY(b) - base / 2 + arrowOffset_, base, UIRectCornerTopRight,
                          UIRectCornerBottomRight, minY, maxY);
    path.addLineToPoint({maxX, y});
    path.addLineToPoint({maxX + height, y + base / 2});
    path.addLineToPoint({maxX, y + base});
  }
  if (rounded(UIRectCornerBottomRight)) {
    path.addLineToPoint({maxX, maxY - r});
    path.addArc({maxX - r, maxY - r}, r, 0, 0.5 * M_PI, false);
  } else {
    path.addLineToPoint({maxX, maxY});
  }
  if (arrowDirection_ == UIPopoverArrowDirectionDown) {
    double x = clampAlong(CGRectGetMidX(b) - base / 2 + arrowOffset_, base, UIRectCornerBottomLeft,
                          UIRectCornerBottomRight, minX, maxX);
    // The bottom edge runs from right to left, so the arrow's far end comes first; the left edge
    // runs upwards and does the same.
    path.addLineToPoint({x + base, maxY});
    path.addLineToPoint({x + base / 2, maxY + height});
    path.addLineToPoint({x, maxY});
  }
  if (rounded(UIRectCornerBottomLeft)) {
    path.addLineToPoint({minX + r, maxY});
    path.addArc({minX + r, maxY - r}, r, 0.5 * M_PI, M_PI, false);
  } else {
    path.addLineToPoint({minX, maxY});
  }
  if (arrowDirection_ == UIPopoverArrowDirectionLeft) {
    double y = clampAlong(CGRectGetMidY(b) - base / 2 + arrowOffset_, base, UIRectCornerTopLeft,
                          UIRectCornerBottomLeft, minY, maxY);
    path.addLineToPoint({minX, y + base});
    path.addLineToPoint({minX - height, y + base / 2});
    path.addLineToPoint({minX, y});
  }
  path.closeSubpath();
  return path;
}

// --- Placement and presentation ---------------------------------------------

CGRect LXReaderPopover::statusBarFrameInView(const UIView& view) {
  CGRect frame = UIApplication::sharedApplication()->statusBarFrame();
  UIWindow* window = view.window();
  if (!window) return frame;
  frame = window->convertRectFromView(frame, nullptr);
  return view.convertRectFromView(frame, window);
}

// The top is the lower of the margin and the status bar's end, while the bottom follows the margin
// alone. A view 600 high with margins of 10 under a bar of 20 gives 20 to 590, a height of 570.
CGRect LXReaderPopover::allowableRectInView(const UIView& view, UIEdgeInsets margins) {
  CGRect area = UIEdgeInsetsInsetRect(view.bounds(), margins);
  double top = std::max(CGRectGetMinY(area), CGRectGetMaxY(statusBarFrameInView(view)));
  double bottom = CGRectGetMaxY(area);
  return CGRectMake(area.origin.x, top, area.size.width, bottom - top);
}

// The source is in the view's coordinates, and so is all the placement up to the final conversion.
// The fade runs whatever the animated flag says.
void LXReaderPopover::presentFromRect(CGRect source, const Ref<UIView>& view, bool, std::function<void()> completion) {
  requireMainThread("LXReaderPopover::presentFromRect");
  if (isVisible()) {
    // Cuts a running fade short; its completion then sees an unfinished animation.
    layer()->removeAllAnimations();
    removeFromSuperview();
  }
  setAlpha(0);
  UIWindow* window = view->window();
  if (window) window->addSubview(selfAs<UIView>());

  if (permittedArrowDirections_ != kUpOrDown) {
    HVKLogger::sharedLogger()->logWithLevel(4, "%s: \"permittedArrowDirections\" has not been fully implemented yet.",
                                            className().c_str());
  }
  // The body's height without the arrow, which each comparison below adds. A body of 200 and an
  // arrow of 10 need 210 points; above the source is tried first, then below.
  const double H = contentInsets_.top + contentSize_.height + contentInsets_.bottom;
  const CGRect A = allowableRectInView(*view, popoverLayoutMargins_);
  const double roomAbove = CGRectGetMinY(source) - CGRectGetMinY(A);
  const double roomBelow = CGRectGetMaxY(A) - CGRectGetMaxY(source);
  bool overlapping = false;
  if (roomAbove >= arrowHeight_ + H) {
    setArrowDirection(UIPopoverArrowDirectionDown);
  } else if (roomBelow >= arrowHeight_ + H) {
    setArrowDirection(UIPopoverArrowDirectionUp);
  } else if (layoutOptions_ & LXReaderPopoverLayoutOptionOverlapsSourceRect) {
    setArrowDirection(UIPopoverArrowDirectionDown);
    overlapping = true;
  } else {
    // Neither side fits and overlapping is not allowed, so the roomier side is taken and the
    // content shrunk to it. With 130 points above, 100 below, an arrow of 10 and vertical insets
    // of 8 each, the popover goes above with content 130 - 10 - 16 = 104 high.
    double above = roomAbove - arrowHeight_, below = roomBelow - arrowHeight_;
    double room = above;
    if (above < below) {
      setArrowDirection(UIPopoverArrowDirectionUp);
      room = below;
    } else {
      setArrowDirection(UIPopoverArrowDirectionDown);
    }
    // A room smaller than the insets leaves no content rather than a negative one.
    setContentSize({contentSize_.width, std::max(0.0, room - contentInsets_.top - contentInsets_.bottom)});
  }

  // Read only now, because the arrow's direction and the content height may just have changed.
  const CGSize size = intrinsicContentSize();
  double x = CGRectGetMinX(source) + std::round((source.size.width - size.width) / 2);
  if (x < CGRectGetMinX(A)) {
    // The offset keeps the arrow on the source's middle and must be taken before x is overwritten.
    // For a source from 10 to 30, a popover 100 wide and a left limit of 10, x is -30: the offset
    // becomes -40 and x becomes 10, so the arrow points at 60 - 40 = 20.
    setArrowOffset(x - CGRectGetMinX(A));
    x = CGRectGetMinX(A);
  } else if (x + size.width > CGRectGetMaxX(A)) {
    setArrowOffset(x + size.width - CGRectGetMaxX(A));
    x = CGRectGetMaxX(A) - size.width;
  } else {
    setArrowOffset(0);
  }
  double y;
  // With the arrow up, the view's top edge is the tip and touches the source's bottom. Otherwise
  // the view's bottom edge is the tip, at the source's top or, when overlapping, inside or above
  // it: a source ending at 500 puts the tip at 460.
  if (arrowDirection_ == UIPopoverArrowDirectionUp) y = CGRectGetMaxY(source);
  else if (overlapping) y = CGRectGetMaxY(source) - kOverlapLift - size.height;
  else y = CGRectGetMinY(source) - size.height;
  CGRect frame = CGRectMake(x, y, size.width, size.height);
  setFrame(window ? view->convertRectToView(frame, window) : frame);
  // The content is in place before it starts to show.
  layoutIfNeeded();

  Weak<LXReaderPopover> weakSelf = selfAs<LXReaderPopover>();
  UIView::animateWithDuration(
      kFadeDuration, 0, UIViewAnimationOptionCurveEaseInOut,
      [this] { setAlpha(1); },
      [weakSelf, completion = std::move(completion)](bool finished) {
        // The completion is dropped when the fade was cut short or the popover no longer exists.
        if (weakSelf.expired() || !finished) return;
        if (completion) completion();
      });
  sourceRect_ = source;
}

// Does nothing for a popover that is not visible, and the completion is then not called either.
void LXReaderPopover::dismissAnimated(bool, std::function<void()> completion) {
  requireMainThread("LXReaderPopover::dismissAnimated");
  if (!isVisible()) return;
  Weak<LXReaderPopover> weakSelf = selfAs<LXReaderPopover>();
  UIView::animateWithDuration(
      kFadeDuration, 0, UIViewAnimationOptionCurveEaseInOut, [this] { setAlpha(0); },
      [weakSelf, completion = std::move(completion)](bool finished) {
        Ref<LXReaderPopover> popover = weakSelf.lock();
        // Presenting again during the fade-out removes its animation, so this end arrives
        // unfinished; without the test it would take the newly shown popover off the screen.
        if (!popover || !finished) return;
        popover->removeFromSuperview();
        // Restores full opacity once the view is out of its superview, so the reset cannot be
        // seen.
        popover->setAlpha(1);
        if (completion) completion();
      });
}
