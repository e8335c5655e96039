/*
 * Turns attributed text into one typeset page and has the view's layer render it. A change of
 * text, line limit or inset drops the cached engine and calls display(), which gets a new one
 * through layoutEngine() and renders its page 0. The plain-text setters join the same path by
 * storing a setting and rebuilding the attributed string. Measuring uses a separate engine that is
 * not cached, so sizeThatFits() leaves the displayed layout alone. Code that changes anything the
 * layout depends on must clear the cache before display().
 */
#include "vxkit/VXLabel.h"

#include "platform/uikit/NSShadow.h"
#include "platform/uikit/UIScreen.h"
#include "vxkit/VXAttributedStringBridge.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXParagraphStyle.h"

VXLabel::VXLabel(CGRect frame) : UIView(frame, VXCALayer::layer()) {}

void VXLabel::setAttributedText(const Ref<NSAttributedString>& text) {
  // Compares pointers, not contents: an equal string in another object is laid out again.
  if (text == attributedText_) return;
  // A mutable string could be edited by its owner after this call, and neither the cached engine
  // nor the pointer test would notice, so it is copied.
  if (text && std::dynamic_pointer_cast<NSMutableAttributedString>(text)) {
    attributedText_ = std::make_shared<NSAttributedString>(*text);
  } else {
    attributedText_ = text;
  }
  layoutEngine_ = nullptr;
  updateShadow();
  display();
}

void VXLabel::setNumberOfLines(uint64_t lines) {
  if (lines == numberOfLines_) return;
  numberOfLines_ = lines;
  layoutEngine_ = nullptr;
  display();
}

void VXLabel::setTextInset(UIEdgeInsets inset) {
  if (inset == textInset_) return;
  textInset_ = inset;
  layoutEngine_ = nullptr;
  display();
}

void VXLabel::layoutSubviews() {
  UIView::layoutSubviews();
  // A pass that leaves the text area's size alone keeps the engine, even if the origin moved; with
  // no engine cached, layout is tried again.
  if (layoutEngine_ && layoutEngine_->constrainedSize() == textBounds().size) return;
  layoutEngine_ = nullptr;
  display();
}

UIEdgeInsets VXLabel::effectiveTextInset() const {
  return {textInset_.top + 2, textInset_.left, textInset_.bottom + 1, textInset_.right};
}

CGRect VXLabel::textBounds() const {
  const CGRect b = bounds();
  if (b == CGRectZero) return CGRectZero;
  // With no inset set, bounds of 100 by 50 at the origin give a text area at (0, 2) of 100 by 47.
  const UIEdgeInsets inset = effectiveTextInset();
  return {b.origin.x + inset.left, b.origin.y + inset.top, b.size.width - inset.right - inset.left,
          b.size.height - inset.bottom - inset.top};
}

// A sign of 1 takes the inset off and -1 adds it back. A zero size stays zero both ways, so it
// never becomes a size made of inset alone.
CGSize VXLabel::insetSize(CGSize size, double sign) const {
  if (size == CGSizeZero) return CGSizeZero;
  const UIEdgeInsets inset = effectiveTextInset();
  return {size.width - sign * (inset.left + inset.right), size.height - sign * (inset.top + inset.bottom)};
}

Ref<VXLayoutEngine> VXLabel::layoutEngine() {
  // A failed attempt leaves the cache null, so the next call tries again.
  if (!layoutEngine_) layoutEngine_ = layoutEngineWithConstrainedSize(textBounds().size);
  return layoutEngine_;
}

Ref<VXLayoutEngine> VXLabel::layoutEngineWithConstrainedSize(CGSize size) const {
  if (!attributedText_ || attributedText_->length() == 0 || size == CGSizeZero) return nullptr;
  // A label too small for its inset has no room for text at all.
  if (size.width <= 0 || size.height <= 0) return nullptr;
  NSAttributedString& text = *attributedText_;
  Ref<VXEntity> entity = vx_entity(text);
  Ref<VXStyleSheet> styleSheet = vx_styleSheet(text);
  if (!entity || !styleSheet) {
    VXLog("Failed to build underlying bridge cache.");
    return nullptr;
  }
  Ref<VXLayoutEngine> engine = VXLayoutEngine::layoutEngineWithEntity(entity, styleSheet, size);
  if (!engine) {
    VXLog("Failed to create underlying layout engine.");
    return nullptr;
  }
  // Options go in before layout(); with pagination off, anything but exactly one page counts as a
  // failure.
  engine->setAllowsPagination(false);
  engine->setMaxNumberOfLines(numberOfLines_);
  if (!engine->layout() || engine->numberOfPages() != 1) {
    VXLog("Failed to layout.");
    return nullptr;
  }
  return engine;
}

void VXLabel::display() {
  Ref<VXLayoutEngine> engine = layoutEngine();
  if (!engine) return;
  Ref<VXPage> page = engine->pageAtIndex(0);
  if (!page) {
    VXLog("Failed to create page.");
    return;
  }
  const UIEdgeInsets inset = effectiveTextInset();
  // The offset pairs left with bottom, not with top as textBounds() does: with no inset set it is
  // (0, 1).
  textLayer().renderPage(page, {inset.left, inset.bottom}, nullptr, nullptr);
}

