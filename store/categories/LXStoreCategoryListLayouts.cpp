/*
 * Computes the frames of the category picker's two lists. prepareLayout walks the items of section
 * 0 once, from the top down, and fills one vector for the cells, one for the hairlines and the
 * content size; the queries in the shared base only read these. Item numbers double as vector
 * indices, so items have to be added in order with none left out. A changed style invalidates the
 * layout, and the next prepareLayout writes it into the attributes, which is how the cells learn
 * it.
 */
#include "store/categories/LXStoreCategoryListLayouts.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

// --- Metrics ---------------------------------------------------------------------------

const LXStoreCategoryListMetrics& LXStoreCategoryListMetrics::current() {
  static std::mutex mutex;
  // Node-based, so references handed out stay valid as profiles are added.
  static std::map<std::tuple<std::string, int, double, double>, LXStoreCategoryListMetrics> resolved;
  const DeviceProfile& profile = DeviceProfile::current();
  // A difference in any of these four values gives a profile its own entry, so metrics resolved
  // for one device are not served for another.
  auto key = std::make_tuple(profile.name, profile.idiom, profile.screenHeight, profile.scale);
  std::lock_guard lock(mutex);
  auto it = resolved.find(key);
  if (it == resolved.end()) {
    // Matched by position: the values all have the same form, so swapping two would mix up heights
    // and insets without an error from the compiler.
    LXStoreCategoryListMetrics metrics{
        zk_deviceClassValue(55, 57), zk_deviceClassValue(45, 47), zk_deviceClassValue(13, 15),
        zk_deviceClassValue(50, 52), zk_deviceClassValue(60, 62), zk_deviceClassValue(13, 15),
        zk_deviceClassValue(50, 52)};
    it = resolved.emplace(key, metrics).first;
  }
  return it->second;
}

// --- Attributes ------------------------------------------------------------------------

Ref<UICollectionViewLayoutAttributes> _LXStoreCategoryListView_CollectionViewLayoutAttributes::copy() const {
  auto attributes = std::make_shared<_LXStoreCategoryListView_CollectionViewLayoutAttributes>();
  copyInto(*attributes);
  // The style needs its own line beside copyInto, or cells given a copy would see the default
  // style in place of the picker's.
  attributes->style_ = style_;
  return attributes;
}

Ref<UICollectionViewLayoutAttributes> _LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes::copy() const {
  auto attributes = std::make_shared<_LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes>();
  copyInto(*attributes);
  attributes->style_ = style_;
  return attributes;
}

// --- Decorations -----------------------------------------------------------------------

_LXStoreCategoryListView_CollectionSeparatorDecorationView::_LXStoreCategoryListView_CollectionSeparatorDecorationView() {
  setUserInteractionEnabled(false);
  setBackgroundColor(zk_whiteColor());
}

void _LXStoreCategoryListView_CollectionSeparatorDecorationView::applyLayoutAttributes(
    const UICollectionViewLayoutAttributes& attributes) {
  UICollectionReusableView::applyLayoutAttributes(attributes);
  if (auto styled = dynamic_cast<const _LXStoreCategoryListView_CollectionViewLayoutAttributes*>(&attributes))
    style_ = styled->style();
}

void _LXStoreCategoryListView_CollectionSeparatorDecorationView::zk_themeStyleDidChange() {
  setBackgroundColor(zk_whiteColor());
}

_LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView::
    _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView() {
  setUserInteractionEnabled(false);
  setBackgroundColor(zk_lightGrayColor());
}

void _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView::applyLayoutAttributes(
    const UICollectionViewLayoutAttributes& attributes) {
  UICollectionReusableView::applyLayoutAttributes(attributes);
  if (auto styled = dynamic_cast<const _LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes*>(&attributes))
    style_ = styled->style();
}

void _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView::zk_themeStyleDidChange() {
  // The constructor sets the light gray without asking for the theme, so the dark tone comes only
  // from here.
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  setBackgroundColor(dark ? UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1) : zk_lightGrayColor());
}

// --- Shared queries --------------------------------------------------------------------

void LXStoreCategoryListLayoutBase::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  // Makes prepareLayout run again, since row heights, hairlines and the style carried by the
  // attributes all depend on the style.
  invalidateLayout();
}

