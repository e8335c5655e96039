#include "reader/screen/LXReaderScreenSelectionNeighbours.h"

#include <mutex>

namespace {

struct SelectionAids {
  std::mutex mutex;
  Ref<LXReaderSelectionMenuInterface> menu;
  Ref<LXReaderFootnotePopoverInterface> footnotePopover;
  Ref<LXReaderMagnifierInterface> magnifier;
  LXReaderScreenNeighbours::ExpandedImageViewerFactory expandedImageViewer;
};

SelectionAids& aids() {
  static SelectionAids a;
  return a;
}

template <typename Interface, typename StandIn>
Ref<Interface> sharedOrStandIn(Ref<Interface>& slot) {
  std::lock_guard lock(aids().mutex);
  if (!slot) slot = std::make_shared<StandIn>();
  return slot;
}

}  // namespace

void LXReaderStandInSelectionMenu::presentFromRect(CGRect rect, const Ref<UIView>& view, bool) {
  visible_ = true;
  sourceRect_ = rect;
  sourceView_ = view;
  ++presentations_;
}

void LXReaderStandInSelectionMenu::selectItem(uint64_t type) {
  if (Ref<LXReaderSelectionMenuListener> l = listener()) l->selectionMenuDidSelectItemWithType(type);
}

void LXReaderStandInSelectionMenu::selectAuxiliaryItem(size_t index) {
  Ref<LXReaderSelectionMenuListener> l = listener();
  if (l && auxiliaryItems_ && index < auxiliaryItems_->size())
    l->selectionMenuDidSelectAuxiliaryItem((*auxiliaryItems_)[index]);
}

namespace LXReaderScreenNeighbours {

void registerSelectionMenu(Ref<LXReaderSelectionMenuInterface> menu) {
  std::lock_guard lock(aids().mutex);
  aids().menu = std::move(menu);
}

void registerFootnotePopover(Ref<LXReaderFootnotePopoverInterface> popover) {
  std::lock_guard lock(aids().mutex);
  aids().footnotePopover = std::move(popover);
}

void registerMagnifier(Ref<LXReaderMagnifierInterface> magnifier) {
  std::lock_guard lock(aids().mutex);
  aids().magnifier = std::move(magnifier);
}

void registerExpandedImageViewerClass(ExpandedImageViewerFactory factory) {
  std::lock_guard lock(aids().mutex);
  aids().expandedImageViewer = std::move(factory);
}

Ref<LXReaderSelectionMenuInterface> selectionMenu() {
  return sharedOrStandIn<LXReaderSelectionMenuInterface, LXReaderStandInSelectionMenu>(aids().menu);
}

Ref<LXReaderFootnotePopoverInterface> footnotePopover() {
  return sharedOrStandIn<LXReaderFootnotePopoverInterface, LXReaderStandInFootnotePopover>(aids().footnotePopover);
}

Ref<LXReaderMagnifierInterface> magnifier() {
  return sharedOrStandIn<LXReaderMagnifierInterface, LXReaderStandInMagnifier>(aids().magnifier);
}

Ref<UIViewController> makeExpandedImageViewer(const Ref<LXReaderContext>& context, uint64_t imageBlockID,
                                              uint64_t chapterIndex, LXReaderExpandedImageViewerAnswers answers) {
  ExpandedImageViewerFactory factory;
  {
    std::lock_guard lock(aids().mutex);
    factory = aids().expandedImageViewer;
  }
  return factory ? factory(context, imageBlockID, chapterIndex, std::move(answers)) : nullptr;
}

void resetSelectionAids() {
  std::lock_guard lock(aids().mutex);
  aids().menu = nullptr;
  aids().footnotePopover = nullptr;
  aids().magnifier = nullptr;
  aids().expandedImageViewer = nullptr;
}

}  // namespace LXReaderScreenNeighbours
