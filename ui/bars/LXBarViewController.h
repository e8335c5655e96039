#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "ui/alerts/LXAlertBarPlacement.h"
#include "ui/bars/LXBarView.h"

// The title label the bar view controller makes and recognises as its own.
class LXBarTitleLabel : public UILabel {
 public:
  static Ref<LXBarTitleLabel> create(CGRect frame = CGRectZero) { return std::make_shared<LXBarTitleLabel>(frame); }
  using UILabel::UILabel;
  std::string className() const override { return "LXBarTitleLabel"; }
};

// The left item kinds of setLeftItem.
using LXBarViewControllerLeftItem = uint64_t;
enum : LXBarViewControllerLeftItem {
  LXBarViewControllerLeftItemNone = 0,
  LXBarViewControllerLeftItemGoBack = 1,
  LXBarViewControllerLeftItemDismiss = 2,
  LXBarViewControllerLeftItemPlainGoBack = 3,
  LXBarViewControllerLeftItemPlainDismiss = 4,
};

// The base of the screens that draw their own bar over a full-size content
// view: a left item, a title and a right item, light or dark by lx_style (1
// dark, any other value light). Subclasses configure the bar in their
// constructor, put their content into contentView and refine the colours in
// updateAppearance. Alert bars presented over it hang below its bar.
class LXBarViewController : public UIViewController, public LXAlertBarPlacement {
 public:
  static Ref<LXBarViewController> create() { return std::make_shared<LXBarViewController>(); }
  LXBarViewController();

  // Both take effect when the view loads.
  double barHeight() const { return barHeight_; }
  void setBarHeight(double height) { barHeight_ = height; }
  bool containsStatusBar() const { return containsStatusBar_; }
  void setContainsStatusBar(bool contains) { containsStatusBar_ = contains; }

  const Ref<LXBarView>& bar() const { return bar_; }
  // nullptr until the view loads.
  const Ref<UIView>& contentView() const { return contentView_; }

  UIEdgeInsets barInsets() const { return bar_->contentInsets(); }
  void setBarInsets(UIEdgeInsets insets) { bar_->setContentInsets(insets); }
  // The text of a label title; nullopt for any other title view or none.
  std::optional<std::string> barTitle() const;
  // Sets the text of the own title label, made on first use (bold 16), and
  // shows the bar's bottom line.
  void setBarTitle(const std::string& title);
  const Ref<UIView>& barTitleView() const { return bar_->titleView(); }
  void setBarTitleView(const Ref<UIView>& view) { bar_->setTitleView(view); }
  const Ref<UIView>& leftItemView() const { return bar_->leftView(); }
  void setLeftItemView(const Ref<UIView>& view) { bar_->setLeftView(view); }
  const Ref<UIView>& rightItemView() const { return bar_->rightView(); }
  void setRightItemView(const Ref<UIView>& view) { bar_->setRightView(view); }
  // Builds the left item of a kind (1-4); any other kind clears it.
  void setLeftItem(LXBarViewControllerLeftItem kind);
  // Lasts until the next layout pass, which recolours the content view.
  void setContentViewBackgroundColor(Ref<UIColor> color);

  // Takes this controller away, animated: popped when pushed onto a stack
  // over another, else dismissed. Back and Close do the same.
  void lx_back();
  void lx_close();

  // Recolours the bar and the content view for lx_style; at every layout pass.
  // Overrides call the base.
  virtual void updateAppearance();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;

  Ref<UIView> alertBarTopBarView() override { return bar_; }
  Ref<NSObject> objectValueForKey(const std::string& key) const override;

 private:
  Ref<LXBarView> bar_;
  Ref<UIView> contentView_;
  bool containsStatusBar_ = true;
  double barHeight_ = 44;
};
