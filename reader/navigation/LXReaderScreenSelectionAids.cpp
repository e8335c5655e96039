/*
 * Puts the library's shared selection menu, footnote popover and magnifier behind the interfaces
 * the reader screen works with, and builds expanded image viewers for it. Calls go down through
 * thin forwarding adapters. Menu taps come back the other way, from the shared menu to the adapter
 * acting as its delegate and on to the screen's listener. The adapters live in function statics
 * over shared objects, so callers work on the same state and the last mode, context or listener
 * set is the one in force. The menu adapter needs its weak reference to itself before a listener
 * is set, which its accessor sees to.
 */
#include "reader/navigation/LXReaderScreenSelectionAids.h"

#include "platform/uikit/UIEvent.h"
#include "reader/navigation/LXReaderExpandedImageViewController.h"
#include "reader/navigation/LXReaderFootnotePopover.h"
#include "reader/navigation/LXReaderMagnifier.h"
#include "reader/navigation/LXReaderNavigationCallbacks.h"
#include "reader/navigation/LXReaderSelectionMenu.h"

namespace {

// The shared menu, answering its own button taps to the screen's listener.
class ScreenSelectionMenu : public LXReaderSelectionMenuInterface, public LXReaderSelectionMenuDelegate {
 public:
  // The adapter owns the menu while the menu holds its delegate weakly, so the two make no
  // ownership cycle.
  explicit ScreenSelectionMenu(Ref<LXReaderSelectionMenu> menu) : menu_(std::move(menu)) {}

  bool isVisible() const override { return menu_->isVisible(); }
  uint64_t mode() const override { return menu_->mode(); }
  void setMode(uint64_t mode) override { menu_->setMode(mode); }
  std::shared_ptr<VXTextSelectionStorage> textSelectionStorage() const override {
    return menu_->textSelectionStorage();
  }
  void setTextSelectionStorage(std::shared_ptr<VXTextSelectionStorage> storage) override {
    menu_->setTextSelectionStorage(std::move(storage));
  }
  void setAuxiliaryItems(std::optional<LXReaderScreenMenuAuxiliaryItems> items) override {
    // No list and an empty list stay different on the way down: nullopt is passed on as it is,
    // while an empty list arrives as a present list without items.
    if (!items) return menu_->setAuxiliaryItems(std::nullopt);
    LXReaderSelectionMenuAuxiliaryItems made;
    // Each call makes new item objects, and those are equal only to themselves, so setting the
    // same list twice gives items that do not compare equal to the earlier ones.
    for (const LXReaderScreenMenuAuxiliaryItem& item : *items)
      made.push_back(LXReaderSelectionMenuAuxiliaryItem::initWithItemType(item.itemType, item.textualRepresentation));
    menu_->setAuxiliaryItems(std::move(made));
  }
  void setListener(const Ref<LXReaderSelectionMenuListener>& listener) override {
    // Held weakly, so the screen has to keep its listener alive. Setting null stops the reports,
    // although the adapter stays the menu's delegate.
    listener_ = listener;
    // The menu holds its delegate weakly; the registry keeps this one.
    menu_->setDelegate(std::static_pointer_cast<LXReaderSelectionMenuDelegate>(self_.lock()));
  }
  void setLayoutMargins(UIEdgeInsets margins) override { menu_->setLayoutMargins(margins); }
  CGRect sourceRect() const override { return menu_->sourceRect(); }
  void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated) override {
    menu_->presentFromRect(rect, view, animated);
  }
  void dismissAnimated(bool animated) override { menu_->dismissAnimated(animated); }

  void readerSelectionMenuDidSelectItemWithType(LXReaderSelectionMenu&, LXReaderSelectionMenuItemType type,
                                                LXReaderButton&, UIEvent*) override {
    // The locked reference keeps the listener alive during the call, even if handling the tap
    // makes the screen drop it. A tap after the listener is gone does nothing, and the menu stays
    // up, since closing it is left to the listener.
    if (Ref<LXReaderSelectionMenuListener> l = listener_.lock()) l->selectionMenuDidSelectItemWithType(type);
  }
  void readerSelectionMenuDidSelectAuxiliaryItem(LXReaderSelectionMenu&,
                                                 const Ref<LXReaderSelectionMenuAuxiliaryItem>& item, LXReaderButton&,
                                                 UIEvent*) override {
    // Turns the library's item back into the plain pair of type and text that setAuxiliaryItems
    // was given, so the screen does not meet the library's own item class.
    if (Ref<LXReaderSelectionMenuListener> l = listener_.lock())
      l->selectionMenuDidSelectAuxiliaryItem({item->itemType(), item->textualRepresentation()});
  }

  // Lets setListener pass a shared reference to this object as the delegate. While it is unset,
  // lock() gives null and the menu would be left without a delegate.
  Weak<ScreenSelectionMenu> self_;

 private:
  Ref<LXReaderSelectionMenu> menu_;
  Weak<LXReaderSelectionMenuListener> listener_;
};

