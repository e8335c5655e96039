// The `system` demo of `qor ui-render`: the controllers the platform provides,
// in one stacked moment.
#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPageViewController.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITouchDriver.h"
#include "tools/qor/RgbColor.h"
#include "tools/qor/UiRenderDemos.h"

namespace {

// Tab glyphs on a 25-point square, drawn black and shown as templates.
Ref<UIImage> glyph(int kind) {
  // A scale of 0 means the main screen's scale. The context is not opaque because the shape of a
  // template image lies in its alpha; a filled background would show as a solid square.
  UIGraphicsBeginImageContextWithOptions({25, 25}, false, 0);
  CGContext& c = *UIGraphicsGetCurrentContext();
  c.setStrokeColor({0, 0, 0, 1});
  c.setFillColor({0, 0, 0, 1});
  c.setLineWidth(2);
  switch (kind) {
    case 0:  // the store: a bag
      c.strokeRect(CGRectMake(4, 9, 17, 13));
      c.beginPath();
      // The handle starts and ends at y 9, the top edge of the bag, so the two strokes join.
      c.moveToPoint(8.5, 9); c.addLineToPoint(8.5, 6); c.addCurveToPoint(8.5, 2, 16.5, 2, 16.5, 6); c.addLineToPoint(16.5, 9);
      c.strokePath();
      break;
    case 1:  // the shelf: three books
      // The books differ in height and top but all end at y 21, as if standing on one board: 4 +
      // 17, 7 + 14 and 5 + 16.
      c.fillRect(CGRectMake(4, 4, 4, 17));
      c.fillRect(CGRectMake(10, 7, 4, 14));
      c.fillRect(CGRectMake(16, 5, 5, 16));
      break;
    case 2:  // mine: a head and shoulders
      c.strokeEllipseInRect(CGRectMake(8, 3, 9, 9));
      c.beginPath();
      // With both control points at y 13 the curve rises only to y 15.5, which leaves a gap below
      // the head that ends at y 12.
      c.moveToPoint(3, 23); c.addCurveToPoint(3, 13, 22, 13, 22, 23);
      c.strokePath();
      break;
    default:  // the cart
      c.beginPath();
      // One unbroken line: handle, slanted side, floor, front, and back along the top to x 7,
      // where it meets the slanted side again.
      c.moveToPoint(2, 4); c.addLineToPoint(6, 4); c.addLineToPoint(9, 17); c.addLineToPoint(21, 17); c.addLineToPoint(23, 8);
      c.addLineToPoint(7, 8);
      c.strokePath();
      c.fillEllipseInRect(CGRectMake(8, 19, 4, 4));
      c.fillEllipseInRect(CGRectMake(18, 19, 4, 4));
      break;
  }
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // As a template only the alpha is used and the tab bar supplies the tint, so the black drawn
  // above never shows as such.
  return image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
}

// A screen of one colour. The title is set in the constructor, so bars can show it before the view
// is loaded; the colour waits for viewDidLoad().
class PlainScreen : public UIViewController {
 public:
  PlainScreen(std::string title, Ref<UIColor> color) : color_(std::move(color)) { setTitle(std::move(title)); }
  void viewDidLoad() override { view()->setBackgroundColor(color_); }

 private:
  Ref<UIColor> color_;
};

// A page of a book: its number large, grey bars for its lines.
class BookPage : public UIViewController {
 public:
  explicit BookPage(int number) : number(number) {}
  void viewDidLoad() override {
    const Ref<UIView>& root = view();
    // Odd pages are cream and even ones pale blue, so two neighbouring pages can be told apart in
    // the middle of a turn.
    root->setBackgroundColor(number % 2 ? rgb(252, 248, 238) : rgb(238, 244, 252));
    Ref<UILabel> label = UILabel::create(CGRectMake(0, 24, root->bounds().size.width, 60));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::boldSystemFontOfSize(48));
    label->setTextColor(rgb(90, 80, 70));
    label->setText(std::to_string(number));
    root->addSubview(label);
    // Leaves 24 points free on either side, matching the x of the bars.
    double width = root->bounds().size.width - 48;
    for (int i = 0; i < 14; ++i) {
      // Bars 4 and 9 are short, like the last line of a paragraph. On a page 320 wide the full
      // bars are 272 and the short ones 149, rounded down from 149.6.
      double share = i % 5 == 4 ? 0.55 : 1.0;
      Ref<UIView> line = UIView::create(CGRectMake(24, 110 + i * 22, std::floor(width * share), 8));
      line->setBackgroundColor(UIColor::colorWithWhite(0.72, 1));
      line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
      root->addSubview(line);
    }
  }
  // Public because Pages reads it to work out the neighbouring page.
  int number;
};

// Keeps no pages: each neighbour is made anew from the number of the page asked about, so 12 leads
// to 11 and 13. There is no first or last page. The casts hold because ReadingScreen starts with a
// BookPage and only more of them are made here.
class Pages : public UIPageViewControllerDataSource {
 public:
  Ref<UIViewController> viewControllerBeforeViewController(UIPageViewController&, UIViewController& c) override {
    return std::make_shared<BookPage>(static_cast<BookPage&>(c).number - 1);
  }
  Ref<UIViewController> viewControllerAfterViewController(UIPageViewController&, UIViewController& c) override {
    return std::make_shared<BookPage>(static_cast<BookPage&>(c).number + 1);
  }
};

