/*
 * Builds the blue selection menu on the popover base: its class-wide look, its content view and
 * the route of a tap from an item button to the delegate. Creation has a fixed order: construct,
 * load the content view, then wire the buttons that view holds. Mode and auxiliary items are not
 * stored here but read from and written to the content view, so there is no second copy to keep in
 * step.
 */
#include "reader/navigation/LXReaderSelectionMenu.h"

#include <mutex>

#include "platform/uikit/UIAppearance.h"
#include "reader/navigation/_LXReaderSelectionMenuContentView.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXReaderSelectionMenuAuxiliaryItem> LXReaderSelectionMenuAuxiliaryItem::initWithItemType(
    LXReaderSelectionMenuAuxiliaryItemType type, std::string textualRepresentation) {
  return std::make_shared<LXReaderSelectionMenuAuxiliaryItem>(type, std::move(textualRepresentation));
}

Ref<LXReaderSelectionMenu> LXReaderSelectionMenu::sharedMenu() {
  static const Ref<LXReaderSelectionMenu> shared = create();
  return shared;
}

Ref<LXReaderSelectionMenu> LXReaderSelectionMenu::create() {
  Ref<LXReaderSelectionMenu> menu = make<LXReaderSelectionMenu>();
  // Has to follow make(), which loads the content view; before that menuContentView() would
  // dereference null.
  menu->wireItemButtons();
  return menu;
}

LXReaderSelectionMenu::LXReaderSelectionMenu() {
  registerAppearanceDefaults();
  setUserInteractionEnabled(true);
}

void LXReaderSelectionMenu::registerAppearanceDefaults() {
  static std::once_flag once;
  // Runs for the first menu only; later constructions find the flag set. These are defaults, so a
  // value set on one menu still wins.
  std::call_once(once, [] {
    UIAppearance<LXReaderSelectionMenu>::appearance()
        .set("backgroundColor", &LXReaderSelectionMenu::setBackgroundColor, zk_blueColor())
        .set("roundedCorners", &LXReaderPopover::setRoundedCorners, ~uint64_t{0})
        .set("cornerRadius", &LXReaderPopover::setCornerRadius, 4.0)
        .set("shadowColor", &LXReaderPopover::setShadowColor, UIColor::colorWithWhite(0, 0.35))
        .set("shadowRadius", &LXReaderPopover::setShadowRadius, 6.0)
        .set("shadowOffset", &LXReaderPopover::setShadowOffset, CGSizeZero);
  });
}

Ref<UIView> LXReaderSelectionMenu::makeContentView() { return _LXReaderSelectionMenuContentView::create(CGRectZero); }

_LXReaderSelectionMenuContentView& LXReaderSelectionMenu::menuContentView() const {
  // The unchecked cast relies on makeContentView: an override in a subclass must still answer a
  // view of this type.
  return static_cast<_LXReaderSelectionMenuContentView&>(*contentView());
}

// Every item button is wired, also the one the current mode leaves out.
void LXReaderSelectionMenu::wireItemButtons() {
  for (const auto& button : menuContentView().itemButtons()) {
    // The closure gets the menu as its receiver and does not capture it, so the buttons it owns do
    // not keep it alive.
    button->addTarget(selfAs<UIResponder>(), "_handleMenuItemButton:withEvent:",
                      [](UIResponder& receiver, NSObject* sender, UIEvent* event) {
                        auto* button = dynamic_cast<LXReaderButton*>(sender);
                        if (button) static_cast<LXReaderSelectionMenu&>(receiver).handleMenuItemButton(*button, event);
                      });
  }
}

void LXReaderSelectionMenu::handleMenuItemButton(LXReaderButton& button, UIEvent* event) {
  // A button of another class, or a delegate that is gone, ends the tap here without a report.
  auto* item = dynamic_cast<_LXReaderSelectionMenuItemButton*>(&button);
  Ref<LXReaderSelectionMenuDelegate> delegate = menuDelegate();
  if (item && delegate) delegate->readerSelectionMenuDidSelectItemWithType(*this, item->itemType(), button, event);
}

Ref<LXReaderSelectionMenuDelegate> LXReaderSelectionMenu::menuDelegate() const {
  // The base class accepts other popover delegates too; one that does not handle menu taps counts
  // as no delegate.
  return std::dynamic_pointer_cast<LXReaderSelectionMenuDelegate>(delegate().lock());
}

LXReaderSelectionMenuMode LXReaderSelectionMenu::mode() const { return menuContentView().mode(); }

void LXReaderSelectionMenu::setMode(LXReaderSelectionMenuMode mode) { menuContentView().setMode(mode); }

const std::optional<LXReaderSelectionMenuAuxiliaryItems>& LXReaderSelectionMenu::auxiliaryItems() const {
  return menuContentView().auxiliaryItems();
}

void LXReaderSelectionMenu::setAuxiliaryItems(std::optional<LXReaderSelectionMenuAuxiliaryItems> items) {
  menuContentView().setAuxiliaryItems(std::move(items));
}
