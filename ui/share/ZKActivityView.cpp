/*
 * Builds the content of the share sheet as nested views: a sheet view stacks optional labels, a
 * grid of activity tiles and, off tablets, a cancel button. Sizes come from one process-wide set
 * of metrics, which measuring and layout both read, so the two must use the same column rule. A
 * tap travels from tile to grid to the grid's delegate, which decides what to run. Colours are
 * applied in the theme hooks, sizes and corner radii in the layout passes. The owner sets texts
 * and activities first and asks for the preferred size afterwards, since the height follows from
 * them.
 */
#include "ui/share/ZKActivityView.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Colours of the sheet's views, light and dark.
Ref<UIColor> zk_activityDarkTextColor() { return UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1); }
Ref<UIColor> zk_activityDarkTileColor() { return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1); }
Ref<UIColor> zk_activityDarkBorderColor() { return UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1); }
// The sheet is slightly see-through at 0.95; the popover around it uses the same colour with alpha
// 1.
Ref<UIColor> zk_activityBackgroundColor(bool dark) {
  return (dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor())->colorWithAlphaComponent(0.95);
}
Ref<UIColor> zk_activityTextColor(bool dark) { return dark ? zk_activityDarkTextColor() : zk_blackColor(); }
Ref<UIColor> zk_activityTileColor(bool dark) { return dark ? zk_activityDarkTileColor() : zk_whiteColor(); }
Ref<UIColor> zk_activityBorderColor(bool dark) { return dark ? zk_activityDarkBorderColor() : zk_lightGrayColor(); }

bool zk_activityViewIsDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

bool zk_activitySheetIsOnPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// One device pixel in points, for hairline borders: 0.5 at scale 2, a third of a point at scale 3.
double zk_activityPixel() { return 1 / UIScreen::mainScreen()->scale(); }

// A function-local static is created on first use, and both shared() and resetForTesting() work on
// this one optional.
std::optional<ZKActivitySheetMetrics>& zk_activitySheetMetricsStore() {
  static std::optional<ZKActivitySheetMetrics> metrics;
  return metrics;
}

// Adds `grow` on each side of a side shorter than 44 points, rounded up.
double zk_activityTouchGrowth(double side) { return side >= 44 ? 0 : std::ceil((44 - side) / 2); }

}  // namespace

// The values are filled in on the first call and then kept. resetForTesting() destroys them, so
// the views here fetch the reference anew in each method and store none.
const ZKActivitySheetMetrics& ZKActivitySheetMetrics::shared() {
  std::optional<ZKActivitySheetMetrics>& metrics = zk_activitySheetMetricsStore();
  if (!metrics) {
    const auto v = zk_deviceClassValue;
    // The values are matched to the struct's fields by position alone; a field added or moved
    // there needs the same change here.
    metrics = ZKActivitySheetMetrics{v(35, 37), v(18, 20), v(25, 27), v(10, 12), v(25, 27), v(18, 20),
                                     v(16, 17), v(13, 14), v(18, 20), v(50, 52), v(70, 72), v(10, 12),
                                     v(10, 12), v(12, 13), v(37, 39), v(15, 16)};
  }
  return *metrics;
}

void ZKActivitySheetMetrics::resetForTesting() { zk_activitySheetMetricsStore().reset(); }

// Never returns 0, because callers divide by the result. With 50-point tiles and spacing 10, a
// width of 250 gives floor(240 / 60) = 4 columns.
uint64_t zk_activityGridColumns(double width, const ZKActivitySheetMetrics& m) {
  if (!std::isfinite(width) || width < 2 * m.tileWidth + m.tileSpacing) return 1;
  const double columns = std::floor((width - m.tileSpacing) / (m.tileWidth + m.tileSpacing));
  // A huge width still lays out as one row per 2^32 tiles at most.
  return static_cast<uint64_t>(std::min(columns, 4294967296.0));
}

// --- Tile -------------------------------------------------------------------------

_ZKActivityListItemView::_ZKActivityListItemView(CGRect frame) : UIView(frame) {}

// Tiles have to be made here and not with the bare constructor: only build() creates the label and
// the image view, which the other methods use without a null check.
Ref<_ZKActivityListItemView> _ZKActivityListItemView::create(CGRect frame) {
  auto item = std::make_shared<_ZKActivityListItemView>(frame);
  item->build();
  return item;
}

