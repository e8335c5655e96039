/*
 * Builds a share sheet for one item and shows it by one of three routes: its popover, the caller's
 * `present`, or `presenter`.
 */
#include "ui/share/LXShareSheet.h"

Ref<ZKActivityViewController> LXShowShareSheet(const Ref<LXActivityItemSource>& item, ZKThemeStyle style, CGRect rect,
                                               const Ref<UIView>& view, UIViewController& presenter,
                                               const LXPresentShareSheet& present, std::optional<std::string> title,
                                               std::optional<std::string> description) {
  item->setThemeStyle(style);
  Ref<ZKActivityViewController> sheet = ZKActivityViewController::create({item}, std::move(title), std::move(description));
  // Nothing is presented in this case, though the item has already taken the style.
  if (!sheet) return nullptr;
  sheet->setThemeStyle(style);
  // The popover comes first: when the sheet has one, `present` is not called even if given.
  if (Ref<UIPopoverController> popover = sheet->popoverController()) {
    popover->presentPopoverFromRect(rect, view, UIPopoverArrowDirectionAny, true);
  } else if (present) {
    present(sheet);
  } else {
    presenter.presentViewController(sheet, true);
  }
  return sheet;
}