// The reading screen: a page view controller filling it.
class ReadingScreen : public UIViewController {
 public:
  // The page controller is made here and not in viewDidLoad(), so it exists before the view is
  // loaded.
  ReadingScreen() {
    setTitle("Reading");
    pages = UIPageViewController::create(UIPageViewControllerTransitionStyleScroll,
                                         UIPageViewControllerNavigationOrientationHorizontal, 12);
  }
  void viewDidLoad() override {
    view()->setBackgroundColor(rgb(60, 60, 66));
    // A page view controller does not own its data source, so the static keeps it alive. It has no
    // state, which lets all reading screens share it.
    static auto source = std::make_shared<Pages>();
    pages->setDataSource(source);
    pages->setViewControllers({std::make_shared<BookPage>(12)}, UIPageViewControllerNavigationDirectionForward, false);
    // The usual order for containment: adopt the child, size and add its view, then tell it that
    // the move is done.
    addChildViewController(pages);
    pages->view()->setFrame(view()->bounds());
    pages->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(pages->view());
    pages->didMoveToParentViewController(this);
  }
  Ref<UIPageViewController> pages;
};

}  // namespace

// Builds the layers from the bottom up: tabs, a pushed reading screen with a half-made page turn,
// an action sheet, and an alert over that. The clock is static because the window is returned with
// the turn still under way, and nothing else would keep the clock.
Ref<UIWindow> systemDemo() {
  // The page turn is made by a finger on a clock of our own, left down.
  static ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  auto tabs = UITabBarController::create();
  auto library = std::make_shared<PlainScreen>("Library", rgb(240, 240, 245));
  auto navigation = UINavigationController::createWithRootViewController(library);
  const char* names[] = {"Store", "Shelf", "Mine", "Cart"};
  std::vector<Ref<UIViewController>> controllers;
  for (int i = 0; i < 4; ++i) {
    // The second tab gets the navigation controller, which the reading screen is pushed onto
    // later; the others get plain screens. The index also picks the glyph, so the names must stay
    // in the order of the glyph() cases.
    Ref<UIViewController> c = i == 1 ? Ref<UIViewController>(navigation) : std::make_shared<PlainScreen>(names[i], rgb(245, 245, 245));
    c->setTabBarItem(UITabBarItem::create(names[i], glyph(i), i));
    controllers.push_back(c);
  }
  controllers[1]->tabBarItem()->setBadgeValue("3");
  controllers[3]->tabBarItem()->setBadgeValue("12");
  tabs->setViewControllers(controllers);
  tabs->setSelectedIndex(1);
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  pumpMainUntilIdle();

  auto reading = std::make_shared<ReadingScreen>();
  // Kept in a variable because the share sheet is anchored to this same button later.
  auto share = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAction, nullptr);
  reading->navigationItem()->setRightBarButtonItems(
      {share, UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemBookmarks, nullptr)});
  // Pushed without animation and then laid out, so that the frame measured for the finger is the
  // final one.
  navigation->pushViewController(reading, false);
  pumpMainUntilIdle();
  window->layoutIfNeeded();

  // A finger three tenths of the way through turning to the next page.
  CGRect content = reading->view()->convertRectToView(reading->view()->bounds(), nullptr);
  double y = CGRectGetMidY(content);
  // The finger starts 40 points inside the right edge and moves left: for content 400 wide at x 0,
  // from 360 to 240. The drag comes before the sheet, which would otherwise lie over the pages.
  double from = CGRectGetMaxX(content) - 40;
  UITouchDriver finger(window, clock.clock());
  finger.drag({from, y}, {from - content.size.width * 0.3, y}, 0.4, 12, false);

  Ref<UIAlertController> sheet =
      UIAlertController::alertControllerWithTitle("Share this book", "Choose where it goes.", UIAlertControllerStyleActionSheet);
  sheet->addAction(UIAlertAction::actionWithTitle("Post to Shelf", UIAlertActionStyleDefault, nullptr));
  sheet->addAction(UIAlertAction::actionWithTitle("Copy Link", UIAlertActionStyleDefault, nullptr));
  sheet->addAction(UIAlertAction::actionWithTitle("Remove Download", UIAlertActionStyleDestructive, nullptr));
  sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
  // Where an action sheet is shown as a popover, UIKit needs an anchor before it is presented.
  // Where there is no popover controller, this is skipped.
  if (Ref<UIPopoverPresentationController> popover = sheet->popoverPresentationController()) popover->setBarButtonItem(share);
  tabs->presentViewController(sheet, false);
  pumpMainUntilIdle();

  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      "Remove download?", "The book stays on your shelf and can be downloaded again.", UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
  alert->addAction(UIAlertAction::actionWithTitle("Remove", UIAlertActionStyleDestructive, nullptr));
  // Presented from the sheet and not from the tabs, because the tabs are already presenting the
  // sheet and a controller presents one other at a time.
  sheet->presentViewController(alert, false);
  pumpMainUntilIdle();
  return window;
}
