/*
 * Shows a row of tab buttons built from a list of items and keeps them in step with those items.
 * setItems rebuilds the buttons, and later changes to an item, the selection or a tint go through
 * refresh, which updates every button in place. A tap runs through tapItem, which moves the
 * selection before telling the delegate; setSelectedItem alone tells no one.
 */
#include "platform/uikit/UITabBar.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIBarAppearance.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr double kImageSide = 25;
constexpr double kImageTop = 5;
constexpr double kTabTitleFontSize = 10;
constexpr double kTitleBottom = 3;
constexpr double kBadgeHeight = 18;
constexpr double kBadgeFontSize = 13;

// One tab: its image over its title, with the badge at the image's corner.
// Answers with its item's title, as a user names the tab.
class TabButton : public UIControl, public UIAccessibilityLabelled {
 public:
  explicit TabButton(Ref<UITabBarItem> item) : item(std::move(item)) {
    image = UIImageView::create();
    title = UILabel::create();
    title->setFont(UIFont::systemFontOfSize(kTabTitleFontSize));
    title->setTextAlignment(NSTextAlignmentCenter);
    addSubview(image);
    addSubview(title);
  }

  std::string accessibilityLabel() const override { return item->title(); }

  // Copies the item's present state into the views. It runs again on each refresh, so it must be
  // repeatable: an existing badge label is reused rather than added twice.
  void update(bool selected, const Ref<UIColor>& on, const Ref<UIColor>& off) {
    const Ref<UIColor>& color = selected ? on : off;
    Ref<UIImage> shown = selected && item->selectedImage() ? item->selectedImage() : item->image();
    // Template mode draws the image in the tint colour set below, so it follows the selection as
    // the title does.
    image->setImage(shown ? shown->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr);
    image->setTintColor(color);
    title->setText(item->title());
    title->setTextColor(color);
    setEnabled(item->isEnabled());
    setAlpha(item->isEnabled() ? 1 : 0.5);
    setSelected(selected);
    if (item->badgeValue().empty()) {
      if (badge) badge->removeFromSuperview();
      // A null badge is what tells layoutSubviews and badgeLabelForItem that there is none.
      badge = nullptr;
    } else {
      if (!badge) {
        badge = UILabel::create();
        badge->setFont(UIFont::systemFontOfSize(kBadgeFontSize));
        badge->setTextColor(UIColor::whiteColor());
        badge->setTextAlignment(NSTextAlignmentCenter);
        badge->setClipsToBounds(true);
        badge->layer()->setCornerRadius(kBadgeHeight / 2);
        addSubview(badge);
      }
      badge->setText(item->badgeValue());
      badge->setBackgroundColor(item->badgeColor() ? item->badgeColor() : UIColor::colorWithRed(1, 0.23, 0.19, 1));
    }
    setNeedsLayout();
  }

  void layoutSubviews() override {
    CGRect b = bounds();
    bool hasImage = image->image() != nullptr;
    image->setFrame(CGRectMake(std::round((b.size.width - kImageSide) / 2), kImageTop, kImageSide, kImageSide));
    image->setHidden(!hasImage);
    double titleHeight = std::ceil(title->sizeThatFits({b.size.width, 100}).height);
    // The title sits near the bottom under an image, or is centred vertically when it stands
    // alone.
    title->setFrame(hasImage ? CGRectMake(0, b.size.height - kTitleBottom - titleHeight, b.size.width, titleHeight)
                             : CGRectMake(0, std::round((b.size.height - titleHeight) / 2), b.size.width, titleHeight));
    if (badge) {
      // Never narrower than it is high, so a short text gives a circle; a text 20 wide gives 30.
      double width = std::max(kBadgeHeight, std::ceil(badge->intrinsicContentSize().width) + 10);
      double x = hasImage ? CGRectGetMaxX(image->frame()) - 6 : b.size.width / 2 + 10;
      // Shifts left by half the extra width, so a longer badge grows evenly to both sides: at
      // width 30 it moves by 6.
      badge->setFrame(CGRectMake(std::round(x - (width - kBadgeHeight) / 2 ), 2, width, kBadgeHeight));
    }
  }
  std::string className() const override { return "UITabBarButton"; }

  Ref<UITabBarItem> item;
  Ref<UIImageView> image;
  Ref<UILabel> title;
  Ref<UILabel> badge;
};

}  // namespace

UITabBar::UITabBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIBarBackgroundColor(nullptr));
  hairline_ = UIBarAddHairline(*this, true);
}

