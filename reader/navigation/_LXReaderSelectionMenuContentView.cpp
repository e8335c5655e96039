/*
 * Builds the body of the selection menu: a row of item buttons and, below a separator, an optional
 * column of links or a single define button. The item buttons are created once, and the set of
 * attached subviews decides both the measured size and the layout. Changes of mode or auxiliary
 * items attach or detach views, then invalidate the size, which is handed on to the enclosing
 * popover. Taps in the column climb the superviews to the menu and reach its delegate.
 */
#include "reader/navigation/_LXReaderSelectionMenuContentView.h"

#include <cmath>
#include <limits>
#include <map>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "foundation/ZKFatal.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kMetricEpsilon = std::numeric_limits<double>::epsilon();

// The keys join the name "block" with a device suffix. The table is built on first use and lives
// until exit, so references into it stay valid.
const std::map<std::string, LXReaderSelectionMenuMetrics>& metricsTable() {
  static const LXReaderSelectionMenuMetrics small{55, 30, 20, 10, 35, 9, 10};
  static const LXReaderSelectionMenuMetrics large{57, 32, 22, 13, 37, 10, 11};
  static const std::map<std::string, LXReaderSelectionMenuMetrics> table{
      {"block@2x", small},        {"block-568h@2x", small}, {"block-667h@2x", large},
      {"block@3x", large},        {"block~ipad", large},    {"block~ipad@2x", large},
  };
  return table;
}

// The interface face of the style presets, without symbolic traits.
Ref<UIFontDescriptor> titleFontDescriptor() {
  auto traits = LXReaderStylePresets::sharedPresets().fontTraits();
  auto it = traits.find("ui-default");
  // Without this face the result is null, and a button stays untitled until it is given a
  // descriptor.
  if (it == traits.end() || !it->second) return nullptr;
  return it->second->UIFontDescriptorOfSymbolicTrait(LXReaderStyleFontSymbolicTraitRegular);
}

struct ItemLook {
  const char* className;
  const char* titleKey;
  const char* maskImageName;
};

// The type is the index into the array, so the rows must stay in the order of the type values, and
// a new type needs its row at the matching place. A type past the end stops the program.
const ItemLook& itemLook(LXReaderSelectionMenuItemType type) {
  static const ItemLook looks[] = {
      {"_LXReaderSelectionMenuItemUnderlineButton", "Underline", "ic_underline"},
      {"_LXReaderSelectionMenuItemCancelUnderlineButton", "Cancel Underline", "ic_underline_cancel"},
      {"_LXReaderSelectionMenuItemAnnotateButton", "Annotate", "ic_annotation"},
      {"_LXReaderSelectionMenuItemRecommendButton", "Recommend", "ic_share"},
      {"_LXReaderSelectionMenuItemCopyButton", "Copy", "ic_copy"},
      {"_LXReaderSelectionMenuItemErratumButton", "Erratum", "ic_correction"},
  };
  if (type >= std::size(looks)) ZKFatal("Unrecognized menu item type %lu.", (unsigned long)type);
  return looks[type];
}

// Horizontally a button resists both growing and shrinking away from its content width. The low
// vertical hugging lets it stretch to a taller row, while its content is still not squeezed.
void setButtonPriorities(UIView& button) {
  button.setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  button.setContentHuggingPriority(50, UILayoutConstraintAxisVertical);
  button.setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  button.setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
}

}  // namespace

// Falls back to a fixed entry when the device matches none. That key must stay in the table, since
// at() throws for a missing one.
const LXReaderSelectionMenuMetrics& LXReaderSelectionMenuMetrics::current() {
  const LXReaderSelectionMenuMetrics* metrics = zk_deviceSpecificObjectForKey(metricsTable(), "block");
  return metrics ? *metrics : metricsTable().at("block-667h@2x");
}

// --- Item buttons --------------------------------------------------------------

Ref<_LXReaderSelectionMenuItemButton> _LXReaderSelectionMenuItemButton::create(LXReaderSelectionMenuItemType type) {
  // Use this rather than the constructor, which does not install the guide view.
  auto button = std::make_shared<_LXReaderSelectionMenuItemButton>(type, CGRectZero);
  button->installGuideView();
  return button;
}