// Holds no state: the shared popover is looked up on each call, so it is first asked for when the
// screen first uses it and not when this adapter is made.
class ScreenFootnotePopover : public LXReaderFootnotePopoverInterface {
 public:
  bool isVisible() const override { return popover()->isVisible(); }
  Ref<LXReaderContext> context() const override { return popover()->context(); }
  void setContext(const Ref<LXReaderContext>& context) override { popover()->setContext(context); }
  uint64_t footnoteID() const override { return popover()->footnoteID(); }
  void setFootnoteID(uint64_t footnoteID) override { popover()->setFootnoteID(footnoteID); }
  uint64_t chapterIndex() const override { return popover()->chapterIndex(); }
  void setChapterIndex(uint64_t chapterIndex) override { popover()->setChapterIndex(chapterIndex); }
  void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated) override {
    popover()->presentFromRect(rect, view, animated);
  }
  void dismissAnimated(bool animated) override { popover()->dismissAnimated(animated); }
  void releaseContext(const Ref<LXReaderContext>& context) override {
    Ref<LXReaderFootnotePopover> shared = popover();
    // Only the context the popover holds now is let go. If a screen with context A closes after
    // another has set B, the call for A returns here and B's footnote stays up.
    if (!context || shared->context() != context) return;
    // Taken off at once, because a fade would keep the popover on screen while its context goes
    // away. A fade cut short may have left it partly transparent, hence the alpha of 1 for the
    // next use.
    shared->removeFromSuperview();
    shared->setAlpha(1);
    shared->setContext(nullptr);
  }

 private:
  static Ref<LXReaderFootnotePopover> popover() { return LXReaderFootnotePopover::sharedFootnotePopover(); }
};

// Target and point travel with each call and no state is kept here. What lasts from the beginning
// of a magnification to its end belongs to the default magnifier.
class ScreenMagnifier : public LXReaderMagnifierInterface {
 public:
  void beginMagnifyingTarget(const Ref<UIView>& target, CGPoint point, bool animated) override {
    LXReaderMagnifier::defaultMagnifier()->beginMagnifyingTarget(target, point, animated);
  }
  void continueMagnifyingTarget(const Ref<UIView>& target, CGPoint point) override {
    LXReaderMagnifier::defaultMagnifier()->continueMagnifyingTarget(target, point);
  }
  void endMagnifying(bool animated) override { LXReaderMagnifier::defaultMagnifier()->endMagnifying(animated); }
};

}  // namespace

Ref<LXReaderSelectionMenuInterface> LXReaderScreenSelectionMenu() {
  static const Ref<ScreenSelectionMenu> menu = [] {
    auto m = std::make_shared<ScreenSelectionMenu>(LXReaderSelectionMenu::sharedMenu());
    // Possible only once the shared pointer exists, so not in the constructor. It runs inside the
    // static's initializer, before a caller can get hold of the menu.
    m->self_ = m;
    return m;
  }();
  return menu;
}

Ref<LXReaderFootnotePopoverInterface> LXReaderScreenFootnotePopover() {
  static const Ref<ScreenFootnotePopover> popover = std::make_shared<ScreenFootnotePopover>();
  return popover;
}

Ref<LXReaderMagnifierInterface> LXReaderScreenMagnifier() {
  static const Ref<ScreenMagnifier> magnifier = std::make_shared<ScreenMagnifier>();
  return magnifier;
}

Ref<UIViewController> LXReaderScreenExpandedImageViewer(const Ref<LXReaderContext>& context, uint64_t imageBlockID,
                                                        uint64_t chapterIndex,
                                                        LXReaderExpandedImageViewerAnswers answers) {
  // Without a context there is nothing to show, so the caller must be ready for a null viewer.
  if (!context) return nullptr;
  Ref<LXReaderExpandedImageViewController> viewer =
      LXReaderExpandedImageViewController::initWithContext(context, imageBlockID, chapterIndex);
  auto callbacks = std::make_shared<LXReaderExpandedImageViewerCallbacks>();
  // The answers are copied into the callbacks and may be empty. The viewer comes in as a parameter
  // and is not captured, so a viewer that keeps its callbacks makes no ownership cycle.
  callbacks->willDismiss = [willDismiss = answers.willDismiss](LXReaderExpandedImageViewController& v, bool animated,
                                                               bool changed) {
    if (willDismiss) willDismiss(v.imageBlockID(), v.chapterIndex(), animated, changed);
  };
  callbacks->recommend = [recommend = answers.recommend](LXReaderExpandedImageViewController& v,
                                                         LXReaderOverlayButton& button, UIEvent* event) {
    if (!recommend) return;
    // Any one touch of the event on the button tells where it was pressed.
    CGPoint point{};
    // Without an event, or with no touch on the button, the point stays at (0, 0) in the button's
    // coordinates and the recommendation still goes ahead.
    if (event) {
      std::vector<Ref<UITouch>> touches = event->touchesForView(&button);
      if (!touches.empty()) point = touches.front()->locationInView(&button);
    }
    recommend(v.imageBlockID(), v.chapterIndex(), button, point);
  };
  // This function's own reference to the callbacks ends on return, so they go in as the retained
  // delegate.
  viewer->setRetainedDelegate(callbacks);
  return viewer;
}
