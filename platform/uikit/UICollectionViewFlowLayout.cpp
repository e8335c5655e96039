/*
 * Breaks the items of each section into lines down the collection view and answers queries from
 * the result. prepareLayout walks the sections with a running y, takes sizes and spacings from the
 * delegate or the stored values, and appends headers, lines and footers to elements_ in that
 * order. The index tables hold positions in elements_, so they are cleared and rebuilt together
 * with it. Queries read this state and hand out copies; before the first preparation they find
 * nothing. The setters store values as given and invalidate the layout.
 */
#include "platform/uikit/UICollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Sizes from delegates and callers: negative or not a number counts as nothing.
double length(double value) { return std::isfinite(value) && value > 0 ? value : 0; }
// Each side is cleaned on its own: {-5, 40} becomes {0, 40}, and an infinite side becomes 0 too.
CGSize sanitised(CGSize size) { return {length(size.width), length(size.height)}; }

}  // namespace

void UICollectionViewFlowLayout::setItemSize(CGSize size) {
  itemSize_ = size;
  invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
  minimumLineSpacing_ = spacing;
  invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
  minimumInteritemSpacing_ = spacing;
  invalidateLayout();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets inset) {
  sectionInset_ = inset;
  invalidateLayout();
}

void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
  headerReferenceSize_ = size;
  invalidateLayout();
}

void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
  footerReferenceSize_ = size;
  invalidateLayout();
}

// Null without a collection view or when its delegate is not a flow layout delegate; callers then
// fall back to the layout's own values. A non-null result implies a collection view, which is why
// callers may dereference collectionView().
UICollectionViewDelegateFlowLayout* UICollectionViewFlowLayout::flowDelegate() const {
  UICollectionView* view = collectionView();
  return view ? dynamic_cast<UICollectionViewDelegateFlowLayout*>(view->delegate()) : nullptr;
}

CGSize UICollectionViewFlowLayout::sizeForItem(NSIndexPath indexPath) const {
  auto* d = flowDelegate();
  auto answer = d ? d->sizeForItemAtIndexPath(*collectionView(), const_cast<UICollectionViewFlowLayout&>(*this), indexPath)
                  : std::nullopt;
  // The fallback is cleaned like the delegate's answer, since setItemSize stores any value
  // unchecked.
  return sanitised(answer.value_or(itemSize_));
}

// Returned as given, unlike the sizes and spacings; prepareLayout passes each side through length,
// so a negative inset counts as 0 there.
UIEdgeInsets UICollectionViewFlowLayout::insetForSection(int64_t section) const {
  auto* d = flowDelegate();
  auto answer = d ? d->insetForSectionAtIndex(*collectionView(), const_cast<UICollectionViewFlowLayout&>(*this), section)
                  : std::nullopt;
  return answer.value_or(sectionInset_);
}

double UICollectionViewFlowLayout::lineSpacingForSection(int64_t section) const {
  auto* d = flowDelegate();
  auto answer = d ? d->minimumLineSpacingForSectionAtIndex(*collectionView(),
                                                           const_cast<UICollectionViewFlowLayout&>(*this), section)
                  : std::nullopt;
  return length(answer.value_or(minimumLineSpacing_));
}

double UICollectionViewFlowLayout::interitemSpacingForSection(int64_t section) const {
  auto* d = flowDelegate();
  auto answer = d ? d->minimumInteritemSpacingForSectionAtIndex(*collectionView(),
                                                                const_cast<UICollectionViewFlowLayout&>(*this), section)
                  : std::nullopt;
  return length(answer.value_or(minimumInteritemSpacing_));
}

// prepareLayout uses the height alone: the width is ignored, and a height of 0 means the section
// gets no header element.
CGSize UICollectionViewFlowLayout::headerSize(int64_t section) const {
  auto* d = flowDelegate();
  auto answer = d ? d->referenceSizeForHeaderInSection(*collectionView(), const_cast<UICollectionViewFlowLayout&>(*this),
                                                       section)
                  : std::nullopt;
  return sanitised(answer.value_or(headerReferenceSize_));
}

