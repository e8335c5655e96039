#pragma once

#include <map>

#include "platform/uikit/UIButton.h"

// Icon mode flags, combinable.
inline constexpr uint64_t LXIconButtonIconModeCentered = 1;  // centred; left and top insets offset it
inline constexpr uint64_t LXIconButtonIconModeFitted = 2;    // scaled into the inset box, aspect kept

// A button with a separately laid out icon: one icon and one icon tint per
// control state (a state without its own falls back to the normal one),
// placed at its natural size or fitted, at the insets' corner or centred,
// optionally with the title beside it, and a touch area that insets may widen
// or narrow.
class LXIconButton : public UIButton {
 public:
  static Ref<LXIconButton> create(CGRect frame = CGRectZero);
  explicit LXIconButton(CGRect frame);

  // The icon shown now; setting it shows it and stores it for the normal state.
  Ref<UIImage> icon() const { return iconView_->image(); }
  void setIcon(const Ref<UIImage>& icon);
  // nullptr removes the state's entry.
  void setIcon(const Ref<UIImage>& icon, uint64_t state);
  Ref<UIImage> iconForState(uint64_t state) const;
  // The icon view's tint now; setting stores it for the normal state.
  Ref<UIColor> iconColor() const { return iconView_->tintColor(); }
  void setIconColor(const Ref<UIColor>& color) { setIconColor(color, UIControlStateNormal); }
  void setIconColor(const Ref<UIColor>& color, uint64_t state);
  // The state's colour, else the normal one, else nullptr.
  Ref<UIColor> iconColorForState(uint64_t state) const;

  uint64_t iconMode() const { return iconMode_; }
  void setIconMode(uint64_t mode) { iconMode_ = mode; }
  // 0 places the title beside a centred icon; other values leave the title insets alone.
  uint64_t titleMode() const { return titleMode_; }
  void setTitleMode(uint64_t mode) { titleMode_ = mode; }
  // A NaN top centres the icon vertically at its natural height.
  UIEdgeInsets iconInsets() const { return iconInsets_; }
  void setIconInsets(UIEdgeInsets insets);
  // Negative insets widen the touch area beyond the bounds.
  UIEdgeInsets hitTestInsets() const { return hitTestInsets_; }
  void setHitTestInsets(UIEdgeInsets insets) { hitTestInsets_ = insets; }
  Ref<UIFont> titleFont() const { return titleLabel()->font(); }
  void setTitleFont(const Ref<UIFont>& font) { titleLabel()->setFont(font); }
  const Ref<UIImageView>& iconView() const { return iconView_; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  // The button itself or nothing: never a subview.
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  // The bounds inset by the hit-test insets, so that a tap taken outside the
  // bounds also ends inside the button.
  bool pointInside(CGPoint point, UIEvent* event) const override;
  void layoutSubviews() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  std::string className() const override { return "LXIconButton"; }

 protected:
  void installIconView();
  // For the bar buttons: the named image as a template icon of the normal
  // state in the colour.
  void setNormalTemplateIcon(const std::string& name, const Ref<UIColor>& color);
  // A circle of the large button length over `background` at alpha 0.95 (its
  // highlighted variant while pressed) with a one-pixel border; or no frame.
  void applyRoundFrame(const Ref<UIColor>& background, const Ref<UIColor>& border);
  void removeRoundFrame();

 private:
  void controlStateDidChange();

  Ref<UIImageView> iconView_;
  std::map<uint64_t, Ref<UIImage>> iconMap_;
  std::map<uint64_t, Ref<UIColor>> iconColorMap_;
  uint64_t iconMode_ = 0;
  uint64_t titleMode_ = 0;
  UIEdgeInsets iconInsets_{};
  UIEdgeInsets hitTestInsets_{};
};