void _ZKActivityListItemView::build() {
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_systemFontOfSize(m.tileTitleFontSize));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(titleLabel_);

  imageView_ = std::make_shared<UIImageView>();
  imageView_->setClipsToBounds(true);
  imageView_->setContentMode(UIViewContentModeCenter);
  imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(imageView_);

  // The image takes a square of the tile's full width at the top, 50 by 50 in a 50 by 70 tile,
  // which leaves 20 points for the title. The title is tied to the centre only, so its width is
  // not limited by the tile's sides.
  NSLayoutConstraint::activateConstraints({
      titleLabel_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
      titleLabel_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
      titleLabel_->topAnchor()->constraintGreaterThanOrEqualToAnchor(imageView_->bottomAnchor()),
      imageView_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
      imageView_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
      imageView_->topAnchor()->constraintEqualToAnchor(topAnchor()),
      imageView_->heightAnchor()->constraintEqualToAnchor(imageView_->widthAnchor()),
  });
}

void _ZKActivityListItemView::setActivity(const Ref<ZKActivity>& activity) {
  if (activity == activity_) return;
  // Wipe the old content first: the returns below for a null activity or a missing image would
  // otherwise leave the previous title or icon standing.
  if (activity_) {
    titleLabel_->setText("");
    imageView_->setImage(nullptr);
    imageView_->setHighlightedImage(nullptr);
  }
  activity_ = activity;
  if (!activity_) return;
  titleLabel_->setText(activity_->activityTitle());
  Ref<UIImage> image = activity_->activityImage();
  if (!image) return;
  // An icon marked AlwaysOriginal keeps its own colours; any other is tinted with the sheet's
  // blue.
  if (image->renderingMode() != UIImageRenderingModeAlwaysOriginal) image = zk_tintedImageUsingColor(image, zk_blueColor());
  imageView_->setImage(image);
  // The pressed look is made from the final icon, after any blue tint, with black at 15 percent.
  // The touch methods then only switch the image view's highlighted flag.
  imageView_->setHighlightedImage(zk_tintedImageUsingColor(image, UIColor::colorWithWhite(0, 0.15)));
}

void _ZKActivityListItemView::layoutSubviews() {
  UIView::layoutSubviews();
  const double radius = ZKActivitySheetMetrics::shared().tileCornerRadius;
  const double pixel = zk_activityPixel();
  zk_actionsInhibitor(*imageView_->layer())->perform([&](CALayer& layer) {
    layer.setCornerRadius(radius);
    layer.setBorderWidth(pixel);
  });
}

void _ZKActivityListItemView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_activityViewIsDark(*this);
  titleLabel_->setTextColor(zk_activityTextColor(dark));
  Ref<UIColor> border = zk_activityBorderColor(dark);
  zk_actionsInhibitor(*imageView_->layer())->perform([&](CALayer& layer) { layer.setBorderColor(border->CGColor()); });
  imageView_->setBackgroundColor(zk_activityTileColor(dark));
}

// Only a side under 44 points grows. A tile 30 wide gains (44 - 30) / 2 = 7 on each side and
// reaches 44; one 29 wide gains 7.5 rounded up to 8 and reaches 45. The grid's own tiles, 50 by 70
// or 52 by 72, are tested against their plain bounds.
bool _ZKActivityListItemView::pointInside(CGPoint point, UIEvent*) const {
  const CGRect b = bounds();
  const double dx = zk_activityTouchGrowth(b.size.width);
  const double dy = zk_activityTouchGrowth(b.size.height);
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  if (dx <= epsilon && dy <= epsilon) return CGRectContainsPoint(b, point);
  // Negative insets enlarge the rectangle.
  return CGRectContainsPoint(CGRectInset(b, -dx, -dy), point);
}

// Only the first touch counts, taken in this tile's own coordinates as pointInside() expects. An
// empty list counts as outside, so it never triggers the action.
bool _ZKActivityListItemView::touchIsInside(const std::vector<Ref<UITouch>>& touches, UIEvent* event) const {
  return !touches.empty() && pointInside(touches.front()->locationInView(this), event);
}

void _ZKActivityListItemView::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent*) {
  imageView_->setHighlighted(true);
}

void _ZKActivityListItemView::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  // The highlight follows the finger: it goes off outside the touch area and comes back on return,
  // matching what lifting the finger there would do.
  imageView_->setHighlighted(touchIsInside(touches, event));
}

void _ZKActivityListItemView::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  imageView_->setHighlighted(false);
  if (touchIsInside(touches, event) && action_) {
    // The action may replace the tiles: keep this one for the call.
    Ref<_ZKActivityListItemView> self = selfAs<_ZKActivityListItemView>();
    // Call a copy, since the action may set another action on this tile and so destroy the
    // function object while it is running.
    Action action = action_;
    action(*self, event);
  }
}

// A cancelled touch is not a tap: the highlight goes and the action is not called.
void _ZKActivityListItemView::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  imageView_->setHighlighted(false);
}

