#pragma once

#include <string>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"

class UISearchBar;

// What a search bar tells and asks its delegate. Not implemented means: allow, ignore.
class UISearchBarDelegate {
 public:
  virtual ~UISearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(UISearchBar&) { return true; }
  virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
  virtual bool searchBarShouldEndEditing(UISearchBar&) { return true; }
  virtual void searchBarTextDidEndEditing(UISearchBar&) {}
  // The user changed the text (typing, deleting, clearing); not sent for setText.
  virtual void textDidChange(UISearchBar&, const std::string& /*searchText*/) {}
  virtual bool shouldChangeTextInRange(UISearchBar&, NSRange /*range*/, const std::string& /*replacement*/) { return true; }
  // Return pressed in the field.
  virtual void searchBarSearchButtonClicked(UISearchBar&) {}
  virtual void searchBarCancelButtonClicked(UISearchBar&) {}
};

enum UISearchBarIcon : int64_t { UISearchBarIconSearch = 0, UISearchBarIconClear = 1 };

// The text field inside a search bar: it reports its editing to the bar first.
class UISearchBarTextField : public UITextField {
 public:
  explicit UISearchBarTextField(UISearchBar* bar) : bar_(bar) {}
  CGRect leftViewRectForBounds(CGRect bounds) const override;
  CGRect textRectForBounds(CGRect bounds) const override;
  CGRect editingRectForBounds(CGRect bounds) const override { return textRectForBounds(bounds); }
  CGRect placeholderRectForBounds(CGRect bounds) const override { return textRectForBounds(bounds); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UISearchBarTextField"; }

 protected:
  friend class UISearchBar;
  bool shouldBeginEditing() override;
  void didBeginEditing() override;
  bool shouldEndEditing() override;
  void didEndEditing() override;
  bool shouldChangeText(NSRange range, const std::string& replacement) override;
  void didChangeText() override;
  bool acceptsNewline() override;

 private:
  UISearchBar* bar_;  // the owner, which outlives its field's use of it
};

// A bar with a rounded search field (a magnifier at its left) and an optional
// Cancel button; scope buttons are not offered.
class UISearchBar : public UIView {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kFieldHeight = 28;
  static constexpr double kMargin = 8;

  static Ref<UISearchBar> create(CGRect frame = CGRectZero);
  explicit UISearchBar(CGRect frame = CGRectZero);

  UISearchBarDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<UISearchBarDelegate>& delegate) { delegate_ = delegate; }
  std::string text() const { return field_->text(); }
  // Programmatic: the delegate hears nothing.
  void setText(const std::string& text) { field_->setText(text); }
  const std::string& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  // The bar's background (light gray unless set).
  Ref<UIColor> barTintColor() const;
  void setBarTintColor(Ref<UIColor> color);
  // Stretched over the whole bar in place of the tint, the field's rounded
  // backdrop included (the image draws it); nullptr returns to the drawn look.
  const Ref<UIImage>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(Ref<UIImage> image);
  // The search icon, the field's left view; nullptr returns to the drawn magnifier.
  Ref<UIImage> imageForSearchBarIcon(UISearchBarIcon icon, uint64_t state) const;
  void setImage(Ref<UIImage> image, UISearchBarIcon icon, uint64_t state);

  const Ref<UISearchBarTextField>& searchField() const { return field_; }
  const Ref<UIButton>& cancelButton() const { return cancel_; }

  bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
  bool resignFirstResponder() override { return field_->resignFirstResponder(); }
  bool isFirstResponder() const { return field_->isFirstResponder(); }

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
  void layoutSubviews() override;
  void tintColorDidChange() override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UISearchBar"; }

 protected:
  // Adds the field, icon, backdrop and button; a subclass's create calls it once made.
  void installSubviews();

 private:
  friend class UISearchBarTextField;
  void cancelTapped();

  Weak<UISearchBarDelegate> delegate_;
  Ref<UISearchBarTextField> field_;
  Ref<UIImageView> icon_;
  Ref<UIImageView> background_;
  Ref<UIImage> backgroundImage_;
  Ref<UIImage> searchImage_;
  Ref<UIButton> cancel_;
  Ref<UIColor> barTint_;
  bool showsCancel_ = false;
};
