#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

// One tab of a tab bar: a title under an image (shown as a template, tinted
// when selected), and a badge at the image's corner when badgeValue is set.
class UITabBarItem : public NSObject {
 public:
  static Ref<UITabBarItem> create(std::string title, Ref<UIImage> image, int64_t tag);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const Ref<UIImage>& image() const { return image_; }
  void setImage(Ref<UIImage> image);
  // Shown while selected; nullptr: the image.
  const Ref<UIImage>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(Ref<UIImage> image);
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // The badge's text; empty: no badge.
  const std::string& badgeValue() const { return badge_; }
  void setBadgeValue(std::string value);
  // nullptr: red.
  const Ref<UIColor>& badgeColor() const { return badgeColor_; }
  void setBadgeColor(Ref<UIColor> color);

  // For tab bars: told of every change that alters the drawing.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void didChange();

  std::string title_;
  Ref<UIImage> image_, selectedImage_;
  int64_t tag_ = 0;
  bool enabled_ = true;
  std::string badge_;
  Ref<UIColor> badgeColor_;
  std::function<void()> changed_;
};
