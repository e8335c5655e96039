/*
 * Setters store the new value and then run the handler a tab bar may have installed, which lets
 * the bar redraw. Creation fills the fields directly, before a handler can be set, so building an
 * item reports nothing.
 */
#include "platform/uikit/UITabBarItem.h"

Ref<UITabBarItem> UITabBarItem::create(std::string title, Ref<UIImage> image, int64_t tag) {
  auto item = std::make_shared<UITabBarItem>();
  item->title_ = std::move(title);
  item->image_ = std::move(image);
  item->tag_ = tag;
  return item;
}

void UITabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  didChange();
}
void UITabBarItem::setImage(Ref<UIImage> image) {
  image_ = std::move(image);
  didChange();
}
void UITabBarItem::setSelectedImage(Ref<UIImage> image) {
  selectedImage_ = std::move(image);
  didChange();
}
void UITabBarItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  didChange();
}
void UITabBarItem::setBadgeValue(std::string value) {
  badge_ = std::move(value);
  didChange();
}
void UITabBarItem::setBadgeColor(Ref<UIColor> color) {
  badgeColor_ = std::move(color);
  didChange();
}

void UITabBarItem::didChange() {
  // An item outside a bar may have no handler.
  if (changed_) changed_();
}
