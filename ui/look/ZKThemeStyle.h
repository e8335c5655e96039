#pragma once

#include <cstdint>
#include <functional>

class UIView;

// A view's light or dark look. A view either carries a style of its own or
// inherits its superview's; a root without one is light.
using ZKThemeStyle = uint64_t;
enum : ZKThemeStyle {
  ZKThemeStyleDefault = 0,  // no own style: inherit
  ZKThemeStyleLight = 1,
  ZKThemeStyleDark = 2,
};

// Mixed into view classes that restyle themselves. The hook arrives after the
// view's effective style may have changed; an override calls the base first,
// then reads zk_themeStyle and treats 2 as dark and every other value as light.
class ZKThemeStyleObserving {
 public:
  virtual ~ZKThemeStyleObserving() = default;
  virtual void zk_themeStyleDidChange() {}
};

// The effective style: the own style when set, else the one inherited (cached
// until the next change above or move). Never 0.
ZKThemeStyle zk_themeStyle(UIView& view);
// Sets the own style; 0 removes it so that the view inherits again. Hooks the
// view and every inheriting view below it, children first, unless nothing was
// stored (0 over none, or the same own style).
void zk_setThemeStyle(UIView& view, ZKThemeStyle style);
// The own style, 0 when none.
ZKThemeStyle zk_ownThemeStyle(const UIView& view);

// Drops the inherited caches of the view and of every inheriting view below it
// and hooks them in post-order (front-most sibling first, the view last); views
// with an own style and everything under them are left alone.
void zk_invalidateThemeStyle(UIView& view);

// The kit's wrapper of every didMoveToSuperview (installed by ZKKitInstall): an
// inheriting view is invalidated first, then `original` runs.
void zk_themeStyleDidMoveToSuperview(UIView& view, const std::function<void()>& original);
