/*
 * Keeps a stack of navigation items and shows the last one as views. Setting, pushing or popping
 * items ends in rebuild, which throws away the views made for the previous state, makes new ones
 * and asks for layout; layoutSubviews then places the sides first and gives the title what is
 * left. Change handlers on the items, and on the top item's bar buttons, lead back to rebuild
 * through weak references. A tap on the back button asks the delegate before anything is popped.
 */
#include "platform/uikit/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIBarAppearance.h"
#include "platform/uikit/UIGraphics.h"

namespace {

constexpr double kChevronWidth = 13;
constexpr double kChevronHeight = 21;
constexpr double kChevronGap = 6;
// A back title wider than this share of the bar reads "Back" instead.
constexpr double kLongestBackShare = 1.0 / 3;

void removeAll(std::vector<Ref<UIView>>& views) {
  for (const Ref<UIView>& v : views) v->removeFromSuperview();
  views.clear();
}

}  // namespace

// Drawn once and then shared. The 3 point stroke reaches 1.5 points past its path, so the ends at
// y 2 and 19 cover 0.5 to 20.5 and fit the height of 21. As a template only its alpha counts, so
// the black gives way to the button's tint.
Ref<UIImage> UINavigationBarBackIndicatorImage() {
  static Ref<UIImage> image = [] {
    UIGraphicsBeginImageContextWithOptions({kChevronWidth, kChevronHeight}, false, 0);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setStrokeColor({0, 0, 0, 1});
    c->setLineWidth(3);
    c->setLineCap(kCGLineCapRound);
    c->setLineJoin(kCGLineJoinRound);
    c->beginPath();
    c->moveToPoint(11, 2);
    c->addLineToPoint(2.5, 10.5);
    c->addLineToPoint(11, 19);
    c->strokePath();
    Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return drawn->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  }();
  return image;
}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIBarBackgroundColor(nullptr));
  hairline_ = UIBarAddHairline(*this, false);
}

// Items can outlive the bar, so their handlers are taken off here, including those rebuild put on
// bar button items.
UINavigationBar::~UINavigationBar() {
  for (const Ref<UINavigationItem>& item : items_) {
    item->setChangeHandler(nullptr);
    for (const auto& list : {item->leftBarButtonItems(), item->rightBarButtonItems()})
      for (const Ref<UIBarButtonItem>& b : list) b->setChangeHandler(nullptr);
  }
}

void UINavigationBar::setBarTintColor(Ref<UIColor> color) {
  barTint_ = std::move(color);
  setBackgroundColor(UIBarBackgroundColor(barTint_));
}

// The colour is read only while rebuild makes the label, so a new one needs a rebuild to show.
void UINavigationBar::setTitleColor(Ref<UIColor> color) {
  titleColor_ = std::move(color);
  rebuild();
}

void UINavigationBar::setItems(std::vector<Ref<UINavigationItem>> items, bool) {
  requireMainThread("UINavigationBar::setItems");
  // Old handlers go before the new ones are set; the other way round, an item in both lists would
  // end up unwatched.
  for (const Ref<UINavigationItem>& old : items_) old->setChangeHandler(nullptr);
  items_ = std::move(items);
  for (const Ref<UINavigationItem>& item : items_) watch(item);
  rebuild();
}

void UINavigationBar::pushNavigationItem(const Ref<UINavigationItem>& item, bool) {
  requireMainThread("UINavigationBar::pushNavigationItem");
  // A null item, or one already in the stack, is ignored without a rebuild.
  if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
  items_.push_back(item);
  watch(item);
  rebuild();
}

Ref<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
  requireMainThread("UINavigationBar::popNavigationItemAnimated");
  if (items_.size() < 2) return nullptr;
  Ref<UINavigationItem> popped = items_.back();
  items_.pop_back();
  popped->setChangeHandler(nullptr);
  rebuild();
  return popped;
}

// The handler holds the bar weakly because the bar owns the item; a strong capture would form a
// cycle.
void UINavigationBar::watch(const Ref<UINavigationItem>& item) {
  Weak<UINavigationBar> weak = weakSelfAs<UINavigationBar>();
  item->setChangeHandler([weak] {
    if (Ref<UINavigationBar> bar = weak.lock()) bar->rebuild();
  });
}

void UINavigationBar::tapBackButton() {
  Ref<UINavigationItem> top = topItem();
  if (!top || items_.size() < 2) return;
  // The delegate's callbacks may drop the last outside reference to the bar, so this one keeps it
  // alive to the end. In the same way `top` keeps the item alive for didPopItem after it has left
  // the stack.
  Ref<UINavigationBar> keep = selfAs<UINavigationBar>();
  Ref<UINavigationBarDelegate> delegate = delegate_.lock();
  if (delegate && !delegate->shouldPopItem(*this, *top)) return;
  popNavigationItemAnimated(true);
  if (delegate) delegate->didPopItem(*this, *top);
}