// --- Grid -------------------------------------------------------------------------

Ref<_ZKActivityListView> _ZKActivityListView::create(CGRect frame) {
  return std::make_shared<_ZKActivityListView>(frame);
}

// Lists are compared by pointer and order, so an activity whose title or image changed in place
// keeps its old tile. Any real difference rebuilds all tiles. A null entry gives a blank tile that
// ignores taps.
void _ZKActivityListView::setActivities(const std::vector<Ref<ZKActivity>>& activities) {
  if (activities == activities_) return;
  for (const Ref<_ZKActivityListItemView>& item : itemViews_) item->removeFromSuperview();
  itemViews_.clear();
  activities_ = activities;
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  // The list owns its tiles and each tile owns its action; a strong reference to the list in there
  // would close a cycle and keep them all alive.
  Weak<_ZKActivityListView> weakList = weakSelfAs<_ZKActivityListView>();
  for (const Ref<ZKActivity>& activity : activities_) {
    Ref<_ZKActivityListItemView> item = _ZKActivityListItemView::create({0, 0, m.tileWidth, m.tileHeight});
    item->setActivity(activity);
    item->setAction([weakList](_ZKActivityListItemView& tapped, UIEvent*) {
      if (Ref<_ZKActivityListView> list = weakList.lock()) list->didClickItemView(tapped);
    });
    itemViews_.push_back(item);
    addSubview(item);
  }
  // The number of tiles decides the number of rows, so the old height no longer holds.
  invalidateIntrinsicContentSize();
}

// The width sets the column count and with it the height. Until it is set it is 0, and the grid
// measures as a single column.
void _ZKActivityListView::setPreferredMaxLayoutWidth(double width) {
  if (width == preferredMaxLayoutWidth_) return;
  preferredMaxLayoutWidth_ = width;
  invalidateIntrinsicContentSize();
}

// Both references are held for the whole call, because the delegate may replace the activities
// while handling it. Without a delegate or an activity the tap is dropped.
void _ZKActivityListView::didClickItemView(_ZKActivityListItemView& item) {
  Ref<_ZKActivityListViewDelegate> delegate = delegate_.lock();
  Ref<ZKActivity> activity = item.activity();
  if (delegate && activity) delegate->activityListViewDidSelectActivity(*this, *activity);
}

// Six tiles at a width of 250 on a small phone give 4 columns and 2 rows: 4 * 50 + 3 * 10 = 230
// wide and 2 * 70 + 10 = 150 high. The width counts all columns even when there are fewer tiles.
CGSize _ZKActivityListView::intrinsicContentSize() const {
  const size_t n = itemViews_.size();
  if (n == 0) return CGSizeZero;
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  const uint64_t k = zk_activityGridColumns(preferredMaxLayoutWidth_, m);
  // Integer division rounded up: 6 tiles in 4 columns give (6 + 3) / 4 = 2 rows.
  const uint64_t rows = (n + k - 1) / k;
  double width = static_cast<double>(k) * m.tileWidth;
  if (k >= 2) width += static_cast<double>(k - 1) * m.tileSpacing;
  double height = static_cast<double>(rows) * m.tileHeight;
  if (rows >= 2) height += static_cast<double>(rows - 1) * m.tileSpacing;
  return {width, height};
}

void _ZKActivityListView::layoutSubviews() {
  UIView::layoutSubviews();
  const size_t n = itemViews_.size();
  if (n == 0) return;
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  const CGRect b = bounds();
  const double w = std::isfinite(b.size.width) ? b.size.width : 0;
  const double s = UIScreen::mainScreen()->scale();
  // Columns follow the real bounds here, but preferredMaxLayoutWidth_ when measuring. The two must
  // agree, or the tiles need more or fewer rows than the height allows for.
  const uint64_t k = zk_activityGridColumns(b.size.width, m);
  const uint64_t rows = (n + k - 1) / k;
  // A lone row that is not full keeps the fixed spacing and is centred: 2 tiles of 50 with spacing
  // 10 take 110 of 250 and start at x = 70. A row that is exactly full goes on to the spread
  // layout.
  if (rows == 1 && n < k) {
    double rowWidth = static_cast<double>(n) * m.tileWidth;
    if (n >= 2) rowWidth += static_cast<double>(n - 1) * m.tileSpacing;
    double x = b.origin.x + std::round(s * (w - rowWidth) / 2) / s;
    for (const Ref<_ZKActivityListItemView>& item : itemViews_) {
      item->setFrame({x, b.origin.y, m.tileWidth, m.tileHeight});
      x += m.tileWidth + m.tileSpacing;
    }
    return;
  }
  // Spreads full rows from edge to edge, rounded to whole pixels. For 4 tiles of 50 in 250 the gap
  // is 50 / 3, which becomes 16.5 at scale 2. A single column has no gap, and dividing by k - 1
  // would be a division by zero.
  const double gap = k >= 2 ? std::round(s * (w - static_cast<double>(k) * m.tileWidth) / static_cast<double>(k - 1)) / s : 0;
  double y = b.origin.y;
  // The last row uses the same gap and starts at the left, so its tiles stay under the columns
  // above.
  for (size_t start = 0; start < n; start += k) {
    double x = b.origin.x;
    for (size_t i = start; i < n && i < start + k; ++i) {
      itemViews_[i]->setFrame({x, y, m.tileWidth, m.tileHeight});
      x += m.tileWidth + gap;
    }
    // Rows keep the fixed spacing that intrinsicContentSize() counted; only the horizontal gap
    // stretches.
    y += m.tileHeight + m.tileSpacing;
  }
}