void VXLabel::updateShadow() {
  Ref<NSShadow> shadow;
  if (attributedText_ && attributedText_->length() > 0) {
    NSRange effective;
    const NSRange all{0, attributedText_->length()};
    const NSAttributeValue* value = attributedText_->attributeAtIndex(NSShadowAttributeName, 0, &effective, all);
    // The layer takes one shadow for the whole text, so the attribute must span all of it: on 10
    // characters, a shadow on the first 6 is ignored and the layer's shadow is cleared.
    if (value != nullptr && effective == all) {
      if (const Ref<NSObject>* object = std::get_if<Ref<NSObject>>(value)) {
        shadow = std::dynamic_pointer_cast<NSShadow>(*object);
      }
    }
  }
  textLayer().setTextShadow(shadow);
}

CGSize VXLabel::sizeThatFits(CGSize size) const {
  Ref<VXLayoutEngine> engine = layoutEngineWithConstrainedSize(insetSize(size, 1));
  if (!engine) return CGSizeZero;
  Ref<VXPage> page = engine->pageAtIndex(0);
  if (!page) {
    VXLog("Failed to create page.");
    return CGSizeZero;
  }
  const CGSize pageSize = page->size();
  // The spare 2 points are added before the inset. With no inset set, an 80 by 20 page gives 82 by
  // 22, then 82 by 25; as bounds, that leaves 82 by 22 for the text.
  return insetSize({pageSize.width + 2, pageSize.height + 2}, -1);
}

void VXLabel::sizeToFit() {
  CGSize room = bounds().size;
  if (bounds() == CGRectZero) {
    Ref<UIView> parent = superview();
    room = parent != nullptr && parent->bounds() != CGRectZero ? parent->bounds().size
                                                              : UIScreen::mainScreen()->bounds().size;
  }
  const CGSize fitting = sizeThatFits(room);
  // Zero means nothing could be laid out, so the frame is kept instead of collapsing.
  if (fitting == CGSizeZero) return;
  setFrame({frame().origin, fitting});
}

// --- Plain text -----------------------------------------------------------------

NSAttributes VXTextConvenienceAttributes(const VXTextConvenienceState& state, bool withShadowAndLineBreak) {
  NSAttributes attributes;
  if (state.font) attributes[VXFontAttributeName] = state.font;
  if (state.textColor) attributes[VXForegroundColorAttributeName] = state.textColor;
  if (withShadowAndLineBreak && state.shadowColor) {
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->shadowColor = state.shadowColor;
    shadow->shadowBlurRadius = state.shadowRadius;
    shadow->shadowOffset = state.shadowOffset;
    // Stored as a plain object reference because updateShadow() looks for that alternative before
    // casting.
    attributes[NSShadowAttributeName] = Ref<NSObject>(shadow);
  }
  Ref<VXMutableParagraphStyle> paragraph = VXMutableParagraphStyle::defaultParagraphStyle();
  switch (state.textAlignment) {
    case NSTextAlignmentCenter:
      paragraph->setTextAlignment(VXTextAlignmentCenter);
      break;
    case NSTextAlignmentRight:
      paragraph->setTextAlignment(VXTextAlignmentRight);
      break;
    case NSTextAlignmentJustified:
      paragraph->setTextAlignment(VXTextAlignmentJustified);
      break;
    default:
      paragraph->setTextAlignment(VXTextAlignmentLeft);
  }
  if (withShadowAndLineBreak) {
    // Tail truncation is the one mode carried over; the others become word wrapping.
    paragraph->setLineBreakMode(state.lineBreakMode == NSLineBreakByTruncatingTail ? VXLineBreakModeTruncatingTail
                                                                                    : VXLineBreakModeWordWrapping);
  }
  attributes[VXParagraphStyleAttributeName] = Ref<NSObject>(paragraph);
  return attributes;
}

std::optional<std::string> VXLabel::text() const {
  if (!attributedText_) return std::nullopt;
  return attributedText_->string();
}

void VXLabel::setText(const std::optional<std::string>& text) {
  if (!text) {
    setAttributedText(nullptr);
    return;
  }
  setAttributedText(NSAttributedString::create(*text, VXTextConvenienceAttributes(convenience_, true)));
}

// With no text the font is just stored for the next setText(). With text, the rebuild gives the
// whole string the stored settings, replacing attributes set through setAttributedText(); the
// setters below work alike.
void VXLabel::setFont(Ref<NSObject> font) {
  convenience_.font = std::move(font);
  rebuildAttributedText();
}

void VXLabel::setTextColor(Ref<NSObject> color) {
  convenience_.textColor = std::move(color);
  rebuildAttributedText();
}

void VXLabel::setTextAlignment(NSTextAlignment alignment) {
  convenience_.textAlignment = alignment;
  rebuildAttributedText();
}

void VXLabel::setLineBreakMode(NSLineBreakMode mode) {
  convenience_.lineBreakMode = mode;
  rebuildAttributedText();
}

void VXLabel::setShadowColor(Ref<UIColor> color) {
  convenience_.shadowColor = std::move(color);
  rebuildAttributedText();
}

void VXLabel::setShadowRadius(double radius) {
  convenience_.shadowRadius = radius;
  rebuildAttributedText();
}

void VXLabel::setShadowOffset(CGSize offset) {
  convenience_.shadowOffset = offset;
  rebuildAttributedText();
}
