#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/navigation/LXReaderPopover.h"
#include "vxkit/VXTextSelection.h"

class LXReaderButton;
class UIEvent;
class _LXReaderSelectionMenuContentView;

// The item a menu button stands for.
using LXReaderSelectionMenuItemType = uint64_t;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeUnderline = 0;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeCancelUnderline = 1;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeAnnotate = 2;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeRecommend = 3;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeCopy = 4;
inline constexpr LXReaderSelectionMenuItemType LXReaderSelectionMenuItemTypeErratum = 5;

// Which of Underline and Cancel Underline leads the row.
using LXReaderSelectionMenuMode = uint64_t;
inline constexpr LXReaderSelectionMenuMode LXReaderSelectionMenuModeUnderline = 0;
inline constexpr LXReaderSelectionMenuMode LXReaderSelectionMenuModeCancelUnderline = 1;

using LXReaderSelectionMenuAuxiliaryItemType = uint64_t;
inline constexpr LXReaderSelectionMenuAuxiliaryItemType LXReaderSelectionMenuAuxiliaryItemTypeURL = 0;
inline constexpr LXReaderSelectionMenuAuxiliaryItemType LXReaderSelectionMenuAuxiliaryItemTypeMailURL = 1;
inline constexpr LXReaderSelectionMenuAuxiliaryItemType LXReaderSelectionMenuAuxiliaryItemTypeTerminology = 2;

// A link found in the selection, an e-mail link or a term to look up. Equal
// only to itself.
class LXReaderSelectionMenuAuxiliaryItem : public NSObject {
 public:
  static Ref<LXReaderSelectionMenuAuxiliaryItem> initWithItemType(LXReaderSelectionMenuAuxiliaryItemType type,
                                                                  std::string textualRepresentation);
  LXReaderSelectionMenuAuxiliaryItem(LXReaderSelectionMenuAuxiliaryItemType type, std::string text)
      : itemType_(type), textualRepresentation_(std::move(text)) {}
  LXReaderSelectionMenuAuxiliaryItemType itemType() const { return itemType_; }
  // The URL's absolute string, the e-mail URL or the term.
  const std::string& textualRepresentation() const { return textualRepresentation_; }

 private:
  LXReaderSelectionMenuAuxiliaryItemType itemType_;
  std::string textualRepresentation_;
};

using LXReaderSelectionMenuAuxiliaryItems = std::vector<Ref<LXReaderSelectionMenuAuxiliaryItem>>;

class LXReaderSelectionMenu;

// Told of taps; the menu never closes itself, the delegate does. Both default
// to doing nothing, which leaves the menu showing.
class LXReaderSelectionMenuDelegate : public LXReaderPopoverDelegate {
 public:
  virtual void readerSelectionMenuDidSelectItemWithType(LXReaderSelectionMenu& /*menu*/,
                                                        LXReaderSelectionMenuItemType /*type*/,
                                                        LXReaderButton& /*sender*/, UIEvent* /*event*/) {}
  virtual void readerSelectionMenuDidSelectAuxiliaryItem(LXReaderSelectionMenu& /*menu*/,
                                                         const Ref<LXReaderSelectionMenuAuxiliaryItem>& /*item*/,
                                                         LXReaderButton& /*sender*/, UIEvent* /*event*/) {}
};

// The blue arrowed menu over a selection, an underline or a link: a row of
// item buttons (Underline or Cancel Underline, Annotate, Recommend, Copy,
// Erratum) and, when there are auxiliary items, a column of them below a
// hairline. One shared instance.
class LXReaderSelectionMenu : public LXReaderPopover {
 public:
  static Ref<LXReaderSelectionMenu> sharedMenu();
  static Ref<LXReaderSelectionMenu> create();

  Ref<LXReaderSelectionMenuDelegate> menuDelegate() const;
  void setDelegate(const Ref<LXReaderSelectionMenuDelegate>& delegate) { LXReaderPopover::setDelegate(delegate); }

  // Handed on to the content view, which rebuilds its rows and resizes the menu.
  LXReaderSelectionMenuMode mode() const;
  void setMode(LXReaderSelectionMenuMode mode);
  const std::optional<LXReaderSelectionMenuAuxiliaryItems>& auxiliaryItems() const;
  void setAuxiliaryItems(std::optional<LXReaderSelectionMenuAuxiliaryItems> items);

  // The selection the menu acts on; kept only for the delegate.
  const std::shared_ptr<VXTextSelectionStorage>& textSelectionStorage() const { return textSelectionStorage_; }
  void setTextSelectionStorage(std::shared_ptr<VXTextSelectionStorage> storage) {
    textSelectionStorage_ = std::move(storage);
  }

  _LXReaderSelectionMenuContentView& menuContentView() const;

  std::string className() const override { return "LXReaderSelectionMenu"; }

  // A tap on an item button; the auxiliary column reports its own taps.
  void handleMenuItemButton(LXReaderButton& button, UIEvent* event);

 protected:
  LXReaderSelectionMenu();
  Ref<UIView> makeContentView() override;
  friend class LXReaderPopover;

 private:
  static void registerAppearanceDefaults();
  void wireItemButtons();

  std::shared_ptr<VXTextSelectionStorage> textSelectionStorage_;
};