// --- Cancel button ----------------------------------------------------------------

_ZKActivityCancellationButton::_ZKActivityCancellationButton(CGRect frame) : UIButton(frame) {}

Ref<_ZKActivityCancellationButton> _ZKActivityCancellationButton::create(CGRect frame) {
  auto button = std::make_shared<_ZKActivityCancellationButton>(frame);
  button->setClipsToBounds(true);
  // Low horizontal priorities let the sheet's side insets set the width, while 1000 vertically
  // holds the button at its intrinsic height.
  button->setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  button->setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  button->setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  button->setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  button->setTitle(zk_kitLocalizedString("ZKActivityViewController.cancellationButton.title"), UIControlStateNormal);
  button->titleLabel()->setFont(zk_systemFontOfSize(ZKActivitySheetMetrics::shared().cancelFontSize));
  return button;
}

CGSize _ZKActivityCancellationButton::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, ZKActivitySheetMetrics::shared().cancelHeight};
}

void _ZKActivityCancellationButton::layoutSubviews() {
  UIButton::layoutSubviews();
  const double scale = UIScreen::mainScreen()->scale();
  // Half the height, rounded to a pixel, makes the ends round: a height of 37 gives 18.5 at scale
  // 2.
  const double radius = std::round(scale * bounds().size.height / 2) / scale;
  const double pixel = 1 / scale;
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) {
    layer.setCornerRadius(radius);
    layer.setBorderWidth(pixel);
  });
}

void _ZKActivityCancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_activityViewIsDark(*this);
  Ref<UIImage> background = zk_solidColorImageWithColor(zk_activityTileColor(dark));
  // The tile colour is set as an image for both states, so a press changes only the title colour.
  // The image is rectangular; clipsToBounds from create() cuts it to the capsule.
  setBackgroundImage(background, UIControlStateNormal);
  setBackgroundImage(background, UIControlStateHighlighted);
  setTitleColor(zk_blueColor(), UIControlStateNormal);
  setTitleColor(zk_highlightedColor(zk_blueColor()), UIControlStateHighlighted);
  Ref<UIColor> border = zk_activityBorderColor(dark);
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setBorderColor(border->CGColor()); });
}

// --- Activity view ----------------------------------------------------------------

_ZKActivityView::_ZKActivityView(CGRect frame) : UIView(frame) {}

Ref<_ZKActivityView> _ZKActivityView::create(CGRect frame) {
  auto view = std::make_shared<_ZKActivityView>(frame);
  view->listView_ = _ZKActivityListView::create();
  view->listView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  view->addSubview(view->listView_);
  // On a tablet cancelButton_ stays null, and updateConstraints() leaves out its row.
  if (!zk_activitySheetIsOnPad()) {
    view->cancelButton_ = _ZKActivityCancellationButton::create();
    view->cancelButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(view->cancelButton_);
  }
  view->setNeedsUpdateConstraints();
  return view;
}

void _ZKActivityView::setActivityTitle(const std::string& title) {
  if (title == activityTitle_) return;
  activityTitle_ = title;
  updateTitleLabel();
}

void _ZKActivityView::setActivityDescription(const std::string& description) {
  if (description == activityDescription_) return;
  activityDescription_ = description;
  updateDescriptionLabel();
}

void _ZKActivityView::updateTitleLabel() { updateLabel(titleLabel_, activityTitle_, false); }

void _ZKActivityView::updateDescriptionLabel() { updateLabel(descriptionLabel_, activityDescription_, true); }

