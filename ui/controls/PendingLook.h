#pragma once
// Stand-in until the look library lands; removed at the merge.
#include "platform/uikit/UIColor.h"
inline Ref<UIColor> zk_highlightedColor(const Ref<UIColor>& c) {
  double h, s, b, a;
  c->getHue(&h, &s, &b, &a);
  return UIColor::colorWithHue(h, s, b * 0.85, a);
}
