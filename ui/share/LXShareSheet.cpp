#include "ui/share/LXShareSheet.h"

Ref<ZKActivityViewController> LXShowShareSheet(const Ref<LXActivityItemSource>& item, ZKThemeStyle style, CGRect rect,
                                               const Ref<UIView>& view, UIViewController& presenter,
                                               const LXPresentShareSheet& present) {
  item->setThemeStyle(style);
  Ref<ZKActivityViewController> sheet = ZKActivityViewController::create({item});
  sheet->setThemeStyle(style);
  if (const Ref<UIPopoverController>& popover = sheet->popoverController()) {
    sheet->setActivityPresenter(presenter.selfAs<UIViewController>());
    popover->presentPopoverFromRect(rect, view, UIPopoverArrowDirectionAny, true);
  } else if (present) {
    present(sheet);
  } else {
    presenter.presentViewController(sheet, true);
  }
  return sheet;
}
