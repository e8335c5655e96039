#pragma once

#include <variant>
#include <vector>

#include "platform/uikit/UIView.h"

// One separator colour: a kit colour or a plain graphics colour.
using ZKSeparatorColor = std::variant<Ref<UIColor>, CGColor>;

// One or more parallel lines side by side, each in its own colour, one point or
// one device pixel thick. Across its lines it asks for exactly their total
// thickness (required priorities); along them it takes what it is given.
class ZKSeparatorView : public UIView {
 public:
  static Ref<ZKSeparatorView> create(CGRect frame = CGRectZero);
  explicit ZKSeparatorView(CGRect frame);

  // 0: horizontal lines, one below the other; 1: vertical lines, left to right.
  uint64_t separatorAxis() const { return separatorAxis_; }
  void setSeparatorAxis(uint64_t axis);
  // 0: one point; 1: one pixel of the window's screen.
  uint64_t separatorSizeClass() const { return separatorSizeClass_; }
  void setSeparatorSizeClass(uint64_t sizeClass);
  // One colour a line, the top or left one first; empty draws nothing.
  const std::vector<ZKSeparatorColor>& separatorColors() const { return separatorColors_; }
  void setSeparatorColors(std::vector<ZKSeparatorColor> colors);

  CGSize intrinsicContentSize() const override;
  // The intrinsic size, with the offered size along the lines.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  // The new window's screen may have another scale.
  void didMoveToWindow() override;
  std::string className() const override { return "ZKSeparatorView"; }

 private:
  void updateContentHuggingAndCompressionResistancePriority();
  size_t numberOfSeparators() const { return separatorColors_.size(); }
  double separatorThickness() const;

  uint64_t separatorAxis_ = 0;
  uint64_t separatorSizeClass_ = 0;
  std::vector<ZKSeparatorColor> separatorColors_;
};
