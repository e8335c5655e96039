#pragma once

#include <cstdint>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class LXReaderAlertView;
class LXReaderButton;
class ZKSeparatorView;

// Told of taps on the bar; both optional.
class LXReaderAlertViewDelegate {
 public:
  virtual ~LXReaderAlertViewDelegate() = default;
  virtual void readerAlertViewDidClickDismissButton(LXReaderAlertView& /*view*/) {}
  virtual void readerAlertViewDidClick(LXReaderAlertView& /*view*/) {}
};

// The image of the bar: no size without an image, so an absent one takes no room.
class _LXReaderAlertViewImageView : public UIImageView {
 public:
  using UIImageView::UIImageView;
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "_LXReaderAlertViewImageView"; }
};

using LXReaderAlertViewStyle = uint64_t;
enum : LXReaderAlertViewStyle {
  LXReaderAlertViewStyleGreen = 0,
  LXReaderAlertViewStyleLight = 1,
  LXReaderAlertViewStyleDark = 2,
};

using LXReaderAlertViewOptions = uint64_t;
enum : LXReaderAlertViewOptions {
  // The separator and the dismiss button are shown.
  LXReaderAlertViewOptionShowsDismissButton = 1,
  // Stored for the presenter; taps are reported whatever its value.
  LXReaderAlertViewOptionClickable = 2,
  // The style's colour at full strength: for a bar that stands over text,
  // which would show through the usual slight transparency.
  LXReaderAlertViewOptionOpaque = 4,
};

// The app-wide alert bar: a pill with an optional image, a title of any number
// of lines and, behind a thin separator, a small dismiss button. It darkens
// while touched and reports taps to its delegate. Its presenter's constraints
// and the title size it: 7 points above and below the text. Main thread only.
class LXReaderAlertView : public UIView {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static Ref<LXReaderAlertView> create(CGRect frame = CGRectZero) { return make<LXReaderAlertView>(frame); }
  LXReaderAlertView(Token, CGRect frame);

  // 0 green, 1 light, 2 dark; another value stops the process at the next
  // colour update.
  LXReaderAlertViewStyle style() const { return style_; }
  void setStyle(LXReaderAlertViewStyle style);
  LXReaderAlertViewOptions options() const { return options_; }
  void setOptions(LXReaderAlertViewOptions options);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  Ref<UIImage> image() const { return imageView_->image(); }
  void setImage(Ref<UIImage> image);
  std::string title() const { return titleLabel_->text(); }
  void setTitle(const std::string& title);
  NSTextAlignment titleTextAlignment() const { return titleLabel_->textAlignment(); }
  void setTitleTextAlignment(NSTextAlignment alignment) { titleLabel_->setTextAlignment(alignment); }

  Ref<LXReaderAlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderAlertViewDelegate>& delegate) { delegate_ = delegate; }

  // The colours of the style table; subclasses may give others.
  virtual Ref<UIColor> backgroundColorForStyle(LXReaderAlertViewStyle style, bool highlighted) const;
  virtual Ref<UIColor> foregroundColorForStyle(LXReaderAlertViewStyle style, bool highlighted) const;

  const Ref<_LXReaderAlertViewImageView>& imageView() const { return imageView_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<ZKSeparatorView>& verticalSeparator() const { return verticalSeparator_; }
  const Ref<LXReaderButton>& dismissButton() const { return dismissButton_; }

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  std::string className() const override { return "LXReaderAlertView"; }

 protected:
  template <class V>
  static Ref<V> make(CGRect frame) {
    Ref<V> view = std::make_shared<V>(Token{}, frame);
    view->build();
    return view;
  }

 private:
  void build();
  void updateStyle();
  void updateOptions();
  void dismissButtonDidClick();

  Ref<_LXReaderAlertViewImageView> imageView_;
  Ref<UILabel> titleLabel_;
  Ref<ZKSeparatorView> verticalSeparator_;
  Ref<LXReaderButton> dismissButton_;
  bool highlighted_ = false;
  LXReaderAlertViewStyle style_ = 0;
  LXReaderAlertViewOptions options_ = 0;
  Weak<LXReaderAlertViewDelegate> delegate_;
};