int64_t LXStoreCategoryListLayoutBase::itemCount() const {
  UICollectionView* view = collectionView();
  // The section check comes first, so a view without sections is never asked about section 0. With
  // no view or no sections the count is 0 and prepareLayout leaves empty lists.
  return view && view->numberOfSections() > 0 ? view->numberOfItemsInSection(0) : 0;
}

double LXStoreCategoryListLayoutBase::width() const {
  UICollectionView* view = collectionView();
  return view ? view->bounds().size.width : 0;
}

double LXStoreCategoryListLayoutBase::pixel() { return 1 / UIScreen::mainScreen()->scale(); }

std::vector<Ref<UICollectionViewLayoutAttributes>> LXStoreCategoryListLayoutBase::layoutAttributesForElementsInRect(
    CGRect rect) const {
  std::vector<Ref<UICollectionViewLayoutAttributes>> found;
  for (const auto& attributes : allLayoutAttributes_)
    if (CGRectIntersectsRect(attributes->frame(), rect)) found.push_back(attributes);
  for (const auto& attributes : allDecorationLayoutAttributes_)
    if (CGRectIntersectsRect(attributes->frame(), rect)) found.push_back(attributes);
  return found;
}

Ref<UICollectionViewLayoutAttributes> LXStoreCategoryListLayoutBase::layoutAttributesForItemAtIndexPath(
    NSIndexPath indexPath) const {
  // The sign is tested before the cast, which would turn a negative item into a huge number. An
  // item past the end gives nullptr, and the section is not looked at.
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= allLayoutAttributes_.size()) return nullptr;
  return allLayoutAttributes_[static_cast<size_t>(indexPath.item)];
}

Ref<UICollectionViewLayoutAttributes> LXStoreCategoryListLayoutBase::layoutAttributesForDecorationViewOfKind(
    const std::string&, NSIndexPath indexPath) const {
  // The kind is ignored because each of the two layouts registers just one. The compact first
  // level has no hairlines, so every item gives nullptr there.
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= allDecorationLayoutAttributes_.size())
    return nullptr;
  return allDecorationLayoutAttributes_[static_cast<size_t>(indexPath.item)];
}

// --- First level -----------------------------------------------------------------------

Ref<_LXStoreCategoryListView_CollectionViewLayout> _LXStoreCategoryListView_CollectionViewLayout::init() {
  auto layout = std::make_shared<_LXStoreCategoryListView_CollectionViewLayout>();
  // The kind has to be the one prepareLayout uses, as it ties the attributes to the view class to
  // create.
  layout->registerClass([] { return std::make_shared<_LXStoreCategoryListView_CollectionSeparatorDecorationView>(); },
                        _LXStoreCategoryListView_CollectionSeparatorDecorationView::kKind);
  return layout;
}

void _LXStoreCategoryListView_CollectionViewLayout::prepareLayout() {
  using Attributes = _LXStoreCategoryListView_CollectionViewLayoutAttributes;
  const auto& metrics = LXStoreCategoryListMetrics::current();
  int64_t count = itemCount();
  double w = width();
  double p = pixel();
  bool screenStyle = style() == 0;
  double rowHeight = screenStyle ? metrics.firstLevelRowHeight : metrics.compactFirstLevelRowHeight;
  std::vector<Ref<UICollectionViewLayoutAttributes>> cells, decorations;
  cells.reserve(static_cast<size_t>(count));
  if (screenStyle) decorations.reserve(static_cast<size_t>(count));
  // In style 0, with rows of 55 and a scale of 2, rows start at 0, 55.5 and 111, and three of them
  // make the content 166.5 high. Without hairlines, as in the compact style, rows of 55 would
  // start at 0, 55 and 110.
  double y = 0;
  for (int64_t i = 0; i < count; ++i) {
    NSIndexPath indexPath = NSIndexPath::indexPathForItem(i, 0);
    auto cell = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath<Attributes>(indexPath);
    cell->setStyle(style());
    cell->setFrame(CGRectMake(0, y, w, rowHeight));
    y = CGRectGetMaxY(cell->frame());
    cells.push_back(cell);
    if (!screenStyle) continue;
    // The hairline under a row belongs to it, so the content grows a pixel a row.
    auto line = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind<Attributes>(
        _LXStoreCategoryListView_CollectionSeparatorDecorationView::kKind, indexPath);
    line->setStyle(style());
    line->setFrame(CGRectMake(0, y, w - metrics.firstLevelSeparatorGap, p));
    // Behind the cells, so that the selected row's fill, a pixel taller at both ends, covers the
    // hairlines it reaches.
    line->setZIndex(-1);
    y = CGRectGetMaxY(line->frame());
    decorations.push_back(line);
  }
  allLayoutAttributes_ = std::move(cells);
  allDecorationLayoutAttributes_ = std::move(decorations);
  contentSize_ = CGSizeMake(w, y);
}

