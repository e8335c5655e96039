#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class NSLayoutDimension;
class NSLayoutXAxisAnchor;
class NSLayoutYAxisAnchor;
class UIView;

// An invisible rectangle that takes part in layout like a view, for spacing
// and aligning views without adding views. It belongs to the view it was added
// to (UIView::addLayoutGuide) and is placed in that view's coordinates.
class UILayoutGuide : public NSObject {
 public:
  static Ref<UILayoutGuide> create() { return std::make_shared<UILayoutGuide>(); }

  // The view it was added to, or nullptr.
  Ref<UIView> owningView() const { return owningView_.lock(); }
  // Set by UIView::addLayoutGuide and removeLayoutGuide.
  void setOwningView(const Ref<UIView>& view) { owningView_ = view; }
  // Where the last layout pass put it, in the owning view's bounds.
  CGRect layoutFrame() const { return layoutFrame_; }
  void setLayoutFrame(CGRect frame) { layoutFrame_ = frame; }
  // The frame's height, as controllers' top and bottom guides report it.
  double length() const { return layoutFrame_.size.height; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // Anchors of the guide's edges, centre and size (NSLayoutAnchor.h).
  Ref<NSLayoutXAxisAnchor> leftAnchor() const;
  Ref<NSLayoutXAxisAnchor> rightAnchor() const;
  Ref<NSLayoutXAxisAnchor> leadingAnchor() const;
  Ref<NSLayoutXAxisAnchor> trailingAnchor() const;
  Ref<NSLayoutXAxisAnchor> centerXAnchor() const;
  Ref<NSLayoutYAxisAnchor> topAnchor() const;
  Ref<NSLayoutYAxisAnchor> bottomAnchor() const;
  Ref<NSLayoutYAxisAnchor> centerYAnchor() const;
  Ref<NSLayoutDimension> widthAnchor() const;
  Ref<NSLayoutDimension> heightAnchor() const;

 private:
  Weak<UIView> owningView_;
  CGRect layoutFrame_ = CGRectZero;
  std::string identifier_;
};
