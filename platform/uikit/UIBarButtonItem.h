#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

enum UIBarButtonItemStyle : int64_t {
  UIBarButtonItemStylePlain = 0,
  // Bold title: the item that ends a task.
  UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : int64_t {
  UIBarButtonSystemItemDone,
  UIBarButtonSystemItemCancel,
  UIBarButtonSystemItemEdit,
  UIBarButtonSystemItemSave,
  UIBarButtonSystemItemAdd,
  UIBarButtonSystemItemFlexibleSpace,
  UIBarButtonSystemItemFixedSpace,
  UIBarButtonSystemItemCompose,
  UIBarButtonSystemItemReply,
  UIBarButtonSystemItemAction,
  UIBarButtonSystemItemOrganize,
  UIBarButtonSystemItemBookmarks,
  UIBarButtonSystemItemSearch,
  UIBarButtonSystemItemRefresh,
  UIBarButtonSystemItemStop,
  UIBarButtonSystemItemCamera,
  UIBarButtonSystemItemTrash,
  UIBarButtonSystemItemPlay,
  UIBarButtonSystemItemPause,
  UIBarButtonSystemItemRewind,
  UIBarButtonSystemItemFastForward,
  UIBarButtonSystemItemUndo,
  UIBarButtonSystemItemRedo,
};

// One button of a navigation bar or toolbar: a title, an image, a system item
// or a view of the caller's own, with an action sent when it is tapped while
// enabled. The bar that shows it makes the view; changes reach that bar.
class UIBarButtonItem : public NSObject {
 public:
  using Action = std::function<void(UIBarButtonItem& item)>;

  static Ref<UIBarButtonItem> itemWithTitle(const std::string& title, UIBarButtonItemStyle style, Action action);
  static Ref<UIBarButtonItem> itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style, Action action);
  // Text items (Done, Cancel, Edit, Save, Undo, Redo) carry their English
  // title; the others a drawn template image; the spaces take room only.
  static Ref<UIBarButtonItem> itemWithBarButtonSystemItem(UIBarButtonSystemItem item, Action action);
  static Ref<UIBarButtonItem> itemWithCustomView(const Ref<UIView>& view);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const Ref<UIImage>& image() const { return image_; }
  void setImage(Ref<UIImage> image);
  UIBarButtonItemStyle style() const { return style_; }
  void setStyle(UIBarButtonItemStyle style);
  bool isSystemItem() const { return systemItem_ >= 0; }
  // -1 for items that are not system items.
  int64_t systemItem() const { return systemItem_; }
  bool isSpace() const;
  const Ref<UIView>& customView() const { return customView_; }
  void setCustomView(Ref<UIView> view);
  // A fixed space's width, or a button's when positive.
  double width() const { return width_; }
  void setWidth(double width);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // nullptr: the bar's tint.
  const Ref<UIColor>& tintColor() const { return tint_; }
  void setTintColor(Ref<UIColor> color);
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  // What a tap does: the action, when enabled. Returns whether it was sent.
  bool sendAction();

  // For bars: the view showing the item (made on first use, remade after a
  // change), and a callback for the bar to hear of changes.
  Ref<UIView> view();
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void didChange();

  std::string title_;
  Ref<UIImage> image_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
  int64_t systemItem_ = -1;
  Ref<UIView> customView_;
  double width_ = 0;
  bool enabled_ = true;
  Ref<UIColor> tint_;
  int64_t tag_ = 0;
  Action action_;
  Ref<UIView> view_;
  std::function<void()> changed_;
};

// The image drawn for a system item, as a template tinted where it is shown;
// nullptr for text items and spaces.
Ref<UIImage> UIBarButtonSystemItemImage(UIBarButtonSystemItem item);