CGSize UICollectionViewFlowLayout::footerSize(int64_t section) const {
  auto* d = flowDelegate();
  auto answer = d ? d->referenceSizeForFooterInSection(*collectionView(), const_cast<UICollectionViewFlowLayout&>(*this),
                                                       section)
                  : std::nullopt;
  return sanitised(answer.value_or(footerReferenceSize_));
}

// Adds one full-width band at y and moves y past it. The index is taken before the push, so it is
// the position the new element gets.
void UICollectionViewFlowLayout::placeSupplementary(const char* kind, int64_t section, double& y, double height,
                                                    double width) {
  auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(kind, {section, 0});
  attributes->setFrame(CGRectMake(0, y, width, height));
  // Above the cells, whose attributes keep the default zIndex of 0.
  attributes->setZIndex(10);
  (std::string_view(kind) == UICollectionElementKindSectionHeader ? headerIndex_ : footerIndex_)[size_t(section)] = elements_.size();
  elements_.push_back({attributes, y, y + height});
  y += height;
}

// Needs a non-empty line, which endLine checks. Positions the items, records them in elements_ and
// itemIndex_, moves y to the line's bottom and empties the line for the caller to fill again.
void UICollectionViewFlowLayout::placeLine(std::vector<Ref<UICollectionViewLayoutAttributes>>& line, double lineWidth,
                                           double& y, double left, double available) {
  double height = 0, itemsWidth = 0;
  for (const auto& a : line) {
    height = std::max(height, a->size().height);
    itemsWidth += a->size().width;
  }
  const size_t n = line.size();
  double x = left, gap = 0;
  if (n == 1) {
    // A lone item wider than the available room starts at the left inset instead of left of it.
    x = left + std::max(0.0, (available - lineWidth) / 2);
  } else {
    // With 350 available and three items of 100, the gap is (350 - 300) / 2 = 25, so they start at
    // 0, 125 and 250 from the left inset. A section's last line is spread the same way: two such
    // items get a gap of 150.
    gap = (std::max(available, lineWidth) - itemsWidth) / double(n - 1);
  }
  for (const auto& a : line) {
    const CGSize size = a->size();
    a->setFrame({{x, y + (height - size.height) / 2}, size});
    itemIndex_[size_t(a->indexPath().section)].push_back(elements_.size());
    // Stores the line's extent, not the item's own: a short item after a tall one would otherwise
    // have a smaller bottom and break the order the binary search needs.
    elements_.push_back({a, y, y + height});
    x += size.width + gap;
  }
  y += height;
  line.clear();
}