UITabBar::~UITabBar() {
  // Items are shared and may outlive the bar, so its handlers are taken off them here.
  for (const Ref<UITabBarItem>& item : items_) item->setChangeHandler(nullptr);
}

void UITabBar::setItems(std::vector<Ref<UITabBarItem>> items, bool) {
  requireMainThread("UITabBar::setItems");
  // Must come before rebuild: an item in both the old and the new list gets its handler back
  // there, and clearing later would remove it.
  for (const Ref<UITabBarItem>& old : items_) old->setChangeHandler(nullptr);
  items_ = std::move(items);
  // The selection survives a new list only if its item is still in it.
  if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end()) selected_ = nullptr;
  rebuild();
}

void UITabBar::setSelectedItem(const Ref<UITabBarItem>& item) {
  requireMainThread("UITabBar::setSelectedItem");
  // Null passes and clears the selection; an item that is not in the bar is ignored.
  if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) return;
  selected_ = item;
  refresh();
}

void UITabBar::setUnselectedItemTintColor(Ref<UIColor> color) {
  unselectedTint_ = std::move(color);
  refresh();
}

void UITabBar::setBarTintColor(Ref<UIColor> color) {
  barTint_ = std::move(color);
  setBackgroundColor(UIBarBackgroundColor(barTint_));
}

Ref<UIControl> UITabBar::buttonForItem(const UITabBarItem* item) const {
  // The cast in this loop holds because rebuild puts nothing but TabButton objects into buttons_.
  for (const Ref<UIControl>& b : buttons_)
    if (static_cast<TabButton*>(b.get())->item.get() == item) return b;
  return nullptr;
}

Ref<UILabel> UITabBar::badgeLabelForItem(const UITabBarItem* item) const {
  Ref<UIControl> button = buttonForItem(item);
  return button ? static_cast<TabButton*>(button.get())->badge : nullptr;
}

void UITabBar::tapItem(const Ref<UITabBarItem>& item) {
  if (!item || !item->isEnabled() || std::find(items_.begin(), items_.end(), item) == items_.end()) return;
  // Keeps the bar alive through the delegate call, which may release the last other reference to
  // it.
  Ref<UITabBar> keep = selfAs<UITabBar>();
  setSelectedItem(item);
  if (Ref<UITabBarDelegate> delegate = delegate_.lock()) delegate->didSelectItem(*this, *item);
}

void UITabBar::rebuild() {
  for (const Ref<UIControl>& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  // The handlers capture weak references because the bar owns the items and buttons that store
  // them; strong ones would form a cycle and keep the bar alive.
  Weak<UITabBar> weak = weakSelfAs<UITabBar>();
  for (const Ref<UITabBarItem>& item : items_) {
    auto button = std::make_shared<TabButton>(item);
    Weak<UITabBarItem> weakItem = item;
    button->addTarget(button, "select", UIControlEventTouchUpInside, [weak, weakItem](UIResponder&, NSObject*, UIEvent*) {
      Ref<UITabBar> bar = weak.lock();
      if (Ref<UITabBarItem> tapped = weakItem.lock(); bar && tapped) bar->tapItem(tapped);
    });
    item->setChangeHandler([weak] {
      if (Ref<UITabBar> bar = weak.lock()) bar->refresh();
    });
    addSubview(button);
    buttons_.push_back(button);
  }
  // The new buttons have no text, image or colours until this first update.
  refresh();
  setNeedsLayout();
}

void UITabBar::refresh() {
  Ref<UIColor> on = tintColor();
  Ref<UIColor> off = unselectedTint_ ? unselectedTint_ : UIColor::colorWithWhite(0.57, 1);
  for (const Ref<UIControl>& b : buttons_) {
    auto* button = static_cast<TabButton*>(b.get());
    button->update(button->item == selected_, on, off);
  }
}

void UITabBar::layoutSubviews() {
  // Also keeps the division below from dividing by zero.
  if (buttons_.empty()) return;
  CGRect b = bounds();
  // In a bar 375 wide, five items get 75 each. Two would get 187, are capped at 120, and the row
  // starts at x = 68.
  double width = std::min(kMaximumItemWidth, std::floor(b.size.width / double(buttons_.size())));
  double x = std::round((b.size.width - width * double(buttons_.size())) / 2);
  for (const Ref<UIControl>& button : buttons_) {
    button->setFrame(CGRectMake(x, 0, width, b.size.height));
    x += width;
  }
}
