/*
 * Keeps one hosted label as high as its text and the scroll view's content size equal to that
 * label. The setters for text, insets and frame return early on an unchanged value and otherwise
 * end in layoutLabel(), where label frame, content size and starting offset are worked out
 * together. The plain-text setters store their attribute first and then rebuild the attributed
 * text, so they reach the label by the same path.
 */
#include "vxkit/VXTextView.h"

#include <limits>

#include "foundation/ZKDeviceModel.h"

namespace {

// The hosted label; a class of its own so that view dumps tell it apart.
class VXTextViewUnderlyingLabel : public VXLabel {
 public:
  VXTextViewUnderlyingLabel() : VXLabel(CGRectZero) { setNumberOfLines(0); }
  std::string className() const override { return "_VXTextViewUnderlyingLabel"; }
};

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

}  // namespace

Ref<VXTextView> VXTextView::create(CGRect frame) {
  auto view = std::make_shared<VXTextView>(frame);
  view->installLabel();
  return view;
}

// The label is not a subview yet; installLabel() has to follow, as in create().
VXTextView::VXTextView(CGRect frame) : UIScrollView(frame), label_(std::make_shared<VXTextViewUnderlyingLabel>()) {}

VXTextView::VXTextView(CGRect frame, Ref<VXLabel> label) : UIScrollView(frame), label_(std::move(label)) {}

void VXTextView::installLabel() {
  addSubview(label_);
  layoutLabel();
}

void VXTextView::setAttributedText(const Ref<NSAttributedString>& text) {
  if (text == label_->attributedText()) return;
  label_->setAttributedText(text);
  layoutLabel();
}

void VXTextView::setTextInset(UIEdgeInsets inset) {
  if (inset == label_->textInset()) return;
  label_->setTextInset(inset);
  layoutLabel();
}

void VXTextView::setContentInset(UIEdgeInsets inset) {
  if (inset == contentInset()) return;
  UIScrollView::setContentInset(inset);
  layoutLabel();
}

void VXTextView::setFrame(CGRect frame) {
  if (frame == this->frame()) return;
  UIScrollView::setFrame(frame);
  layoutLabel();
}

void VXTextView::layoutLabel() {
  // Without a width there is nothing to measure against; setFrame() with a real width comes back
  // here.
  if (!label_ || bounds().size.width < kEpsilon) return;
  const double width = bounds().size.width - contentInset().left - contentInset().right;
  // The height offered is practically unlimited, so only the width wraps the text: a 320-point
  // view with side insets of 10 measures at 300.
  const double height = label_->sizeThatFits({width, 1000000}).height;
  label_->setFrame({0, 0, width, height});
  setContentSize({width, height});
  // Only a view still at offset 0 is moved, so a scrolled reader keeps the place. With a top inset
  // of 20 the offset becomes -20, and later passes leave it alone.
  if (zk_isSystemVersionAtLeast("8.0") && std::abs(contentOffset().y) < kEpsilon &&
      std::abs(contentInset().top) >= kEpsilon) {
    // The top of the text shows below the inset.
    setContentOffset({contentOffset().x, -contentInset().top});
  }
}

void VXTextView::setText(const std::optional<std::string>& text) {
  if (!text) {
    setAttributedText(nullptr);
    return;
  }
  setAttributedText(NSAttributedString::create(*text, VXTextConvenienceAttributes(convenience_, false)));
}

void VXTextView::setFont(Ref<NSObject> font) {
  convenience_.font = std::move(font);
  rebuildAttributedText();
}

void VXTextView::setTextColor(Ref<NSObject> color) {
  convenience_.textColor = std::move(color);
  rebuildAttributedText();
}

void VXTextView::setTextAlignment(NSTextAlignment alignment) {
  convenience_.textAlignment = alignment;
  rebuildAttributedText();
}