_LXReaderSelectionMenuItemButton::_LXReaderSelectionMenuItemButton(LXReaderSelectionMenuItemType type, CGRect frame)
    : LXReaderButton(frame), itemType_(type) {
  itemLook(type);  // stops on an unknown type
  setForegroundColor(zk_whiteColor(), UIControlStateNormal);
  setAllowsHighlightedBackgroundColorDeriving(false);
  setMaskImage(UIImage::imageNamed(itemMaskImageName()), UIControlStateNormal);
  setImageLayoutPosition(LXReaderButtonImageLayoutPositionTop);
  setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyCentered);
  // The share icon sits a point to the left in its artwork.
  setImageEdgeInsets({0, type == LXReaderSelectionMenuItemTypeRecommend ? 1.0 : 0.0, 5, 0});
  setButtonPriorities(*this);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // refreshTitle needs both the descriptor and the size, so the title can only appear once the two
  // calls are done.
  setFontDescriptor(titleFontDescriptor());
  setFontSize(LXReaderSelectionMenuMetrics::current().itemTitleSize);
}

std::string _LXReaderSelectionMenuItemButton::itemTitle() const {
  return lx_readerLocalizedString(itemLook(itemType_).titleKey);
}

const char* _LXReaderSelectionMenuItemButton::itemMaskImageName() const { return itemLook(itemType_).maskImageName; }

std::string _LXReaderSelectionMenuItemButton::className() const { return itemLook(itemType_).className; }

void _LXReaderSelectionMenuItemButton::setFontDescriptor(const Ref<UIFontDescriptor>& descriptor) {
  // Compares the pointers: an equal descriptor in another object sets the title again.
  if (descriptor == fontDescriptor_) return;
  fontDescriptor_ = descriptor;
  refreshTitle();
}

void _LXReaderSelectionMenuItemButton::setFontSize(double size) {
  // At sizes around 10 neighbouring doubles lie further apart than this epsilon, so the test skips
  // only an identical size.
  if (std::fabs(size - fontSize_) < kMetricEpsilon) return;
  fontSize_ = size;
  refreshTitle();
}

void _LXReaderSelectionMenuItemButton::refreshTitle() {
  if (!fontDescriptor_ || fontSize_ < kMetricEpsilon) return;
  setTitle(itemTitle(), fontDescriptor_, fontSize_);
}

// --- Auxiliary buttons ---------------------------------------------------------

Ref<_LXReaderSelectionMenuAuxiliaryItemButton> _LXReaderSelectionMenuAuxiliaryItemButton::create() {
  auto button = std::make_shared<_LXReaderSelectionMenuAuxiliaryItemButton>(CGRectZero);
  button->installGuideView();
  return button;
}

_LXReaderSelectionMenuAuxiliaryItemButton::_LXReaderSelectionMenuAuxiliaryItemButton(CGRect frame)
    : LXReaderButton(frame) {
  setForegroundColor(zk_whiteColor(), UIControlStateNormal);
  setAllowsHighlightedBackgroundColorDeriving(false);
  // Links start at the leading edge; the define button replaces this with a centred layout.
  setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyLeading);
  setButtonPriorities(*this);
  // The title is not known yet at this point; setItemTitle brings it later and refreshes with this
  // font.
  setFontDescriptor(titleFontDescriptor());
  setFontSize(LXReaderSelectionMenuMetrics::current().auxiliaryTitleSize);
}

void _LXReaderSelectionMenuAuxiliaryItemButton::setItemTitle(const std::string& title) {
  if (title == itemTitle_) return;
  itemTitle_ = title;
  refreshTitle();
}

void _LXReaderSelectionMenuAuxiliaryItemButton::setFontDescriptor(const Ref<UIFontDescriptor>& descriptor) {
  if (descriptor == fontDescriptor_) return;
  fontDescriptor_ = descriptor;
  refreshTitle();
}

void _LXReaderSelectionMenuAuxiliaryItemButton::setFontSize(double size) {
  if (std::fabs(size - fontSize_) < kMetricEpsilon) return;
  fontSize_ = size;
  refreshTitle();
}

