#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIBarButtonItem.h"

// What a navigation bar shows while a controller is on top: its title (or a
// view in its place), buttons on either side, and what the back button reads
// on the controller pushed above it.
class UINavigationItem : public NSObject {
 public:
  static Ref<UINavigationItem> create(std::string title = "");

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  // Shown instead of the title when set.
  const Ref<UIView>& titleView() const { return titleView_; }
  void setTitleView(Ref<UIView> view);

  // Left items from the leading edge inwards, right items from the trailing
  // edge inwards. Left items replace the back button.
  const std::vector<Ref<UIBarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<Ref<UIBarButtonItem>> items, bool animated = false);
  const std::vector<Ref<UIBarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<Ref<UIBarButtonItem>> items, bool animated = false);
  // The first of the lists; nullptr when empty. Setting nullptr empties it.
  Ref<UIBarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated = false);
  Ref<UIBarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated = false);

  // The back button shown while this item is under the top one: its title is
  // this item's, unless backButtonTitle or backBarButtonItem say otherwise.
  const Ref<UIBarButtonItem>& backBarButtonItem() const { return backItem_; }
  void setBackBarButtonItem(Ref<UIBarButtonItem> item);
  const std::string& backButtonTitle() const { return backTitle_; }
  void setBackButtonTitle(std::string title);
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool hides, bool animated = false);

  // For bars: the title the back button reads when this item is the back item.
  std::string backTitleForBar() const;
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void didChange();

  std::string title_;
  Ref<UIView> titleView_;
  std::vector<Ref<UIBarButtonItem>> left_, right_;
  Ref<UIBarButtonItem> backItem_;
  std::string backTitle_;
  bool hidesBack_ = false;
  std::function<void()> changed_;
};
