/*
 * Lines up a list of views along one axis and sets their frames by hand in layoutSubviews. The
 * arranged list is kept apart from the subviews: adding a view puts it in both, while
 * removeArrangedSubview takes it out of the list alone. Measuring and layout both skip hidden
 * views and take their sizes from naturalSize, so the intrinsic size matches what layout hands
 * out. Changes to the list, the settings or an arranged view's hidden state go through changed,
 * which asks for a new size and a new layout.
 */
#include "platform/uikit/UIStackView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"

Ref<UIStackView> UIStackView::create(std::vector<Ref<UIView>> arranged) {
  auto stack = std::make_shared<UIStackView>();
  // Goes through the insert path, so null entries are skipped and a repeated view keeps its last
  // place: A, B, A becomes B, A.
  for (const Ref<UIView>& view : arranged) stack->addArrangedSubview(view);
  return stack;
}

UIStackView::UIStackView(CGRect frame) : UIView(frame) { setOpaque(false); }

void UIStackView::changed() {
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void UIStackView::addArrangedSubview(const Ref<UIView>& view) { insertArrangedSubview(view, arranged_.size()); }

void UIStackView::insertArrangedSubview(const Ref<UIView>& view, size_t index) {
  requireMainThread("UIStackView::insertArrangedSubview");
  if (!view || view.get() == this) return;
  // Taking the view out first turns a second insert into a move. The index counts in the shortened
  // list: moving A to 2 in A, B, C gives B, C, A. It is then capped at the end, because the erase
  // may have made it too large.
  std::erase(arranged_, view);
  arranged_.insert(arranged_.begin() + long(std::min(index, arranged_.size())), view);
  // A view that is already a subview is not added again, so only its arranged place changes.
  if (view->superview().get() != this) addSubview(view);
  changed();
}

void UIStackView::removeArrangedSubview(const UIView* view) {
  requireMainThread("UIStackView::removeArrangedSubview");
  std::erase_if(arranged_, [view](const Ref<UIView>& v) { return v.get() == view; });
  changed();
}

// A view removed from the stack stops being arranged too.
void UIStackView::willRemoveSubview(UIView* subview) { removeArrangedSubview(subview); }

void UIStackView::subviewHiddenDidChange(UIView* subview) {
  // Subviews that are not arranged take no part in the layout, so hiding them costs no new pass.
  if (std::any_of(arranged_.begin(), arranged_.end(), [subview](const Ref<UIView>& v) { return v.get() == subview; }))
    changed();
}

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
  requireMainThread("UIStackView::setAxis");
  axis_ = axis;
  changed();
}

void UIStackView::setDistribution(UIStackViewDistribution distribution) {
  requireMainThread("UIStackView::setDistribution");
  distribution_ = distribution;
  changed();
}

void UIStackView::setAlignment(UIStackViewAlignment alignment) {
  requireMainThread("UIStackView::setAlignment");
  alignment_ = alignment;
  changed();
}

void UIStackView::setSpacing(double spacing) {
  requireMainThread("UIStackView::setSpacing");
  // A NaN or infinite spacing would spread into each position after the first, so it becomes 0.
  spacing_ = std::isfinite(spacing) ? spacing : 0;
  changed();
}

void UIStackView::setLayoutMarginsRelativeArrangement(bool relative) {
  requireMainThread("UIStackView::setLayoutMarginsRelativeArrangement");
  marginsRelative_ = relative;
  changed();
}

std::vector<UIView*> UIStackView::shownViews() const {
  // Plain pointers suffice for one measuring or layout pass, as arranged_ holds the references.
  std::vector<UIView*> shown;
  for (const Ref<UIView>& view : arranged_)
    if (!view->isHidden()) shown.push_back(view.get());
  return shown;
}

CGSize UIStackView::naturalSize(const UIView& view) {
  CGSize intrinsic = view.intrinsicContentSize();
  CGSize fits = view.sizeThatFits({10000, 10000});
  // Each dimension falls back on its own. A UISlider has no intrinsic width and its sizeThatFits
  // returns the width offered, so it measures 10000 × 31.
  return {intrinsic.width != UIViewNoIntrinsicMetric ? intrinsic.width : fits.width,
          intrinsic.height != UIViewNoIntrinsicMetric ? intrinsic.height : fits.height};
}

