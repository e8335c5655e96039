#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXWebViewController.h"

// The store's template screens that take the theme of the screen opening them
// (landing pages, works lists): their own title bar, the status bar and the
// page follow the theme, and the scripts and HUD errors they showed are kept
// for tests.
class LXStoreThemedWebViewController : public LXWebViewController {
 public:
  // Dark (2) or, for any other value, light: the bar, the page, the HUD and
  // the screens this one opens.
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);

  void updateAppearance() override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;

  // The screen's own title bar (the shared bar stays hidden): a blurred band
  // behind the status bar and the 44-point bar, a hairline under it, the
  // title centred between back and search, back on the left and search and
  // category on the right. The page scrolls under it. Each nullptr until the
  // subclass installs the bar.
  const Ref<ZKBlurredBackgroundView>& titleBarOverlayView() const { return titleBarOverlayView_; }
  const Ref<ZKSeparatorView>& titleBarSeparatorView() const { return titleBarSeparatorView_; }
  const Ref<UIView>& titleBarView() const { return titleBarView_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<LXScreenImageButton>& popButton() const { return popButton_; }
  const Ref<LXScreenImageButton>& searchButton() const { return searchButton_; }
  const Ref<LXScreenImageButton>& categoryButton() const { return categoryButton_; }
  Ref<UIView> alertBarTopBarView() override;

  // Presents the store search through the root container.
  void _didClickSearchButton();
  // Presents the category list in this screen's theme.
  virtual void _didClickCategoryButton() = 0;

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The HUD errors shown, oldest first.
  const std::vector<std::string>& hudMessages() const { return hudMessages_; }

 protected:
  bool dark() const { return themeStyle_ == ZKThemeStyleDark; }
  // Hides the shared bar and builds the screen's own in the loaded view.
  void installTitleBar();
  // Puts a further button into the title bar, at its full height; the caller places it across.
  Ref<LXScreenImageButton> mountTitleBarButton(Ref<LXScreenImageButton> button);
  // The page starts below the title bar's hairline once the bar is laid out.
  double barContentInsetTop() const override;
  // The category list in this screen's theme, opened on `selectedCategoryID` when given.
  void presentCategoryList(std::optional<uint64_t> selectedCategoryID);
  void evaluate(const std::string& script);
  // "Network failure" in the HUD, in the screen's theme.
  void showNetworkFailure();

  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;

 private:
  Ref<LXScreenImageButton> makePopButton();
  void applyTitleBarTheme();

  Ref<ZKBlurredBackgroundView> titleBarOverlayView_;
  Ref<ZKSeparatorView> titleBarSeparatorView_;
  Ref<UIView> titleBarView_;
  Ref<UILabel> titleLabel_;
  Ref<LXScreenImageButton> popButton_;
  Ref<LXScreenImageButton> searchButton_;
  Ref<LXScreenImageButton> categoryButton_;

  std::vector<std::string> evaluatedScripts_;
  std::vector<std::string> hudMessages_;
};
