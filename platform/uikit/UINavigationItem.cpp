/*
 * Holds what a navigation bar shows for one controller and reports edits through a single change
 * handler, which carries no detail of what changed. The single-button setters go through the list
 * setters, so one call gives one notification. The UIViewController methods at the end build a
 * controller's navigation and tab bar items on first use from its title, and setTitle then passes
 * new titles on to them.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIViewController.h"

Ref<UINavigationItem> UINavigationItem::create(std::string title) {
  auto item = std::make_shared<UINavigationItem>();
  item->title_ = std::move(title);
  return item;
}

void UINavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  didChange();
}
void UINavigationItem::setTitleView(Ref<UIView> view) {
  titleView_ = std::move(view);
  didChange();
}
void UINavigationItem::setLeftBarButtonItems(std::vector<Ref<UIBarButtonItem>> items, bool) {
  left_ = std::move(items);
  didChange();
}
void UINavigationItem::setRightBarButtonItems(std::vector<Ref<UIBarButtonItem>> items, bool) {
  right_ = std::move(items);
  didChange();
}
void UINavigationItem::setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated) {
  // A null item becomes an empty list, not a list holding nullptr, so the getters' empty() test
  // stays meaningful.
  setLeftBarButtonItems(item ? std::vector<Ref<UIBarButtonItem>>{item} : std::vector<Ref<UIBarButtonItem>>{}, animated);
}
void UINavigationItem::setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated) {
  setRightBarButtonItems(item ? std::vector<Ref<UIBarButtonItem>>{item} : std::vector<Ref<UIBarButtonItem>>{}, animated);
}
void UINavigationItem::setBackBarButtonItem(Ref<UIBarButtonItem> item) {
  backItem_ = std::move(item);
  didChange();
}
void UINavigationItem::setBackButtonTitle(std::string title) {
  backTitle_ = std::move(title);
  didChange();
}
void UINavigationItem::setHidesBackButton(bool hides, bool) {
  hidesBack_ = hides;
  didChange();
}

std::string UINavigationItem::backTitleForBar() const {
  // A back item without a title falls through to the next choice. With such an item, no back title
  // and a title of "Inbox", the result is "Inbox"; "Back" appears only when all three are empty.
  if (backItem_ && !backItem_->title().empty()) return backItem_->title();
  if (!backTitle_.empty()) return backTitle_;
  return title_.empty() ? "Back" : title_;
}

void UINavigationItem::didChange() {
  if (changed_) changed_();
}

// --- The controller's items ----------------------------------------------------------

const Ref<UINavigationItem>& UIViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = UINavigationItem::create(title_);
  return navigationItem_;
}

const Ref<UITabBarItem>& UIViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = UITabBarItem::create(title_, nullptr, 0);
  return tabBarItem_;
}

void UIViewController::setTabBarItem(Ref<UITabBarItem> item) { tabBarItem_ = std::move(item); }

void UIViewController::setTitle(std::string title) {
  title_ = std::move(title);
  // Items not yet built are skipped, since they pick up title_ when first asked for. An existing
  // item's own title is overwritten.
  if (navigationItem_) navigationItem_->setTitle(title_);
  if (tabBarItem_) tabBarItem_->setTitle(title_);
}