CGSize UIStackView::intrinsicContentSize() const {
  bool horizontal = axis_ == UILayoutConstraintAxisHorizontal;
  std::vector<UIView*> shown = shownViews();
  double along = 0, across = 0, largest = 0;
  for (UIView* view : shown) {
    CGSize s = naturalSize(*view);
    double a = horizontal ? s.width : s.height;
    along += a;
    largest = std::max(largest, a);
    across = std::max(across, horizontal ? s.height : s.width);
  }
  // Equal shares must fit the largest view. Lengths of 40, 60 and 50 with spacing 8 need 3 × 60 +
  // 16 = 196, against 150 + 16 = 166 for the other distributions.
  if (distribution_ == UIStackViewDistributionFillEqually) along = largest * double(shown.size());
  if (shown.size() > 1) along += spacing_ * double(shown.size() - 1);
  UIEdgeInsets m = marginsRelative_ ? layoutMargins() : UIEdgeInsets{0, 0, 0, 0};
  return horizontal ? CGSize{along + m.left + m.right, across + m.top + m.bottom}
                    : CGSize{across + m.left + m.right, along + m.top + m.bottom};
}

void UIStackView::layoutSubviews() {
  bool horizontal = axis_ == UILayoutConstraintAxisHorizontal;
  CGRect area = bounds();
  if (marginsRelative_) area = UIEdgeInsetsInsetRect(area, layoutMargins());
  std::vector<UIView*> shown = shownViews();
  // Past this point n is at least 1, so n - 1 cannot wrap around and lengths.back() exists.
  if (shown.empty()) return;
  double length = horizontal ? area.size.width : area.size.height;
  double breadth = horizontal ? area.size.height : area.size.width;
  size_t n = shown.size();
  std::vector<double> lengths(n), breadths(n);
  double natural = 0;
  for (size_t i = 0; i < n; ++i) {
    CGSize s = naturalSize(*shown[i]);
    lengths[i] = std::max(0.0, horizontal ? s.width : s.height);
    breadths[i] = std::max(0.0, horizontal ? s.height : s.width);
    natural += lengths[i];
  }
  double gaps = spacing_ * double(n - 1);
  // What is left after views and gaps; negative when they do not fit. For example, natural lengths
  // of 40, 60 and 50 with spacing 8 in a length of 316 leave 316 - 16 - 150 = 150.
  double free = length - gaps - natural;
  std::vector<double> spacings(n, spacing_);
  switch (distribution_) {
    case UIStackViewDistributionFillEqually:
      // Natural lengths are ignored: in the example each view gets 300 / 3 = 100.
      std::fill(lengths.begin(), lengths.end(), std::max(0.0, (length - gaps) / double(n)));
      break;
    case UIStackViewDistributionFillProportionally:
      // Surplus or shortage is shared by natural length, so the example doubles to 80, 120 and
      // 100. If all natural lengths are 0 there is no ratio to use, and the space is split evenly.
      for (double& l : lengths) l = natural > 0 ? std::max(0.0, l + free * l / natural) : (length - gaps) / double(n);
      break;
    case UIStackViewDistributionEqualSpacing:
    case UIStackViewDistributionEqualCentering:
      // The views keep their lengths and the gaps grow, here to 8 + 150 / 2 = 83. Without surplus
      // the spacing stays as set, and the views may run past the end.
      if (n > 1 && free > 0) std::fill(spacings.begin(), spacings.end(), spacing_ + free / double(n - 1));
      break;
    default:
      // The last view absorbs the whole difference, growing from 50 to 200 in the example. In a
      // shortage it shrinks no further than 0, and the views before it keep their lengths.
      lengths.back() = std::max(0.0, lengths.back() + free);
      break;
  }
  double position = horizontal ? area.origin.x : area.origin.y;
  for (size_t i = 0; i < n; ++i) {
    // Unless it fills, a view keeps its natural breadth, capped at the stack's. Centred in a
    // breadth of 44, a view of 28 gets an offset of 8; alignments not tested below stay at offset
    // 0.
    double b = alignment_ == UIStackViewAlignmentFill ? breadth : std::min(breadth, breadths[i]);
    double offset = 0;
    if (alignment_ == UIStackViewAlignmentCenter) offset = (breadth - b) / 2;
    else if (alignment_ == UIStackViewAlignmentTrailing) offset = breadth - b;
    double start = (horizontal ? area.origin.y : area.origin.x) + offset;
    shown[i]->setFrame(horizontal ? CGRect{{position, start}, {lengths[i], b}} : CGRect{{start, position}, {b, lengths[i]}});
    position += lengths[i] + spacings[i];
  }
}
