#pragma once

#include <cstdint>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"

class LXIconButton;
class LXWebErrorView;

// A delegate says which buttons it answers; the error view shows just those.
class LXWebErrorViewDelegate {
 public:
  virtual ~LXWebErrorViewDelegate() = default;
  virtual bool respondsToRefreshButton() const { return false; }
  virtual bool respondsToShelfButton() const { return false; }
  virtual void webErrorViewDidSelectRefreshButton(LXWebErrorView& /*errorView*/) {}
  virtual void webErrorViewDidSelectShelfButton(LXWebErrorView& /*errorView*/) {}
};

// The mascot over "try again" and "go to the local shelf", shown when a page
// failed to load. Style 1 is dark, any other light.
class LXWebErrorView : public UIView {
 public:
  static Ref<LXWebErrorView> create(CGRect frame = CGRectZero);
  explicit LXWebErrorView(CGRect frame);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  Weak<LXWebErrorViewDelegate> delegate() const { return delegate_; }
  // The buttons show exactly when the new delegate answers them.
  void setDelegate(Weak<LXWebErrorViewDelegate> delegate);
  // The content is centred in the bounds less these, from the next layout.
  UIEdgeInsets contentInsets() const { return contentInsets_; }
  void setContentInsets(UIEdgeInsets insets) { contentInsets_ = insets; }

  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<LXIconButton>& refreshButton() const { return refreshButton_; }
  const Ref<LXIconButton>& shelfButton() const { return shelfButton_; }

  void didSelectRefreshButton();
  void didSelectShelfButton();

  void layoutSubviews() override;
  std::string className() const override { return "LXWebErrorView"; }

 private:
  void buildButtons();
  void lx_updateAppearance();

  Ref<UIImageView> imageView_;
  Ref<LXIconButton> refreshButton_;
  Ref<LXIconButton> shelfButton_;
  Weak<LXWebErrorViewDelegate> delegate_;
  uint64_t style_ = 0;
  UIEdgeInsets contentInsets_{0, 0, 0, 0};
};
