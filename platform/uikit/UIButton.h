#pragma once

#include <map>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

enum UIButtonType : int64_t {
  UIButtonTypeCustom = 0,
  // Titles take the tint colour unless a state names its own.
  UIButtonTypeSystem = 1,
};

// A control showing an image and a title side by side over a background
// image, each chosen by the control state. A state without an entry shows the
// normal state's. The title label and image view are real subviews, placed by
// the overridable rectangle hooks in `layoutSubviews`.
class UIButton : public UIControl {
 public:
  static Ref<UIButton> create(CGRect frame = CGRectZero);
  static Ref<UIButton> buttonWithType(UIButtonType type);
  explicit UIButton(CGRect frame = CGRectZero);

  UIButtonType buttonType() const { return type_; }

  void setTitle(const std::string& title, uint64_t state);
  void setAttributedTitle(const Ref<NSAttributedString>& title, uint64_t state);
  void setTitleColor(const Ref<UIColor>& color, uint64_t state);
  void setImage(const Ref<UIImage>& image, uint64_t state);
  void setBackgroundImage(const Ref<UIImage>& image, uint64_t state);

  // With the fallback to the normal state; empty or nullptr when neither has one.
  std::string titleForState(uint64_t state) const;
  Ref<NSAttributedString> attributedTitleForState(uint64_t state) const;
  Ref<UIColor> titleColorForState(uint64_t state) const;
  Ref<UIImage> imageForState(uint64_t state) const;
  Ref<UIImage> backgroundImageForState(uint64_t state) const;

  std::string currentTitle() const { return titleForState(state()); }
  Ref<NSAttributedString> currentAttributedTitle() const { return attributedTitleForState(state()); }
  Ref<UIColor> currentTitleColor() const { return titleColorForState(state()); }
  Ref<UIImage> currentImage() const { return imageForState(state()); }
  Ref<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

  UILabel* titleLabel() const { return titleLabel_.get(); }
  UIImageView* imageView() const { return imageView_.get(); }

  // The content rectangle is the bounds inset by the content insets; the title
  // and the image are each aligned inside the content rectangle inset by their
  // own insets, so opposite insets on the two move them apart.
  UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets);

  virtual CGRect backgroundRectForBounds(CGRect bounds) const { return bounds; }
  virtual CGRect contentRectForBounds(CGRect bounds) const;
  virtual CGRect titleRectForContentRect(CGRect contentRect) const;
  virtual CGRect imageRectForContentRect(CGRect contentRect) const;

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) override;
  void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) override;

  // Image and title side by side plus the content insets; at least the
  // background image's size. Title and image insets move, they do not size.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  void tintColorDidChange() override;
  std::string className() const override { return "UIButton"; }

  // Inside the bounds, unless the kit installed its own rule for buttons;
  // subclasses that override this keep their own.
  bool pointInside(CGPoint point, UIEvent* event) const override;
  using PointInsideHook = std::function<bool(const UIButton& button, CGPoint point, UIEvent* event)>;
  // Installs the rule; only the first call counts. Returns whether it did.
  static bool installPointInsideHook(PointInsideHook hook);

 private:
  struct StateContent {
    std::string title;
    bool hasTitle = false;
    Ref<NSAttributedString> attributedTitle;
    Ref<UIColor> titleColor;
    Ref<UIImage> image;
    Ref<UIImage> backgroundImage;
  };

  template <typename Read>
  auto lookUp(uint64_t state, Read read) const -> decltype(read(std::declval<const StateContent&>()));
  // Adds the subviews once the button is owned (a view under construction
  // cannot be a superview).
  void installSubviews();
  // Shows the current state's content and lays the button out again.
  void contentChanged();
  CGSize imageSize(CGSize available) const;
  CGSize titleSize(CGSize available) const;

  UIButtonType type_ = UIButtonTypeCustom;
  std::map<uint64_t, StateContent> content_;
  Ref<UILabel> titleLabel_;
  Ref<UIImageView> imageView_;
  Ref<UIImageView> backgroundView_;
  UIEdgeInsets contentEdgeInsets_{};
  UIEdgeInsets titleEdgeInsets_{};
  UIEdgeInsets imageEdgeInsets_{};
};
