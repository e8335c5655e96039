/*
 * Draws one named demo screen into a PNG, with no display needed beyond the window object itself.
 * The command's run function takes a demo name and an output path, optionally puts a device
 * profile in force, and picks the function that builds the window, either one of those defined
 * here or one declared in the demo headers. Whichever is picked, the returned window then goes
 * through the same steps: layout, snapshot, PNG write and an optional dump of the view tree. The
 * command object at the end ties run to its usage text and option lists and is registered at
 * start-up.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tools/qor/Command.h"
#include "tools/qor/ControlsDemo.h"
#include "tools/qor/KitAlertsDemo.h"
#include "tools/qor/KitButtonsDemo.h"
#include "tools/qor/KitControlsDemo.h"
#include "tools/qor/KitDemos.h"
#include "tools/qor/PurchasedDemos.h"
#include "tools/qor/AnnotationDemo.h"
#include "tools/qor/NotesDemo.h"
#include "tools/qor/ReaderChromeDemo.h"
#include "tools/qor/ReaderControlCenterDemo.h"
#include "tools/qor/ReaderPagesDemo.h"
#include "tools/qor/RgbColor.h"
#include "tools/qor/FeedbackDemos.h"
#include "tools/qor/ShareDemos.h"
#include "tools/qor/ShellDemos.h"
#include "tools/qor/ShelfDemos.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebPageDemo.h"
#include "tools/qor/WebScreenDemos.h"
#include "tools/qor/WorksPagesDemos.h"

namespace ui_render_command {
namespace {

// Declared ahead because the two functions need each other: run passes command() to the usage
// error, and command() stores a pointer to run.
const QorCommand& command();

// A band drawn in drawRect: a two-stop gradient under a tiled check pattern.
class GradientBand : public UIView {
 public:
  using UIView::UIView;
  // Order matters here. The gradient is painted over the whole band first, and only then is the
  // clip narrowed to the bottom 16 points, so the check pattern lands on that strip alone.
  // Clipping earlier would confine the gradient as well. For the 80-point band in layersDemo the
  // strip runs from y 64 to 80.
  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    Ref<CGGradient> gradient = CGGradient::create({{0.16, 0.38, 0.85, 1}, {0.55, 0.22, 0.75, 1}});
    context->drawLinearGradient(*gradient, {0, 0}, {rect.size.width, 0},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    // A bitmap of two by two pixels with the two diagonal ones set to faint white and the others
    // left transparent. Drawn into 8 by 8 point tiles, each pixel covers 4 by 4 points, and
    // repeating the tile gives the checks. The 16-point strip holds two rows of tiles.
    Ref<CGContext> tile = CGContext::createBitmap(2, 2);
    tile->setFillColor({1, 1, 1, 0.18});
    tile->fillRect(CGRectMake(0, 0, 1, 1));
    tile->fillRect(CGRectMake(1, 1, 1, 1));
    context->clipToRect(CGRectMake(0, rect.size.height - 16, rect.size.width, 16));
    context->drawTiledImage(CGRectMake(0, 0, 8, 8), *tile->makeImage());
  }
};

// The view comes back with no parent, so the caller has to add it to one. Its frame is in the
// coordinates of whichever view that is.
Ref<UIView> box(CGRect frame, const Ref<UIColor>& color) {
  Ref<UIView> view = UIView::create(frame);
  view->setBackgroundColor(color);
  return view;
}

// The layer features: corners, borders, shadows, masks, shapes under both fill
// rules, an image chosen by scale, a tinted template, rotation, fading and perspective.
Ref<UIWindow> layersDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(244, 242, 238));
  double width = window->bounds().size.width;
  // Two columns share the width left by three 20-point margins. On a 320-point screen that is (320
  // - 60) / 2 = 130, so the columns start at 20 and 170 and the right one ends at 300. The floor
  // keeps the edges on whole points when the width is odd.
  double column = std::floor((width - 60) / 2);

  auto band = std::make_shared<GradientBand>(CGRectMake(0, 20, width, 80));
  window->addSubview(band);

  Ref<UIView> card = box(CGRectMake(20, 120, column, 120), UIColor::whiteColor());
  card->layer()->setCornerRadius(14);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor({0.85, 0.55, 0.2, 1});
  // The shadow falls outside the card's bounds, so the card must not clip to them. Its rounded
  // corners come from the layer's own background and border, which need no clipping.
  card->layer()->setShadowOpacity(0.35);
  card->layer()->setShadowRadius(6);
  card->layer()->setShadowOffset({0, 4});
  window->addSubview(card);
  Ref<UIImageView> badge = UIImageView::create(UIImage::imageNamed("DemoBadge"));
  // The centre is in the card's own coordinates: half its width and half its height of 120.
  badge->setCenter({column / 2, 60});
  card->addSubview(badge);

  Ref<UIView> clipped = box(CGRectMake(40 + column, 120, column, 120), rgb(40, 160, 120));
  // The yellow child starts at the middle of this box and is as large as the box, so half of it
  // hangs over the right and bottom edges. Clipping cuts that part away and also rounds the
  // child's corner with radius 30. Without it the radius would shape only the green background.
  clipped->setClipsToBounds(true);
  clipped->layer()->setCornerRadius(30);
  clipped->addSubview(box(CGRectMake(column / 2, 60, column, 120), rgb(250, 210, 60)));
  window->addSubview(clipped);

  // Two rings, even-odd and non-zero, side by side.
  for (int i = 0; i < 2; ++i) {
    Ref<CAShapeLayer> ring = CAShapeLayer::layer();
    ring->setFrame(CGRectMake(20 + i * (column + 20), 260, column, 110));
    CGPath path;
    // The outer circle takes the smaller of the column width and 110, so it stays round and inside
    // the frame. With a 130-point column, d is 110, the circle starts 10 points in, and the inner
    // one is 55 across and shares its centre.
    double d = std::min(column, 110.0);
    path.addEllipseInRect(CGRectMake((column - d) / 2, 0, d, d));
    path.addEllipseInRect(CGRectMake((column - d) / 2 + d / 4, d / 4, d / 2, d / 2));
    ring->setPath(path);
    // Both ellipses are added in the same direction. A point in the inner circle is therefore
    // enclosed twice: the even-odd rule counts an even number and leaves a hole, while the
    // non-zero rule sees a winding of two and fills it. The left shape is a ring and the right one
    // a full disc with the inner outline stroked on it.
    ring->setFillRule(i == 0 ? kCAFillRuleEvenOdd : kCAFillRuleNonZero);
    ring->setFillColor(CGColor{0.85, 0.25, 0.3, 1});
    ring->setStrokeColor(CGColor{0.3, 0.1, 0.1, 1});
    ring->setLineWidth(2);
    window->layer()->addSublayer(ring);
  }

  // A square masked by a disc.
  Ref<UIView> masked = box(CGRectMake(20, 390, 100, 100), rgb(60, 90, 200));
  Ref<CAShapeLayer> disc = CAShapeLayer::layer();
  // A mask is placed in the coordinates of the layer it masks, hence the bounds and not the frame.
  // With the frame, the disc would sit another 20 points across and 390 down, and nothing of the
  // square would show.
  disc->setFrame(masked->bounds());
  CGPath discPath;
  discPath.addEllipseInRect(CGRectMake(0, 0, 100, 100));
  disc->setPath(discPath);
  masked->layer()->setMask(disc);
  // The mask applies to the layer's whole subtree, so this white quarter is also cut by the disc
  // and its outer corner disappears.
  masked->addSubview(box(CGRectMake(0, 0, 50, 50), rgb(250, 250, 250)));
  window->addSubview(masked);

  // Template rendering keeps only the image's alpha and paints it with the tint colour, so the
  // badge's own colours do not appear. The rendering mode has to be on the image that the view is
  // given.
  Ref<UIImageView> tinted =
      UIImageView::create(UIImage::imageNamed("DemoBadge")->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  tinted->setTintColor(rgb(130, 60, 170));
  tinted->setCenter({170, 440});
  window->addSubview(tinted);

  // Rotated, faded and in perspective.
  Ref<UIView> under = box(CGRectMake(width - 150, 400, 110, 70), rgb(30, 30, 30));
  window->addSubview(under);
  // Views added later are drawn on top, so this box lies over the dark one. The turn is 15 degrees
  // about the view's centre, which leaves the centre where the frame put it.
  Ref<UIView> rotated = box(CGRectMake(width - 140, 390, 90, 50), rgb(240, 120, 40));
  rotated->setTransform(CGAffineTransformMakeRotation(M_PI / 12));
  window->addSubview(rotated);
  Ref<UIView> faded = box(CGRectMake(width - 120, 430, 90, 60), rgb(40, 170, 230));
  // At half opacity the dark box and the orange one both show through where this view overlaps
  // them, so the result depends on it being added after them.
  faded->setAlpha(0.5);
  window->addSubview(faded);
  Ref<UIView> tilted = box(CGRectMake(20, 510, width - 40, 50), rgb(110, 180, 90));
  CATransform3D perspective = CATransform3DIdentity;
  // This entry makes depth affect size, with the eye 400 points in front of the layer. It must be
  // set before the rotation is combined in, so that points are turned first and projected
  // afterwards. On a 320-point screen the view is 280 wide; turned by 0.9 radians its ends move
  // about 110 points nearer and farther, which scales them by roughly 400 / 290 = 1.38 and 400 /
  // 510 = 0.78.
  perspective.m34 = -1.0 / 400;
  // Turned about the vertical axis under perspective: the near end looms larger.
  tilted->layer()->setTransform(CATransform3DRotate(perspective, 0.9, 0, 1, 0));
  window->addSubview(tilted);

  window->makeKeyAndVisible();
  return window;
}

// A screen that is one flat colour with a grey stripe on it. The title is set in the constructor,
// so a navigation bar can show it before the view has loaded, while the colour is kept until
// viewDidLoad has a view to apply it to.
class ColorScreen : public UIViewController {
 public:
  ColorScreen(Ref<UIColor> color, std::string title) : color_(std::move(color)) { setTitle(std::move(title)); }
  void viewDidLoad() override {
    view()->setBackgroundColor(color_);
    // The grey is only a quarter opaque, so the stripe takes on a tint of the screen's colour
    // behind it.
    Ref<UIView> stripe = box(CGRectMake(20, 20, 200, 40), UIColor::colorWithWhite(0.5, 0.25));
    stripe->layer()->setCornerRadius(8);
    view()->addSubview(stripe);
  }

 private:
  Ref<UIColor> color_;
};

// A navigation stack two deep with a form sheet over it (full screen on phones).
Ref<UIWindow> navigationDemo() {
  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<ColorScreen>(rgb(230, 236, 245), "Library");
  auto navigation = UINavigationController::createWithRootViewController(root);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  // Work queued on the main queue is run to the end before the next change, here and after the
  // push and the presentation. Each step then starts from a settled hierarchy, and the last call
  // leaves nothing pending when the window is returned for drawing.
  pumpMainUntilIdle();
  navigation->pushViewController(std::make_shared<ColorScreen>(rgb(250, 240, 225), "Book"), false);
  pumpMainUntilIdle();
  // Presented inside a navigation controller of its own, so the sheet wears a bar.
  auto sheet = UINavigationController::createWithRootViewController(std::make_shared<ColorScreen>(rgb(255, 255, 255), "Sheet"));
  // The style and the preferred size are read when the sheet is presented, so they are set before
  // that call. The transitions are not animated, which leaves no half-way state for the snapshot
  // to catch.
  sheet->setModalPresentationStyle(UIModalPresentationFormSheet);
  sheet->setPreferredContentSize({480, 400});
  navigation->presentViewController(sheet, false);
  pumpMainUntilIdle();
  return window;
}

// A view with a fixed intrinsic size, for the layout demo.
class IntrinsicBox : public UIView {
 public:
  IntrinsicBox(CGSize size, const Ref<UIColor>& color) : size_(size) {
    // Turned off so that the view's zero frame is not translated into constraints of its own.
    // Those would conflict with the ones layoutDemo activates.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(color);
  }
  // Layout takes this as the size the view would like to have. How firmly it holds to it on each
  // axis is decided by the hugging and compression resistance priorities set by the caller.
  CGSize intrinsicContentSize() const override { return size_; }

 private:
  CGSize size_;
};

// Unlike box, this takes no frame: size and position have to come entirely from constraints, and a
// box left without them has no defined place.
Ref<UIView> constrainedBox(const Ref<UIColor>& color) {
  Ref<UIView> view = UIView::create();
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  view->setBackgroundColor(color);
  return view;
}

// A screen placed only by constraints and visual formats: a bar under the top
// layout guide, three equal tiles, a centred cover of intrinsic size, a row
// where hugging and compression resistance share the width, and a tab bar.
Ref<UIWindow> layoutDemo() {
  Ref<UIWindow> window = UIWindow::create();
  auto screen = std::make_shared<UIViewController>();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  const Ref<UIView>& root = screen->view();
  root->setBackgroundColor(rgb(244, 242, 238));
  // Widths from 700 points up count as a tablet and get larger margins, tabs and tab bar through
  // the metrics below.
  bool pad = window->bounds().size.width >= 700;

  Ref<UIView> bar = constrainedBox(rgb(40, 90, 170));
  Ref<UIView> a = constrainedBox(rgb(230, 120, 60)), b = constrainedBox(rgb(240, 170, 50)), c = constrainedBox(rgb(200, 80, 90));
  auto cover = std::make_shared<IntrinsicBox>(CGSize{120, 160}, rgb(60, 150, 120));
  // Too wide for a phone, where the wider one gives way; on a tablet the
  // narrower one hugs its content and the wider one takes the rest.
  auto wide = std::make_shared<IntrinsicBox>(CGSize{220, 30}, rgb(110, 90, 180));
  auto narrow = std::make_shared<IntrinsicBox>(CGSize{160, 30}, rgb(150, 130, 210));
  // One below the default resistance of 750, so the wide box shrinks first when space is short. On
  // a 320-point phone the row has 320 - 32 - 12 = 276 points for 220 + 160 = 380, so narrow keeps
  // 160 and wide drops to 116.
  wide->setContentCompressionResistancePriority(749, UILayoutConstraintAxisHorizontal);
  // One above the default hugging of 250, so the narrow box resists growing when there is space to
  // spare. On a 768-point tablet the row has 768 - 80 - 12 = 676 points: narrow stays at 160 and
  // wide stretches to 516.
  narrow->setContentHuggingPriority(251, UILayoutConstraintAxisHorizontal);
  Ref<UIView> tabBar = constrainedBox(rgb(250, 250, 250));
  Ref<UIView> hairline = constrainedBox(rgb(200, 200, 200));
  std::vector<Ref<UIView>> tabs;
  for (int i = 0; i < 4; ++i) {
    tabs.push_back(constrainedBox(i == 3 ? rgb(230, 120, 60) : rgb(170, 180, 200 - 30 * i)));
  }
  // Every view must be in the hierarchy before its constraints are activated, since a constraint
  // needs a common ancestor for its two items. The tabs go into the tab bar and not into root,
  // which also decides what the edge bars in their formats refer to.
  for (const Ref<UIView>& v : std::vector<Ref<UIView>>{bar, a, b, c, cover, wide, narrow, tabBar, hairline}) root->addSubview(v);
  for (const Ref<UIView>& tab : tabs) tabBar->addSubview(tab);

  // The names used in the format strings are looked up here, and sizes given by name are looked up
  // in the metrics below. A name added to a format needs its entry in one of these two tables.
  NSLayoutConstraint::Views views{{"top", screen->topLayoutGuide()}, {"bar", bar}, {"a", a}, {"b", b}, {"c", c},
                                  {"cover", cover}, {"wide", wide}, {"narrow", narrow}, {"tabBar", tabBar},
                                  {"hairline", hairline}, {"t0", tabs[0]}, {"t1", tabs[1]}, {"t2", tabs[2]},
                                  {"cart", tabs[3]}};
  NSLayoutConstraint::Metrics metrics{{"margin", pad ? 40 : 16}, {"gap", 12}, {"tab", pad ? 69 : 59},
                                      {"tabBarHeight", pad ? 85 : 75}};
  // A vertical bar stands for the superview of the views next to it: root for most lines, but the
  // tab bar for the lines that place the tabs. On a 320-point phone the tile line gives each tile
  // (320 - 32 - 24) / 3 = 88 points. In the tab line four tabs of 59 take 236 points, and the
  // flexible gap of 84 pushes the last one to the right edge.
  const char* formats[] = {
      "H:|[bar]|",
      "V:[top][bar(44)]-margin-[a]-(>=20)-[cover]",
      "H:|-margin-[a]-gap-[b(==a)]-gap-[c(==a)]-margin-|",
      "H:|-margin-[wide]-gap-[narrow]-margin-|",
      "V:[cover]-24-[wide]",
      "H:|[tabBar]|",
      "V:[tabBar(tabBarHeight)]|",
      "H:|[hairline]|",
      "V:[hairline(1)][tabBar]",
      "H:|[t0(tab)][t1(tab)][t2(tab)]-(>=0)-[cart(tab)]|",
      "V:|[t0]|",
  };
  for (const char* format : formats) {
    // A horizontal format says nothing about vertical position, so two rows get it from alignment
    // options. The tile row lines up b and c with the top of a. The test for H is needed because a
    // vertical format also contains [a], and top alignment cannot be combined with a vertical
    // layout. The tab row aligns tops and bottoms with t0, whose height comes from the last
    // format. That format has [t0] without a parenthesis and so does not match the second search.
    uint64_t options = format[0] == 'H' && std::string(format).find("[a]") != std::string::npos ? NSLayoutFormatAlignAllTop
                       : std::string(format).find("[t0(") != std::string::npos ? NSLayoutFormatAlignAllTop | NSLayoutFormatAlignAllBottom
                                                                            : 0;
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
  }
  // Activates the rule that attribute a1 of x equals m times attribute a2 of y, plus k.
  auto make = [](LayoutItem x, NSLayoutAttribute a1, LayoutItem y, NSLayoutAttribute a2, double m, double k) {
    NSLayoutConstraint::constraintWithItem(x, a1, NSLayoutRelationEqual, y, a2, m, k)->setActive(true);
  };
  // Each tile's height follows from its own width at a ratio of 3 to 4, so an 88-point tile is 66
  // points high.
  for (const Ref<UIView>& tile : {a, b, c}) make(tile, NSLayoutAttributeHeight, tile, NSLayoutAttributeWidth, 0.75, 0);
  make(b, NSLayoutAttributeHeight, a, NSLayoutAttributeHeight, 1, 0);
  make(c, NSLayoutAttributeHeight, a, NSLayoutAttributeHeight, 1, 0);
  make(cover, NSLayoutAttributeCenterX, root, NSLayoutAttributeCenterX, 1, 0);
  // The row's format was made without an alignment option, so this is what gives narrow its
  // vertical position: it follows wide, which sits 24 points under the cover.
  make(wide, NSLayoutAttributeCenterY, narrow, NSLayoutAttributeCenterY, 1, 0);
  return window;
}

// A table row without text: a colour swatch and two grey bars where the labels will go.
class SwatchCell : public UITableViewCell {
 public:
  SwatchCell() {
    swatch_ = box(CGRectMake(12, 8, 28, 28), UIColor::whiteColor());
    swatch_->layer()->setCornerRadius(6);
    contentView()->addSubview(swatch_);
    contentView()->addSubview(box(CGRectMake(52, 11, 150, 9), rgb(70, 70, 78)));
    contentView()->addSubview(box(CGRectMake(52, 26, 96, 7), rgb(170, 170, 178)));
  }
  // The hue goes once round the colour wheel every 24 rows: row 6 and row 30 both get 0.25. Cells
  // are reused for other rows, so this has to be called each time a cell is handed out.
  void setRow(int64_t row) { swatch_->setBackgroundColor(UIColor::colorWithHue(double(row % 24) / 24, 0.6, 0.9, 1)); }

 private:
  Ref<UIView> swatch_;
};

class SwatchList : public UITableViewDataSource, public UITableViewDelegate {
 public:
  int64_t numberOfRowsInSection(UITableView&, int64_t) override { return 200; }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
    // The cast is not checked. It holds because listDemo registers a factory for the "swatch"
    // identifier that makes SwatchCell objects, so the two must be changed together.
    auto cell = std::static_pointer_cast<SwatchCell>(table.dequeueReusableCellWithIdentifier("swatch", path));
    cell->setRow(path.row());
    // Set for even and odd rows alike, because a reused cell still has the background of the row
    // it showed before.
    cell->setBackgroundColor(path.row() % 2 ? rgb(248, 248, 250) : UIColor::whiteColor());
    return cell;
  }
};

// Square tiles in three columns, a hairline decoration under each row.
class TileLayout : public UICollectionViewLayout {
 public:
  TileLayout() {
    // Decoration views are made by the layout and not by the data source, so their factory is
    // registered on the layout itself. The kind "rule" must match the one used for the attributes
    // in prepareLayout.
    registerClass(
        [] {
          auto rule = std::make_shared<UICollectionReusableView>();
          rule->setBackgroundColor(rgb(200, 200, 210));
          return rule;
        },
        "rule");
  }
  // Computes every frame once, and the other methods answer from the stored result. The list is
  // emptied first because a layout can be prepared again, for example after a change of bounds,
  // and would otherwise hold each element twice.
  void prepareLayout() override {
    attributes_.clear();
    double width = collectionView()->bounds().size.width;
    // Three tiles and four gaps fill the width. At 320 points the side is floor((320 - 40) / 3) =
    // 93, which uses 319 points and leaves the spare one at the right edge.
    double side = std::floor((width - 4 * kGap) / 3);
    int64_t n = collectionView()->numberOfItemsInSection(0);
    for (int64_t i = 0; i < n; ++i) {
      auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({0, i});
      // The remainder picks the column and the integer quotient the row. Item 4 is in column 1 of
      // row 1, so with a side of 93 it starts at 10 + 103 = 113 on both axes.
      a->setFrame(CGRectMake(kGap + double(i % 3) * (side + kGap), kGap + double(i / 3) * (side + kGap), side, side));
      attributes_.push_back(a);
      // One rule per row, created with the row's first item and carrying that item's index path.
      if (i % 3 == 0) {
        auto rule = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind("rule", {0, i});
        // Half a point is taken off so that the one-point line is centred in the gap. A first row
        // ending at 103 has its gap from 103 to 113, and the line covers 107.5 to 108.5.
        rule->setFrame(CGRectMake(0, CGRectGetMaxY(a->frame()) + kGap / 2 - 0.5, width, 1));
        rule->setZIndex(-1);
        attributes_.push_back(rule);
      }
    }
    // Adding 2 before the integer division rounds the number of rows up, so a partly filled last
    // row still counts. Sixty items make 20 rows, and with a side of 93 the height is 10 + 20 *
    // 103 = 2070. With no items only the top gap remains.
    size_ = {width, kGap + double((n + 2) / 3) * (side + kGap)};
  }
  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override {
    std::vector<Ref<UICollectionViewLayoutAttributes>> out;
    // Cells and rules are both in the list, so this one pass returns both kinds. It checks every
    // element, which is cheap for the 60 items here but grows with the item count.
    for (const auto& a : attributes_)
      if (CGRectIntersectsRect(a->frame(), rect)) out.push_back(a);
    return out;
  }
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath path) const override {
    // The category has to be compared as well as the path, because a rule has the same index path
    // as the first tile of its row. A path that matches no tile gives null.
    for (const auto& a : attributes_)
      if (a->representedElementCategory() == UICollectionElementCategoryCell && a->indexPath() == path) return a;
    return nullptr;
  }
  CGSize collectionViewContentSize() const override { return size_; }

 private:
  static constexpr double kGap = 10;
  std::vector<Ref<UICollectionViewLayoutAttributes>> attributes_;
  CGSize size_ = CGSizeZero;
};

class TileGrid : public UICollectionViewDataSource {
 public:
  int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return 60; }
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath path) override {
    auto cell = view.dequeueReusableCellWithReuseIdentifier("tile", path);
    // The hue repeats every 12 items, which is every four rows of three.
    cell->contentView()->setBackgroundColor(UIColor::colorWithHue(double(path.item % 12) / 12, 0.45, 0.95, 1));
    cell->contentView()->layer()->setCornerRadius(8);
    return cell;
  }
};

// A table over a collection, both scrolled part-way; one row selected.
Ref<UIWindow> listDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(235, 235, 240));
  window->makeKeyAndVisible();
  CGRect b = window->bounds();
  double half = std::floor((b.size.height - 20) / 2);
  // Static, so the object lives on after this function returns. In UIKit a table does not own its
  // data source or delegate, and the window is still laid out and drawn by the caller. The same
  // goes for the grid below.
  static auto list = std::make_shared<SwatchList>();
  auto table = UITableView::create(CGRectMake(0, 20, b.size.width, half));
  table->setBackgroundColor(UIColor::whiteColor());
  // The factory must be registered before layout first asks the data source for cells, since
  // dequeuing looks it up by this identifier.
  table->registerClass([] { return std::make_shared<SwatchCell>(); }, "swatch");
  table->setDataSource(list);
  table->setDelegate(list);
  window->addSubview(table);
  // Layout has to run before scrolling, so that the table has loaded its rows and knows its
  // content height when the offset is set.
  table->layoutIfNeeded();
  // With rows of 44 points this scrolls five rows away and half of the sixth, so the top row is
  // cut through the middle. Row 7, selected next, then starts 308 - 242 = 66 points below the
  // table's top and is in view.
  table->setContentOffset({0, 5 * 44 + 22});
  table->selectRowAtIndexPath({0, 7}, false, UITableViewScrollPositionNone);

  static auto grid = std::make_shared<TileGrid>();
  // The collection begins one point below the table, and the window's grey shows through as a
  // dividing line. On a screen 568 points high, half is 274, so the collection starts at 295 and
  // its 273 points reach the bottom exactly.
  auto collection = UICollectionView::create(CGRectMake(0, 20 + half + 1, b.size.width, b.size.height - 21 - half),
                                             std::make_shared<TileLayout>());
  collection->setBackgroundColor(rgb(250, 250, 252));
  collection->registerClass([] { return UICollectionViewCell::create(); }, "tile");
  collection->setDataSource(grid);
  window->addSubview(collection);
  collection->layoutIfNeeded();
  collection->setContentOffset({0, collection->contentSize().width / 5});
  return window;
}

// A field whose text keeps clear of its rounded border.
class PaddedField : public UITextField {
 public:
  using UITextField::UITextField;
  // Insets the rectangle the base class works out, so whatever that class already leaves room for
  // is kept, and 10 more points are taken from the left and the right.
  CGRect textRectForBounds(CGRect bounds) const override { return CGRectInset(UITextField::textRectForBounds(bounds), 10, 0); }
};

// The field is placed 20 points from the left, and like box it is returned without a parent. The
// caller picks the border colour, which is what sets the field being edited apart from the idle
// one.
Ref<UITextField> field(double y, double width, const CGColor& border) {
  auto made = std::make_shared<PaddedField>(CGRectMake(20, y, width, 36));
  made->setFont(UIFont::systemFontOfSize(16));
  made->setBackgroundColor(UIColor::whiteColor());
  made->layer()->setBorderWidth(1);
  made->layer()->setBorderColor(border);
  made->layer()->setCornerRadius(6);
  return made;
}

// Text: labels in Latin and CJK, truncation at the tail, justified lines with
// rich runs, and a field being edited over the keyboard's place.
Ref<UIWindow> textDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(250, 249, 246));
  const double width = window->bounds().size.width;
  const double inner = width - 40;
  double y = 30;
  // Captures y by reference and moves it past the label plus a 12-point gap, so labels stack in
  // the order of the calls. The height is measured by the caller, which means font, text and line
  // limits must be set before the call.
  auto addLabel = [&](const Ref<UILabel>& label, double height) {
    label->setFrame(CGRectMake(20, y, inner, height));
    window->addSubview(label);
    y += height + 12;
  };

  Ref<UILabel> title = UILabel::create();
  title->setFont(UIFont::boldSystemFontOfSize(24));
  title->setText("Reading list \u00B7 \u9605\u8BFB\u6E05\u5355");
  addLabel(title, title->intrinsicContentSize().height);

  Ref<UILabel> chinese = UILabel::create();
  chinese->setFont(UIFont::systemFontOfSize(17));
  chinese->setTextColor(rgb(90, 90, 100));
  chinese->setText("\u4E66\u5E97\u91CC\u7684\u6BCF\u4E00\u672C\u4E66\u90FD\u53EF\u4EE5\u5148\u8BD5\u8BFB\u3002");
  addLabel(chinese, chinese->intrinsicContentSize().height);

  Ref<UILabel> truncated = UILabel::create();
  truncated->setFont(UIFont::systemFontOfSize(16));
  truncated->setText("A title far too long for one line ends in an ellipsis at the tail of the label");
  truncated->setBackgroundColor(rgb(235, 232, 225));
  // The intrinsic height is that of a single line, while addLabel fixes the width to the inner
  // width. The text needs more than that on a narrow screen, and the label then shortens it.
  addLabel(truncated, truncated->intrinsicContentSize().height);

  Ref<UILabel> twoLines = UILabel::create();
  twoLines->setFont(UIFont::systemFontOfSize(15));
  twoLines->setNumberOfLines(2);
  // Tells the label at what width to wrap when it is asked for its intrinsic size. Without it the
  // height would be measured as if the text could run on in one line, and the second line would
  // have no room.
  twoLines->setPreferredMaxLayoutWidth(inner);
  twoLines->setText("Two lines at most: the cover title wraps once and whatever is left after the second line is cut "
                    "short with the same mark, however much more text there is to come.");
  twoLines->setBackgroundColor(rgb(235, 232, 225));
  addLabel(twoLines, twoLines->intrinsicContentSize().height);

  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = NSTextAlignmentJustified;
  style->lineSpacing = 3;
  auto body = NSMutableAttributedString::create(
      "Justified paragraphs spread their words to both edges, all but the last line. Runs keep their own "
      "looks: bold, underlined, struck through, outlined, and coloured text sit in one paragraph, and "
      "\u4E2D\u6587 falls back to its own face within the same line.",
      {{NSFontAttributeName, UIFont::systemFontOfSize(15)}, {NSParagraphStyleAttributeName, style},
       {NSForegroundColorAttributeName, rgb(40, 40, 40)}});
  // Sets an attribute on the first occurrence of a word. The search is done in UTF-16 because
  // attribute ranges count UTF-16 units, not bytes; the two differ as soon as the text has Chinese
  // characters in it. A word that is not found leaves the text as it was.
  auto mark = [&](const std::string& word, const char* name, NSAttributeValue value) {
    const std::u16string needle = utf8ToUtf16Lossy(word);
    const size_t at = body->utf16().find(needle);
    if (at != std::u16string::npos) body->addAttribute(name, std::move(value), {at, needle.size()});
  };
  mark("bold", NSFontAttributeName, UIFont::boldSystemFontOfSize(15));
  mark("underlined", NSUnderlineStyleAttributeName, double(NSUnderlineStyleSingle));
  mark("struck through", NSStrikethroughStyleAttributeName, 1.0);
  // A positive stroke width, given as a percentage of the font size, draws only the outline of the
  // letters. A negative one would fill them as well.
  mark("outlined", NSStrokeWidthAttributeName, 3.0);
  mark("coloured", NSForegroundColorAttributeName, rgb(200, 60, 50));
  Ref<UILabel> paragraph = UILabel::create();
  // Zero lifts the limit on lines, so the label grows as tall as the paragraph needs at the width
  // given next.
  paragraph->setNumberOfLines(0);
  paragraph->setPreferredMaxLayoutWidth(inner);
  // All runs are marked before the label is given the text and measured, because a bold run is
  // wider and can change where the lines break.
  paragraph->setAttributedText(body);
  addLabel(paragraph, paragraph->intrinsicContentSize().height);

  Ref<UITextField> search = field(y, inner, {0.75, 0.75, 0.78, 1});
  search->setPlaceholder("Search the store");
  window->addSubview(search);
  // The field's height of 36 plus the same 12-point gap that addLabel leaves.
  y += 48;
  Ref<UITextField> typed = field(y, inner, {0.2, 0.45, 0.9, 1});
  window->addSubview(typed);

  window->makeKeyAndVisible();
  // The field must already be in a key window to take the focus, and it must have the focus before
  // text is typed, since typing goes to the first responder.
  typed->becomeFirstResponder();
  UIKeyboard::typeText("Typed \u4E66 text");
  // Where the keyboard would be.
  Ref<UIView> keyboard = box(UIKeyboard::frame(), rgb(208, 211, 218));
  // Added last so that it covers anything that reaches into the keyboard's area.
  window->addSubview(keyboard);
  return window;
}

// Shown in the error for an unknown demo and in the command's summary. It is kept by hand: a demo
// added to the chain in run must be added here too, as nothing compares the two. Being a
// compile-time constant, it is ready when command() is called during static initialisation.
constexpr const char* kDemoNames =
    "layers, navigation, layout, list, text, controls, system, kit-text, kit-gl, kit-buttons, kit-controls, kit-layout, kit-alerts, kit-hud, paging, reader-page, reader-selection-menu, reader-footnote, reader-beginning, reader-ending, reader-not-purchased, reader-gift, reader-corrupted, reader-control-center, reader-control-center-drag, web-page, web-screen, screen-buttons, reader-contents, reader-contents-serial, reader-image-viewer, shell-root, shell-welcome, shell-url-sheet, reader-intro, reader-loading, reader-loading-failed, reader-settings, reader-settings-fixed-theme, shelf-cells, shelf, settings, about, notifications, works-profile, share-sheet, social-bar, sign-in, sign-up, reset-password, profile, edit-nickname, avatar-sheet, avatar-popover, prompt, purchased, notes, annotation-card, annotation-sheet, feedback-viewer, feedback-compose, store-categories, compose, feedback-list, feedback-thread, mine, write-review, review-comment, review-list, review-detail, gift-post-to";

// The first argument is the demo name and the second the path of the PNG. Checks that fail return
// early with a message that begins with the command name, and no file is written before the window
// has been built and drawn.
int run(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(command());
  if (args[1].empty()) return qorEmptyPath("ui-render");
  auto deviceOption = args.options.find("--device");
  const std::string device = deviceOption == args.options.end() ? "" : deviceOption->second;
  const bool tree = args.hasFlag("--tree");
  auto themeOption = args.options.find("--theme");
  // Only the exact value "dark" counts. This option reaches the reader demos, while many others
  // look at the separate --dark flag instead.
  const bool themeIsDark = themeOption != args.options.end() && themeOption->second == "dark";
  // Holds the chosen device in force until run returns, so layout and snapshot see the same screen
  // as the code that built the window. It has to be set before any demo creates a window. As it is
  // declared before keepAlive and window, it is also destroyed after them.
  std::optional<ScopedDeviceProfile> profile;
  if (!device.empty()) {
    if (!DeviceProfile::named(device)) return qorFailure("ui-render", "unknown device profile '" + device + "'");
    profile.emplace(device);
  }
  // Lets a demo hand back an owner for objects of any type that must live until the picture is
  // taken. A shared_ptr to void still runs the right destructor. It is declared before the window,
  // so the window is released first.
  std::shared_ptr<void> keepAlive;
  Ref<UIWindow> window;
  std::string loadedPages;
  // The first match wins, so the order of the reader names matters. Those with a branch of their
  // own come first, then the prefixes "reader-loading" and "reader-settings", which cover several
  // variants each, and last the bare prefix "reader-". A new reader demo with its own branch must
  // go above that last one or it will never be reached.
  if (args[0] == "layers") window = layersDemo();
  else if (args[0] == "navigation") window = navigationDemo();
  else if (args[0] == "layout") window = layoutDemo();
  else if (args[0] == "list") window = listDemo();
  else if (args[0] == "text") window = textDemo();
  else if (args[0] == "controls") window = controlsDemoWindow();
  else if (args[0] == "system") window = systemDemo();
  else if (args[0] == "kit-text") window = kitTextDemo();
  else if (args[0] == "kit-gl") window = kitGLDemo();
  else if (args[0] == "kit-buttons") window = kitButtonsDemo();
  else if (args[0] == "kit-controls") window = kitControlsDemo();
  else if (args[0] == "kit-layout") window = kitLayoutDemo();
  else if (args[0] == "kit-alerts") window = kitAlertsDemo();
  else if (args[0] == "kit-hud") window = kitHudDemo();
  else if (args[0] == "paging") window = pagingDemo(&loadedPages);
  else if (args[0] == "reader-page") {
    std::string error;
    window = readerPageDemo(args.hasFlag("--pulled"), error);
    if (!window) return qorFailure("ui-render", "reader-page: " + error);
  }
  else if (args[0] == "reader-intro") {
    std::string error;
    window = readerIntroDemo(themeIsDark, error);
    if (!window) return qorFailure("ui-render", "reader-intro: " + error);
  }
  else if (args[0] == "reader-selection-menu" || args[0] == "reader-footnote") {
    std::string error;
    window = args[0] == "reader-footnote" ? readerFootnoteDemo(error) : readerSelectionMenuDemo(error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0].starts_with("reader-loading") || args[0].starts_with("reader-settings"))
    window = readerChromeDemo(args[0], themeIsDark, keepAlive);
  else if (args[0] == "reader-control-center" || args[0] == "reader-control-center-drag") {
    std::string error;
    window = readerControlCenterDemo(args[0] == "reader-control-center-drag", themeIsDark, keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0] == "reader-contents" || args[0] == "reader-contents-serial" || args[0] == "reader-image-viewer") {
    std::string error;
    window = readerNavigationScreenDemo(args[0], themeIsDark, keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0].starts_with("reader-")) window = readerSpecialPageDemo(args[0], themeIsDark, keepAlive);
  else if (args[0] == "shell-root") window = shellRootDemo(keepAlive);
  else if (args[0] == "shell-welcome") window = shellWelcomeDemo(keepAlive);
  else if (args[0] == "shell-url-sheet") window = shellURLSheetDemo(keepAlive);
  else if (args[0] == "settings") window = shellSettingsDemo(keepAlive);
  else if (args[0] == "about") window = shellAboutDemo(keepAlive);
  else if (args[0] == "notifications") window = shellNotificationsDemo(keepAlive);
  else if (args[0] == "shelf-cells") window = shelfCellsDemo(keepAlive);
  else if (args[0] == "notes") {
    auto tabOption = args.options.find("--tab");
    const std::string tab = tabOption == args.options.end() ? "0" : tabOption->second;
    std::string error;
    // A value of one character is turned into a number by its distance from '0', so "2" gives 2. A
    // value of any other length never reaches the demo and leaves the error empty, and the message
    // then falls back to the list of accepted tabs.
    window = tab.size() == 1 ? notesScreenDemo(tab[0] - '0', args.hasFlag("--dark"), keepAlive, error) : nullptr;
    if (!window) return qorFailure("ui-render", "notes: " + (error.empty() ? "--tab takes 0, 1 or 2" : error));
  }
  else if (args[0] == "annotation-sheet") {
    auto modeOption = args.options.find("--mode");
    std::string error;
    window = annotationSheetDemo(modeOption == args.options.end() ? "compose" : modeOption->second,
                                 args.hasFlag("--keyboard"), args.hasFlag("--dark"), keepAlive, error);
    if (!window) return qorFailure("ui-render", "annotation-sheet: " + error);
  }
  else if (args[0] == "write-review") {
    window = writeReviewDemo(args.hasFlag("--edit"), args.hasFlag("--dark"), keepAlive);
  }
  else if (args[0] == "review-comment") {
    window = reviewCommentDemo(args.hasFlag("--dark"), keepAlive);
  }
  else if (args[0] == "review-list" || args[0] == "review-detail") {
    std::string error;
    window = reviewScreenDemo(args[0] == "review-detail", args.hasFlag("--dark"), keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0] == "gift-post-to") {
    // Two flags that are equal are either both given or both missing, so each comparison insists
    // on exactly one of the pair. After that, --pack and --weibo alone tell the demo everything,
    // since the other flag of each pair is the opposite.
    if (args.hasFlag("--pack") == args.hasFlag("--gift") || args.hasFlag("--network") == args.hasFlag("--weibo"))
      return qorFailure("ui-render", "gift-post-to: one of --pack and --gift, and one of --network and --weibo");
    window = giftPostToDemo(args.hasFlag("--pack"), args.hasFlag("--weibo"), args.hasFlag("--dark"), keepAlive);
  }
  else if (args[0] == "annotation-card") {
    std::string error;
    window = annotationCardDemo(args.hasFlag("--dark"), args.hasFlag("--anonymous"), keepAlive, error);
    if (!window) return qorFailure("ui-render", "annotation-card: " + error);
  }
  else if (args[0] == "shelf") {
    auto stateOption = args.options.find("--state");
    const std::string state = stateOption == args.options.end() ? "normal" : stateOption->second;
    window = shelfScreenDemo(state, keepAlive);
    if (!window) return qorFailure("ui-render", "shelf: unknown state '" + state + "'");
  }
  else if (args[0] == "web-page") {
    std::string error;
    window = webPageDemo(error);
    if (!window) return qorFailure("ui-render", "web-page: " + error);
  }
  else if (args[0] == "web-screen") {
    std::string error;
    auto stateOption = args.options.find("--state");
    const std::string state = stateOption == args.options.end() ? "loaded" : stateOption->second;
    window = webScreenDemo(state, args.hasFlag("--dark"), keepAlive, error);
    if (!window) return qorFailure("ui-render", "web-screen: " + error);
  }
  else if (args[0] == "screen-buttons") window = screenButtonsDemo();
  else if (args[0] == "share-sheet") {
    // Keeps an option that was not given apart from one given with an empty value, a difference
    // the title and description pass on to the demo.
    auto option = [&](const char* name) -> std::optional<std::string> {
      auto found = args.options.find(name);
      return found == args.options.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    std::string error;
    const std::optional<std::string> count = option("--activities");
    int activities = 5;
    if (count) {
      char* end = nullptr;
      const long parsed = std::strtol(count->c_str(), &end, 10);
      // Anything that is not a whole number from 1 to 5 becomes 0. For "3x" parsing stops at the
      // x, so *end is not the terminator; "9" is out of range; and a number too large for long
      // comes back as its limit, which is also above 5. The empty string needs its own test
      // because there *end is already the terminator.
      activities = (count->empty() || *end || parsed < 1 || parsed > 5) ? 0 : static_cast<int>(parsed);
    }
    window = shareSheetDemo(activities, option("--title"), option("--description"), args.hasFlag("--dark"), keepAlive,
                            error);
    if (!window) return qorFailure("ui-render", "share-sheet: " + error);
  }
  else if (args[0] == "social-bar") window = socialBarDemo(keepAlive);
  else if (args[0] == "compose") {
    auto sheetOption = args.options.find("--sheet");
    auto textOption = args.options.find("--text");
    std::string error;
    window = composeSheetDemo(sheetOption == args.options.end() ? "underline" : sheetOption->second,
                              textOption == args.options.end() ? "" : textOption->second, args.hasFlag("--dark"),
                              keepAlive, error);
    if (!window) return qorFailure("ui-render", "compose: " + error);
  }
  else if (args[0] == "sign-in" || args[0] == "sign-up" || args[0] == "reset-password") {
    std::string error;
    window = accountScreenDemo(args[0], args.hasFlag("--dark"), keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0] == "profile" || args[0] == "edit-nickname" || args[0] == "avatar-sheet" ||
           args[0] == "avatar-popover") {
    std::string error;
    window = profileScreenDemo(args[0], args.hasFlag("--dark"), args.hasFlag("--anonymous"), keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0] == "prompt")
    window = promptDemo(args.hasFlag("--modal"), args.hasFlag("--dark"), !args.hasFlag("--no-wechat"), keepAlive);
  else if (args[0] == "purchased") {
    std::string error;
    auto stateOption = args.options.find("--state");
    const std::string state = stateOption == args.options.end() ? "list" : stateOption->second;
    window = purchasedDemo(state, keepAlive, error);
    if (!window) return qorFailure("ui-render", "purchased: " + error);
  }
  else if (args[0] == "feedback-compose") {
    std::string error;
    auto imagesOption = args.options.find("--images");
    const int images = imagesOption == args.options.end() ? 0 : std::atoi(imagesOption->second.c_str());
    window = feedbackComposeDemo(args.hasFlag("--reply"), args.hasFlag("--dark"), images, keepAlive, error);
    if (!window) return qorFailure("ui-render", "feedback-compose: " + error);
  }
  else if (args[0] == "feedback-list" || args[0] == "feedback-thread") {
    std::string error;
    auto idOption = args.options.find("--id");
    const std::string idText = idOption == args.options.end() ? "93" : idOption->second;
    // With digits only and at most 18 of them, the value is below 10 to the 18th and fits in 64
    // bits, so std::stoull cannot throw. The digit test also turns away a minus sign, which
    // std::stoull would accept and wrap round to a huge number.
    if (idText.empty() || idText.size() > 18 || idText.find_first_not_of("0123456789") != std::string::npos)
      return qorFailure("ui-render", args[0] + ": --id takes a thread number");
    const uint64_t id = std::stoull(idText);
    window = args[0] == "feedback-list" ? feedbackListDemo(args.hasFlag("--dark"), keepAlive, error)
                                        : feedbackThreadDemo(id, args.hasFlag("--dark"), keepAlive, error);
    if (!window) return qorFailure("ui-render", args[0] + ": " + error);
  }
  else if (args[0] == "feedback-viewer") {
    std::string error;
    auto stateOption = args.options.find("--state");
    window = feedbackViewerDemo(stateOption == args.options.end() ? "loaded" : stateOption->second, keepAlive, error);
    if (!window) return qorFailure("ui-render", "feedback-viewer: " + error);
  }
  else if (args[0] == "works-profile") {
    std::string error;
    window = worksProfileDemo(keepAlive, error);
    if (!window) return qorFailure("ui-render", "works-profile: " + error);
  }
  else if (args[0] == "store-categories") {
    std::string error;
    window = storeCategoriesDemo(args.hasFlag("--dark"), args.hasFlag("--screen"), keepAlive, error);
    if (!window) return qorFailure("ui-render", "store-categories: " + error);
  }
  else if (args[0] == "mine") {
    std::string error;
    // Stays empty when the option is missing, which the demo can tell apart from a download at 0.
    std::optional<double> downloading;
    if (auto option = args.options.find("--downloading"); option != args.options.end()) {
      char* end = nullptr;
      const double fraction = std::strtod(option->second.c_str(), &end);
      // The range test is written as a negation so that NaN is refused too: every comparison with
      // it is false, so the inner condition fails. "0.5" passes, while "0.5x" is refused because
      // parsing stops before the end.
      if (option->second.empty() || *end || !(fraction >= 0 && fraction <= 1))
        return qorFailure("ui-render", "mine: --downloading takes a fraction from 0 to 1");
      downloading = fraction;
    }
    window = mineDemo(args.hasFlag("--anonymous"), downloading, keepAlive, error);
    if (!window) return qorFailure("ui-render", "mine: " + error);
  }
  // Reached with no window when no branch matched, or when a demo without an error check of its
  // own returned null, as can happen with an unknown name that starts with "reader-".
  if (!window) return qorFailure("ui-render", "unknown demo '" + args[0] + "' (known: " + kDemoNames + ")");
  // Settles any layout still pending, so the snapshot and the printed tree show final frames. The
  // constraints of layoutDemo, for one, were activated without a layout pass after them.
  window->layoutIfNeeded();
  Ref<CGImage> image = window->snapshotImage();
  if (!image) return qorFailure("ui-render", args[0] + ": the window could not be drawn");
  // Cleared so that the value reported after a failed write comes from the write and not from some
  // earlier call.
  errno = 0;
  if (!image->pngData().writeToFile(args[1])) return qorWriteFailure("ui-render", args[1], errno);
  // Printed only once the PNG has been written, so a failed run prints no tree. The page list that
  // follows is filled by the paging demo and is empty for the others.
  if (tree) std::fputs(window->recursiveDescription().c_str(), stdout);
  if (tree) std::fputs(loadedPages.c_str(), stdout);
  return 0;
}

const QorCommand& command() {
  // Static because the command below is given a bare pointer to its characters, which must stay
  // valid as long as the command does. It is built before c and therefore destroyed after it.
  static const std::string summary = std::string("Render a demo window (") + kDemoNames +
                                     ") to a PNG at the screen's scale; --theme dark for the reader's pages, chrome and introduction; "
                                     "--tree prints its views; --pulled pulls the reader page down; "
                                     "--state loaded|loading|error and --dark for web-screen; --dark for the account screens; "
                                     "--anonymous for profile; --modal, --dark and --no-wechat for prompt; --dark and --anonymous for "
                                     "annotation-card; --mode compose|edit|share, --keyboard and --dark for annotation-sheet; --edit and --dark for write-review; --dark for review-comment, review-list and review-detail; "
                                     "--state normal|editing|searching|empty|failed for shelf; --state list|empty|failed for purchased; "
                                     "--state loaded|failed for feedback-viewer; --dark for feedback-list; --id N and --dark for feedback-thread; "
                                     "--reply, --dark and --images N for feedback-compose; "
                                     "--dark, --activities N (1-5), --title T and --description D for share-sheet; "
                                     "--tab 0|1|2 and --dark for notes; --dark and --screen for store-categories; "
                                     "--sheet underline|illus|works|erratum|url|chapter, --text T and --dark for compose; "
                                     "--anonymous and --downloading FRACTION for mine; --pack|--gift, --network|--weibo and --dark for gift-post-to";
  // An option has to appear in three places: the usage line, this object's list of options that
  // take a value or its list of plain flags, and the code in run that reads it. The first list
  // matches what run looks up in args.options, the second what it asks hasFlag for.
  static const QorCommand c{"ui-render", "DEMO OUT.png [--device PROFILE] [--theme dark] [--tree] [--pulled] [--state S] [--dark] [--anonymous] [--activities N] [--title T] [--description D] [--tab T] [--screen] [--sheet S] [--text T] [--modal] [--no-wechat] [--reply] [--images N] [--mode M] [--keyboard] [--id N] [--downloading F] [--edit] [--pack|--gift] [--network|--weibo]",
                            summary.c_str(), run, "--device --theme --state --activities --title --description --tab --sheet --text --images --mode --id --downloading", "--tree --pulled --dark --anonymous --screen --modal --no-wechat --reply --keyboard --edit --pack --gift --network --weibo"};
  return c;
}

// Constructed during static initialisation, before main starts. That first call to command()
// builds its two statics, and later calls, such as the one for the usage error, return the same
// object.
QorCommandRegistration registration(command());

}  // namespace
}  // namespace ui_render_command
