/*
 * Keeps a style number per controller in a side table, so UIViewController itself needs no field
 * for it; a controller without an entry reads as 0.
 */
#include "ui/controllers/LXViewControllerStyle.h"

#include "platform/uikit/UIViewController.h"
#include "ui/ZKSideTable.h"

namespace {

ZKSideTable<uint64_t>& styles() {
  static ZKSideTable<uint64_t> table;
  return table;
}

}  // namespace

uint64_t lx_style(const UIViewController& controller) {
  return styles().read(controller, uint64_t{0}, [](uint64_t style) { return style; });
}

void set_lx_style(UIViewController& controller, uint64_t style) {
  styles().with(controller, [style](uint64_t& stored) { stored = style; });
}