void _LXReaderSelectionMenuAuxiliaryItemButton::refreshTitle() {
  if (!fontDescriptor_ || fontSize_ < kMetricEpsilon) return;
  // The default style is a shared object, so the changes go into a copy.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  // Long links keep their scheme and their end; the menu never widens for them.
  paragraph->lineBreakMode = NSLineBreakByTruncatingMiddle;
  setTitle(itemTitle_, fontDescriptor_, fontSize_, {{NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}});
}

// --- Auxiliary column ----------------------------------------------------------

Ref<_LXReaderSelectionMenuAuxiliaryItemsContainerView> _LXReaderSelectionMenuAuxiliaryItemsContainerView::create() {
  return std::make_shared<_LXReaderSelectionMenuAuxiliaryItemsContainerView>(CGRectZero);
}

// Rebuilds the column from nothing; the first item decides what it holds. A terminology item gives
// one define button and the rest of the list is ignored, while a link gives a button for each link
// of the same kind. No list and an empty list both leave the column without buttons.
void _LXReaderSelectionMenuAuxiliaryItemsContainerView::setAuxiliaryItems(
    const std::optional<LXReaderSelectionMenuAuxiliaryItems>& items) {
  if (items == auxiliaryItems_) return;
  auxiliaryItems_ = items;
  invalidateIntrinsicContentSize();
  // The superview holds the buttons too, so clearing the vector alone would leave the old ones on
  // screen.
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  if (!items || items->empty()) return;

  const Ref<LXReaderSelectionMenuAuxiliaryItem>& first = items->front();
  if (first->itemType() == LXReaderSelectionMenuAuxiliaryItemTypeTerminology) {
    auto button = _LXReaderSelectionMenuAuxiliaryItemButton::create();
    button->setAuxiliaryItem(first);
    button->setItemTitle(lx_readerLocalizedString("Define"));
    button->setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyCentered);
    buttons_.push_back(button);
  } else {
    // Only links of the first one's kind: an e-mail link first hides the web links.
    for (const auto& item : *items) {
      // For a list of mail, web, mail this leaves two mail buttons. It also means that an unknown
      // kind stops the program only when it comes first; further down it is passed over.
      if (item->itemType() != first->itemType()) continue;
      if (item->itemType() != LXReaderSelectionMenuAuxiliaryItemTypeURL &&
          item->itemType() != LXReaderSelectionMenuAuxiliaryItemTypeMailURL) {
        ZKFatal("Unrecognized auxiliary item type %lu.", (unsigned long)item->itemType());
      }
      auto button = _LXReaderSelectionMenuAuxiliaryItemButton::create();
      button->setAuxiliaryItem(item);
      button->setItemTitle(item->textualRepresentation());
      buttons_.push_back(button);
    }
  }
  for (const auto& button : buttons_) {
    // The container is registered as the receiver, which is what makes the static cast in the
    // action valid.
    button->addTarget(selfAs<UIResponder>(), "_didClickButton:withEvent:",
                      [](UIResponder& receiver, NSObject* sender, UIEvent* event) {
                        static_cast<_LXReaderSelectionMenuAuxiliaryItemsContainerView&>(receiver).didClickButton(
                            sender, event);
                      });
    addSubview(button);
  }
}

// The width is whatever the content view last set as preferred; the height is one row per button,
// so it is zero for an empty column.
CGSize _LXReaderSelectionMenuAuxiliaryItemsContainerView::intrinsicContentSize() const {
  return {preferredMaxLayoutWidth_, buttons_.size() * LXReaderSelectionMenuMetrics::current().auxiliaryRowHeight};
}

void _LXReaderSelectionMenuAuxiliaryItemsContainerView::layoutSubviews() {
  const double rowHeight = LXReaderSelectionMenuMetrics::current().auxiliaryRowHeight;
  CGRect bounds = this->bounds();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame(CGRectMake(bounds.origin.x, bounds.origin.y + i * rowHeight, bounds.size.width, rowHeight));
  }
}

// The container keeps no link to the menu and looks for it among its superviews at the time of the
// tap. The tap is dropped if there is no menu or no delegate.
void _LXReaderSelectionMenuAuxiliaryItemsContainerView::didClickButton(NSObject* sender, UIEvent* event) {
  auto* button = dynamic_cast<_LXReaderSelectionMenuAuxiliaryItemButton*>(sender);
  if (!button) return;
  LXReaderSelectionMenu* menu = nullptr;
  // The walk continues to the root, so with nested menus the outermost one is used.
  for (Ref<UIView> view = superview(); view; view = view->superview()) {
    if (auto* found = dynamic_cast<LXReaderSelectionMenu*>(view.get())) menu = found;
  }
  if (!menu) return;
  Ref<LXReaderSelectionMenuDelegate> delegate = menu->menuDelegate();
  if (delegate) delegate->readerSelectionMenuDidSelectAuxiliaryItem(*menu, button->auxiliaryItem(), *button, event);
}

