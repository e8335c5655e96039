/*
 * Builds a window split into a light upper panel and a dark lower one, both filled with the same
 * tab bars, selectable controls and segmented controls. The small builders return controls that
 * are configured but not yet placed, with their autoresizing translation off. A panel then hands
 * them to the stacking helper, which adds them as subviews and pins them with constraints. The kit
 * has to be installed before any control is made, and the window is laid out once before the main
 * queue is pumped and once after.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILabel.h"
#include "tools/qor/KitControlsDemo.h"
#include "ui/ZKKitInstall.h"
#include "ui/controls/ZKSegmentedControl.h"
#include "ui/controls/ZKSelectableControl.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBar.h"

namespace {

constexpr double kStackGap = 6;

// Small shapes for the tab buttons; the buttons draw them white.
Ref<UIImage> shelfIcon() {
  return zk_imageWithSize({22, 22}, 0, [](CGContext& c, CGRect) {
    // Only the opacity of this fill matters to the tab bar, as the shape is used as a mask for the
    // button's own white.
    c.setFillColor({0, 0, 0, 1});
    // The outer bars run from y 3 to 19 and the middle one from 5 to 19, so all three stand on the
    // same base line.
    c.fillRect(CGRectMake(3, 3, 4, 16));
    c.fillRect(CGRectMake(9, 5, 4, 14));
    c.fillRect(CGRectMake(15, 3, 4, 16));
  });
}

Ref<UIImage> storeIcon() {
  return zk_imageWithSize({22, 22}, 0, [](CGContext& c, CGRect) {
    c.setFillColor({0, 0, 0, 1});
    c.fillEllipseInRect(CGRectMake(3, 3, 16, 16));
  });
}

Ref<UIImage> cartIcon() {
  return zk_imageWithSize({22, 22}, 0, [](CGContext& c, CGRect) {
    c.setFillColor({0, 0, 0, 1});
    c.fillRect(CGRectMake(3, 6, 16, 9));
    c.fillEllipseInRect(CGRectMake(5, 16, 4, 4));
    c.fillEllipseInRect(CGRectMake(13, 16, 4, 4));
  });
}

// Called once expanded and once collapsed for each panel, with the same items and badges, so the
// two bars differ in nothing but that state.
Ref<ZKTabBar> tabBar(bool collapsed) {
  Ref<ZKTabBar> bar = ZKTabBar::create();
  Ref<ZKTabBarItem> shelf = ZKTabBarItem::create();
  shelf->setImage(shelfIcon());
  shelf->setTitle("Shelf");
  Ref<ZKTabBarItem> store = ZKTabBarItem::create();
  store->setImage(storeIcon());
  store->setTitle("Store");
  Ref<ZKTabBarAuxiliaryItem> cart = ZKTabBarAuxiliaryItem::create();
  cart->setImage(cartIcon());
  cart->setTitle("Cart");
  bar->setItems({shelf, store, cart});
  // Two kinds of badge are covered: a bare mark on one item and a three-digit number on the
  // auxiliary one.
  shelf->setShowsBadge(true);
  cart->setBadgeNumber(120);
  bar->setIdleTimerDisabled(true);
  bar->setCollapsed(collapsed);
  // Left on, the autoresizing mask would become constraints of its own and conflict with those
  // that stack() activates.
  bar->setTranslatesAutoresizingMaskIntoConstraints(false);
  return bar;
}

std::vector<Ref<ZKSelectableControlItem>> selectableItems(std::vector<std::string> titles) {
  std::vector<Ref<ZKSelectableControlItem>> items;
  for (const std::string& title : titles) items.push_back(ZKSelectableControlItem::itemWithTitle(title));
  return items;
}

Ref<ZKSegmentedControl> segmented(uint64_t style) {
  Ref<ZKSegmentedControl> control = ZKSegmentedControl::create();
  control->setStyle(style);
  // Just the middle segment has an image, so one control shows segments with and without an icon
  // side by side.
  control->setItems({ZKSegmentedControlItem::itemWithImage(nullptr, "New"),
                     ZKSegmentedControlItem::itemWithImage(storeIcon(), "Top"),
                     ZKSegmentedControlItem::itemWithImage(nullptr, "Free")});
  // An index refers to the items already set, so the selection comes after setItems; 1 picks
  // "Top", the segment with the image.
  control->setIndexOfSelectedItem(1);
  control->setTranslatesAutoresizingMaskIntoConstraints(false);
  return control;
}

// Stacks the views down a column: each below the previous one, kStackGap apart,
// between the column's sides; the first `top` below `above` (or the panel's top).
void stack(UIView& panel, UIView* above, double top, double left, double right, const std::vector<Ref<UIView>>& views) {
  UIView* previous = nullptr;
  for (const Ref<UIView>& view : views) {
    // The view joins the panel first, because constraints between two views need a common ancestor
    // when they are activated. No height or bottom edge is pinned here, so each view has to supply
    // its own height.
    panel.addSubview(view);
    zk_activateConstraints({
        previous ? zk_topAnchor(*view)->constraintEqualToAnchor(zk_bottomAnchor(*previous), kStackGap)
        : above  ? zk_topAnchor(*view)->constraintEqualToAnchor(zk_bottomAnchor(*above), top)
                 : zk_topAnchor(*view)->constraintEqualToAnchor(zk_topAnchor(panel), top),
        zk_leadingAnchor(*view)->constraintEqualToAnchor(zk_leadingAnchor(panel), left),
        zk_trailingAnchor(*view)->constraintEqualToAnchor(zk_trailingAnchor(panel), -right),
    });
    previous = view.get();
  }
}

// The theme is set on the panel alone and not on the controls, which are expected to take it from
// the view they sit in. The panel itself is placed by its frame, so its autoresizing translation
// stays on.
Ref<UIView> half(CGRect frame, bool dark) {
  Ref<UIView> panel = UIView::create(frame);
  panel->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  zk_setThemeStyle(*panel, dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  Ref<UILabel> caption = UILabel::create(CGRectMake(8, 4, 200, 14));
  caption->setText(dark ? "Dark" : "Light");
  caption->setFont(zk_systemFontOfSize(11));
  caption->setTextColor(lx_defaultTextColorForTheme(dark ? LXColorThemeDark : LXColorThemeLight));
  panel->addSubview(caption);

  // The expanded bar and the grid across; below them two columns: the
  // collapsed bar and two segmented styles, the list and the third style.
  const double width = frame.size.width;
  // Three gutters of 8 are taken off before halving. A width of 320 gives columns of 148: the left
  // one spans 8 to 156, the right one 164 to 312.
  const double column = (width - 3 * 8) / 2;
  auto grid = ZKSelectableControl::create();
  grid->setItems(selectableItems({"Novels", "Poetry"}));
  grid->setAllowsMultipleSelection(true);
  grid->selectItemAtIndex(0, false);
  grid->setTranslatesAutoresizingMaskIntoConstraints(false);
  // With no view above, the column starts 4 below the panel's top. The grid goes last because both
  // lower columns hang from its bottom edge.
  stack(*panel, nullptr, 4, 8, 8, {tabBar(false), grid});

  auto list = ZKSelectableControl::create();
  list->setStyle(ZKSelectableControlStyleList);
  list->setItems(selectableItems({"Newest first", "Most read"}));
  list->selectItemAtIndex(1, false);
  list->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The right inset covers the other column, the gutter between them and the outer margin: 164 at
  // a width of 320.
  stack(*panel, grid.get(), kStackGap, 8, 8 + column + 8,
        {tabBar(true), segmented(ZKSegmentedControlStyleCompact), segmented(ZKSegmentedControlStyleTabs)});
  // Must follow the call that adds the grid to the panel, since its top constraint refers to the
  // grid.
  stack(*panel, grid.get(), kStackGap, 8 + column + 8, 8, {list, segmented(ZKSegmentedControlStyleDefault)});
  return panel;
}

}  // namespace

Ref<UIWindow> kitControlsDemo() {
  ZKKitInstall();
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  const CGSize size = window->bounds().size;
  const double top = 0;
  // Rounded down so that the panels meet on a whole point; the lower one takes the remainder. A
  // height of 667 splits into 333 and 334.
  const double height = std::floor((size.height - top) / 2);
  window->addSubview(half(CGRectMake(0, top, size.width, height), false));
  window->addSubview(half(CGRectMake(0, top + height, size.width, size.height - top - height), true));
  window->layoutIfNeeded();
  // Button icons follow their items one run-loop turn late.
  pumpMainUntilIdle();
  // Lays out again whatever the late icons changed, so the returned window is in its final state.
  window->layoutIfNeeded();
  return window;
}