// --- Second level ----------------------------------------------------------------------

Ref<_LXStoreCategoryListView_SecondLevelCollectionViewLayout>
_LXStoreCategoryListView_SecondLevelCollectionViewLayout::init() {
  auto layout = std::make_shared<_LXStoreCategoryListView_SecondLevelCollectionViewLayout>();
  layout->registerClass(
      [] { return std::make_shared<_LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView>(); },
      _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView::kKind);
  return layout;
}

// Gives the left column in whole pixels after taking one pixel for the line between the columns.
// For a width of 375 and a scale of 2, 2 * 0.5 * 374.5 = 374.5 rounds to 375 pixels, which is
// 187.5 points; the line takes 0.5 and the right column the remaining 187.
double _LXStoreCategoryListView_SecondLevelCollectionViewLayout::columnWidth(double width, double scale) {
  // std::round takes halves away from zero.
  return std::round(scale * 0.5 * (width - 1 / scale)) / scale;
}

void _LXStoreCategoryListView_SecondLevelCollectionViewLayout::prepareLayout() {
  using Attributes = _LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes;
  const auto& metrics = LXStoreCategoryListMetrics::current();
  int64_t count = itemCount();
  double w = width();
  double p = pixel();
  double c = columnWidth(w, UIScreen::mainScreen()->scale());
  std::vector<Ref<UICollectionViewLayoutAttributes>> cells, decorations;
  cells.reserve(static_cast<size_t>(count));
  decorations.reserve(static_cast<size_t>(count));
  double y = 0;
  for (int64_t i = 0; i < count; ++i) {
    NSIndexPath indexPath = NSIndexPath::indexPathForItem(i, 0);
    auto cell = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath<Attributes>(indexPath);
    auto line = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind<Attributes>(
        _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView::kKind, indexPath);
    cell->setStyle(style());
    line->setStyle(style());
    line->setZIndex(-1);
    if (style() != 0) {
      // Compact rows form a single column. With rows of 50 and a scale of 2, the first hairline is
      // 1 high and the others 0.5, so rows start at 0, 51 and 101.5.
      double s = metrics.compactInset;
      cell->setFrame(CGRectMake(s, y, w - 2 * s, metrics.compactRowHeight));
      // The hairline under the aggregate row is twice as thick.
      line->setFrame(CGRectMake(s, CGRectGetMaxY(cell->frame()), w - 2 * s, i == 0 ? 2 * p : p));
      y = CGRectGetMaxY(line->frame());
    } else if (i == 0) {
      cell->setFrame(CGRectMake(0, y, w, metrics.aggregateRowHeight));
      line->setFrame(CGRectMake(0, CGRectGetMaxY(cell->frame()), w, p));
      y = CGRectGetMaxY(line->frame());
    } else if (i % 2 == 1) {
      // Odd items open a grid row and leave y alone, so that the even item after them lands beside
      // them; their line is the upright one between the columns. With an aggregate row of 50, grid
      // rows of 60 and a scale of 2, items 1 and 2 both start at 50.5 and item 3 at 111. If item 3
      // is the last, y moves on to 171; otherwise the content would end at 111 and leave it out.
      cell->setFrame(CGRectMake(0, y, c, metrics.gridRowHeight));
      line->setFrame(CGRectMake(c, y, p, metrics.gridRowHeight));
      // The right cell shares the row, unless there is none.
      if (i == count - 1) y = CGRectGetMaxY(cell->frame());
    } else {
      // The right column takes what is left, so the two columns and the line add up to w however
      // columnWidth rounded. The line closing the row spans both columns.
      cell->setFrame(CGRectMake(c + p, y, w - p - c, metrics.gridRowHeight));
      line->setFrame(CGRectMake(0, CGRectGetMaxY(cell->frame()), w, p));
      y = CGRectGetMaxY(line->frame());
    }
    cells.push_back(cell);
    decorations.push_back(line);
  }
  allLayoutAttributes_ = std::move(cells);
  allDecorationLayoutAttributes_ = std::move(decorations);
  contentSize_ = CGSizeMake(w, y);
}
