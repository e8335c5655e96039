#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSObject.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UIView.h"

// Bit mask of placement options.
using LXReaderPopoverLayoutOptions = uint64_t;
// With no room above or below, stay above at full size over the source rect.
inline constexpr LXReaderPopoverLayoutOptions LXReaderPopoverLayoutOptionOverlapsSourceRect = 1;

// No arrow at all (the platform's value for no particular direction).
inline constexpr uint64_t LXReaderPopoverArrowDirectionNone = ~uint64_t{0};

// Subclasses extend it with their own operations and call them themselves.
class LXReaderPopoverDelegate {
 public:
  virtual ~LXReaderPopoverDelegate() = default;
};

// A view with a rounded body and a triangular arrow pointing at a rectangle of
// another view. Presenting adds it to that view's window above everything and
// fades it in; dismissing fades it out and removes it. It places itself above
// or below the source rectangle inside the view's bounds less the layout
// margins and the status bar, and slides its arrow along its edge so that it
// keeps pointing at the source's middle. A base class: subclasses name their
// content view (makeContentView), fill it and set the content size.
//
// Class-wide defaults go through UIAppearance: a subclass's beat the
// popover's, a value set on an instance beats both. Main thread only.
class LXReaderPopover : public UIView {
 public:
  static Ref<LXReaderPopover> create();
  ~LXReaderPopover() override;

  CAShapeLayer& shapeLayer() const { return static_cast<CAShapeLayer&>(*layer()); }
  const Ref<UIView>& contentView() const { return contentView_; }

  Weak<LXReaderPopoverDelegate> delegate() const { return delegate_; }
  void setDelegate(const Ref<LXReaderPopoverDelegate>& delegate) { delegate_ = delegate; }

  LXReaderPopoverLayoutOptions layoutOptions() const { return layoutOptions_; }
  void setLayoutOptions(LXReaderPopoverLayoutOptions options);
  double arrowBase() const { return arrowBase_; }
  void setArrowBase(double base);
  double arrowHeight() const { return arrowHeight_; }
  void setArrowHeight(double height);
  // Shift of the arrow from its edge's middle, negative towards left or top.
  double arrowOffset() const { return arrowOffset_; }
  void setArrowOffset(double offset);
  uint64_t permittedArrowDirections() const { return permittedArrowDirections_; }
  void setPermittedArrowDirections(uint64_t directions);
  uint64_t arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(uint64_t direction);
  uint64_t roundedCorners() const { return roundedCorners_; }
  void setRoundedCorners(uint64_t corners);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  CGSize contentSize() const { return contentSize_; }
  virtual void setContentSize(CGSize size);
  UIEdgeInsets contentInsets() const { return contentInsets_; }
  void setContentInsets(UIEdgeInsets insets);
  // Kept from the source view's edges by placement (not the view's own margins).
  UIEdgeInsets layoutMargins() const { return popoverLayoutMargins_; }
  void setLayoutMargins(UIEdgeInsets margins);

  // Kept in the shape layer.
  Ref<UIColor> backgroundColor() const;
  void setBackgroundColor(Ref<UIColor> color) override;
  Ref<UIColor> borderColor() const;
  void setBorderColor(const Ref<UIColor>& color);
  double borderWidth() const { return shapeLayer().lineWidth(); }
  void setBorderWidth(double width);
  // Nil while the shadow is off; a colour turns it fully on.
  Ref<UIColor> shadowColor() const;
  void setShadowColor(const Ref<UIColor>& color);
  double shadowRadius() const { return layer()->shadowRadius(); }
  void setShadowRadius(double radius);
  CGSize shadowOffset() const { return layer()->shadowOffset(); }
  void setShadowOffset(CGSize offset);

  bool isVisible() const { return superview() != nullptr; }
  // The source rectangle of the last presentation, in that view's coordinates.
  CGRect sourceRect() const { return sourceRect_; }

  // Places the popover at the source rect of the view and fades it in over
  // 0.25 s, whatever `animated` says; the completion runs only when the fade
  // finishes.
  virtual void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated,
                               std::function<void()> completion = nullptr);
  // Fades out and removes a visible popover; nothing (no completion) otherwise.
  virtual void dismissAnimated(bool animated, std::function<void()> completion = nullptr);

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderPopover"; }

  // The usable area for placement in the view's coordinates: its bounds less
  // the margins, never starting above the status bar's bottom edge.
  static CGRect allowableRectInView(const UIView& view, UIEdgeInsets margins);
  static CGRect statusBarFrameInView(const UIView& view);

 protected:
  LXReaderPopover();
  // The content view, made once by loadContentView; subclasses answer their own.
  virtual Ref<UIView> makeContentView();
  // Makes the content view and adds it as the only subview; once.
  void loadContentView();
  // Every subclass's create() runs this after construction.
  template <class T, class... Args>
  static Ref<T> make(Args&&... args) {
    Ref<T> popover(new T(std::forward<Args>(args)...));
    popover->loadContentView();
    return popover;
  }

 private:
  static void registerAppearanceDefaults();
  void checkArrowDirection() const;
  void sizeAndLayoutChanged();
  CGPath outline(CGRect body) const;

  Weak<LXReaderPopoverDelegate> delegate_;
  Ref<UIView> contentView_;
  LXReaderPopoverLayoutOptions layoutOptions_ = 0;
  double arrowBase_ = 0;
  double arrowHeight_ = 0;
  double arrowOffset_ = 0;
  uint64_t permittedArrowDirections_ = 0;
  uint64_t arrowDirection_ = LXReaderPopoverArrowDirectionNone;
  uint64_t roundedCorners_ = 0;
  double cornerRadius_ = 0;
  CGSize contentSize_{};
  UIEdgeInsets contentInsets_{};
  UIEdgeInsets popoverLayoutMargins_{};
  CGRect sourceRect_{};
};
