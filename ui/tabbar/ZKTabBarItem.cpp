/*
 * The setters wrap each write in changeValueForKey, so the views hear of it by observation and the
 * item never calls them to update. Creation runs setUpViews on an item that is already shared,
 * since the views and the tap closure take references to it. Subclasses extend that step and pick
 * their badge through makeBadge. A tap goes from the button's closure to _didClickButton and on to
 * the handler.
 */
#include "ui/tabbar/ZKTabBarItem.h"

#include "platform/uikit/UIAccessibility.h"
#include "ui/tabbar/ZKTabBarItemViews.h"

void ZKTabBarItem::setShowsBadge(bool shows) {
  changeValueForKey("showsBadge", [&] { showsBadge_ = shows; });
}

void ZKTabBarItem::setImage(const Ref<UIImage>& image) {
  changeValueForKey("image", [&] { image_ = image; });
}

void ZKTabBarItem::_setSelectedImage(const Ref<UIImage>& image) {
  changeValueForKey("_selectedImage", [&] { selectedImage_ = image; });
}

void ZKTabBarItem::setTitle(const std::string& title) {
  changeValueForKey("title", [&] { title_ = title; });
}

void ZKTabBarItem::_didClickButton() {
  // A copy: the handler may replace itself.
  if (Handler handler = handler_) handler(*this);
}

// An empty title reads as an empty Value, not as a string; the title label turns that back into ""
// and hides.
Value ZKTabBarItem::valueForKey(const std::string& key) const {
  if (key == "showsBadge") return showsBadge_;
  if (key == "title") return title_.empty() ? Value() : Value(title_);
  return NSObject::valueForKey(key);
}

Ref<NSObject> ZKTabBarItem::objectValueForKey(const std::string& key) const {
  if (key == "image") return image_;
  if (key == "_selectedImage") return selectedImage_;
  return NSObject::objectValueForKey(key);
}

Ref<_ZKTabBarItemBadge> ZKTabBarItem::makeBadge() {
  return _ZKTabBarItemBadge::initWithTabBarItem(selfAs<ZKTabBarItem>());
}

void ZKTabBarItem::setUpViews() {
  Ref<ZKTabBarItem> self = selfAs<ZKTabBarItem>();
  button_ = _ZKTabBarItemButton::initWithTabBarItem(self);
  titleLabel_ = _ZKTabBarItemTitleLabel::initWithTabBarItem(self);
  badge_ = makeBadge();
  // The item owns the button, which keeps this closure; a strong reference here would be a cycle
  // that keeps both alive.
  Weak<ZKTabBarItem> weakSelf = self;
  button_->addTarget(button_, "_didClickButton:withEvent:", UIControlEventTouchUpInside,
                     [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                       if (Ref<ZKTabBarItem> item = weakSelf.lock()) item->_didClickButton();
                     });
}

void ZKTabBarAuxiliaryItem::setImage(const Ref<UIImage>& image) {
  // These are two announcements, but the button merges them into one restyle.
  ZKTabBarItem::setImage(image);
  _setSelectedImage(image);
}

void ZKTabBarAuxiliaryItem::setBadgeNumber(uint64_t number) {
  changeValueForKey("badgeNumber", [&] { badgeNumber_ = number; });
}

Value ZKTabBarAuxiliaryItem::valueForKey(const std::string& key) const {
  if (key == "badgeNumber") return badgeNumber_;
  return ZKTabBarItem::valueForKey(key);
}

Ref<_ZKTabBarItemBadge> ZKTabBarAuxiliaryItem::makeBadge() {
  return _ZKTabBarAuxiliaryItemBadge::initWithTabBarItem(std::static_pointer_cast<ZKTabBarAuxiliaryItem>(
      selfAs<ZKTabBarItem>()));
}

void ZKTabBarAuxiliaryItem::setUpViews() {
  // The base step has to come first, because it makes the button that is selected next.
  ZKTabBarItem::setUpViews();
  _button()->setSelected(true);
}

Ref<_ZKTabBarItemBadge> _ZKTabBarCollapsedItem::makeBadge() {
  return _ZKTabBarCollapsedItemBadge::initWithTabBarItem(selfAs<ZKTabBarItem>());
}

void _ZKTabBarCollapsedItem::setUpViews() {
  ZKTabBarItem::setUpViews();
  auto templateImage = [](const char* name) -> Ref<UIImage> {
    Ref<UIImage> image = UIImage::imageNamed(name);
    return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr;
  };
  // The images are set after the views exist: the button observes changes only and would miss an
  // earlier one.
  setImage(templateImage("ic_nav"));
  _setSelectedImage(templateImage("ic_nav_close"));
  // The folding button has no title of its own.
  if (_button()) UIAccessibilitySetLabel(*_button(), "Menu");
}
