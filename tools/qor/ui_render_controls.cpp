/*
 * Builds a single window that shows a range of stock controls with fixed sample content. The
 * search bar and table sit at set positions, then a running y offset places each control below the
 * last, and the two pictures at the bottom take the height that remains. The table pulls its rows
 * from a static data source, which fills cells registered under a shared identifier. Frames are
 * computed once from the window's bounds, so a later change of size does not rearrange them.
 * Nothing here advances time: the spinner and refresh control are started and the window is
 * returned.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/uikit/CAGradientLayer.h"
#include "platform/uikit/CAReplicatorLayer.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UIStepper.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "tools/qor/ControlsDemo.h"
#include "tools/qor/RgbColor.h"

namespace {

// The frame given to the label in the constructor is provisional, as layoutSubviews replaces it
// once the cell has its real size.
class TitleCell : public UITableViewCell {
 public:
  TitleCell() {
    label_ = UILabel::create(CGRectMake(15, 0, 300, 44));
    label_->setFont(UIFont::systemFontOfSize(15));
    label_->setTextColor(rgb(30, 30, 34));
    contentView()->addSubview(label_);
  }
  void setTitle(const std::string& title) { label_->setText(title); }
  // The base class goes first so that the cell's own parts are placed before the label. The 45 is
  // the 15 point left inset plus 30 on the right: a 320 point cell gives a 275 point label. A cell
  // narrower than 45 gets width zero, not a negative one.
  void layoutSubviews() override {
    UITableViewCell::layoutSubviews();
    label_->setFrame(CGRectMake(15, 0, std::max(0.0, bounds().size.width - 45), bounds().size.height));
  }

 private:
  Ref<UILabel> label_;
};

// Row counts and titles follow from sections, but the header, footer and index texts are written
// for exactly two. A third section would need changes there too, or it would be headed "Finished"
// like the second.
class Shelf : public UITableViewDataSource, public UITableViewDelegate {
 public:
  const std::vector<std::vector<std::string>> sections{
      {"The Typesetter's Apprentice", "Margins of Error", "A Grammar of Ink"},
      {"Paper Cities", "The Long Hyphen"},
  };
  int64_t numberOfSectionsInTableView(UITableView&) override { return int64_t(sections.size()); }
  int64_t numberOfRowsInSection(UITableView&, int64_t section) override {
    return int64_t(sections[size_t(section)].size());
  }
  // The static cast holds only while "title" is registered to make TitleCell objects. A dequeued
  // cell may have shown another row, so the title is set on every call.
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
    auto cell = std::static_pointer_cast<TitleCell>(table.dequeueReusableCellWithIdentifier("title", path));
    cell->setTitle(sections[size_t(path.section)][size_t(path.item)]);
    return cell;
  }
  std::string titleForHeaderInSection(UITableView&, int64_t section) override {
    return section == 0 ? "Reading now" : "Finished";
  }
  std::string titleForFooterInSection(UITableView&, int64_t section) override {
    return section == 1 ? "Two books finished this month" : "";
  }
  // One letter for each section, in section order, taken from the start of each header.
  std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return {"R", "F"}; }
};

// A small card with a title, for the perspective layer.
Ref<CALayer> card(CGRect frame) {
  auto layer = CAGradientLayer::layer();
  layer->setFrame(frame);
  layer->setColors({{0.98, 0.96, 0.9, 1}, {0.93, 0.87, 0.74, 1}});
  layer->setCornerRadius(8);
  layer->setBorderWidth(1);
  layer->setBorderColor({0.55, 0.42, 0.25, 1});
  auto title = CATextLayer::layer();
  title->setFrame(CGRectMake(12, 12, frame.size.width - 24, 24));
  title->setString("Chapter One");
  title->setFontSize(17);
  title->setForegroundColor({0.3, 0.2, 0.1, 1});
  title->setAlignmentMode(kCAAlignmentCenter);
  layer->addSublayer(title);
  for (int i = 0; i < 4; ++i) {
    auto line = CALayer::layer();
    // Bars start at 46 and step by 12, so the fourth runs from 82 to 87, and a frame shorter than
    // that leaves bars below its edge. The last is 40 points shorter, like the end of a paragraph:
    // in a 150 point card the widths are 122, 122, 122 and 82.
    line->setFrame(CGRectMake(14, 46 + i * 12, frame.size.width - 28 - (i == 3 ? 40 : 0), 5));
    line->setBackgroundColor(CGColor{0.55, 0.45, 0.35, 0.6});
    layer->addSublayer(line);
  }
  return layer;
}

}  // namespace

Ref<UIWindow> controlsDemoWindow() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(239, 239, 244));
  CGRect b = window->bounds();
  double width = b.size.width;
  double inner = width - 40;

  auto search = UISearchBar::create(CGRectMake(0, 20, width, UISearchBar::kHeight));
  search->setPlaceholder("Search books");
  search->setShowsCancelButton(true);
  window->addSubview(search);

  // Static, so the source outlives this function and is there whenever the table asks, whether or
  // not the table holds it. Sharing it between windows works because its data is const.
  static auto shelf = std::make_shared<Shelf>();
  // Rounded down to whole points: a 568 point window gives 238.56, so 238, and the first row of
  // controls then starts at 64 + 238 + 14 = 316.
  double tableHeight = std::floor(b.size.height * 0.42);
  auto table = UITableView::create(CGRectMake(0, 64, width, tableHeight));
  table->setBackgroundColor(UIColor::whiteColor());
  // Must precede the layout below, which makes the table ask for cells under this identifier.
  table->registerClass([] { return std::make_shared<TitleCell>(); }, "title");
  table->setDataSource(shelf);
  table->setDelegate(shelf);
  auto refresh = UIRefreshControl::create();
  refresh->setTintColor(rgb(140, 140, 150));
  table->addSubview(refresh);
  window->addSubview(table);
  table->layoutIfNeeded();
  refresh->beginRefreshing();
  // No finger pulls the table here, so the negative offset moves the content down by the control's
  // height to reveal it. It comes after the layout, which could otherwise settle the offset again.
  table->setContentOffset({0, -UIRefreshControl::kHeight});

  double y = 64 + tableHeight + 14;
  auto on = UISwitch::create();
  on->setOn(true);
  auto off = UISwitch::create();
  auto stepper = UIStepper::create();
  stepper->setValue(3);
  auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  spinner->startAnimating();
  auto row = UIStackView::create({on, off, spinner, stepper});
  row->setSpacing(12);
  row->setAlignment(UIStackViewAlignmentCenter);
  // With equal spacing the 12 points act as the smallest gap, and spare width is shared between
  // the three gaps.
  row->setDistribution(UIStackViewDistributionEqualSpacing);
  row->setFrame(CGRectMake(20, y, inner, 31));
  window->addSubview(row);
  // The row is 31 high, so this leaves 13 points before the segments. The steps below work the
  // same way, and changing one shifts everything beneath it.
  y += 44;

  auto segments = UISegmentedControl::create({"Day", "Sepia", "Night"});
  segments->setSelectedSegmentIndex(1);
  segments->setFrame(CGRectMake(20, y, inner, UISegmentedControl::kHeight));
  window->addSubview(segments);
  y += 40;

  auto slider = UISlider::create(CGRectMake(20, y, inner, UISlider::kHeight));
  slider->setValue(0.4);
  window->addSubview(slider);
  y += 38;

  auto progress = UIProgressView::create();
  progress->setFrame(CGRectMake(20, y, inner, UIProgressView::kHeight));
  progress->setProgress(0.65);
  window->addSubview(progress);
  y += 10;

  auto dots = UIPageControl::create(CGRectMake(20, y, inner, UIPageControl::kHeight));
  dots->setBackgroundColor(rgb(60, 60, 70));
  dots->layer()->setCornerRadius(6);
  dots->setNumberOfPages(5);
  dots->setCurrentPage(2);
  window->addSubview(dots);
  y += UIPageControl::kHeight + 12;

  // A gradient under a blur on the left, a card turned in perspective on the right.
  double pictureHeight = std::max(60.0, b.size.height - y - 12);
  // Two halves and the 12 point gap fill the inner width: 280 gives 134 each. Rounding down leaves
  // any odd point at the right.
  double half = std::floor((inner - 12) / 2);
  // The height is what remains above a 12 point bottom margin but at least 60, so on a very short
  // window the pictures run past the lower edge.
  auto gradientView = UIView::create(CGRectMake(20, y, half, pictureHeight));
  auto gradient = CAGradientLayer::layer();
  gradient->setFrame(gradientView->bounds());
  gradient->setColors({{0.98, 0.55, 0.25, 1}, {0.85, 0.25, 0.5, 1}, {0.3, 0.3, 0.85, 1}});
  // One stop for each colour, in the same order, so the middle colour sits 35% of the way along
  // the diagonal set by the start and end points.
  gradient->setLocations({0, 0.35, 1});
  gradient->setStartPoint({0, 0});
  gradient->setEndPoint({1, 1});
  gradient->setCornerRadius(10);
  gradientView->layer()->addSublayer(gradient);
  auto dotsRow = CAReplicatorLayer::layer();
  dotsRow->setFrame(CGRectMake(12, 12, half - 24, 14));
  // One dot is drawn six times, each copy 18 points further right, which leaves 6 points between
  // 12 point dots. Opacity falls by 0.14 per copy: 1, 0.86, 0.72, 0.58, 0.44, 0.3.
  dotsRow->setInstanceCount(6);
  dotsRow->setInstanceTransform(CATransform3DMakeTranslation(18, 0, 0));
  dotsRow->setInstanceAlphaOffset(-0.14);
  auto dot = CALayer::layer();
  dot->setFrame(CGRectMake(0, 0, 12, 12));
  dot->setCornerRadius(6);
  dot->setBackgroundColor(CGColor{1, 1, 1, 1});
  dotsRow->addSublayer(dot);
  gradientView->layer()->addSublayer(dotsRow);
  window->addSubview(gradientView);
  auto blur = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight));
  // Covers the lower half of the gradient. It is added to the window after the gradient view, so
  // it lies in front and has something to blur.
  blur->setFrame(CGRectMake(20, y + pictureHeight / 2, half, pictureHeight / 2));
  window->addSubview(blur);

  auto perspectiveView = UIView::create(CGRectMake(20 + half + 12, y, half, pictureHeight));
  CATransform3D perspective = CATransform3DIdentity;
  // Puts the viewer 500 points from the layer plane. It is set on the parent's sublayer transform,
  // so the card itself needs only a plain rotation.
  perspective.m34 = -1.0 / 500;
  perspectiveView->layer()->setSublayerTransform(perspective);
  // Keeps a margin of at least 10 points at the sides and 8 above and below: with a half of 134
  // and a height of 100, the card is 114 by 84.
  double cardWidth = std::min(half - 20, 150.0), cardHeight = std::min(110.0, pictureHeight - 16);
  Ref<CALayer> page = card(CGRectMake((half - cardWidth) / 2, (pictureHeight - cardHeight) / 2, cardWidth, cardHeight));
  // About 52 degrees round the vertical axis. The rotation follows the frame set inside card(),
  // because a layer's frame is no longer a dependable way to place it once it is transformed.
  page->setTransform(CATransform3DMakeRotation(0.9, 0, 1, 0));
  perspectiveView->layer()->addSublayer(page);
  window->addSubview(perspectiveView);

  window->makeKeyAndVisible();
  return window;
}