// --- Content view ----------------------------------------------------------------

Ref<_LXReaderSelectionMenuContentView> _LXReaderSelectionMenuContentView::create(CGRect frame) {
  auto view = std::make_shared<_LXReaderSelectionMenuContentView>(frame);
  view->build();
  return view;
}

_LXReaderSelectionMenuContentView::_LXReaderSelectionMenuContentView(CGRect frame) : UIView(frame) {}

void _LXReaderSelectionMenuContentView::build() {
  setUserInteractionEnabled(true);
  setClipsToBounds(true);
  setOpaque(false);
  // Both underline variants are created here, but neither is attached; applyMode puts the one for
  // the current mode in front of the others.
  for (LXReaderSelectionMenuItemType type = 0; type < itemButtons_.size(); ++type)
    itemButtons_[type] = _LXReaderSelectionMenuItemButton::create(type);
  for (auto type : {LXReaderSelectionMenuItemTypeAnnotate, LXReaderSelectionMenuItemTypeRecommend,
                    LXReaderSelectionMenuItemTypeCopy, LXReaderSelectionMenuItemTypeErratum}) {
    addSubview(itemButtons_[type]);
  }
  separator_ = ZKSeparatorView::create(CGRectZero);
  separator_->setSeparatorAxis(0);
  separator_->setSeparatorSizeClass(1);
  separator_->setSeparatorColors({zk_lightBlueColor()});
  container_ = _LXReaderSelectionMenuAuxiliaryItemsContainerView::create();
  // Set only once the buttons, the separator and the container exist, because from here on an
  // invalidation may measure them.
  built_ = true;
  // Called directly because setMode and setAuxiliaryItems return early when the value is
  // unchanged, which would leave the initial state unapplied.
  applyMode();
  applyAuxiliaryItems();
}

void _LXReaderSelectionMenuContentView::setMode(LXReaderSelectionMenuMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  applyMode();
}

// Swaps the two underline buttons so that just one of them is attached. Measuring and layout go by
// the attached subviews, so the swap alone changes the row.
void _LXReaderSelectionMenuContentView::applyMode() {
  Ref<UIView> shown, hidden;
  switch (mode_) {
    case LXReaderSelectionMenuModeUnderline:
      shown = itemButtons_[LXReaderSelectionMenuItemTypeUnderline];
      hidden = itemButtons_[LXReaderSelectionMenuItemTypeCancelUnderline];
      break;
    case LXReaderSelectionMenuModeCancelUnderline:
      shown = itemButtons_[LXReaderSelectionMenuItemTypeCancelUnderline];
      hidden = itemButtons_[LXReaderSelectionMenuItemTypeUnderline];
      break;
    default:
      ZKFatal("Unrecognized menu mode %lu.", (unsigned long)mode_);
  }
  // On the first run this button has no superview yet, and the call then does nothing.
  hidden->removeFromSuperview();
  // First in the row, so that subview order reads as the row does.
  if (shown->superview().get() != this) insertSubviewAtIndex(shown, 0);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void _LXReaderSelectionMenuContentView::setAuxiliaryItems(std::optional<LXReaderSelectionMenuAuxiliaryItems> items) {
  if (items == auxiliaryItems_) return;
  // Distinct item objects never compare equal, so a new list always rebuilds
  // unless both are empty.
  auxiliaryItems_ = std::move(items);
  applyAuxiliaryItems();
}

void _LXReaderSelectionMenuContentView::applyAuxiliaryItems() {
  // The container comes first: its button count determines the height measured by the invalidation
  // at the end.
  container_->setAuxiliaryItems(auxiliaryItems_);
  if (hasAuxiliaryItems()) {
    if (separator_->superview().get() != this) addSubview(separator_);
    if (container_->superview().get() != this) addSubview(container_);
  } else {
    separator_->removeFromSuperview();
    container_->removeFromSuperview();
  }
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

// Reads the row from the subviews rather than from itemButtons_, which leaves out the detached
// underline variant. The subview order is the order on screen; the separator and the column drop
// out at the cast.
std::vector<_LXReaderSelectionMenuItemButton*> _LXReaderSelectionMenuContentView::shownItemButtons() const {
  std::vector<_LXReaderSelectionMenuItemButton*> shown;
  for (const auto& view : subviews()) {
    auto* button = dynamic_cast<_LXReaderSelectionMenuItemButton*>(view.get());
    if (button && !button->isHidden()) shown.push_back(button);
  }
  return shown;
}

// Sums the margins, the button widths and the gaps between them, then rounds up. With a margin of
// 20, a gap of 30 and three buttons 25.3 wide, that is 20 + 75.9 + 60 + 20 = 175.9, so 176. The
// auxiliary items add height only.
CGSize _LXReaderSelectionMenuContentView::intrinsicContentSize() const {
  const auto& metrics = LXReaderSelectionMenuMetrics::current();
  auto buttons = shownItemButtons();
  double width = metrics.rowMargin;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) width += metrics.buttonSpacing;
    width += buttons[i]->intrinsicContentSize().width;
  }
  width = std::ceil(width + metrics.rowMargin);
  double height = metrics.rowHeight;
  if (hasAuxiliaryItems()) {
    // The row sets the width of the column, so this has to come before the container is measured.
    // It writes to the container even though the method is const.
    container_->setPreferredMaxLayoutWidth(width - 2 * metrics.auxiliaryMargin);
    height += separator_->intrinsicContentSize().height + container_->intrinsicContentSize().height;
  }
  return {width, std::ceil(height)};
}