// Keeps one rule: a label exists exactly when its text is not empty. Constraints are marked for
// rebuilding only when a label comes or goes, as that changes the chain of rows.
void _ZKActivityView::updateLabel(Ref<UILabel>& label, const std::string& text, bool description) {
  if (text.empty()) {
    if (!label) return;
    label->removeFromSuperview();
    label.reset();
    setNeedsUpdateConstraints();
    return;
  }
  if (!label) {
    label = UILabel::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // 0 means no line limit for the description; the title stays on one line.
    label->setNumberOfLines(description ? 0 : 1);
    addSubview(label);
    setNeedsUpdateConstraints();
  }
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  Ref<UIFont> font;
  if (description) {
    // Justified lines widen the gaps between words; hyphenation lets words break and keeps those
    // gaps smaller.
    paragraph->alignment = NSTextAlignmentJustified;
    paragraph->minimumLineHeight = m.descriptionMinimumLineHeight;
    paragraph->hyphenationFactor = 1;
    font = zk_systemFontOfSize(m.descriptionFontSize);
  } else {
    paragraph->alignment = NSTextAlignmentCenter;
    font = zk_boldSystemFontOfSize(m.titleFontSize);
  }
  // The text colour is fixed inside the string, which is why a theme change has to run this method
  // again even though the text is the same.
  label->setAttributedText(NSAttributedString::create(
      text, {{NSFontAttributeName, Ref<NSObject>(font)},
             {NSForegroundColorAttributeName, Ref<NSObject>(zk_activityTextColor(zk_activityViewIsDark(*this)))},
             {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
}

// Rebuilds the whole chain of rows. The old set is switched off first, since links that skip a new
// label would contradict the new ones.
void _ZKActivityView::updateConstraints() {
  NSLayoutConstraint::deactivateConstraints(layoutConstraints_);
  layoutConstraints_.clear();
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  std::vector<std::pair<Ref<UIView>, bool>> rows;  // the row, whether it is a label
  if (titleLabel_) rows.emplace_back(titleLabel_, true);
  if (descriptionLabel_) rows.emplace_back(descriptionLabel_, true);
  rows.emplace_back(listView_, false);
  if (cancelButton_) rows.emplace_back(cancelButton_, false);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [row, isLabel] = rows[i];
    layoutConstraints_.push_back(row->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), m.sideInset));
    layoutConstraints_.push_back(row->trailingAnchor()->constraintEqualToAnchor(trailingAnchor(), -m.sideInset));
    if (i == 0) {
      layoutConstraints_.push_back(
          row->topAnchor()->constraintEqualToAnchor(topAnchor(), isLabel ? m.labelTopInset : m.otherTopInset));
    } else {
      // Two neighbouring labels sit closer than other rows. On a small phone, title and
      // description are 10 apart and the grid follows after 25.
      const bool bothLabels = isLabel && rows[i - 1].second;
      layoutConstraints_.push_back(row->topAnchor()->constraintEqualToAnchor(rows[i - 1].first->bottomAnchor(),
                                                                            bothLabels ? m.labelGap : m.rowGap));
    }
  }
  // Tying the last row to the bottom closes the chain, so the rows determine the sheet's height.
  // The list is never empty because the grid is always in it.
  layoutConstraints_.push_back(rows.back().first->bottomAnchor()->constraintEqualToAnchor(bottomAnchor(), -m.bottomInset));
  NSLayoutConstraint::activateConstraints(layoutConstraints_);
  UIView::updateConstraints();
}

void _ZKActivityView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(zk_activityBackgroundColor(zk_activityViewIsDark(*this)));
  updateTitleLabel();
  updateDescriptionLabel();
}

// Widths have to be set before measuring, because the grid's rows and the description's lines
// depend on them. On a 320-point phone with insets of 35, 250 points remain. Six tiles without
// labels then need 25 + 150 + 25 + 37 + 18 = 255 in height.
CGSize _ZKActivityView::preferredContentSize() {
  const ZKActivitySheetMetrics& m = ZKActivitySheetMetrics::shared();
  const double width = zk_activitySheetIsOnPad() ? 320 : UIScreen::mainScreen()->bounds().size.width;
  const double available = width - 2 * m.sideInset;
  listView_->setPreferredMaxLayoutWidth(available);
  if (titleLabel_) titleLabel_->setPreferredMaxLayoutWidth(available);
  if (descriptionLabel_) descriptionLabel_->setPreferredMaxLayoutWidth(available);
  // Applies a pending rebuild now, so that labels just added or removed count in the measurement.
  updateConstraintsIfNeeded();
  // The width is binding, while the target height of 0 has the lowest priority; the result is the
  // smallest height that satisfies the rows.
  const CGSize fitting =
      systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
  return {width, fitting.height};
}
