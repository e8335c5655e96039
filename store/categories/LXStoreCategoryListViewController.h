#pragma once

#include <cstdint>
#include <string>

#include "app/LXRouter.h"
#include "platform/uikit/UIViewController.h"
#include "store/categories/LXStoreCategoryListView.h"
#include "ui/look/ZKThemeStyle.h"

class LXScreenImageButton;
class LXScreenTitleBar;

// The modal screen of the store's categories: a title bar with a close button
// over the picker in its screen look; a form sheet on a tablet. A pick closes
// it and opens the category on the tab below: its landing page when it has
// one, else its works list.
class LXStoreCategoryListViewController : public UIViewController,
                                          public LXStoreCategoryListViewDelegate,
                                          public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXStoreCategoryListViewController";
  static Ref<LXStoreCategoryListViewController> create();
  LXStoreCategoryListViewController();

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // A link opens the picker in the theme of the page it is on: "theme" 1 is
  // dark, as for the app's other modal screens; anything else light.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  // The picker's; all-ones while the view is not loaded. Setting it loads the view.
  uint64_t selectedCategoryID() const;
  void setSelectedCategoryID(uint64_t categoryID);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }

  const Ref<LXStoreCategoryListView>& storeCategoryListView() const { return storeCategoryListView_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<LXScreenImageButton>& cancellationButton() const { return cancellationButton_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void storeCategoryListView_didSelectCategory(LXStoreCategoryListView& view,
                                               const Ref<LXStoreCategory>& category) override;
  std::string className() const override { return kClassName; }

 private:
  void themeStyleDidChange();

  ZKThemeStyle themeStyle_ = 0;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<LXScreenImageButton> cancellationButton_;
  Ref<LXStoreCategoryListView> storeCategoryListView_;
};
