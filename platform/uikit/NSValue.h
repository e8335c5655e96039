#pragma once

#include <variant>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIGeometry.h"

// A geometry value boxed as an object, for attribute dictionaries and other
// places that carry objects.
class NSValue : public NSObject {
 public:
  using Content = std::variant<CGPoint, CGSize, CGRect, UIEdgeInsets>;

  explicit NSValue(Content content) : content_(content) {}
  static Ref<NSValue> valueWithCGPoint(CGPoint point) { return std::make_shared<NSValue>(point); }
  static Ref<NSValue> valueWithCGSize(CGSize size) { return std::make_shared<NSValue>(size); }
  static Ref<NSValue> valueWithCGRect(CGRect rect) { return std::make_shared<NSValue>(rect); }
  static Ref<NSValue> valueWithUIEdgeInsets(UIEdgeInsets insets) { return std::make_shared<NSValue>(insets); }

  // The held value, or zero when the value holds another kind.
  CGPoint CGPointValue() const { return valueAs<CGPoint>(); }
  CGSize CGSizeValue() const { return valueAs<CGSize>(); }
  CGRect CGRectValue() const { return valueAs<CGRect>(); }
  UIEdgeInsets UIEdgeInsetsValue() const { return valueAs<UIEdgeInsets>(); }
  const Content& content() const { return content_; }

 private:
  template <class T>
  T valueAs() const {
    const T* held = std::get_if<T>(&content_);
    return held ? *held : T{};
  }

  Content content_;
};
