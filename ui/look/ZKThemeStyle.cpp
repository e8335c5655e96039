#include "ui/look/ZKThemeStyle.h"

#include <vector>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIView.h"
#include "ui/ZKSideTable.h"

namespace {

// 0 stands for "absent" in both fields: an own style of 0 is never stored and
// an effective style is never 0.
struct ThemeStyleEntry {
  ZKThemeStyle own = ZKThemeStyleDefault;
  ZKThemeStyle cache = ZKThemeStyleDefault;
};

ZKSideTable<ThemeStyleEntry>& styleTable() {
  static auto* table = new ZKSideTable<ThemeStyleEntry>;  // never destroyed: views may die during exit
  return *table;
}

ThemeStyleEntry entryOf(const UIView& view) {
  return styleTable().read(view, ThemeStyleEntry{}, [](const ThemeStyleEntry& e) { return e; });
}

void setCache(UIView& view, ZKThemeStyle style) {
  styleTable().with(view, [&](ThemeStyleEntry& e) { e.cache = style; });
}

void dropCache(UIView& view) {
  if (entryOf(view).cache == ZKThemeStyleDefault) return;
  setCache(view, ZKThemeStyleDefault);
}

void sendDidChange(UIView& view) {
  if (auto* observing = dynamic_cast<ZKThemeStyleObserving*>(&view)) observing->zk_themeStyleDidChange();
}

}  // namespace

ZKThemeStyle zk_ownThemeStyle(const UIView& view) { return entryOf(view).own; }

ZKThemeStyle zk_themeStyle(UIView& view) {
  requireMainThread("zk_themeStyle");
  // Up to the nearest view that knows its style, then every view on the way
  // takes it; a loop rather than recursion, for trees of any depth.
  std::vector<UIView*> uncached;
  ZKThemeStyle found = ZKThemeStyleDefault;
  for (UIView* v = &view; v;) {
    ThemeStyleEntry e = entryOf(*v);
    if (e.own != ZKThemeStyleDefault) {
      found = e.own;
      break;
    }
    if (e.cache != ZKThemeStyleDefault) {
      found = e.cache;
      break;
    }
    uncached.push_back(v);
    Ref<UIView> superview = v->superview();
    v = superview.get();  // held by its own superview or owner while we walk
  }
  if (found == ZKThemeStyleDefault) found = ZKThemeStyleLight;
  for (UIView* v : uncached) setCache(*v, found);
  return found;
}

void zk_setThemeStyle(UIView& view, ZKThemeStyle style) {
  requireMainThread("zk_setThemeStyle");
  if (entryOf(view).own == style) return;
  styleTable().with(view, [&](ThemeStyleEntry& e) { e.own = style; });
  zk_invalidateThemeStyle(view);
}

void zk_invalidateThemeStyle(UIView& view) {
  // Post-order without recursion. Each level works on a copy of its subviews,
  // so a hook that rearranges views does not pull the ground from under the walk.
  struct Level {
    UIView* view;
    Ref<UIView> keep;  // empty for the starting view, which the caller holds
    std::vector<Ref<UIView>> subviews;
    size_t remaining;
  };
  std::vector<Level> stack;
  auto enter = [&](UIView* v, Ref<UIView> keep) {
    dropCache(*v);
    std::vector<Ref<UIView>> subviews = v->subviews();
    size_t count = subviews.size();
    stack.push_back({v, std::move(keep), std::move(subviews), count});
  };
  enter(&view, nullptr);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.remaining > 0) {
      Ref<UIView> child = level.subviews[--level.remaining];
      if (entryOf(*child).own != ZKThemeStyleDefault) continue;
      UIView* raw = child.get();
      enter(raw, std::move(child));
      continue;
    }
    UIView* done = level.view;
    Ref<UIView> keep = std::move(level.keep);
    stack.pop_back();
    sendDidChange(*done);
  }
}

void zk_themeStyleDidMoveToSuperview(UIView& view, const std::function<void()>& original) {
  if (entryOf(view).own == ZKThemeStyleDefault) zk_invalidateThemeStyle(view);
  original();
}