void UICollectionViewFlowLayout::prepareLayout() {
  elements_.clear();
  itemIndex_.clear();
  headerIndex_.clear();
  footerIndex_.clear();
  contentSize_ = CGSizeZero;
  UICollectionView* view = collectionView();
  if (!view) return;
  // Kept before the content insets are taken off, because shouldInvalidateLayoutForBoundsChange
  // compares it with a plain bounds width.
  preparedWidth_ = length(view->bounds().size.width);
  // Lines fill the width between the content insets, as the content itself does.
  const UIEdgeInsets contentInset = view->contentInset();
  const double width = std::max(0.0, length(view->bounds().size.width - contentInset.left - contentInset.right));
  const int64_t sections = view->numberOfSections();
  // Sized up front because the place methods index these by section; a section without a header or
  // footer keeps nullopt.
  itemIndex_.resize(size_t(sections));
  headerIndex_.resize(size_t(sections));
  footerIndex_.resize(size_t(sections));
  double y = 0;
  std::vector<Ref<UICollectionViewLayoutAttributes>> line;
  for (int64_t s = 0; s < sections; ++s) {
    if (double h = headerSize(s).height; h > 0) placeSupplementary(UICollectionElementKindSectionHeader, s, y, h, width);
    const UIEdgeInsets inset = insetForSection(s);
    const double spacing = interitemSpacingForSection(s), lineSpacing = lineSpacingForSection(s);
    const double left = length(inset.left), available = length(width - left - length(inset.right));
    y += length(inset.top);
    bool firstLine = true;
    double lineWidth = 0;
    auto endLine = [&] {
      if (line.empty()) return;
      // Spacing goes between lines only, not before the first or after the last.
      if (!firstLine) y += lineSpacing;
      firstLine = false;
      placeLine(line, lineWidth, y, left, available);
    };
    const int64_t items = view->numberOfItemsInSection(s);
    itemIndex_[size_t(s)].reserve(size_t(items));
    for (int64_t i = 0; i < items; ++i) {
      auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({s, i});
      const CGSize size = sizeForItem({s, i});
      // Only the size counts for now; placeLine sets the origin once the whole line is known.
      attributes->setFrame({CGPointZero, size});
      // With 320 available, spacing 10 and items of 100, the third item brings the line to exactly
      // 320 and stays; a fourth would make 430 and starts a new line. The small tolerance keeps
      // rounding errors from breaking a line that just fits. An empty line takes any item, however
      // wide.
      if (!line.empty() && lineWidth + spacing + size.width > available + 1e-9) endLine();
      lineWidth = line.empty() ? size.width : lineWidth + spacing + size.width;
      line.push_back(std::move(attributes));
    }
    // The loop ends a line only when the next item does not fit, so the last one is placed here,
    // before the bottom inset is added.
    endLine();
    y += length(inset.bottom);
    if (double h = footerSize(s).height; h > 0) placeSupplementary(UICollectionElementKindSectionFooter, s, y, h, width);
  }
  contentSize_ = {width, y};
}

std::vector<Ref<UICollectionViewLayoutAttributes>> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
  std::vector<Ref<UICollectionViewLayoutAttributes>> out;
  rect = CGRectStandardize(rect);
  const double minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
  // Finds the first element whose bottom reaches minY; the loop then stops at the first one
  // starting below maxY. Touching counts: a line ending at 100 is found for a rectangle starting
  // at 100.
  auto it = std::lower_bound(elements_.begin(), elements_.end(), minY,
                             [](const Element& e, double y) { return e.bottom < y; });
  for (; it != elements_.end() && it->top <= maxY; ++it) {
    const CGRect frame = it->attributes->frame();
    // Vertical overlap was judged by line, so only the sides are left to check. This skips rather
    // than stops, as later elements may still match.
    if (CGRectGetMaxX(frame) < CGRectGetMinX(rect) || CGRectGetMinX(frame) > CGRectGetMaxX(rect)) continue;
    // Copies: callers may change what they get without touching the layout.
    out.push_back(it->attributes->copy());
  }
  return out;
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    NSIndexPath indexPath) const {
  if (indexPath.section < 0 || size_t(indexPath.section) >= itemIndex_.size()) return nullptr;
  const auto& items = itemIndex_[size_t(indexPath.section)];
  if (indexPath.item < 0 || size_t(indexPath.item) >= items.size()) return nullptr;
  return elements_[items[size_t(indexPath.item)]].attributes->copy();
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, NSIndexPath indexPath) const {
  // An unknown kind gives nullptr. The path's item is ignored, as a section has at most one header
  // and one footer.
  const auto* index = kind == UICollectionElementKindSectionHeader   ? &headerIndex_
                      : kind == UICollectionElementKindSectionFooter ? &footerIndex_
                                                                     : nullptr;
  if (!index || indexPath.section < 0 || size_t(indexPath.section) >= index->size()) return nullptr;
  const auto& at = (*index)[size_t(indexPath.section)];
  return at ? elements_[*at].attributes->copy() : nullptr;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
  // Scrolling and height changes keep the lines. The width is cleaned as in prepareLayout, so a
  // NaN width compares as 0 instead of differing every time.
  return length(newBounds.size.width) != preparedWidth_;
}
