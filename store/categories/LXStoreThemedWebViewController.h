#pragma once

#include <string>
#include <vector>

#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXWebViewController.h"

// The store's template screens that take the theme of the screen opening them
// (landing pages, works lists): the bar, the status bar and the page follow
// the theme, and the scripts and HUD errors they showed are kept for tests.
class LXStoreThemedWebViewController : public LXWebViewController {
 public:
  // Dark (2) or, for any other value, light: the bar, the page, the HUD and
  // the screens this one opens.
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);

  void updateAppearance() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The HUD errors shown, oldest first.
  const std::vector<std::string>& hudMessages() const { return hudMessages_; }

 protected:
  bool dark() const { return themeStyle_ == ZKThemeStyleDark; }
  // The bar's back button: the store bar buttons' plain arrow, which follows the theme.
  void installPopButton();
  Ref<LXScreenImageButton> makePopButton();
  void evaluate(const std::string& script);
  // "Network failure" in the HUD, in the screen's theme.
  void showNetworkFailure();

  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;

 private:
  std::vector<std::string> evaluatedScripts_;
  std::vector<std::string> hudMessages_;
};
