#include "reader/screen/LXReaderScreenSelectionNeighbours.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include "app/LXNeighbours.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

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
Ref<Interface> sharedOrStandIn(Ref<Interface>& slot, const char* className) {
  {
    std::lock_guard lock(aids().mutex);
    if (slot && !std::dynamic_pointer_cast<StandIn>(slot)) return slot;
    if (!slot) slot = std::make_shared<StandIn>();
  }
  LXNeighbours::noteStandInAnswered(className);
  // The mutex isn't recursive, so the report above runs without it. The slot is read again here,
  // so an instance registered in between is the one returned.
  std::lock_guard lock(aids().mutex);
  return slot;
}

// The caller must hold the mutex, because the slot is passed by reference.
template <typename Interface, typename StandIn>
std::string selectionAidAnswer(const Ref<Interface>& slot) {
  if (!slot || std::dynamic_pointer_cast<StandIn>(slot)) return "placeholder";
  const Interface& object = *slot;
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(object).name();
  // __cxa_demangle returns a malloc'd buffer that the caller frees; after a failure this is
  // free(nullptr), which does nothing.
  std::free(demangled);
  // Keeps what follows the last "::", so "nav::Menu" becomes "Menu".
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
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

// Does nothing when no items are set, the index is past the end or the listener is gone.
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
  return sharedOrStandIn<LXReaderSelectionMenuInterface, LXReaderStandInSelectionMenu>(aids().menu, "LXReaderSelectionMenu");
}

Ref<LXReaderFootnotePopoverInterface> footnotePopover() {
  return sharedOrStandIn<LXReaderFootnotePopoverInterface, LXReaderStandInFootnotePopover>(aids().footnotePopover,
                                                                                    "LXReaderFootnotePopover");
}

Ref<LXReaderMagnifierInterface> magnifier() {
  return sharedOrStandIn<LXReaderMagnifierInterface, LXReaderStandInMagnifier>(aids().magnifier, "LXReaderMagnifier");
}

Ref<UIViewController> makeExpandedImageViewer(const Ref<LXReaderContext>& context, uint64_t imageBlockID,
                                              uint64_t chapterIndex, LXReaderExpandedImageViewerAnswers answers) {
  ExpandedImageViewerFactory factory;
  {
    // The factory is copied out and called unlocked, so it may itself ask for the other aids
    // without a deadlock.
    std::lock_guard lock(aids().mutex);
    factory = aids().expandedImageViewer;
  }
  if (!factory) LXNeighbours::noteStandInAnswered("LXReaderExpandedImageViewerController");
  return factory ? factory(context, imageBlockID, chapterIndex, std::move(answers)) : nullptr;
}

std::vector<std::pair<std::string, std::string>> selectionAidAnswers() {
  std::lock_guard lock(aids().mutex);
  SelectionAids& a = aids();
  return {
      {"LXReaderSelectionMenu", selectionAidAnswer<LXReaderSelectionMenuInterface, LXReaderStandInSelectionMenu>(a.menu)},
      {"LXReaderFootnotePopover",
       selectionAidAnswer<LXReaderFootnotePopoverInterface, LXReaderStandInFootnotePopover>(a.footnotePopover)},
      {"LXReaderMagnifier", selectionAidAnswer<LXReaderMagnifierInterface, LXReaderStandInMagnifier>(a.magnifier)},
      {"LXReaderExpandedImageViewerController",
       a.expandedImageViewer ? "LXReaderExpandedImageViewerController" : "placeholder"},
  };
}

void resetSelectionAids() {
  std::lock_guard lock(aids().mutex);
  aids().menu = nullptr;
  aids().footnotePopover = nullptr;
  aids().magnifier = nullptr;
  aids().expandedImageViewer = nullptr;
}

}  // namespace LXReaderScreenNeighbours