void UINavigationBar::rebuild() {
  if (backButton_) backButton_->removeFromSuperview();
  backButton_ = nullptr;
  if (titleLabel_) titleLabel_->removeFromSuperview();
  titleLabel_ = nullptr;
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = nullptr;
  removeAll(leftViews_);
  removeAll(rightViews_);
  Ref<UINavigationItem> top = topItem();
  if (!top) return setNeedsLayout();
  Weak<UINavigationBar> weak = weakSelfAs<UINavigationBar>();
  auto itemViews = [&](const std::vector<Ref<UIBarButtonItem>>& items, std::vector<Ref<UIView>>& into) {
    for (const Ref<UIBarButtonItem>& item : items) {
      item->setChangeHandler([weak] {
        if (Ref<UINavigationBar> bar = weak.lock()) bar->rebuild();
      });
      Ref<UIView> view = item->view();
      addSubview(view);
      into.push_back(view);
    }
  };
  itemViews(top->leftBarButtonItems(), leftViews_);
  itemViews(top->rightBarButtonItems(), rightViews_);
  // The left views must be made before this test, since any left item takes the place of the back
  // button.
  if (Ref<UINavigationItem> back = backItem(); back && leftViews_.empty() && !top->hidesBackButton()) {
    backButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    backButton_->setImage(UINavigationBarBackIndicatorImage(), UIControlStateNormal);
    backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    // The title moves 6 points right to clear the chevron, and the content inset below widens the
    // button by the same 6 so the moved title still fits.
    backButton_->setTitleEdgeInsets({0, kChevronGap, 0, -kChevronGap});
    backButton_->setContentEdgeInsets({0, 0, 0, kChevronGap});
    std::string title = back->backTitleForBar();
    backButton_->setTitle(title, UIControlStateNormal);
    // Measured with image, font and insets in place. On a bar 390 wide the limit is 130, so a
    // button needing 150 reads "Back".
    if (backButton_->sizeThatFits({1e6, kUINavigationBarHeight}).width > bounds().size.width * kLongestBackShare) {
      backButton_->setTitle("Back", UIControlStateNormal);
    }
    if (back->backBarButtonItem() && back->backBarButtonItem()->tintColor()) {
      backButton_->setTintColor(back->backBarButtonItem()->tintColor());
    }
    backButton_->addTarget(backButton_, "back", UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
      if (Ref<UINavigationBar> bar = weak.lock()) bar->tapBackButton();
    });
    addSubview(backButton_);
  }
  if (top->titleView()) {
    titleView_ = top->titleView();
    addSubview(titleView_);
  } else if (!top->title().empty()) {
    titleLabel_ = UILabel::create();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(kTitleFontSize));
    titleLabel_->setTextColor(titleColor_ ? titleColor_ : UIColor::blackColor());
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    titleLabel_->setText(top->title());
    addSubview(titleLabel_);
  }
  // Views added above would otherwise cover the hairline.
  bringSubviewToFront(hairline_.get());
  setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
  const CGRect b = bounds();
  const double midY = b.size.height / 2;
  double leftEdge = kEdgeMargin;
  auto place = [&](const Ref<UIView>& v, double x) {
    CGRect f = v->frame();
    v->setFrame(CGRectMake(x, std::round(midY - f.size.height / 2), f.size.width, f.size.height));
  };
  if (backButton_) {
    CGSize size = backButton_->sizeThatFits({b.size.width, kUINavigationBarHeight});
    backButton_->setFrame(CGRectMake(leftEdge, 0, std::ceil(size.width), kUINavigationBarHeight));
    leftEdge += backButton_->frame().size.width + kItemSpacing;
  }
  for (const Ref<UIView>& v : leftViews_) {
    place(v, leftEdge);
    leftEdge += v->frame().size.width + kItemSpacing;
  }
  // Right items run inwards from the edge, the first one outermost. On a bar 320 wide, widths 40
  // and 30 land at x 272 and 234.
  double rightEdge = b.size.width - kEdgeMargin;
  for (const Ref<UIView>& v : rightViews_) {
    rightEdge -= v->frame().size.width;
    place(v, rightEdge);
    rightEdge -= kItemSpacing;
  }
  UIView* title = titleView_ ? titleView_.get() : titleLabel_.get();
  if (!title) return;
  CGSize size = titleView_ ? titleView_->frame().size : titleLabel_->intrinsicContentSize();
  // Both edges already include the spacing after the last side view. With a bar 320 wide and a
  // back button 90 wide they are 106 and 312; a title 150 wide would centre at 85, so it is moved
  // to 106. When the sides meet, room is 0 and the title gets no width.
  double room = std::max(0.0, rightEdge - leftEdge);
  double width = std::min(std::ceil(size.width), room);
  // Centred on the bar when the sides leave room, else between them.
  double x = std::clamp(std::round((b.size.width - width) / 2), leftEdge, std::max(leftEdge, rightEdge - width));
  double height = std::min(size.height, b.size.height);
  title->setFrame(CGRectMake(x, std::round(midY - height / 2), width, std::ceil(height)));
}