void _LXReaderSelectionMenuContentView::setFrame(CGRect frame) {
  // A width of zero or less becomes the width of the screen; the height is kept as given.
  if (frame.size.width < kMetricEpsilon) frame.size.width = UIScreen::mainScreen()->bounds().size.width;
  UIView::setFrame(frame);
}

// Besides the usual invalidation, this measures at once and hands the size to the popover, but
// only when the popover is the direct superview.
void _LXReaderSelectionMenuContentView::invalidateIntrinsicContentSize() {
  UIView::invalidateIntrinsicContentSize();
  if (!built_) return;
  if (auto popover = std::dynamic_pointer_cast<LXReaderPopover>(superview())) popover->setContentSize(intrinsicContentSize());
}

void _LXReaderSelectionMenuContentView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // The invalidations during build run before there is a superview to receive the size, so it is
  // sent again once the view is in a window. Leaving a window sends nothing.
  if (window()) invalidateIntrinsicContentSize();
}

// Places the buttons with the same margin, widths and gaps that intrinsicContentSize adds up;
// change the two together, or the row will no longer fit the measured width.
void _LXReaderSelectionMenuContentView::layoutSubviews() {
  const auto& metrics = LXReaderSelectionMenuMetrics::current();
  CGRect bounds = this->bounds();
  double x = metrics.rowMargin;
  for (_LXReaderSelectionMenuItemButton* button : shownItemButtons()) {
    double width = button->intrinsicContentSize().width;
    button->setFrame(CGRectMake(x, 0, width, metrics.rowHeight));
    x += width + metrics.buttonSpacing;
  }
  if (!hasAuxiliaryItems()) return;
  double columnHeight = container_->intrinsicContentSize().height;
  // Bounds narrower than the two margins would otherwise give a negative width.
  double columnWidth = std::max(0.0, bounds.size.width - 2 * metrics.auxiliaryMargin);
  // The column hangs from the bottom edge with the separator directly on top of it, so the
  // rounding of the height ends up under the row. With a row of 55, a hairline of 0.5 and a column
  // of 70, the height is 125.5 rounded up to 126, and the separator starts at 55.5.
  CGRect column = CGRectMake(metrics.auxiliaryMargin, bounds.size.height - columnHeight, columnWidth, columnHeight);
  container_->setFrame(column);
  double hairline = separator_->intrinsicContentSize().height;
  separator_->setFrame(CGRectMake(metrics.auxiliaryMargin, column.origin.y - hairline, columnWidth, hairline));
}
