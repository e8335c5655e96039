#pragma once

#include "platform/uikit/UISearchBar.h"

// The app's search field look: a white pill with a thin gray outline, a gray
// magnifier, 13-point text and a blue caret. Only the look changes; editing
// and the delegate are the platform search bar's. The three field settings
// are defaults of the class through the appearance proxy.
class LXStoreSearchBar : public UISearchBar {
 public:
  // The field's corner radius and top margin in whole pixels.
  struct FieldPixels {
    int64_t r = 0;
    int64_t v = 0;
  };
  static FieldPixels fieldPixels(double scale, double fieldHeight, double barHeight);

  static Ref<LXStoreSearchBar> create(CGRect frame = CGRectZero);
  explicit LXStoreSearchBar(CGRect frame = CGRectZero);

  double searchFieldHeight() const { return searchFieldHeight_; }
  void setSearchFieldHeight(double height);
  const Ref<UIColor>& searchFieldBackgroundColor() const { return searchFieldBackgroundColor_; }
  void setSearchFieldBackgroundColor(Ref<UIColor> color);
  const Ref<UIColor>& searchFieldBorderColor() const { return searchFieldBorderColor_; }
  void setSearchFieldBorderColor(Ref<UIColor> color);

  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchBar"; }

 private:
  static void setUpAppearance();

  double searchFieldHeight_ = 30;
  Ref<UIColor> searchFieldBackgroundColor_;
  Ref<UIColor> searchFieldBorderColor_;
};

// The search bar the app places: the store toolbar's, the shelf's and the
// purchased list's. Inside the shelf's toolbar it prompts "Search books in
// shelf", inside the purchased list's "Search owned books", elsewhere as the
// store bar does; the prompt follows the toolbar once the bar is in a window.
// Other libraries make it as the "LXSearchBar" neighbour.
class LXSearchBar : public LXStoreSearchBar {
 public:
  static constexpr const char* kClassName = "LXSearchBar";
  static Ref<LXSearchBar> create(CGRect frame = CGRectZero);
  explicit LXSearchBar(CGRect frame = CGRectZero);
  std::string className() const override { return kClassName; }

 private:
  static void setUpAppearance();
};
