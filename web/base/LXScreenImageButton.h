#pragma once

#include <cstdint>

#include "platform/uikit/UIButton.h"
#include "ui/look/ZKThemeStyle.h"

// What a bar button of a screen does; it picks the picture.
enum class LXScreenButtonRole : uint8_t {
  Pop,           // "ic_back"
  Share,         // "ic_share"
  Search,        // "ic_search"
  Category,      // "ic_category"
  Cancellation,  // "ic_close"
};

// A bar button of a screen that draws its own title bar: its picture alone,
// tinted blue (pressed: the pressed blue; disabled: #DDDDDD light, #666666
// dark), sized by the picture. The owner adds its target and lays it out.
class LXScreenImageButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<LXScreenImageButton> create(LXScreenButtonRole role, CGRect frame = CGRectZero);
  LXScreenImageButton(LXScreenButtonRole role, CGRect frame);

  LXScreenButtonRole role() const { return role_; }
  static const char* imageNameForRole(LXScreenButtonRole role);

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXScreenImageButton"; }

 private:
  LXScreenButtonRole role_;
};
